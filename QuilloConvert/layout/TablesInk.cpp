#include "QuilloConvert/layout/Tables.h"
#include "QuilloConvert/layout/Measures.h"

#include <algorithm>
#include <cmath>

namespace quillo::convert::Tables {

namespace {

// The raster's pixels in page coordinates (y up), dark below 170 as the
// ink test reads them.
class InkView {
public:
    InkView(const TableText::PageRaster& raster, const Rect& bounds) : m_raster(raster), m_bounds(bounds.standardized())
    { }

    long long column(double x) const { return pixel(m_raster.scale * (x - m_bounds.minX())); }
    long long row(double y) const { return pixel(m_raster.scale * (m_bounds.maxY() - y)); }
    double x(long long column) const { return m_bounds.minX() + static_cast<double>(column) / m_raster.scale; }
    double y(long long row) const { return m_bounds.maxY() - static_cast<double>(row) / m_raster.scale; }
    long long width() const { return static_cast<long long>(m_raster.width); }
    long long height() const { return static_cast<long long>(m_raster.height); }
    double scale() const { return m_raster.scale; }

    bool dark(long long column, long long row) const
    {
        if (column < 0 || row < 0 || column >= width() || row >= height())
            return false;
        return m_raster.pixels[static_cast<std::size_t>(row) * m_raster.bytesPerRow + static_cast<std::size_t>(column)] <
               170;
    }
    // Whether the column holds ink between the rows, both included.
    bool inkIn(long long column, long long top, long long bottom) const
    {
        for (long long r = std::max(0LL, top); r <= std::min(height() - 1, bottom); ++r)
            if (dark(column, r))
                return true;
        return false;
    }
    // Whether a vertical rule stands at the column over the rows: ink in
    // nine rows in ten of them, the column or a neighbour (a scan's rule is
    // seldom one pixel straight).
    bool ruleAt(long long column, long long top, long long bottom) const
    {
        top = std::max(0LL, top);
        bottom = std::min(height() - 1, bottom);
        if (bottom <= top)
            return false;
        long long inked = 0;
        for (long long r = top; r <= bottom; ++r)
            inked += dark(column - 1, r) || dark(column, r) || dark(column + 1, r);
        return inked * 10 >= (bottom - top + 1) * 9;
    }

private:
    static long long pixel(double v) { return static_cast<long long>(std::floor(std::clamp(v, -1e12, 1e12))); }

