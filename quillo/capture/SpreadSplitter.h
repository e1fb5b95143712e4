#pragma once

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Task.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quillo::capture {

// Cuts the photo of an open book into its two pages at the gutter, the dark
// band where they meet, found from a brightness profile across the picture;
// the middle when no clear gutter shows. Works on the pixels as stored: the
// caller passes upright pictures. Operations run one at a time.
class SpreadSplitter {
public:
    SpreadSplitter();
    static SpreadSplitter& shared();

    // `horizontal` cuts a tall picture into top and bottom, otherwise a wide
    // one into left and right; `rightToLeft` puts the second part first. The
    // parts as JPEG, or the input alone when the picture has the wrong shape
    // for the cut or nothing could be made of it. Throws ImagePipelineFailure
    // unreadableImage when the data does not decode.
    concurrency::Task<std::vector<std::vector<std::uint8_t>>> split(std::vector<std::uint8_t> data, bool horizontal,
                                                                    bool rightToLeft);
    // Where the gutter of a left/right cut lies, as a fraction of the width.
    concurrency::Task<double> seamFraction(std::vector<std::uint8_t> data);

    // The gutter in a 512-value brightness profile (left to right, or top to
    // bottom), as a fraction: the darkest point of the middle third when it is
    // more than 8 % darker than that third on average, else 0.5.
    static double seam(std::span<const double> profile);

private:
    concurrency::SerialExecutor m_executor{"SpreadSplitter"};
};

}  // namespace quillo::capture
