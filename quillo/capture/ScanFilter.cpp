/*
 * Maps each scan filter to its raw string and its localized title through one constant table, and
 * finds a filter again by comparing raw strings.
 */
#include "quillo/capture/ScanFilter.h"

#include "platform/foundation/Localized.h"

namespace quillo::capture {

namespace {

struct FilterText {
    std::string_view raw;
    std::string_view key;
    std::string_view english;
};

// Rows must stand in the order of the ScanFilter enumerators, because textOf uses the enumerator's
// value as an index without a check. A new filter needs a row here, an entry in kAllScanFilters
// and both array sizes raised.
constexpr std::array<FilterText, 11> kTexts{{
    {"original", "filter.original", "Original"},
    {"auto", "filter.auto", "Auto"},
    {"noShadow", "filter.noShadow", "No Shadow"},
    {"lighten", "filter.lighten", "Lighten"},
    {"enhance", "filter.enhance", "Enhance"},
    {"grayscale", "filter.grayscale", "Grayscale"},
    {"blackAndWhite", "filter.blackAndWhite", "B&W"},
    {"removeHandwriting", "filter.removeHandwriting", "No Handwriting"},
    {"eraseMarks", "filter.eraseMarks", "Erase Marks"},
    {"whiteboard", "filter.whiteboard", "Whiteboard"},
    {"slides", "filter.slides", "Slides"},
}};

const FilterText& textOf(ScanFilter f) { return kTexts[static_cast<std::size_t>(f)]; }

}  // namespace

std::string_view rawValue(ScanFilter filter) { return textOf(filter).raw; }

std::optional<ScanFilter> scanFilterFromRawValue(std::string_view raw)
{
    // Searches only the filters listed in kAllScanFilters, so one missing there could not be found
    // by its raw value.
    for (ScanFilter f : kAllScanFilters)
        if (textOf(f).raw == raw)
            return f;
    return std::nullopt;
}

std::string title(ScanFilter filter) { return foundation::localized(textOf(filter).key, textOf(filter).english); }

}  // namespace quillo::capture
