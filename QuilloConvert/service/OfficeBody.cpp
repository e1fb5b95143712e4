/*
 * Reads a word-processing XML body into pages of positioned text boxes, tables and pictures.
 * officePages parses the text with libxml2 and hands the body element to Reader, which walks its
 * children in order and stacks paragraphs and tables down the current page through a Flow.
 * Sections are gathered before that walk, because a page's size and margins are written at its
 * end. A paragraph takes two steps: paragraphOf collects the runs and sets inline drawings aside
 * in member lists, then paragraphBlock empties those lists into blocks. Text heights are estimates
 * from character counts, since no font is measured here.
 */
#include "QuilloConvert/service/OfficeBody.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

namespace quillo::convert::service {

namespace {

// English metric units in a point: 914400 to the inch, divided by 72 points, is 12700.
constexpr double kEmuPerPoint = 12700;

// Compares the local name alone, as libxml2 keeps a declared prefix apart from it. The type test
// matters because text and comment nodes also sit among an element's children. A null node is no
// match.
bool named(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The first element child of that (local) name.
const xmlNode* child(const xmlNode* node, const char* name)
{
    // Null in, null out, so lookups can be chained unchecked, as in child(child(c, "pPr"),
    // "sectPr").
    if (!node)
        return nullptr;
    for (const xmlNode* c = node->children; c; c = c->next)
        if (named(c, name))
            return c;
    return nullptr;
}

// An attribute by its local name, whatever its prefix.
std::optional<std::string> attribute(const xmlNode* node, const char* name)
{
    // A missing element reads like a missing attribute, which number() then turns into its
    // fallback.
    if (!node)
        return std::nullopt;
    for (const xmlAttr* a = node->properties; a; a = a->next)
        if (std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0) {
            // libxml2 allocates this string for the caller, so it is copied and freed here. An
            // attribute that is present but empty gives "", not nullopt.
            xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
            std::string out = value ? reinterpret_cast<const char*>(value) : "";
            xmlFree(value);
            return out;
        }
    return std::nullopt;
}

// Takes the leading number and ignores what follows it, so "12pt" gives 12. Missing, empty,
// non-numeric ("auto") and non-finite ("inf") text gives the fallback, so the arithmetic in the
// callers starts from a finite value.
double number(const std::optional<std::string>& text, double fallback = 0)
{
    if (!text || text->empty())
        return fallback;
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    return end == text->c_str() || !std::isfinite(value) ? fallback : value;
}

// A toggle such as <w:b/>: on unless its value says off.
bool toggle(const xmlNode* node)
{
    if (!node)
        return false;
    const auto value = attribute(node, "val");
    return !value || (*value != "0" && *value != "false" && *value != "off");
}

std::string fillOf(const xmlNode* shading)
{
    // Missing shading, "auto" and any value that is not six characters long all come out as "",
    // which stands for no fill.
    const auto fill = attribute(shading, "fill");
    return fill && fill->size() == 6 && *fill != "auto" ? *fill : std::string();
}

std::string textOf(const xmlNode* node)
{
    xmlChar* value = xmlNodeGetContent(node);
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

// The code point starting at text[i], and its length; U+FFFD for a bad byte.
char32_t codePoint(std::string_view text, std::size_t i, std::size_t& length)
{
    // The caller must keep i below text.size().
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the sequence length; 0 marks a continuation byte or an
    // impossible lead.
    const std::size_t want = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    // A bad or cut-off sequence still has length 1, so loops that step by the length always move
    // on and end.
    if (want == 0 || i + want > text.size()) {
        length = 1;
        return 0xFFFD;
    }
    char32_t c = want == 1 ? b : want == 2 ? (b & 0x1F) : want == 3 ? (b & 0x0F) : (b & 0x07);
    // Each further byte adds six bits: E2 80 8F goes from 0x2 to 0x80 to 0x200F.
    for (std::size_t k = 1; k < want; ++k)
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    length = want;
    return c;
}

// Hebrew, Arabic and their neighbouring blocks, then the presentation forms. Whole ranges are
// taken, so marks and digits inside them count too.
bool rightToLeftLetter(char32_t c)
{
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// ASCII letters, then accented Latin up to U+024F without the multiplication and division signs.
// Testing c < 0x80 first keeps isalpha within the arguments it accepts. Digits, punctuation and
// scripts such as Greek count for neither direction.
bool leftToRightLetter(char32_t c)
{
    return (c < 0x80 && std::isalpha(static_cast<int>(c))) || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

// +1 when the text's letters are mostly right-to-left, -1 when mostly
// left-to-right, 0 without letters.
int direction(std::string_view text)
{
    int rtl = 0, ltr = 0;
    for (std::size_t i = 0, n = 0; i < text.size(); i += n) {
        const char32_t c = codePoint(text, i, n);
        rtl += rightToLeftLetter(c);
        ltr += leftToRightLetter(c);
    }
    // A tie also gives 0, so a cell with as many Hebrew as Latin letters casts no vote on its
    // table's direction.
    return rtl > ltr ? 1 : ltr > rtl ? -1 : 0;
}

struct Section {
    double width = 612, height = 792;
    double top = 0, right = 0, bottom = 0, left = 0;
};

// The body gives twentieths of a point: 12240 / 20 = 612. A null sectPr yields a Letter page
// without margins. Each side is at least 36 points and negative margins become 0.
Section sectionOf(const xmlNode* sectPr)
{
    Section s;
    const xmlNode* size = child(sectPr, "pgSz");
    s.width = std::max(number(attribute(size, "w"), 12240) / 20, 36.0);
    s.height = std::max(number(attribute(size, "h"), 15840) / 20, 36.0);
    const xmlNode* margins = child(sectPr, "pgMar");
    s.top = std::max(number(attribute(margins, "top")) / 20, 0.0);
    s.right = std::max(number(attribute(margins, "right")) / 20, 0.0);
    s.bottom = std::max(number(attribute(margins, "bottom")) / 20, 0.0);
    s.left = std::max(number(attribute(margins, "left")) / 20, 0.0);
    return s;
}

// Where blocks go: the width they may take and how far down the next one starts.
struct Flow {
    double x = 0;
    double width = 0;
    double y = 0;
};

// The height of a paragraph set `width` points wide: its lines, each as high
// as its exact line or 1.2 × its largest face, estimated from the text's length.
double paragraphHeight(const OfficeParagraph& p, double width)
{
    const double size = p.largestSize();
    const double line = p.exactLine > 0 ? p.exactLine : size * 1.2;
    std::size_t characters = 0, breaks = 0;
    const std::string text = p.text();
    for (std::size_t i = 0, n = 0; i < text.size(); i += n) {
        codePoint(text, i, n);
        ++characters;
        breaks += text[i] == '\n';
    }
    // An average character is taken as half the face size wide. At size 10 and width 100 that is
    // 20 characters a line, so 45 characters need 3 lines of 12 points, 36 in all.
    const double perLine = std::max(1.0, width / std::max(1.0, size * 0.5));
    // Each line feed adds a full line on top of the wrapped count, and even an empty paragraph
    // counts as one line.
    const double lines = std::max(1.0, std::ceil(static_cast<double>(characters) / perLine)) + static_cast<double>(breaks);
    return lines * line;
}

// Carries the state of one walk over one body; read gives its pages away at the end. m_section and
// m_flow describe the page being filled, so startPage must run before any block is placed:
// picture, anchor and text positions all rest on them.
class Reader {
public:
    Reader(std::span<const ImageRegions::Extracted> media) : m_media(media) { }

    std::vector<OfficePage> read(const xmlNode* body)
    {
        // A section's properties close it, so they are gathered first.
        std::vector<const xmlNode*> sections;
        // Entry n must belong to page n, so this walk looks for sections in the same order as the
        // one below closes pages.
        for (const xmlNode* c = body->children; c; c = c->next) {
            if (named(c, "p"))
                if (const xmlNode* s = child(child(c, "pPr"), "sectPr"))
                    sections.push_back(s);
            if (named(c, "sectPr"))
                sections.push_back(c);
        }
        std::size_t at = 0;
        startPage(sections.empty() ? nullptr : sections[0]);
        for (const xmlNode* c = body->children; c; c = c->next) {
            if (named(c, "p")) {
                // The paragraph is placed before its page is closed, as it still belongs to the
                // section it ends.
                paragraphBlock(c, m_flow, m_page.blocks);
                if (child(child(c, "pPr"), "sectPr")) {
                    m_pages.push_back(std::move(m_page));
                    ++at;
                    startPage(at < sections.size() ? sections[at] : nullptr);
                    // startPage has just marked the new page open. Unmarking it means that a body
                    // ending with a section's last paragraph gets no blank page after it; the next
                    // paragraph or table marks it again.
                    m_open = false;
                }
            } else if (named(c, "tbl")) {
                m_page.blocks.emplace_back(table(c, m_flow));
                m_open = true;
            } else if (named(c, "sdt")) {
                if (const xmlNode* content = child(c, "sdtContent"))
                    for (const xmlNode* p = content->children; p; p = p->next)
                        if (named(p, "p"))
                            paragraphBlock(p, m_flow, m_page.blocks);
            }
        }
        // An empty body still gives one page, because m_pages is then empty.
        if (m_open || !m_page.blocks.empty() || m_pages.empty())
            m_pages.push_back(std::move(m_page));
        return std::move(m_pages);
    }

private:
    void startPage(const xmlNode* sectPr)
    {
        m_section = sectionOf(sectPr);
        m_page = OfficePage{m_section.width, m_section.height, {}};
        // The width stays at 20 points or more even when the margins cover the page: 100 wide with
        // margins of 60 and 60 would otherwise give -20.
        m_flow = Flow{m_section.left, std::max(20.0, m_section.width - m_section.left - m_section.right), m_section.top};
        m_open = true;
    }

    OfficeRun run(const xmlNode* r, const OfficeRun& base)
    {
        // Starts from the paragraph's base run, so whatever rPr leaves out, such as the size, is
        // inherited.
        OfficeRun out = base;
        out.text.clear();
        if (const xmlNode* props = child(r, "rPr")) {
            if (const xmlNode* fonts = child(props, "rFonts")) {
                // The first of the three that names a face wins, so "cs" matters only when the
                // other two are absent or empty.
                for (const char* which : {"ascii", "hAnsi", "cs"})
                    if (const auto face = attribute(fonts, which); face && !face->empty()) {
                        out.font = *face;
                        break;
                    }
            }
            // Sizes are in half points: 21 gives 10.5. The complex-script size is read only when
            // there is no plain one.
            if (const xmlNode* size = child(props, "sz"))
                out.size = std::clamp(number(attribute(size, "val"), 22) / 2, 1.0, 400.0);
            else if (const xmlNode* csSize = child(props, "szCs"))
                out.size = std::clamp(number(attribute(csSize, "val"), 22) / 2, 1.0, 400.0);
            // Either toggle is enough, so a right-to-left run marked only with bCs is bold as
            // well.
            out.bold = toggle(child(props, "b")) || toggle(child(props, "bCs"));
            out.italic = toggle(child(props, "i")) || toggle(child(props, "iCs"));
            const auto colour = attribute(child(props, "color"), "val");
            out.colour = colour && colour->size() == 6 && *colour != "auto" ? *colour : std::string();
        }
        // Walked in document order, so that tabs and breaks land between the right pieces of text.
        for (const xmlNode* c = r->children; c; c = c->next) {
            if (named(c, "t"))
                out.text += textOf(c);
            else if (named(c, "tab"))
                out.text += '\t';
            else if (named(c, "br") || named(c, "cr"))
                out.text += '\n';
        }
        return out;
    }

    // The paragraph's runs, and its drawings as blocks of their own.
    void paragraphBlock(const xmlNode* p, Flow& flow, std::vector<OfficeBlock>& blocks)
    {
        // Anchored drawings go into blocks during this call, ahead of the paragraph's inline
        // pictures and its text.
        OfficeParagraph paragraph = paragraphOf(p, blocks);
        for (OfficePicture& picture : m_standing)
            blocks.emplace_back(std::move(picture));
        m_standing.clear();
        // Read now, because the paragraph may be moved into its box before the flow advances.
        const double after = paragraph.spaceAfter;
        const bool hasText = paragraph.text().find_first_not_of(" \t\n") != std::string::npos;
        flow.y += paragraph.spaceBefore;
        // Inline pictures stand on the paragraph's first line, one after another.
        double pictures = 0;
        for (OfficePicture& picture : m_onLine) {
            // The line's top is known only once spaceBefore has been added, so inlineDrawing
            // leaves y to this loop.
            picture.frame.y = flow.y;
            pictures = std::max(pictures, picture.frame.height);
            blocks.emplace_back(std::move(picture));
        }
        m_onLine.clear();
        double height = pictures;
        if (hasText) {
            // The indent leaves at least 20 points for text where the flow is that wide: 500 in a
            // flow of 468 becomes 448. A negative indent becomes 0.
            const double indent = std::clamp(paragraph.indent, 0.0, std::max(0.0, flow.width - 20));
            OfficeTextBox box;
            box.frame = {flow.x + indent, flow.y + pictures, flow.width - indent, 0};
            box.frame.height = paragraphHeight(paragraph, box.frame.width);
            height += box.frame.height;
            box.paragraphs.push_back(std::move(paragraph));
            blocks.emplace_back(std::move(box));
        } else if (pictures == 0) {
            // A blank paragraph adds no block, but an exact line height still moves the flow;
            // without one it takes no height of its own.
            height = paragraph.exactLine;
        }
        // Pictures and text stack: a 40-point picture over 36 points of text with 6 after moves
        // the flow by 82.
        flow.y += height + after;
        m_open = true;
    }

    // Returns the text and its properties. Drawings leave by other ways: anchored ones into
    // blocks, inline ones into m_onLine or m_standing.
    OfficeParagraph paragraphOf(const xmlNode* p, std::vector<OfficeBlock>& blocks)
    {
        OfficeParagraph out;
        OfficeRun base;
        if (const xmlNode* props = child(p, "pPr")) {
            // Must be read before the alignment, since "start" and "end" turn into a side
            // according to it.
            out.rightToLeft = toggle(child(props, "bidi"));
            if (const auto align = attribute(child(props, "jc"), "val")) {
                if (*align == "start")
                    out.alignment = out.rightToLeft ? "right" : "left";
                else if (*align == "end")
                    out.alignment = out.rightToLeft ? "left" : "right";
                else if (*align == "center" || *align == "both" || *align == "left" || *align == "right")
                    out.alignment = *align;
            }
            out.fill = fillOf(child(props, "shd"));
            if (const xmlNode* spacing = child(props, "spacing")) {
                out.spaceBefore = std::max(0.0, number(attribute(spacing, "before")) / 20);
                out.spaceAfter = std::max(0.0, number(attribute(spacing, "after")) / 20);
                // Under other line rules the value is not a height in points, so exactLine stays 0
                // and paragraphHeight works from the face size.
                if (attribute(spacing, "lineRule").value_or("") == "exact")
                    out.exactLine = std::max(0.0, number(attribute(spacing, "line")) / 20);
            }
            // "start" wins over "left", which serves only as its fallback: 720 gives 36 points.
            if (const xmlNode* indent = child(props, "ind"))
                out.indent = number(attribute(indent, "start"), number(attribute(indent, "left"))) / 20;
            // The size set for the paragraph mark becomes the base for runs that give none.
            if (const xmlNode* marks = child(props, "rPr"))
                if (const xmlNode* size = child(marks, "sz"))
                    base.size = std::clamp(number(attribute(size, "val"), 22) / 2, 1.0, 400.0);
        }
        runsOf(p, base, out, blocks);
        return out;
    }

    // Runs wherever they are nested (links, fields, smart tags).
    void runsOf(const xmlNode* node, const OfficeRun& base, OfficeParagraph& out, std::vector<OfficeBlock>& blocks)
    {
        for (const xmlNode* c = node->children; c; c = c->next) {
            // Property elements hold no content, and the paragraph's own rPr was read by
            // paragraphOf.
            if (named(c, "pPr") || named(c, "rPr"))
                continue;
            if (named(c, "r")) {
                OfficeRun r = run(c, base);
                if (!r.text.empty()) {
                    // Neighbours with the same look are joined, so "Hel" followed by "lo" ends as
                    // one run. Every formatting field of OfficeRun has to be compared here, or a
                    // difference in it would be lost.
                    if (!out.runs.empty() && out.runs.back().font == r.font && out.runs.back().size == r.size &&
                        out.runs.back().bold == r.bold && out.runs.back().italic == r.italic &&
                        out.runs.back().colour == r.colour)
                        out.runs.back().text += r.text;
                    else
                        out.runs.push_back(std::move(r));
                }
                // Done for runs without text as well, since a run holding a picture often has
                // none.
                drawingsOf(c, blocks);
            } else if (c->type == XML_ELEMENT_NODE) {
                runsOf(c, base, out, blocks);
            }
        }
    }

    // The drawings of a run: its choice of alternate content, never the fallback.
    void drawingsOf(const xmlNode* node, std::vector<OfficeBlock>& blocks)
    {
        for (const xmlNode* c = node->children; c; c = c->next) {
            if (named(c, "drawing")) {
                for (const xmlNode* d = c->children; d; d = d->next)
                    if (named(d, "inline"))
                        inlineDrawing(d);
                    else if (named(d, "anchor"))
                        anchoredDrawing(d, blocks);
            } else if (named(c, "AlternateContent")) {
                // A fallback usually repeats the choice in an older form, so reading both would
                // show the drawing twice.
                if (const xmlNode* choice = child(c, "Choice"))
                    drawingsOf(choice, blocks);
            }
        }
    }

    // Only the size is filled in, 914400 units giving 72 points; the callers set the position. A
    // missing extent gives 0 by 0.
    static Frame extentOf(const xmlNode* drawing)
    {
        const xmlNode* extent = child(drawing, "extent");
        return {0, 0, std::max(0.0, number(attribute(extent, "cx")) / kEmuPerPoint),
                std::max(0.0, number(attribute(extent, "cy")) / kEmuPerPoint)};
    }

    // The body's picture a drawing shows ("rIdImg<n>"), from 0.
    static std::optional<std::size_t> pictureOf(const xmlNode* node)
    {
        // Searches depth first, so a blip is found however deeply the picture markup wraps it.
        for (const xmlNode* c = node->children; c; c = c->next) {
            if (named(c, "blip")) {
                const auto id = attribute(c, "embed").value_or("");
                if (id.starts_with("rIdImg")) {
                    // "rIdImg3" parses as 3 and gives index 2. An id without digits parses as 0
                    // and is turned down by the test below.
                    const long n = std::strtol(id.c_str() + 6, nullptr, 10);
                    if (n >= 1)
                        return static_cast<std::size_t>(n - 1);
                }
                return std::nullopt;
            }
            if (c->type == XML_ELEMENT_NODE)
                if (const auto found = pictureOf(c))
                    return found;
        }
        return std::nullopt;
    }

    // Where the picture stood on its page; else where the body puts it.
    Frame placed(std::size_t media, const Frame& fromBody) const
    {
        if (media < m_media.size()) {
            const auto& box = m_media[media].box;
            // The box is measured from the page's bottom with y up, the frame from its top with y
            // down: on a 792-point page a box whose maxY is 700 starts at 92.
            return {box.minX(), m_section.height - box.maxY(), std::abs(box.width), std::abs(box.height)};
        }
        return fromBody;
    }

    void inlineDrawing(const xmlNode* drawing)
    {
        const auto media = pictureOf(drawing);
        if (!media)
            return;
        // A picture that knows where it stood goes there rather than on the line.
        if (*media < m_media.size()) {
            // The index was just checked, so placed takes the media's box and the empty frame
            // passed here goes unused.
            m_standing.push_back({placed(*media, {}), *media});
            return;
        }
        Frame frame = extentOf(drawing);
        frame.x = m_flow.x;
        // Starts at the furthest right edge so far: pictures 100 and 50 wide on a flow at 72 stand
        // at 72 and 172.
        for (const auto& earlier : m_onLine)
            frame.x = std::max(frame.x, earlier.frame.x + earlier.frame.width);
        m_onLine.push_back({frame, *media});
    }

    // Distances from the page's edge are used as they are; from anything else the margin is added.
    // An offset of 635000 units is 50 points, or 122 from a margin of 72. Without a posOffset the
    // distance is 0.
    static double offset(const xmlNode* position, double margin)
    {
        const xmlNode* posOffset = child(position, "posOffset");
        const double value = posOffset ? number(textOf(posOffset)) / kEmuPerPoint : 0;
        return attribute(position, "relativeFrom").value_or("page") == "page" ? value : value + margin;
    }

    void anchoredDrawing(const xmlNode* anchor, std::vector<OfficeBlock>& blocks)
    {
        Frame frame = extentOf(anchor);
        frame.x = offset(child(anchor, "positionH"), m_section.left);
        frame.y = offset(child(anchor, "positionV"), m_section.top);
        const xmlNode* data = child(child(anchor, "graphic"), "graphicData");
        if (!data)
            return;
        if (const xmlNode* shape = child(data, "wsp")) {
            const xmlNode* content = child(child(shape, "txbx"), "txbxContent");
            if (!content)
                return;
            // The shape's content gets a flow of its own, starting at the frame, so it does not
            // push the page's text down.
            Flow inner{frame.x, std::max(frame.width, 10.0), frame.y};
            std::vector<OfficeBlock> framed;
            for (const xmlNode* c = content->children; c; c = c->next) {
                if (named(c, "p"))
                    paragraphBlock(c, inner, framed);
                else if (named(c, "tbl"))
                    framed.emplace_back(table(c, inner));
            }
            // A frame of paragraphs only is one text box at the frame.
            const bool onlyText = std::all_of(framed.begin(), framed.end(), [](const OfficeBlock& b) {
                return std::holds_alternative<OfficeTextBox>(b);
            });
            // all_of is true for an empty list, hence the second test. The joined box keeps the
            // drawing's frame instead of the estimated heights.
            if (onlyText && !framed.empty()) {
                OfficeTextBox box{frame, {}};
                for (auto& b : framed)
                    for (auto& p : std::get<OfficeTextBox>(b).paragraphs)
                        box.paragraphs.push_back(std::move(p));
                blocks.emplace_back(std::move(box));
                return;
            }
            for (auto& b : framed) {
                // A table alone in its shape takes the shape's frame; among several blocks each
                // keeps the place the inner flow gave it.
                if (auto* t = std::get_if<OfficeTable>(&b); t && framed.size() == 1)
                    t->frame = frame;
                blocks.push_back(std::move(b));
            }
            return;
        }
        if (const auto media = pictureOf(data))
            blocks.emplace_back(OfficePicture{placed(*media, frame), *media});
    }

    // Builds the table at the flow's position and moves the flow below it. Column widths come
    // first, as the cells' text heights depend on them. The direction comes last, as mirroring
    // needs the final column count.
    OfficeTable table(const xmlNode* tbl, Flow& flow)
    {
        OfficeTable out;
        const xmlNode* props = child(tbl, "tblPr");
        std::vector<double> grid;
        for (const xmlNode* g = child(child(tbl, "tblGrid"), "gridCol"); g; g = g->next)
            if (named(g, "gridCol"))
                grid.push_back(std::max(0.0, number(attribute(g, "w"))));
        double gridSum = 0;
        for (const double g : grid)
            gridSum += g;
        const xmlNode* width = child(props, "tblW");
        const auto widthType = attribute(width, "type").value_or("");
        double tableWidth = gridSum / 20;
        // Percentages are in fiftieths: 5000 is the whole flow and 2500 half of it.
        if (widthType == "pct")
            tableWidth = flow.width * std::clamp(number(attribute(width, "w"), 5000) / 5000, 0.05, 1.0);
        else if (widthType == "dxa" && number(attribute(width, "w")) > 0)
            tableWidth = number(attribute(width, "w")) / 20;
        if (!(tableWidth > 0))
            tableWidth = flow.width;
        // The grid gives proportions only: columns of 1000 and 3000 in a 200-point table become 50
        // and 150. A grid of zeros is split evenly.
        for (const double g : grid)
            out.columnWidths.push_back(gridSum > 0 ? tableWidth * g / gridSum : tableWidth / grid.size());
        // Such a table already has its cells in logical order, so they must not be mirrored at the
        // end.
        const bool logical = toggle(child(props, "bidiVisual"));
        const double indent = number(attribute(child(props, "tblInd"), "w")) / 20;

        // Each column's open cell, for the rows a vertical merge adds to it.
        std::map<int, std::pair<std::size_t, std::size_t>> open;
        for (const xmlNode* tr = tbl->children; tr; tr = tr->next) {
            if (!named(tr, "tr"))
                continue;
            std::vector<OfficeCell> row;
            int column = 0;
            double height = number(attribute(child(child(tr, "trPr"), "trHeight"), "val")) / 20;
            double needed = 0;
            for (const xmlNode* tc = tr->children; tc; tc = tc->next) {
                if (!named(tc, "tc"))
                    continue;
                const xmlNode* cellProps = child(tc, "tcPr");
                OfficeCell cell;
                cell.column = column;
                cell.columns = std::max(1, static_cast<int>(number(attribute(child(cellProps, "gridSpan"), "val"), 1)));
                cell.fill = fillOf(child(cellProps, "shd"));
                const xmlNode* merge = child(cellProps, "vMerge");
                // A vMerge without a value continues the cell above.
                const auto mergeValue = attribute(merge, "val").value_or("continue");
                // Advanced before the merge test, so that a covered cell still takes up its grid
                // columns and the cells after it keep theirs.
                column += cell.columns;
                // A covered cell is dropped and lengthens the one above: a restart and two
                // continuing rows end with rows = 3.
                if (merge && mergeValue != "restart") {
                    if (const auto above = open.find(cell.column); above != open.end())
                        ++out.rows[above->second.first][above->second.second].rows;
                    continue;
                }
                std::vector<OfficeBlock> ignored;
                double cellWidth = 0;
                // Columns beyond the grid add no width, which is why the height estimate below
                // uses at least 10 points.
                for (int k = cell.column; k < cell.column + cell.columns && k < static_cast<int>(out.columnWidths.size()); ++k)
                    cellWidth += out.columnWidths[static_cast<std::size_t>(k)];
                double cellHeight = 0;
                for (const xmlNode* p = tc->children; p; p = p->next)
                    if (named(p, "p")) {
                        cell.paragraphs.push_back(paragraphOf(p, ignored));
                        cellHeight += paragraphHeight(cell.paragraphs.back(), std::max(cellWidth, 10.0));
                    }
                needed = std::max(needed, cellHeight + 4);
                // Positions are stored as indices, because the row is still growing and is moved
                // into out.rows later. A cell without a merge closes its column, so a later
                // continuation cannot reach past it.
                if (merge)
                    open[cell.column] = {out.rows.size(), row.size()};
                else
                    open.erase(cell.column);
                row.push_back(std::move(cell));
            }
            // A body whose rows are wider than its grid gets columns for them.
            while (static_cast<int>(out.columnWidths.size()) < column)
                out.columnWidths.push_back(out.columnWidths.empty() ? tableWidth : out.columnWidths.back());
            // A height written in the body wins over the estimate, even when the text needs more.
            out.rowHeights.push_back(height > 0 ? height : needed);
            out.rows.push_back(std::move(row));
        }
        // Added up from the columns, since wide rows may have added some: a grid of two 100-point
        // columns under a three-cell row gives 300.
        double total = 0;
        for (const double w : out.columnWidths)
            total += w;
        double rowsHigh = 0;
        for (const double h : out.rowHeights)
            rowsHigh += h;
        out.frame = {flow.x + std::max(0.0, indent), flow.y, total, rowsHigh};
        flow.y += rowsHigh;

        // Cells written left to right in a right-to-left table are put in
        // the table's own order, its first column the rightmost.
        int rtl = 0, ltr = 0;
        // Each cell has one vote, however long its text is. A tie leaves the table left to right.
        for (const auto& row : out.rows)
            for (const auto& cell : row) {
                const int d = direction(cell.text());
                rtl += d > 0;
                ltr += d < 0;
            }
        out.rightToLeft = logical || rtl > ltr;
        if (out.rightToLeft && !logical) {
            const int n = static_cast<int>(out.columnWidths.size());
            for (auto& row : out.rows) {
                // With 4 columns, a cell at 0 spanning 2 moves to 2 and a single one at 3 moves to
                // 0. The columns added above keep the result from going below 0.
                for (auto& cell : row)
                    cell.column = n - (cell.column + cell.columns);
                // Keeps each row sorted by column after the mirroring.
                std::reverse(row.begin(), row.end());
            }
            std::reverse(out.columnWidths.begin(), out.columnWidths.end());
        }
        return out;
    }

    // A view, not a copy: the caller's pictures must outlive the reader.
    std::span<const ImageRegions::Extracted> m_media;
    std::vector<OfficePage> m_pages;
    OfficePage m_page;
    Section m_section;
    Flow m_flow;
    // Whether the current page is to be kept even if it has no blocks, as with blank paragraphs
    // only.
    bool m_open = false;
    std::vector<OfficePicture> m_onLine;    // the current paragraph's inline pictures
    std::vector<OfficePicture> m_standing;  // its pictures placed where they stood
};

}  // namespace

std::string OfficeParagraph::text() const
{
    std::string out;
    for (const auto& run : runs)
        out += run.text;
    // Line feeds stay in, as paragraphHeight counts them.
    std::replace(out.begin(), out.end(), '\t', ' ');
    return out;
}

double OfficeParagraph::largestSize() const
{
    double size = 0;
    for (const auto& run : runs)
        size = std::max(size, run.size);
    // Without runs, the same 11 points that a run starts with.
    return size > 0 ? size : 11;
}

std::string OfficeCell::text() const
{
    std::string out;
    for (const auto& p : paragraphs) {
        // Empty paragraphs at the start add no line feed: "", "A", "B" gives "A\nB".
        if (!out.empty())
            out += '\n';
        out += p.text();
    }
    return out;
}

std::vector<OfficePage> officePages(std::string_view documentXML, std::span<const ImageRegions::Extracted> media)
{
    // Owns the tree for the whole call. The options keep the parser off the network, lift its
    // built-in size limits and silence its messages.
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(documentXML.data(), static_cast<int>(documentXML.size()), nullptr, "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc);
    if (!doc)
        return {};
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    // Well-formed XML with another root, or without a body, also gives no pages.
    const xmlNode* body = named(root, "document") ? child(root, "body") : nullptr;
    if (!body)
        return {};
    // The pages hold copies of the text, so they stay valid once the tree is freed on return.
    return Reader(media).read(body);
}

std::string withoutDirectionMarks(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0, n = 0; i < text.size(); i += n) {
        const char32_t c = codePoint(text, i, n);
        if (c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
            continue;
        // Copies the source bytes rather than the decoded character, so a malformed byte passes
        // through unchanged.
        out.append(text.substr(i, n));
    }
    return out;
}

}  // namespace quillo::convert::service
