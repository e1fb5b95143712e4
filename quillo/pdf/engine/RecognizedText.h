#pragma once

#include "quillo/pdf/engine/NormalizedRect.h"

#include <cstddef>
#include <functional>
#include <string>

namespace quillo::pdf {

// One line of recognised text: the recogniser's best reading, its confidence
// from 0 to 1, and the line's box as fractions of the picture (origin top
// left, y down), kept as computed, never clamped.
struct RecognizedText {
    std::string string;
    float confidence = 0;
    NormalizedRect frame;

    friend bool operator==(const RecognizedText&, const RecognizedText&) = default;
};

}  // namespace quillo::pdf

template <>
struct std::hash<quillo::pdf::RecognizedText> {
    std::size_t operator()(const quillo::pdf::RecognizedText& t) const noexcept
    {
        std::size_t seed = std::hash<std::string>{}(t.string);
        for (std::size_t v : {std::hash<float>{}(t.confidence), std::hash<quillo::pdf::NormalizedRect>{}(t.frame)})
            seed ^= v + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
        return seed;
    }
};
