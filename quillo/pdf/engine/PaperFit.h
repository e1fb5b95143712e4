#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillo::pdf {

// How a page sits on a sheet of another size.
enum class PaperFit { fit, fill, center };

inline constexpr std::array<PaperFit, 3> kAllPaperFits{PaperFit::fit, PaperFit::fill, PaperFit::center};

std::string_view rawValue(PaperFit fit);
std::optional<PaperFit> paperFitFromRawValue(std::string_view raw);
// Fixed English texts: "Fit", "Whole page, with margins where the shapes differ.", ...
std::string_view title(PaperFit fit);
std::string_view detail(PaperFit fit);

}  // namespace quillo::pdf
