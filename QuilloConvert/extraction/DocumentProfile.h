#pragma once

#include "QuilloConvert/extraction/ExtractedDocument.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quillo::convert {

// How faithfully a PDF's producer kept the positions of its text.
enum class ProductionQuality { good, fair, poor };

std::string_view rawValue(ProductionQuality quality);
std::optional<ProductionQuality> productionQualityFromRaw(std::string_view raw);
// The user-facing note for a poor document; absent for good and fair.
std::optional<std::string> message(ProductionQuality quality);

// A census of an extracted document: its size, its scripts, whether it looks
// scanned or tabular, and how trustworthy its character boxes are.
struct DocumentProfile {
    std::filesystem::path url;
    std::int64_t pageCount = 0;
    std::int64_t charCount = 0;
    std::int64_t ruleCount = 0;
    std::int64_t imageCount = 0;
    TextSource source = TextSource::none;
    std::map<std::string, std::int64_t> scripts;  // "Arabic", "Latin", "Digits", "Other"
    std::int64_t presentationForms = 0;
    bool looksScanned = false;
    bool looksTabular = false;
    std::int64_t degenerateBoxes = 0;
    std::int64_t unpositioned = 0;
    std::int64_t letterSpacedGaps = 0;  // white-space runs that follow a word of one letter

    ProductionQuality productionQuality() const;
    double arabicShare() const;

    static DocumentProfile of(const ExtractedDocument& document);
    // Counts one more page, as `of` counts the document's pages in turn.
    void add(const ExtractedPage& page);
    friend bool operator==(const DocumentProfile&, const DocumentProfile&) = default;
};

}  // namespace quillo::convert