    const TableText::PageRaster& m_raster;
    Rect m_bounds;
};

// A glyph a rule is read as.
bool barGlyph(std::string_view text)
{
    static constexpr std::string_view kBars[] = {"|", "l", "I", "!", "1", "[", "]", "\u00A6", "\u2502", "\u2503"};
    return std::find(std::begin(kBars), std::end(kBars), text) != std::end(kBars);
}

struct Fitted {
    TextWord word;
    std::vector<double> rules;  // x of the rules the word's band crosses next to it
};

// Rows of the word's band, shrunk a little so that the lines above and
// below stay out, and the taller band a rule must cross.
struct Band {
    long long top = 0;
    long long bottom = 0;
    long long ruleTop = 0;
    long long ruleBottom = 0;
};

Band bandOf(const Rect& box, const InkView& ink)
{
    const double h = box.height;
    Band b;
    b.top = ink.row(box.maxY() - 0.15 * h);
    b.bottom = ink.row(box.minY() + 0.15 * h);
    b.ruleTop = ink.row(box.maxY() + 0.3 * h);
    b.ruleBottom = ink.row(box.minY() - 0.3 * h);
    return b;
}

}  // namespace

InkFitted fittedToInk(std::vector<TextLine> lines, const TableText::PageRaster& raster, const Rect& bounds)
{
    const InkView ink(raster, bounds);
    InkFitted out;
    for (TextLine& line : lines) {
        std::vector<TextWord> kept;
        std::vector<Rect> boxes;
        for (const TextWord& w : line.words)
            boxes.push_back(w.box().standardized());
        for (std::size_t i = 0; i < line.words.size(); ++i) {
            TextWord word = std::move(line.words[i]);
            const Rect box = boxes[i];
            if (!(box.width > 0) || !(box.height > 0)) {
                kept.push_back(std::move(word));
                continue;
            }
            const Band band = bandOf(box, ink);
            const long long left = ink.column(box.minX()), right = ink.column(box.maxX());
            auto isRule = [&](long long c) { return ink.ruleAt(c, band.ruleTop, band.ruleBottom); };
            auto ruleWithin = [&](long long from, long long to) -> std::optional<long long> {
                for (long long c = from; c <= to; ++c)
                    if (isRule(c))
                        return c;
                return std::nullopt;
            };
            auto addRule = [&](long long c) {
                const double x = ink.x(c) + 0.5 / ink.scale();
                out.rules.push_back({Rect{x - 0.5, box.minY() - 0.3 * box.height, 1, 1.6 * box.height}});
            };
            // A rule read as a glyph is no text.
            if (barGlyph(word.text())) {
                if (auto c = ruleWithin(left - 1, right + 1)) {
                    addRule(*c);
                    continue;
                }
            }
            // Nor is a bar glyph at either end of a word where a rule stands.
            auto trimEnd = [&](bool front) {
                if (word.chars.size() < 2)
                    return;
                const ExtractedChar& c = front ? word.chars.front() : word.chars.back();
                if (!barGlyph(c.value))
                    return;
                const Rect cb = c.box.standardized();
                if (auto at = ruleWithin(ink.column(cb.minX()) - 1, ink.column(cb.maxX()) + 1)) {
                    addRule(*at);
                    word.chars.erase(front ? word.chars.begin() : word.chars.end() - 1);
                }
            };
            trimEnd(true);
            trimEnd(false);
            const Rect textBox = word.box().standardized();
            long long from = ink.column(textBox.minX()), to = ink.column(textBox.maxX());
            // The ink the word's own box covers, then the ink that runs on
            // from it past either end, up to a gap a word space wide, a rule,
            // or the next word's own box.
            long long first = -1, last = -1;
            for (long long c = from; c <= to; ++c)
                if (!isRule(c) && ink.inkIn(c, band.top, band.bottom)) {
                    if (first < 0)
                        first = c;
                    last = c;
                }
            if (first < 0) {
                kept.push_back(std::move(word));
                continue;
            }
            const long long space = std::max(2LL, static_cast<long long>(std::lround(0.2 * box.height * ink.scale())));
            const long long leftLimit = i > 0 ? ink.column(boxes[i - 1].maxX()) + 1 : 0;
            const long long rightLimit = i + 1 < boxes.size() ? ink.column(boxes[i + 1].minX()) - 1 : ink.width() - 1;
            // The ink's end from `edge` on, a column at a time in `step`'s direction.
            auto inkEnd = [&](long long edge, long long step, long long limit) {
                for (long long c = edge + step, blank = 0; (step < 0 ? c >= limit : c <= limit) && blank < space;
                     c += step) {
                    if (isRule(c))
                        break;
                    if (ink.inkIn(c, band.top, band.bottom)) {
                        edge = c;
                        blank = 0;
                    } else {
                        ++blank;
                    }
                }
                return edge;
            };
            first = inkEnd(first, -1, leftLimit);
            last = inkEnd(last, 1, rightLimit);
            // The characters spread over the ink in the proportions the layer gave them.
            const double newMin = ink.x(first), newMax = ink.x(last + 1);
            const double oldMin = textBox.minX(), oldWidth = textBox.width;
            const double ratio = oldWidth > 0 ? (newMax - newMin) / oldWidth : 1;
            for (ExtractedChar& c : word.chars) {
                Rect b = c.box.standardized();
                b.x = newMin + (b.minX() - oldMin) * ratio;
                b.width *= ratio;
                c.box = b;
            }
            kept.push_back(std::move(word));
        }
        line.words = std::move(kept);
    }
    std::erase_if(lines, [](const TextLine& l) { return l.words.empty(); });
    out.lines = std::move(lines);
    return out;
}

bool overPicture(const ExtractedPage& page)
{
    if (page.chars.empty())
        return false;
    const double area = page.size.width * page.size.height;
    return std::any_of(page.images.begin(), page.images.end(), [&](const Rect& r) {
        const Rect image = r.standardized();
        if (!(image.width * image.height > 0.5 * area))
            return false;
        return std::all_of(page.chars.begin(), page.chars.end(), [&](const ExtractedChar& c) {
            return layout::holds(layout::grown(image, 1), layout::centre(c.box));
        });
    });
}

}  // namespace quillo::convert::Tables
