#include "QuilloConvert/docx/RunLooks.h"

#include "QuilloConvert/layout/Measures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace quillo::convert::DocxWriter {

namespace {

std::string hexOf(std::int64_t rgb)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out(6, '0');
    for (int i = 5; i >= 0; --i, rgb >>= 4)
        out[static_cast<std::size_t>(i)] = digits[rgb & 15];
    return out;
}

std::int64_t halfPoints(double size) { return clampedInteger(std::round(2 * size)); }

// Of two sizes and their counts, the one fewer characters carry; of sizes as
// common, the smaller, so that the largest common size wins.
bool fewer(const std::pair<const std::int64_t, std::size_t>& a, const std::pair<const std::int64_t, std::size_t>& b)
{
    return a.second < b.second || (a.second == b.second && a.first < b.first);
}

// The visible glyph drawn for a character: its origin inside the box (or a
// fifth of the box's height below it), the nearest to the box's left edge
// of those that show the character's text (or show no text).
const ExtractedGlyph* glyphOf(const ExtractedChar& c, std::span<const ExtractedGlyph* const> candidates)
{
    const Rect b = c.box.standardized();
    const double h = std::max(1.0, b.height), slack = std::max(1.0, 0.5 * b.width);
    const ExtractedGlyph* best = nullptr;
    double bestDistance = INFINITY;
    for (const ExtractedGlyph* g : candidates) {
        if (g->origin.y < b.minY() - 0.2 * h || g->origin.y > b.maxY() || (g->text && *g->text != c.value))
            continue;
        const double distance = std::abs(g->origin.x - b.minX());
        if (distance <= slack && distance < bestDistance) {
            best = g;
            bestDistance = distance;
        }
    }
    return best;
}

// The glyph of each character of the line, in word and character order;
// null for a character without one.
std::vector<const ExtractedGlyph*> glyphsOf(const TextLine& line, const PageGlyphs& page)
{
    const Rect lineBox = line.box().standardized();
    const Rect area = layout::grown(lineBox, std::max(2.0, 0.5 * lineBox.height));
    std::vector<const ExtractedGlyph*> candidates;
    for (const ExtractedGlyph& g : page.glyphs)
        if (!g.hidden && g.size > 0 && layout::holds(area, g.origin))
            candidates.push_back(&g);
    std::vector<const ExtractedGlyph*> found;
    for (const TextWord& word : line.words)
        for (const ExtractedChar& c : word.chars)
            found.push_back(glyphOf(c, candidates));
    return found;
}

}  // namespace

std::set<std::string> lineFonts(const TextLine& line, const PageGlyphs& page)
{
    std::set<std::string> out;
    for (const ExtractedGlyph* g : glyphsOf(line, page))
        if (g && g->style < page.styles.size() && !page.styles[g->style].font.empty())
            out.insert(page.styles[g->style].font);
    return out;
}

std::vector<CharLook> charLooks(std::span<const TextLine> lines, const PageGlyphs& page)
{
    std::vector<CharLook> out;
    for (const TextLine& line : lines) {
        const Rect lineBox = line.box().standardized();
        const std::vector<const ExtractedGlyph*> found = glyphsOf(line, page);

        // The line's common size, and the median baseline of its glyphs of that size.
        std::map<std::int64_t, std::size_t> sizes;
        for (const ExtractedGlyph* g : found)
            if (g)
                ++sizes[halfPoints(g->size)];
        std::optional<double> commonSize, commonBaseline;
        if (!sizes.empty()) {
            const auto common = std::max_element(sizes.begin(), sizes.end(), fewer);
            commonSize = static_cast<double>(common->first) / 2;
            std::vector<double> baselines;
            for (const ExtractedGlyph* g : found)
                if (g && halfPoints(g->size) == common->first)
                    baselines.push_back(g->origin.y);
            commonBaseline = TextGrouping::median(baselines);
        }

        const std::size_t lineStart = out.size();
        for (const ExtractedGlyph* g : found) {
            CharLook look;
            if (g) {
                look.size = g->size;
                const GlyphStyle* style = g->style < page.styles.size() ? &page.styles[g->style] : nullptr;
                if (style && style->colour != 0)
                    look.colour = hexOf(style->colour & 0xFFFFFF);
                if (commonSize && commonBaseline && g->size < 0.8 * *commonSize) {
                    const double rise = g->origin.y - *commonBaseline;
                    if (rise > 0.12 * *commonSize)
                        look.baseline = Baseline::superscript;
                    else if (rise < -0.06 * *commonSize)
                        look.baseline = Baseline::subscript;
                }
                const double s = g->size, midX = (g->origin.x + g->end.x) / 2;
                for (const RuleSegment& rule : page.rules) {
                    const Rect r = rule.rect.standardized();
                    if (!rule.isHorizontal() || r.height > 0.15 * s + 0.5 || r.minX() > midX || r.maxX() < midX)
                        continue;
                    if (r.minX() < lineBox.minX() - 2 * s || r.maxX() > lineBox.maxX() + 2 * s)
                        continue;
                    const double above = r.midY() - g->origin.y;
                    if (above <= 0.02 * s && above >= -0.34 * s)
                        look.underline = true;
                    else if (above >= 0.2 * s && above <= 0.5 * s)
                        look.strike = true;
                }
            }
            out.push_back(std::move(look));
        }
        // A character no glyph shows by itself (one of a ligature, say)
        // looks as the nearest one of its word that has a glyph.
        std::size_t at = lineStart;
        for (const TextWord& word : line.words) {
            const std::size_t begin = at, end = at + word.chars.size();
            for (std::size_t i = begin; i < end; ++i) {
                if (out[i].size)
                    continue;
                for (std::size_t d = 1; d < word.chars.size(); ++d) {
                    if (i >= begin + d && out[i - d].size) {
                        out[i] = out[i - d];
                        break;
                    }
                    if (i + d < end && out[i + d].size) {
                        out[i] = out[i + d];
                        break;
                    }
                }
            }
            at = end;
        }
    }
    return out;
}

std::optional<std::int64_t> commonHalfPoints(std::span<const CharLook> looks)
{
    std::map<std::int64_t, std::size_t> sizes;
    for (const CharLook& look : looks)
        if (look.size && look.baseline == Baseline::normal)
            ++sizes[halfPoints(*look.size)];
    if (sizes.empty())
        return std::nullopt;
    return std::max_element(sizes.begin(), sizes.end(), fewer)->first;
}

}  // namespace quillo::convert::DocxWriter
