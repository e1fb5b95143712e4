/*
 * Turns the size and style samples found around a box into run properties. halfPointSize and
 * runStyleXML pool the samples that fall in the slightly grown box and take a median or a
 * majority, while wordEmphasis picks a single governing sample for one word. No state is kept, and
 * the spots may come in any order except where two tie.
 */
#include "QuilloConvert/docx/Samples.h"

#include "QuilloConvert/docx/XML.h"
#include "QuilloConvert/layout/Measures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace quillo::convert::DocxWriter {

std::optional<std::int64_t> halfPointSize(const Rect& box, std::span<const SizeSpot> spots)
{
    const Rect area = layout::grown(box, 3);
    std::vector<double> sizes;
    for (const SizeSpot& spot : spots)
        if (layout::holds(area, spot.point))
            sizes.push_back(spot.size);
    if (sizes.empty())
        return std::nullopt;
    std::sort(sizes.begin(), sizes.end());
    // Sizes 9, 10, 11 and 12 pick index 2, so 11 points become 22 half-points; a size of 3 would
    // give 6 and is raised to 8.
    return std::max<std::int64_t>(8, clampedInteger(std::round(2 * sizes[sizes.size() / 2])));
}

std::optional<Emphasis> wordEmphasis(const Rect& word, std::span<const StyleSpot> spots)
{
    const Rect w = word.standardized();
    const double h = std::max(1.0, w.height);
    const StyleSpot* governing = nullptr;
    for (const StyleSpot& spot : spots) {
        // The baseline lies in the word's box, in its lower half.
        if (spot.point.y < w.minY() - 0.1 * h || spot.point.y > w.minY() + 0.5 * h || spot.point.x > w.minX() + 0.25 * h)
            continue;
        // The comparison is strict, so of samples at the same x the first in the span governs.
        if (!governing || spot.point.x > governing->point.x)
            governing = &spot;
    }
    if (!governing)
        return std::nullopt;
    return Emphasis{governing->bold, governing->italic};
}

std::string runStyleXML(const Rect& box, std::span<const StyleSpot> spots)
{
    const Rect area = layout::grown(box, 3);
    std::size_t inside = 0, bold = 0, italic = 0;
    std::map<std::string, std::size_t> families;
    for (const StyleSpot& spot : spots) {
        if (!layout::holds(area, spot.point))
            continue;
        ++inside;
        bold += spot.bold;
        italic += spot.italic;
        if (spot.family)
            ++families[*spot.family];
    }
    std::string out;
    const auto family = std::max_element(families.begin(), families.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
    // Doubling the count avoids integer division: 3 of 5 passes (6 > 5), 2 of 4 does not. A family
    // past half cannot be tied, so the map's order never decides the outcome.
    if (family != families.end() && family->second * 2 > inside) {
        const std::string name = XML::escape(family->first);
        out += "<w:rFonts w:ascii=\"" + name + "\" w:hAnsi=\"" + name + "\"/>";
    }
    if (bold * 2 > inside)
        out += "<w:b/><w:bCs/>";
    if (italic * 2 > inside)
        out += "<w:i/><w:iCs/>";
    return out;
}

}  // namespace quillo::convert::DocxWriter
