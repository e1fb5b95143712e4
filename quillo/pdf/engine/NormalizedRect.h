#pragma once

#include <cstddef>
#include <functional>

namespace quillo::pdf {

// A rectangle as fractions of the page as the user sees it (turned upright),
// origin at the top-left corner, y growing downwards.
struct NormalizedRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // Limited to the page and at least a hundredth of it each way: the size to
    // 0.01 … 1 first, then the origin to 0 … 1 − size. Values that are not
    // numbers pass through.
    NormalizedRect clamped() const
    {
        auto side = [](double v) {
            if (v <= 0.01)
                v = 0.01;
            if (v > 1)
                v = 1;
            return v;
        };
        auto origin = [](double v, double size) {
            if (v <= 0)
                v = 0;
            if (1 - size < v)
                v = 1 - size;
            return v;
        };
        const double w = side(width), h = side(height);
        return {origin(x, w), origin(y, h), w, h};
    }

    // A rectangle of the given fractional size centred on the page.
    static NormalizedRect centered(double width, double height)
    {
        return {(1 - width) * 0.5, (1 - height) * 0.5, width, height};
    }

    friend bool operator==(const NormalizedRect&, const NormalizedRect&) = default;
};

}  // namespace quillo::pdf

template <>
struct std::hash<quillo::pdf::NormalizedRect> {
    std::size_t operator()(const quillo::pdf::NormalizedRect& r) const noexcept
    {
        std::size_t seed = 0;
        for (double v : {r.x, r.y, r.width, r.height})
            seed ^= std::hash<double>{}(v) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
        return seed;
    }
};
