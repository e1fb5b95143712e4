/*
 * Measures how clearly text or a glyph stands out in a rendered picture. inkContrast estimates the
 * background from the commonest colour in the box, then returns the highest contrast that a pixel
 * there has against it. The other two functions supply the luminance and the ratio.
 */
#include "tests/quillo/design/InkContrast.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace quillo::design::test {

double relativeLuminance(QRgb colour)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
}

double contrast(QRgb a, QRgb b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double inkContrast(const QImage& picture, const QRect& box)
{
    const QImage crop = picture.copy(box).convertToFormat(QImage::Format_RGB32);
    // Counted by the top four bits of each channel, so that slightly different shades fall
    // together: 0xFAFBFC counts as 0xF0F0F0.
    std::map<QRgb, int> counts;
    for (int y = 0; y < crop.height(); ++y)
        for (int x = 0; x < crop.width(); ++x)
            ++counts[crop.pixel(x, y) & 0xFFF0F0F0];
    QRgb background = 0;
    int most = 0;
    // The OR moves the winner to the middle of its group, 0xF0 becoming 0xF8. On a tie the lower
    // colour value stays, as the map is sorted and the comparison strict.
    for (const auto& [colour, n] : counts)
        if (n > most)
            most = n, background = colour | 0xFF080808;
    // The lowest possible ratio. A plain white box ends slightly above it, since its background is
    // taken as 0xF8F8F8.
    double best = 1;
    for (int y = 0; y < crop.height(); ++y)
        for (int x = 0; x < crop.width(); ++x)
            best = std::max(best, contrast(crop.pixel(x, y), background));
    return best;
}

}  // namespace quillo::design::test
