/*
 * Runs a page's content stream through handlers for PDF operators and gathers rules, fills,
 * pictures, glyphs and samples of size, style and colour. collect() builds a collector, whose
 * constructor registers the handlers, and scans the page, then its annotations. Path operators
 * store pending shapes in page space until a painting operator sorts and clears them; text
 * operators move the text matrix, and recordRun() and showBytes() record what is shown. Forms and
 * appearances are scanned by the same handlers between saveState() and restoreState(). Invisible
 * text is judged last, when the pictures are known.
 */
#include "QuilloConvert/extraction/GraphicsCollector.h"

#include "QuilloConvert/extraction/Diagnostics.h"
#include "QuilloConvert/extraction/PDFFont.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <span>

namespace quillo::convert {

using pdfcontent::ContentStream;
using pdfcontent::Object;
using pdfcontent::Operand;
using pdfcontent::Operands;

namespace {

constexpr double kMaximumRuleThickness = 3.5;
constexpr double kMinimumRuleLength = 8;
// A form can draw itself, directly or through another form; this bound ends such a chain.
constexpr int kMaximumFormDepth = 8;
// The environment variable that turns on the font and annotation lines; its presence counts, not
// its value.
constexpr const char* kFontDebug = "QUILLO_FONT_DEBUG";

// The clip of areas that do not meet: nothing lies inside it, grown or not.
constexpr Rect kNullClip{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0, 0};

// Half-open: the left and lower edges belong to the rectangle, the right and upper ones do not. A
// rectangle at infinity holds no finite point.
bool contains(const Rect& r, Point p)
{
    return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

// Standardised first, because with a negative width the margin would shrink the rectangle instead
// of widening it.
Rect grown(const Rect& r, double d)
{
    const Rect s = r.standardized();
    return {s.x - d, s.y - d, s.width + 2 * d, s.height + 2 * d};
}

// The smallest rectangle holding the points (at least one).
Rect boundsOf(std::span<const Point> points)
{
    // Starts from the first point and not from zero, which would pull the origin into the box.
    double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const Point& p : points) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Under a rotation or skew any corner can become an extreme, so four are mapped. A quarter turn
// (0, 1, -1, 0, 0, 0) takes the unit square to x from -1 to 0 and y from 0 to 1.
Rect boundingBox(const Rect& r, const AffineTransform& m)
{
    const Point corners[] = {m.apply({r.minX(), r.minY()}), m.apply({r.maxX(), r.minY()}),
                             m.apply({r.minX(), r.maxY()}), m.apply({r.maxX(), r.maxY()})};
    return boundsOf(corners);
}

// Areas that touch along an edge still meet, in a rectangle without area; a real gap between them
// gives nothing.
std::optional<Rect> intersection(const Rect& a, const Rect& b)
{
    const double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 < x0 || y1 < y0)
        return std::nullopt;
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// The mean length of the two mapped unit vectors, so rotation does not change it: scales of 12 and
// 6 give 9.
double meanAxisScale(const AffineTransform& m)
{
    return (std::sqrt(m.a * m.a + m.b * m.b) + std::sqrt(m.c * m.c + m.d * m.d)) / 2;
}

// Numbers of an array, an entry that does not read as a number counting as 0;
// absent unless it has exactly `count` entries.
std::optional<std::vector<double>> numbersOf(const Object& array, std::size_t count, bool strict)
{
    if (!array.isArray() || array.size() != count)
        return std::nullopt;
    std::vector<double> out;
    for (std::size_t i = 0; i < count; ++i) {
        auto n = array.at(i).number();
        // A strict caller gets nothing for an array with a bad entry. Form matrices are read that
        // way, the arrays of annotations leniently.
        if (!n && strict)
            return std::nullopt;
        out.push_back(n.value_or(0));
    }
    return out;
}

// Takes four numbers naming two opposite corners in either order: 100, 200, 50, 250 gives x 50, y
// 200, width 50 and height 50.
Rect rectFromCorners(const std::vector<double>& v)
{
    return {std::min(v[0], v[2]), std::min(v[1], v[3]), std::abs(v[2] - v[0]), std::abs(v[3] - v[1])};
}

// Goes through unsigned char because std::tolower is undefined for negative values, which bytes
// above 127 can have as char.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool endsWith(const std::string& s, std::string_view suffix) { return s.size() >= suffix.size() && s.ends_with(suffix); }

}  // namespace

// ---------------------------------------------------------------------------

const std::map<std::string, GraphicsCollector::FontMetricsEntry, std::less<>>& GraphicsCollector::knownFontMetrics()
{
    // Ascender and descender are fractions of the font size; the third value combines fontflags
    // bits, so 20 is serif and bold, 12 serif and fixed pitch. selectFont() also matches these
    // keys as prefixes of longer names.
    static const std::map<std::string, FontMetricsEntry, std::less<>> table{
        {"Helvetica", {1.075, -0.299, 0}},
        {"Helvetica-Bold", {1.07, -0.307, 16}},
        {"Arial", {0.9053, -0.2119, 0}},
        {"Arial,Bold", {0.9053, -0.2119, 16}},
        {"ArialMT", {0.9053, -0.2119, 4}},
        {"Arial-BoldMT", {0.9053, -0.2119, 20}},
        {"Times-Roman", {1.053, -0.281, 4}},
        {"Times-Bold", {1.053, -0.281, 20}},
        {"TimesNewRoman", {0.8911, -0.2163, 4}},
        {"TimesNewRomanPSMT", {0.8911, -0.2163, 4}},
        {"TimesNewRomanPS-BoldMT", {0.8911, -0.2163, 20}},
        {"Courier", {0.629, -0.157, 12}},
        {"Calibri", {0.75, -0.25, 0}},
        {"NotoSansArabic-Regular", {1.374, -0.738, 4}},
        {"NotoKufiArabic-Regular", {1.282, -0.615, 4}},
        {"Dubai-Regular", {1.129, -0.559, 4}},
        {"Dubai-Medium", {1.129, -0.559, 4}},
        {"Dubai-Bold", {1.129, -0.559, 20}},
        {"GeezaPro", {0.8951, -0.3309, 4}},
        {"SakkalMajalla", {0.8838, -0.5127, 4}},
        {"SakkalMajalla-Bold", {0.8838, -0.5127, 20}},
        {"Roboto-Regular", {0.9277, -0.2441, 4}},
        {"Roboto-Bold", {0.9277, -0.2441, 20}},
        {"LiberationSans", {0.9053, -0.2119, 0}},
        {"LiberationSerif", {0.8911, -0.2163, 4}},
        {"Cambria", {0.9502, -0.2222, 4}},
        {"MyriadProLight", {0.972, -0.25, 4}},
        {"BahijMuna", {0.7471, -0.4092, 20}},
        {"(AH)ManalBold", {0.5293, -0.4146, 20}},
    };
    return table;
}

// Takes the first non-empty part before a hyphen or comma, drops a foundry suffix and puts a space
// where a capital follows a small letter. "TimesNewRomanPS-BoldMT" becomes "TimesNewRomanPS", then
// "TimesNewRoman", then "Times New Roman".
std::optional<std::string> GraphicsCollector::familyOf(std::string_view fontName)
{
    std::string part;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= fontName.size(); ++i) {
        if (i == fontName.size() || fontName[i] == '-' || fontName[i] == ',') {
            if (i > start) {
                part = std::string(fontName.substr(start, i - start));
                break;
            }
            start = i + 1;
        }
    }
    // A name made up of separators has no part, so the whole name stands in.
    if (part.empty())
        part = std::string(fontName);
    // The longest suffix goes first: with "PS" tried before "MT" alone, "TimesNewRomanPSMT" would
    // keep its "PS".
    for (std::string_view suffix : {"PSMT", "PS", "MT"})
        if (endsWith(part, suffix))
            part.erase(part.size() - suffix.size());
    std::string spaced;
    for (std::size_t i = 0; i < part.size(); ++i) {
        const auto c = static_cast<unsigned char>(part[i]);
        if (i > 0 && std::isupper(c) && std::islower(static_cast<unsigned char>(part[i - 1])))
            spaced.push_back(' ');
        spaced.push_back(part[i]);
    }
    // Fewer than three bytes are too little to name a family; this also covers a part that was
    // nothing but a suffix.
    if (spaced.size() < 3)
        return std::nullopt;
    return spaced;
}

GraphicsCollector::Workspace::Workspace() = default;
GraphicsCollector::Workspace::~Workspace() = default;

// The handlers capture this, so the collector must stay at its address while they are in use.
GraphicsCollector::GraphicsCollector(Workspace& workspace) : m_workspace(workspace) { registerOperators(); }
GraphicsCollector::~GraphicsCollector() = default;

// For a page on its own: the workspace, with its fonts and buffers, goes when the call returns.
GraphicsCollector::Result GraphicsCollector::collect(const Object& page, const Object& catalog,
                                                     pdfcontent::ScanBudget budget)
{
    Workspace workspace;
    return collect(page, catalog, budget, workspace);
}

GraphicsCollector::Result GraphicsCollector::collect(const Object& page, const Object& catalog,
                                                     pdfcontent::ScanBudget budget, Workspace& workspace)
{
    GraphicsCollector collector(workspace);
    // The runs too are gathered in the workspace's room.
    workspace.textRuns.clear();
    collector.m_out.textRuns = std::move(workspace.textRuns);
    workspace.glyphs.clear();
    pdfcontent::Scanner scanner(collector.m_operators, budget);
    // drawForm() and drawAnnotations() start nested scans through this pointer; it is cleared
    // after the scan because the scanner is a local.
    collector.m_scanner = &scanner;
    collector.scanPage(page, catalog);
    collector.m_scanner = nullptr;
    // A page's records live as long as its document: they are gathered in
    // the workspace's room, which the next page reuses, and kept in a block
    // of their own size.
    auto& glyphs = workspace.glyphs;
    // Must run before the glyphs are moved out, since the invisible ones are remembered by their
    // index in this buffer.
    collector.keepPictureTextLayers(glyphs);
    collector.m_out.glyphRecords.assign(std::make_move_iterator(glyphs.begin()), std::make_move_iterator(glyphs.end()));
    glyphs.clear();
    collector.m_out.glyphStyles.shrink_to_fit();
    workspace.textRuns = std::move(collector.m_out.textRuns);
    collector.m_out.textRuns.assign(std::make_move_iterator(workspace.textRuns.begin()),
                                    std::make_move_iterator(workspace.textRuns.end()));
    workspace.textRuns.clear();
    // The result is a member, not a local, so without std::move it would be copied.
    return std::move(collector.m_out);
}

// Settles text shown in render mode 3. Where it starts on a picture it is taken as that picture's
// text and made visible; elsewhere it stays hidden. This waits for the end of the scan because a
// picture may be drawn after the text over it.
void GraphicsCollector::keepPictureTextLayers(std::vector<ExtractedGlyph>& glyphs)
{
    auto onPicture = [&](Point p) {
        return std::any_of(m_out.images.begin(), m_out.images.end(),
                           [&](const Rect& image) { return contains(image.standardized(), p); });
    };
    for (const Rect& area : m_invisibleRects)
        if (!onPicture({area.midX(), area.midY()}))
            m_out.hiddenRects.push_back(area);
    m_invisibleRects.clear();
    for (TextRun& run : m_out.textRuns)
        if (run.renderMode == 3 && onPicture(run.origin))
            run.renderMode = 0;
    std::size_t layer = 0;
    for (const std::size_t i : m_invisibleGlyphs) {
        ExtractedGlyph& g = glyphs[i];
        if (!onPicture(g.origin))
            continue;
        g.hidden = false;
        ++layer;
        // The style entry is shared, so glyphs of the same style that lie off the pictures read
        // mode 0 too; their hidden mark stays set and tells them apart.
        if (g.style < m_out.glyphStyles.size())
            m_out.glyphStyles[g.style].renderMode = 0;
    }
    const auto withText = static_cast<std::size_t>(std::count_if(
        glyphs.begin(), glyphs.end(), [](const ExtractedGlyph& g) { return g.text && !g.text->empty(); }));
    // True when the page's text is such a layer and nothing else. With 300 invisible glyphs, all
    // on a picture, and 300 glyphs with text it holds; one visible page number makes that 301 and
    // it fails.
    m_out.textIsPictureLayer = layer > 0 && layer == m_invisibleGlyphs.size() && layer == withText;
    m_invisibleGlyphs.clear();
}

// The page's content comes first, its annotations after it. The stream is a local, so the pointer
// to it is cleared before returning.
void GraphicsCollector::scanPage(const Object& page, const Object& catalog)
{
    const ContentStream pageStream = ContentStream::forPage(page);
    m_contentStream = &pageStream;
    // The fonts of the form fields' default resources, which selectFont() tries when a stream's
    // own resources do not have a name.
    const Object fonts = catalog.key("AcroForm").key("DR").key("Font");
    if (!fonts.isNull())
        m_defaultFonts = fonts;
    m_scanner->scan(pageStream);
    if (m_workspace.drawsAnnotations)
        drawAnnotations(page);
    m_contentStream = nullptr;
}

// Operands come off the end, so a handler pops them in reverse; the declarators of one statement
// run left to right, which keeps that order. Except for the quote and TJ operators, an operator
// short of an operand changes nothing.
void GraphicsCollector::registerOperators()
{
    auto& t = m_operators;
    // Mapped to page space at once with the matrix now in force; a rotated rectangle is kept as
    // its bounding box.
    t.set("re", [this](Operands& o) {
        auto h = o.popNumber(), w = o.popNumber(), y = o.popNumber(), x = o.popNumber();
        if (x && y && w && h)
            m_pendingRects.push_back(boundingBox(Rect{*x, *y, *w, *h}, m_ctm));
    });
    t.set("m", [this](Operands& o) {
        auto y = o.popNumber(), x = o.popNumber();
        if (x && y) {
            m_pendingPoints.clear();
            m_pendingPoints.push_back(m_ctm.apply({*x, *y}));
        }
    });
    t.set("l", [this](Operands& o) {
        auto y = o.popNumber(), x = o.popNumber();
        if (x && y)
            appendPoint(*x, *y);
    });
    // A curve adds just its end point; the control points are checked for presence and dropped.
    t.set("c", [this](Operands& o) {
        auto y3 = o.popNumber(), x3 = o.popNumber(), y2 = o.popNumber(), x2 = o.popNumber(), y1 = o.popNumber(),
             x1 = o.popNumber();
        if (x1 && y1 && x2 && y2 && x3 && y3)
            appendPoint(*x3, *y3);
    });
    auto curveTo = [this](Operands& o) {
        auto y3 = o.popNumber(), x3 = o.popNumber(), y2 = o.popNumber(), x2 = o.popNumber();
        if (x2 && y2 && x3 && y3)
            appendPoint(*x3, *y3);
    };
    t.set("v", curveTo);
    t.set("y", curveTo);
    for (const char* op : {"S", "s"})
        t.set(op, [this](Operands&) { strokePath(); });
    // Painting that fills and strokes is handled as a fill.
    for (const char* op : {"f", "F", "f*", "B", "B*", "b", "b*"})
        t.set(op, [this](Operands&) { fillPath(); });
    t.set("n", [this](Operands&) { clearPath(); });
    // The clip takes effect with the operator that ends the path, so here it is just noted; in the
    // common pair "W n" clearPath() applies it.
    for (const char* op : {"W", "W*"})
        t.set(op, [this](Operands&) { m_clipPending = true; });
    t.set("cm", [this](Operands& o) {
        auto f = o.popNumber(), e = o.popNumber(), d = o.popNumber(), c = o.popNumber(), b = o.popNumber(),
             a = o.popNumber();
        // The new matrix acts first and the one in force after it; the reverse order would put
        // shifts in the wrong units.
        if (a && b && c && d && e && f)
            m_ctm = AffineTransform{*a, *b, *c, *d, *e, *f}.then(m_ctm);
    });
    t.set("q", [this](Operands&) { saveState(); });
    t.set("Q", [this](Operands&) { restoreState(); });
    t.set("Do", [this](Operands& o) {
        if (auto name = o.popName())
            drawXObject(*name);
    });
    t.set("rg", [this](Operands& o) {
        auto b = o.popNumber(), g = o.popNumber(), r = o.popNumber();
        if (r && g && b)
            m_fill = {*r, *g, *b};
    });
    t.set("g", [this](Operands& o) {
        if (auto gray = o.popNumber())
            m_fill = {*gray, *gray, *gray};
    });
    // Plain arithmetic without a colour profile: 0, 1, 1, 0 gives pure red, and a black of 1 gives
    // black whatever the other three are.
    t.set("k", [this](Operands& o) {
        auto k = o.popNumber(), y = o.popNumber(), m = o.popNumber(), c = o.popNumber();
        if (c && m && y && k)
            m_fill = {(1 - *c) * (1 - *k), (1 - *m) * (1 - *k), (1 - *y) * (1 - *k)};
    });
    for (const char* op : {"sc", "scn"})
        t.set(op, [this](Operands& o) { setFillComponents(o); });

    // Text state.
    t.set("BT", [this](Operands&) { beginText(); });
    t.set("Tf", [this](Operands& o) {
        auto size = o.popNumber();
        auto name = o.popName();
        if (size && name) {
            // Name and size must both be there, or the former font stays selected.
            m_fontSize = *size;
            selectFont(*name);
        }
    });
    t.set("Tm", [this](Operands& o) {
        auto f = o.popNumber(), e = o.popNumber(), d = o.popNumber(), c = o.popNumber(), b = o.popNumber(),
             a = o.popNumber();
        if (a && b && c && d && e && f)
            m_textMatrix = m_lineMatrix = AffineTransform{*a, *b, *c, *d, *e, *f};
    });
    t.set("Td", [this](Operands& o) {
        auto ty = o.popNumber(), tx = o.popNumber();
        if (tx && ty) {
            m_lineMatrix = AffineTransform::translation(*tx, *ty).then(m_lineMatrix);
            m_textMatrix = m_lineMatrix;
        }
    });
    t.set("TD", [this](Operands& o) {
        auto ty = o.popNumber(), tx = o.popNumber();
        if (tx && ty) {
            // "0 -14 TD" moves down 14 and sets the leading to 14, so that later T* operators
            // repeat the step.
            m_leading = -*ty;
            m_lineMatrix = AffineTransform::translation(*tx, *ty).then(m_lineMatrix);
            m_textMatrix = m_lineMatrix;
        }
    });
    t.set("TL", [this](Operands& o) {
        if (auto v = o.popNumber())
            m_leading = *v;
    });
    t.set("T*", [this](Operands&) { nextLine(); });
    t.set("Tr", [this](Operands& o) {
        if (auto v = o.popInteger())
            m_renderMode = *v;
    });
    t.set("Tc", [this](Operands& o) {
        if (auto v = o.popNumber())
            m_charSpacing = *v;
    });
    t.set("Tw", [this](Operands& o) {
        if (auto v = o.popNumber())
            m_wordSpacing = *v;
    });
    t.set("Ts", [this](Operands& o) {
        if (auto v = o.popNumber())
            m_rise = *v;
    });
    t.set("Tz", [this](Operands& o) {
        // Given in percent: 80 becomes 0.8.
        if (auto v = o.popNumber())
            m_horizontalScale = *v / 100;
    });
    t.set("Tj", [this](Operands& o) { showString(o.popString()); });
    // The line moves before the string is shown, so the run and its glyphs start on the new line.
    t.set("'", [this](Operands& o) {
        auto s = o.popString();
        nextLine();
        showString(s);
    });
    // The operands are word spacing, character spacing and string, popped from the last; a missing
    // spacing counts as 0.
    t.set("\"", [this](Operands& o) {
        auto s = o.popString();
        auto ac = o.popNumber();
        auto aw = o.popNumber();
        m_charSpacing = ac.value_or(0);
        m_wordSpacing = aw.value_or(0);
        nextLine();
        showString(s);
    });
    t.set("TJ", [this](Operands& o) {
        auto array = o.popArray();
        std::int64_t n = 0;
        if (array)
            for (const Operand& item : *array)
                if (item.kind == Operand::Kind::string)
                    n += static_cast<std::int64_t>(item.text.size());
        // Recorded before anything is shown, because showing moves the text matrix away from the
        // start of the run. The array's strings make one run, its number being their bytes
        // together.
        recordRun(n);
        if (array) {
            for (const Operand& item : *array) {
                if (item.kind == Operand::Kind::string) {
                    showBytes(item.text);
                } else if (item.isNumber() && std::isfinite(item.number)) {
                    // Adjustments are thousandths of the font size and positive ones move back:
                    // 250 at size 12 and full scale moves 3 to the left.
                    const double tx = -item.number / 1000 * m_fontSize * m_horizontalScale;
                    m_textMatrix = AffineTransform::translation(tx, 0).then(m_textMatrix);
                }
            }
        }
        // Raised after the show, so the glyphs of one operator share their order value; it counts
        // operators that showed nothing as well.
        ++m_showCount;
    });
}

// ---------------------------------------------------------------------------
// Paths, painting and graphics state

void GraphicsCollector::appendPoint(double x, double y) { m_pendingPoints.push_back(m_ctm.apply({x, y})); }

// A bar of 100 by 2 is kept; 100 by 4 is too thick and 5 by 1 too short.
void GraphicsCollector::addRule(const Rect& r)
{
    const Rect s = r.standardized();
    if (std::min(s.width, s.height) <= kMaximumRuleThickness && std::max(s.width, s.height) >= kMinimumRuleLength)
        m_out.rules.push_back({s});
}

// Segments between consecutive points within a point of horizontal or
// vertical are candidate rules; painting strokes and fills alike.
void GraphicsCollector::addSegmentRules()
{
    for (std::size_t i = 1; i < m_pendingPoints.size(); ++i) {
        const Point p0 = m_pendingPoints[i - 1], p1 = m_pendingPoints[i];
        const Rect segment{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::abs(p1.x - p0.x), std::abs(p1.y - p0.y)};
        // From (10, 100) to (200, 100.4) the extent is 190 by 0.4, so it passes; a slanted segment
        // extends a point or more both ways and is dropped.
        if (segment.width < 1 || segment.height < 1)
            addRule(segment);
    }
}

// A rectangle of at least 8 both ways gives its four edges as separate rules, a narrower one goes
// to addRule() as a single bar. The line width is not read, so the edges get a nominal 0.5.
void GraphicsCollector::strokePath()
{
    applyPendingClip();
    addSegmentRules();
    for (const Rect& r : m_pendingRects) {
        const Rect s = r.standardized();
        if (s.width < kMinimumRuleLength || s.height < kMinimumRuleLength) {
            addRule(s);
        } else {
            m_out.rules.push_back({{s.minX(), s.minY(), s.width, 0.5}});
            m_out.rules.push_back({{s.minX(), s.maxY(), s.width, 0.5}});
            m_out.rules.push_back({{s.minX(), s.minY(), 0.5, s.height}});
            m_out.rules.push_back({{s.maxX(), s.minY(), 0.5, s.height}});
        }
    }
    clearPath();
}

void GraphicsCollector::fillPath()
{
    applyPendingClip();
    addSegmentRules();
    // A copy, because a box recognised from the path's points may join the rectangles.
    std::vector<Rect> work = m_pendingRects;
    if (m_pendingPoints.size() >= 4) {
        const Rect box = boundsOf(m_pendingPoints);
        const double x0 = box.minX(), x1 = box.maxX(), y0 = box.minY(), y1 = box.maxY();
        // A filled outline drawn with lines counts as a rectangle when each of its points is near
        // a corner of its bounding box. The tolerance is 2% of the shorter side but at least 0.5:
        // 2 for 200 by 100, 0.5 for 20 by 10.
        const double tolerance = std::max(0.5, 0.02 * std::min(box.width, box.height));
        const bool corners = std::all_of(m_pendingPoints.begin(), m_pendingPoints.end(), [&](Point p) {
            return (std::abs(p.x - x0) < tolerance || std::abs(p.x - x1) < tolerance)
                && (std::abs(p.y - y0) < tolerance || std::abs(p.y - y1) < tolerance);
        });
        if (corners && box.width > 4 && box.height > 4)
            work.push_back(box);
    }
    for (const Rect& r : work) {
        const Rect s = r.standardized();
        const double w = s.width, h = s.height;
        if (std::min(w, h) <= kMaximumRuleThickness && std::max(w, h) >= kMinimumRuleLength)
            m_out.rules.push_back({s});
        // Thicker than a rule and large enough to be a background. The fill is recorded whatever
        // its colour; the tests below decide whether it is a panel too.
        if (std::min(w, h) > kMaximumRuleThickness && w > 20 && h > 6) {
            m_out.fillShapes.push_back({s, colourValue(m_fill.r, m_fill.g, m_fill.b)});
            const double maxC = m_fill.max(), minC = m_fill.min();
            // A nearly white fill paints over earlier panels, so those covered by more than 90%
            // go: of a 100 by 50 panel, more than 4,500 square points must be covered.
            if (minC > 0.92) {
                std::erase_if(m_out.panels, [&](const ColourPanel& panel) {
                    const double area = panel.rect.width * panel.rect.height;
                    if (!(area > 0))
                        return false;
                    const auto overlap = intersection(panel.rect, s);
                    return overlap && overlap->width * overlap->height > 0.9 * area;
                });
            }
            // Drops near-black, near-white and very light greys. Grey 0.8 and pale yellow (1, 1,
            // 0.8) are panels; grey 0.9 is not, being light and without colour difference.
            if (maxC > 0.08 && (maxC < 0.95 || minC < 0.85) && (maxC < 0.85 || maxC - minC > 0.08))
                m_out.panels.push_back({s, colourHex(m_fill.r, m_fill.g, m_fill.b)});
        }
    }
    clearPath();
}

// The pending clip is made from the path, so it must be applied before the path is emptied. After
// strokePath() or fillPath() has done so the flag is down and the call does nothing.
void GraphicsCollector::clearPath()
{
    applyPendingClip();
    m_pendingRects.clear();
    m_pendingPoints.clear();
}

// Approximates the clip path by one rectangle around its rectangles and points. With no rectangle
// and fewer than two points the clip stays as it was.
void GraphicsCollector::applyPendingClip()
{
    if (!m_clipPending)
        return;
    m_clipPending = false;
    std::vector<Rect> parts = m_pendingRects;
    if (m_pendingPoints.size() >= 2) {
        parts.push_back(boundsOf(m_pendingPoints));
    }
    if (parts.empty())
        return;
    Rect u = parts.front().standardized();
    for (const Rect& r : parts)
        u = u.unionWith(r);
    // Clips narrow one another: x from 0 to 100 and then from 50 to 150 leaves 50 to 100. Once
    // areas have failed to meet, the clip stays empty until a restore brings back an earlier one.
    if (m_clip) {
        // Disjoint areas leave a clip that holds no point at all.
        const auto meet = std::isinf(m_clip->x) ? std::nullopt : intersection(u, *m_clip);
        m_clip = meet.value_or(kNullClip);
    } else {
        m_clip = u;
    }
}

// Pushes on both stacks together, so one restoreState() undoes one call.
void GraphicsCollector::saveState()
{
    m_stack.push_back({m_ctm, m_fill, m_clip});
    m_textStack.push_back(textState());
}

// A Q without a q finds the stacks empty and changes nothing.
void GraphicsCollector::restoreState()
{
    if (!m_stack.empty()) {
        m_ctm = m_stack.back().ctm;
        m_fill = m_stack.back().fill;
        m_clip = m_stack.back().clip;
        m_stack.pop_back();
    }
    if (!m_textStack.empty()) {
        setTextState(m_textStack.back());
        m_textStack.pop_back();
    }
}

// The count of numbers stands in for the colour space: four are read as CMYK, three as RGB, one as
// grey. With a pattern name on top no number is read, and the fill colour stays.
void GraphicsCollector::setFillComponents(Operands& operands)
{
    std::vector<double> values;
    while (values.size() < 4 && operands.topIsNumber()) {
        auto v = operands.popNumber();
        if (!v)
            return;  // not finite: the operator does nothing
        // They come off last first, so each goes in at the front to restore their written order.
        values.insert(values.begin(), *v);
    }
    if (values.size() == 4)
        m_fill = {(1 - values[0]) * (1 - values[3]), (1 - values[1]) * (1 - values[3]), (1 - values[2]) * (1 - values[3])};
    else if (values.size() == 3)
        m_fill = {values[0], values[1], values[2]};
    else if (values.size() == 1)
        m_fill = {values[0], values[0], values[0]};
}

// Reads an XObject's dictionary once per page and remembers the outcome by identity, also for
// those that are not forms. The result is a reference into m_forms.
const GraphicsCollector::FormEntry& GraphicsCollector::formEntry(const Object& xobject)
{
    const auto [it, added] = m_forms.try_emplace(xobject.identity());
    if (!added)
        return it->second;
    FormEntry& entry = it->second;
    const Object dictionary = xobject.dictionary();
    entry.isForm = !dictionary.isNull() && dictionary.key("Subtype").name() == "Form";
    if (!entry.isForm)
        return entry;
    // Read strictly: one bad entry leaves the form without a matrix instead of with a half-zero
    // one that would flatten it.
    if (auto m = numbersOf(dictionary.key("Matrix"), 6, true))
        entry.matrix = AffineTransform{(*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]};
    const Object own = dictionary.key("Resources");
    entry.resources = own.isNull() ? dictionary : own;
    return entry;
}

// Anything that is not a form counts as a picture, a name that does not resolve included. Pictures
// fill the unit square, so the matrix (200, 0, 0, 100, 50, 60) puts one at x 50, y 60, 200 wide
// and 100 high.
void GraphicsCollector::drawXObject(const std::string& name)
{
    const Object xobject = m_contentStream ? m_contentStream->resource("XObject", name) : Object{};
    if (xobject.isStream()) {
        const FormEntry& entry = formEntry(xobject);
        if (entry.isForm) {
            drawForm(xobject, entry);
            return;
        }
    }
    m_out.images.push_back(boundingBox(Rect{0, 0, 1, 1}, m_ctm));
}

// Scans a form's content in place, with the stream it is drawn from passed along as the parent.
// The saved state keeps its matrix, colour, clip and font from reaching what follows the Do.
void GraphicsCollector::drawForm(const Object& form, const FormEntry& entry)
{
    if (!m_scanner || m_formDepth >= kMaximumFormDepth || !m_contentStream)
        return;
    // Past the page's budget the form's scan would not start: the q and Q
    // around it would change nothing.
    if (m_scanner->budget().exhausted())
        return;
    saveState();
    if (entry.matrix)
        m_ctm = entry.matrix->then(m_ctm);
    const ContentStream nested(form, entry.resources, m_contentStream);
    const ContentStream* previous = m_contentStream;
    m_contentStream = &nested;
    ++m_formDepth;
    m_scanner->scan(nested);
    --m_formDepth;
    // The nested stream is a local, so the pointer goes back to the outer one before it ends.
    m_contentStream = previous;
    restoreState();
}

// Scans the normal appearance of the page's annotations as if each were a form placed on its
// rectangle, so text in form fields and stamps is gathered too. Stops when the page's scan budget
// runs out.
void GraphicsCollector::drawAnnotations(const Object& page)
{
    const bool debug = diagnostics::isSet(kFontDebug);
    if (!m_scanner || !m_contentStream || page.isNull())
        return;
    const Object annots = page.key("Annots");
    if (!annots.isArray()) {
        if (debug)
            diagnostics::write("  [annots] none\n");
        return;
    }
    if (debug)
        diagnostics::write("  [annots] " + std::to_string(annots.size()) + "\n");
    const ContentStream* pageStream = m_contentStream;
    for (std::size_t i = 0; i < annots.size(); ++i) {
        if (m_scanner->budget().exhausted())
            break;
        const Object annot = annots.at(i);
        if (!annot.isDictionary() || annot.key("Subtype").name() == "Popup")
            continue;
        // The annotation flags Hidden (2) and NoView (32): such annotations are not shown on
        // screen.
        if (auto flags = annot.key("F").integer(); flags && (*flags & (2 | 32)))
            continue;
        const Object ap = annot.key("AP");
        if (!ap.isDictionary())
            continue;
        const Object normal = ap.key("N");
        Object appearance;
        if (normal.isStream()) {
            appearance = normal;
        } else if (normal.isDictionary()) {
            Object chosen;
            // An appearance with several states, as a checkbox has, is chosen by AS; without AS a
            // lone state is taken, and with more than one the annotation is passed over.
            if (auto state = annot.key("AS").name())
                chosen = normal.key(*state);
            else if (normal.keyCount() == 1)
                chosen = normal.firstValue();
            if (chosen.isStream())
                appearance = chosen;
        } else {
            continue;
        }
        if (appearance.isNull() || appearance.dictionary().isNull()) {
            if (debug)
                diagnostics::write("  [annots] #" + std::to_string(i) + " no N stream\n");
            continue;
        }
        if (debug)
            diagnostics::write("  [annots] #" + std::to_string(i) + " scanning appearance\n");
        const auto rectValues = numbersOf(annot.key("Rect"), 4, false);
        if (!rectValues)
            continue;
        const Rect r = rectFromCorners(*rectValues);
        const Object dictionary = appearance.dictionary();
        AffineTransform m;
        if (auto values = numbersOf(dictionary.key("Matrix"), 6, false))
            m = {(*values)[0], (*values)[1], (*values)[2], (*values)[3], (*values)[4], (*values)[5]};
        // Without a usable BBox the appearance is taken to be as large as the annotation's
        // rectangle.
        Rect bbox{0, 0, r.width, r.height};
        if (auto values = numbersOf(dictionary.key("BBox"), 4, false))
            bbox = rectFromCorners(*values);
        // Fits the mapped box to the rectangle, as PDF places appearances. A BBox of 100 by 20 on
        // the rectangle (50, 700) to (250, 740) gives scales of 2 and shifts of 50 and 700, so
        // (100, 20) lands on (250, 740). A box without extent keeps scale 1 and avoids a division
        // by zero.
        const Rect t = boundingBox(bbox, m);
        const double sx = t.width > 0 ? r.width / t.width : 1;
        const double sy = t.height > 0 ? r.height / t.height : 1;
        const double tx = r.minX() - sx * t.minX(), ty = r.minY() - sy * t.minY();

        saveState();
        // Replaces the matrix instead of adding to it, since the rectangle is in the page's own
        // space whatever matrix the page's content ended with.
        m_ctm = m.then({sx, 0, 0, sy, tx, ty});
        m_textMatrix = m_lineMatrix = AffineTransform{};
        m_glyphObjectPending = m_textObjectOpened = true;
        const Object own = dictionary.key("Resources");
        const ContentStream nested(appearance, own.isNull() ? dictionary : own, pageStream);
        m_contentStream = &nested;
        ++m_formDepth;
        m_scanner->scan(nested);
        --m_formDepth;
        m_contentStream = pageStream;
        restoreState();
    }
}

// ---------------------------------------------------------------------------
// Text

GraphicsCollector::TextState GraphicsCollector::textState() const
{
    // Filled by position, so the order must match the fields of TextState; a field added there
    // needs a line in setTextState() too.
    return {m_fontSize,    m_currentFont,   m_fontName,        m_fontAscender, m_fontDescender,
            m_fontFlags,   m_charSpacing,   m_wordSpacing,     m_horizontalScale, m_rise,
            m_fontBold,    m_fontItalic,    m_fontFamily};
}

void GraphicsCollector::setTextState(const TextState& s)
{
    m_fontSize = s.fontSize;
    m_currentFont = s.font;
    m_fontName = s.name;
    m_fontAscender = s.ascender;
    m_fontDescender = s.descender;
    m_fontFlags = s.flags;
    m_charSpacing = s.charSpacing;
    m_wordSpacing = s.wordSpacing;
    m_horizontalScale = s.horizontalScale;
    m_rise = s.rise;
    m_fontBold = s.bold;
    m_fontItalic = s.italic;
    m_fontFamily = s.family;
}

void GraphicsCollector::beginText()
{
    m_textMatrix = m_lineMatrix = AffineTransform{};
    // Two marks, because they are used up apart: the first glyph takes one and the first recorded
    // run the other, and a run can be recorded without a glyph.
    m_glyphObjectPending = m_textObjectOpened = true;
}

// A positive leading moves down: 14 shifts the line by -14. The start is the line matrix, not the
// text matrix, which has moved along with the glyphs.
void GraphicsCollector::nextLine()
{
    m_lineMatrix = AffineTransform::translation(0, -m_leading).then(m_lineMatrix);
    m_textMatrix = m_lineMatrix;
}

namespace {

// No family means the name does not follow TeX's pattern; selectFont() then derives one with
// familyOf().
struct TeXShape {
    bool bold = false;
    bool italic = false;
    std::optional<std::string> family;  // the face's family as installed today: Latin Modern's
};

// TeX's own faces name their shape in a few letters before the design size:
// "cmbx10" bold extended, "cmti10" italic, "cmsl10" slanted, "sfbx1200" (the
// same faces in T1 encoding) bold; "ss" sans, "tt" typewriter. Of a
// lower-case font name.
TeXShape texShape(std::string_view name)
{
    if (!(name.starts_with("cm") || name.starts_with("sf")))
        return {};
    std::size_t end = 2;
    while (end < name.size() && name[end] >= 'a' && name[end] <= 'z')
        ++end;
    const std::string_view letters = name.substr(2, end - 2);
    // Digits must follow the letters to the very end of the name. The test for reaching the end is
    // needed, as all_of is true for an empty range.
    if (letters.empty() || end == name.size()
        || !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(end), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    auto has = [&](std::string_view part) { return letters.find(part) != std::string_view::npos; };
    // "cmbx10" has the letters "bx" and gives bold Latin Modern Roman; "cmtt10" gives Latin Modern
    // Mono.
    const char* family = has("tt") ? "Latin Modern Mono" : has("ss") ? "Latin Modern Sans" : "Latin Modern Roman";
    return {has("bx") || letters == "b" || has("ssb"), has("ti") || has("sl") || has("it"), family};
}

}  // namespace

// Resolves a font resource and works out its name, metrics, flags and family. The old font is
// dropped first, so when the name does not resolve, showBytes() has no font and records no glyphs.
void GraphicsCollector::selectFont(const std::string& resourceName)
{
    m_currentFont.reset();
    m_fontBold = m_fontItalic = false;
    m_fontFamily.reset();
    Object font = m_contentStream ? m_contentStream->resource("Font", resourceName) : Object{};
    if (font.isNull())
        font = m_defaultFonts.key(resourceName);
    if (!font.isDictionary())
        return;

    const Object descendants = font.key("DescendantFonts");
    std::string raw;
    if (auto base = font.key("BaseFont").name())
        raw = *base;
    else if (auto inner = descendants.at(0).key("BaseFont").name())
        raw = *inner;
    else if (font.key("Subtype").name() == "Type3") {
        // A Type 3 font has no base font; a browser's keeps the face it was
        // made from in its descriptor.
        const Object descriptor = font.key("FontDescriptor");
        if (auto name = descriptor.key("FontName").name())
            raw = *name;
        else if (auto family = descriptor.key("FontFamily").string(); family && !family->empty())
            raw = *family;
        else if (auto own = font.key("Name").name())
            raw = *own;
        else
            raw = "Unnamed-T3";
    } else {
        raw = resourceName;
    }

    // A font dictionary read under one name stays that font on the page; the
    // pages of a document share what they read.
    auto& cached = m_fontCache[font.identity()];
    // Looked up on the page by identity alone, then in the workspace by identity and name, as a
    // font without a name of its own takes that of its resource.
    if (!cached) {
        auto& shared = m_workspace.fonts[{font.identity(), raw}];
        if (!shared.second)
            shared = {font, std::make_shared<PDFFont>(font, raw)};
        cached = shared.second;
    }
    m_currentFont = cached;

    // Cuts a subset tag: "ABCDEF+Arial" becomes "Arial". The length test comes first, so index 6
    // exists and something remains after the plus.
    m_fontName = raw.size() > 7 && raw[6] == '+' ? raw.substr(7) : raw;
    // These defaults also mark a metric as not stated; the table below fills in those still equal
    // to them.
    m_fontAscender = 1.0;
    m_fontDescender = -0.3;
    m_fontFlags = 0;

    // A composite font keeps its descriptor in its descendant font.
    const Object described = descendants.isArray() && descendants.at(0).isDictionary() ? descendants.at(0) : font;
    const Object descriptor = described.key("FontDescriptor");
    const bool hasDescriptor = descriptor.isDictionary();
    if (hasDescriptor) {
        if (auto ascent = descriptor.key("Ascent").number(); ascent && *ascent != 0)
            m_fontAscender = *ascent / 1000;
        // The sign is forced because descriptors give the depth both ways: 212 and -212 both
        // become -0.212.
        if (auto descent = descriptor.key("Descent").number(); descent && *descent != 0)
            m_fontDescender = -std::abs(*descent) / 1000;
        // Translates the bits of the PDF descriptor into those of fontflags, which are numbered
        // differently.
        if (auto flags = descriptor.key("Flags").integer()) {
            if (*flags & 1)
                m_fontFlags |= fontflags::fixedPitch;
            if (*flags & 2)
                m_fontFlags |= fontflags::serif;
            if (*flags & 64)
                m_fontFlags |= fontflags::italic;
            if (*flags & 262144)
                m_fontFlags |= fontflags::bold;
        }
        // The weight and slant the descriptor states, where its name need not.
        if (auto weight = descriptor.key("FontWeight").number(); weight && *weight >= 600)
            m_fontFlags |= fontflags::bold;
        if (auto angle = descriptor.key("ItalicAngle").number(); angle && std::abs(*angle) >= 5)
            m_fontFlags |= fontflags::italic;
    }

    const auto& known = knownFontMetrics();
    const FontMetricsEntry* entry = nullptr;
    if (auto it = known.find(m_fontName); it != known.end()) {
        entry = &it->second;
    } else {
        // Of several prefixes the longest, the most specific, applies.
        std::size_t best = 0;
        // "Helvetica-BoldOblique" begins with both "Helvetica" and "Helvetica-Bold"; the longer
        // key wins and brings the bold entry.
        for (const auto& [key, value] : known)
            if (m_fontName.starts_with(key) && key.size() > best)
                best = key.size(), entry = &value;
    }
    if (entry) {
        // A descriptor outranks the table, which then fills just the gaps in the metrics and
        // leaves the flags alone.
        if (hasDescriptor) {
            if (m_fontAscender == 1.0)
                m_fontAscender = entry->ascender;
            if (m_fontDescender == -0.3)
                m_fontDescender = entry->descender;
        } else {
            m_fontAscender = entry->ascender;
            m_fontDescender = entry->descender;
            m_fontFlags = entry->flags;
        }
    }

    // Bold and italic each hold if any source says so: a word in the name, TeX's letters, the face
    // itself or the flags.
    const std::string s = lower(m_fontName);
    m_fontBold = s.find("bold") != std::string::npos || s.find("black") != std::string::npos
        || s.find("heavy") != std::string::npos;
    m_fontItalic = s.find("italic") != std::string::npos || s.find("oblique") != std::string::npos;
    const TeXShape tex = texShape(s);
    m_fontBold = m_fontBold || tex.bold;
    m_fontItalic = m_fontItalic || tex.italic;
    if (m_currentFont->faceBold)
        m_fontBold = true;
    if (m_currentFont->faceItalic)
        m_fontItalic = true;
    if (m_fontFlags & fontflags::bold)
        m_fontBold = true;
    if (m_fontFlags & fontflags::italic)
        m_fontItalic = true;
    // Written back, so that the flags stored with runs and glyphs agree with the style samples.
    if (m_fontBold)
        m_fontFlags |= fontflags::bold;
    if (m_fontItalic)
        m_fontFlags |= fontflags::italic;
    m_fontFamily = tex.family ? tex.family : familyOf(m_fontName);
}

// An absent string shows nothing but still counts as an operator. The run is recorded first, while
// the text matrix is at its start.
void GraphicsCollector::showString(const std::optional<std::string>& bytes)
{
    recordRun(bytes ? static_cast<std::int64_t>(bytes->size()) : 0);
    if (bytes)
        showBytes(*bytes);
    ++m_showCount;
}

// Samples the text at the start of a showing operator, whose strings hold n bytes. The glyphs
// themselves come from showBytes().
void GraphicsCollector::recordRun(std::int64_t n)
{
    const Point p = m_ctm.apply({m_textMatrix.tx, m_textMatrix.ty});
    // The size as it appears on the page: font size 1 under a text matrix scaled by 12 gives 12. A
    // font size of zero or below gives 0, which fails the range tests that follow.
    const double v = m_fontSize > 0
        ? m_fontSize * std::max(0.01, meanAxisScale(m_textMatrix)) * std::max(0.01, meanAxisScale(m_ctm))
        : 0;
    if (v > 1 && v < 200)
        m_out.sizeSpots.push_back({p, v});
    // The clip is widened by one point, so text starting right on its edge is not taken as cut
    // off.
    const bool outside = m_clip && !contains(grown(*m_clip, 1), p);
    if (v > 1 && v < 200 && n > 0 && (m_fill.min() > 0.92 || m_renderMode == 3 || outside)) {
        // An estimate, with 0.65 of the size for each byte: four bytes at size 10 give a width of
        // 30 and a height of 15, starting 3.5 below the baseline.
        const Rect area{p.x - 2, p.y - 0.35 * v, 0.65 * v * static_cast<double>(n) + 4, 1.5 * v};
        // Hidden by the render mode alone, so a picture below may still bring it back; white or
        // clipped text is hidden for good.
        if (m_renderMode == 3 && m_fill.min() <= 0.92 && !outside)
            m_invisibleRects.push_back(area);
        else
            m_out.hiddenRects.push_back(area);
    }
    if (m_fontBold || m_fontItalic || m_fontFamily)
        m_out.styleSpots.push_back({p, m_fontBold, m_fontItalic, m_fontFamily});
    if (n > 0 && v > 0.5 && v < 400) {
        TextRun run;
        run.origin = p;
        run.size = v;
        run.font = m_fontName;
        run.ascender = m_fontAscender;
        run.descender = m_fontDescender;
        run.colour = colourValue(m_fill.r, m_fill.g, m_fill.b);
        run.flags = m_fontFlags;
        run.glyphs = n;
        run.renderMode = m_renderMode;
        // The index in the page's runs, unlike a glyph's order, which counts showing operators.
        run.order = static_cast<std::int64_t>(m_out.textRuns.size());
        run.newObject = m_textObjectOpened;
        m_out.textRuns.push_back(std::move(run));
        m_textObjectOpened = false;
    }
    const double maxC = m_fill.max(), minC = m_fill.min(), d = maxC - minC;
    // Keeps text with a clear hue and middle greys: red and grey 0.5 pass, black and grey 0.9 do
    // not.
    if (maxC > 0.2 && (d > 0.15 || (minC > 0.28 && maxC < 0.8)))
        m_out.colourSpots.push_back({p, colourHex(m_fill.r, m_fill.g, m_fill.b)});
}

// Compares with the last entry alone, so styles A, B, A give the entries 0, 1 and 2. Entries are
// only appended during the scan, which keeps the indices already given out valid.
std::uint32_t GraphicsCollector::currentGlyphStyle(std::int64_t colour)
{
    auto& styles = m_out.glyphStyles;
    if (styles.empty() || styles.back().font != m_fontName || styles.back().ascender != m_fontAscender
        || styles.back().descender != m_fontDescender || styles.back().colour != colour
        || styles.back().flags != m_fontFlags || styles.back().renderMode != m_renderMode)
        styles.push_back({m_fontName, m_fontAscender, m_fontDescender, colour, m_fontFlags, m_renderMode});
    return static_cast<std::uint32_t>(styles.size() - 1);
}

void GraphicsCollector::showBytes(const std::string& bytes)
{
    const bool debug = diagnostics::isSet(kFontDebug);
    // Without a font or size there are no widths to go by, so nothing is recorded and the text
    // matrix stays put.
    if (!m_currentFont || m_fontSize == 0) {
        if (debug)
            diagnostics::write("  [font] no font for show: fontName=" + m_fontName + " size=" + diagnostics::number(m_fontSize)
                               + " bytes=" + std::to_string(bytes.size()) + "\n");
        return;
    }
    PDFFont& font = *m_currentFont;
    std::vector<PDFFont::Code> codes = font.codes(bytes);
    if (debug) {
        int& shown = m_debugShown[font.name];
        // The count starts at 0, so a font's first three shows are written.
        if (shown <= 2) {
            ++shown;
            std::string list = "[";
            for (std::size_t i = 0; i < codes.size() && i < 6; ++i) {
                if (i > 0)
                    list += ", ";
                list += "\"" + std::to_string(codes[i].code) + ":" + codes[i].text.value_or("?") + ":"
                    + diagnostics::number(codes[i].width) + "\"";
            }
            list += "]";
            diagnostics::write("  [font] " + font.name + " twoByte=" + (font.twoByte ? "true" : "false") + " type3="
                               + (font.type3 ? "true" : "false") + " Tfs=" + diagnostics::number(m_fontSize)
                               + " Tz=" + diagnostics::number(m_horizontalScale) + " Tc="
                               + diagnostics::number(m_charSpacing) + " Tw=" + diagnostics::number(m_wordSpacing)
                               + " tm=" + diagnostics::matrix(m_textMatrix) + " ctm=" + diagnostics::matrix(m_ctm)
                               + " codes=" + list + "\n");
        }
    }
    const bool white = m_fill.min() > 0.92;
    // Taken once, since neither font nor colour can change within a show.
    const std::uint32_t style = currentGlyphStyle(colourValue(m_fill.r, m_fill.g, m_fill.b));
    for (PDFFont::Code& code : codes) {
        // Worked out anew for each code because the text matrix moves at the end of the loop.
        const AffineTransform t = m_textMatrix.then(m_ctm);
        const Point origin = t.apply({0, m_rise});
        const double w = code.width * m_fontSize * m_horizontalScale;
        ExtractedGlyph g;
        g.text = std::move(code.text);
        g.code = code.code;
        g.origin = origin;
        // Runs along the baseline by the glyph's own width; character and word spacing are not
        // part of it.
        g.end = {origin.x + t.a * w, origin.y + t.b * w};
        // The root of the determinant is the mean scale of the matrix and ignores rotation: size 1
        // under a scale of 12 gives a determinant of 144 and so 12.
        g.size = std::abs(m_fontSize) * std::sqrt(std::abs(t.a * t.d - t.b * t.c)) * std::sqrt(std::abs(m_horizontalScale));
        g.style = style;
        const bool clipped = m_clip && !contains(grown(*m_clip, 1), origin);
        g.hidden = m_renderMode == 3 || clipped;
        // The size of the buffer is the index this glyph is about to get, so this must come before
        // the push below. Clipped glyphs are not listed and so are not brought back by a picture.
        if (m_renderMode == 3 && !clipped)
            m_invisibleGlyphs.push_back(m_workspace.glyphs.size());
        g.white = white;
        g.order = m_showCount;
        g.newObject = m_glyphObjectPending;
        m_glyphObjectPending = false;
        m_workspace.glyphs.push_back(std::move(g));
        // Width 0.5 at size 12 with character spacing 0.2 and full scale advances 6.2. Word
        // spacing applies to the single-byte space alone, as PDF has it.
        const double tx = (code.width * m_fontSize + m_charSpacing + (code.isSingleByteSpace ? m_wordSpacing : 0))
            * m_horizontalScale;
        m_textMatrix = AffineTransform::translation(tx, 0).then(m_textMatrix);
    }
}

}  // namespace quillo::convert
