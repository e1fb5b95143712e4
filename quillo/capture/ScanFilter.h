#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quillo::capture {

// The looks a scanned page can be given. The order is the order of allCases.
enum class ScanFilter {
    original,
    autoFilter,  // raw value "auto"
    noShadow,
    lighten,
    enhance,
    grayscale,
    blackAndWhite,
    removeHandwriting,
    eraseMarks,
    whiteboard,
    slides,
};

inline constexpr std::array<ScanFilter, 11> kAllScanFilters{
    ScanFilter::original,  ScanFilter::autoFilter,    ScanFilter::noShadow,          ScanFilter::lighten,
    ScanFilter::enhance,   ScanFilter::grayscale,     ScanFilter::blackAndWhite,     ScanFilter::removeHandwriting,
    ScanFilter::eraseMarks, ScanFilter::whiteboard,   ScanFilter::slides,
};

std::string_view rawValue(ScanFilter filter);
// Exact, case-sensitive: titles such as "Auto" or "B&W" give nothing.
std::optional<ScanFilter> scanFilterFromRawValue(std::string_view raw);
std::string title(ScanFilter filter);

}  // namespace quillo::capture
