/*
 * Turns the drawing operators of a page into characters with positions, and gives back the text
 * that lies in a rectangle. The reader opens the document's content once, collects the glyphs of a
 * page through a workspace shared by all pages, and measures each glyph along and across its
 * baseline. The text is then put together from these measures alone: height across the baseline
 * makes the lines, the start along it makes the order, and the gaps make the words. One glyph that
 * cannot be read drops the whole page, so a caller does not get part of its text.
 */
#include "quillo/pdf/forms/DrawnPageText.h"

#include "QuilloConvert/extraction/GraphicsCollector.h"
#include "platform/foundation/ScriptBlocks.h"
#include "platform/foundation/Unicode.h"
#include "platform/pdf/ContentStream.h"
#include "platform/pdf/Document.h"

#include <algorithm>
#include <cmath>

namespace quillo::pdf {

using graphics::Point;
using graphics::Rect;

namespace {

// Characters further apart than this share of their size stand in two words,
// as in the renderer's text layer.
constexpr double kWordGap = 0.1;
// A character drawn again over itself (a bold made by drawing twice, a
// shadow) within this share of its size is read once.
constexpr double kSamePlace = 0.2;

bool isSpace(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

bool hasRightToLeft(const std::string& text)
{
    return std::ranges::any_of(foundation::unicode::decodeUtf8(text),
                               [](char32_t c) { return foundation::unicode::isInRightToLeftBlocks(c); });
}

double dot(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y; }

}  // namespace

std::string DrawnPageText::text(const Rect& pageRect) const
{
    // A character belongs to the rectangle when its centre does, edges included, so one cut by the
    // border is taken whole or not at all.
    const Rect area = pageRect.standardized();
    std::vector<const Character*> inside;
    for (const Character& c : characters)
        if (c.centre.x >= area.minX() && c.centre.x <= area.maxX() && c.centre.y >= area.minY()
            && c.centre.y <= area.maxY())
            inside.push_back(&c);
    if (inside.empty())
        return {};
    // Across the baseline, the first line on top: the height of a character
    // is its centre taken along the normal of its baseline.
    const auto height = [](const Character* c) { return dot(c->centre, {-c->direction.y, c->direction.x}); };
    std::stable_sort(inside.begin(), inside.end(),
                     [&](const Character* a, const Character* b) { return height(a) > height(b); });
    std::vector<std::vector<const Character*>> lines;
    double lineHeight = 0, lineSize = 0;
    // Each height is compared with the first character of the line, not the last, so a slow drift
    // cannot pull two lines together. At size 12 a character 5 away stays in the line and one 6
    // away starts the next.
    for (const Character* c : inside) {
        if (lines.empty() || std::abs(height(c) - lineHeight) >= 0.5 * std::max(lineSize, c->size)) {
            lines.emplace_back();
            lineHeight = height(c);
            lineSize = c->size;
        }
        lines.back().push_back(c);
    }
    std::string out;
    for (auto& line : lines) {
        std::stable_sort(line.begin(), line.end(), [](const Character* a, const Character* b) { return a->start < b->start; });
        std::string kept;
        const Character* previous = nullptr;
        bool spaced = false;
        for (const Character* c : line) {
            // Spaces are only remembered, and one is written when another character follows. Runs
            // of them shrink to one, and those at either end of a line vanish.
            if (isSpace(c->text)) {
                spaced = previous != nullptr;
                continue;
            }
            if (previous) {
                const double size = std::max(previous->size, c->size);
                // At size 10 the same character starting less than 2 away is a repeat. `previous`
                // stays on the first copy, so a third is measured against that one too.
                if (c->text == previous->text && std::abs(c->start - previous->start) < kSamePlace * size)
                    continue;
                // At size 10 a gap of more than 1 separates words even where the page draws no
                // space.
                if (spaced || c->start - previous->end > kWordGap * size)
                    kept += ' ';
            }
            kept += c->text;
            previous = c;
            spaced = false;
        }
        if (!kept.empty())
            out += (out.empty() ? "" : "\n") + kept;
    }
    return out;
}

struct DrawnTextReader::State {
    // Held by reference: the document must outlive the reader.
    const pdfdoc::Document& document;
    bool opened = false;  // the content file is opened at the first page asked for
    std::unique_ptr<pdfcontent::ContentFile> content;
    pdfcontent::Object catalog;
    convert::GraphicsCollector::Workspace workspace;
};

DrawnTextReader::DrawnTextReader(const pdfdoc::Document& document) : m_state(std::make_unique<State>(document))
{
    // Only the page's own content is to be read; what fields and notes draw is left out.
    m_state->workspace.drawsAnnotations = false;
}

DrawnTextReader::~DrawnTextReader() = default;

std::optional<DrawnPageText> DrawnTextReader::page(int index)
{
    if (!m_state->opened) {
        // Set before the attempt, so content that failed to open is not tried again and each later
        // call gives nothing.
        m_state->opened = true;
        m_state->content = m_state->document.contentFile();
        if (m_state->content)
            m_state->catalog = m_state->content->catalog();
    }
    if (!m_state->content || index < 0 || index >= m_state->content->pageCount())
        return std::nullopt;
    const pdfcontent::Object pageObject = m_state->content->page(index);
    if (pageObject.isNull())
        return std::nullopt;
    const auto drawn = convert::GraphicsCollector::collect(pageObject, m_state->catalog, {}, m_state->workspace);
    DrawnPageText page;
    page.characters.reserve(drawn.glyphRecords.size());
    // Kept from glyph to glyph: one without an advance has no direction of its own and takes that
    // of the glyph before it, or the horizontal at the start.
    Point direction{1, 0};
    for (const convert::ExtractedGlyph& g : drawn.glyphRecords) {
        if (!g.text || g.text->empty() || hasRightToLeft(*g.text))
            return std::nullopt;
        const Point along{g.end.x - g.origin.x, g.end.y - g.origin.y};
        const double width = std::hypot(along.x, along.y);
        if (width > 0)
            direction = {along.x / width, along.y / width};
        double ascender = 1.0, descender = -0.3;
        if (g.style < drawn.glyphStyles.size()) {
            ascender = drawn.glyphStyles[g.style].ascender;
            descender = drawn.glyphStyles[g.style].descender;
        }
        // Lifts the point from the baseline to the middle of the box. With the fallback values at
        // size 10 this is (1.0 - 0.3) / 2 * 10 = 3.5.
        const double lift = (ascender + descender) / 2 * g.size;
        // The baseline direction turned a quarter to the left, so the lift also holds for slanted
        // and upright text.
        const Point up{-direction.y, direction.x};
        DrawnPageText::Character c;
        c.text = *g.text;
        c.centre = {(g.origin.x + g.end.x) / 2 + up.x * lift, (g.origin.y + g.end.y) / 2 + up.y * lift};
        c.direction = direction;
        c.size = g.size;
        c.start = dot(g.origin, direction);
        c.end = c.start + width;
        page.characters.push_back(std::move(c));
    }
    return page;
}

}  // namespace quillo::pdf
