#pragma once

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Task.h"
#include "platform/graphics/Geometry.h"
#include "quillo/pdf/forms/FormFieldStyle.h"
#include "quillo/pdf/text/FoundTextLine.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillo::pdf {

class PageTextLines;

// Proposes a single-line text field at every blank of a printed form: a
// leader line of dots or low lines, or the room after a label that ends in a
// colon or in its own leaders. Works on the page's text lines alone; lines
// and boxes drawn as graphics are not looked at. Calls run one at a time.
class FormFieldDetector {
public:
    struct Candidate {
        graphics::Rect frame;  // page fractions, top-left origin, y down
        FormFieldStyle style;
    };

    static constexpr std::size_t kMostCandidates = 40;

    explicit FormFieldDetector(PageTextLines& finder);

    // The candidates of one page in reading order, overlaps removed and names
    // made unique; `firstNumber` numbers the first fallback name. Never fails:
    // a page whose lines cannot be read gives nothing.
    concurrency::Task<std::vector<Candidate>> detect(std::filesystem::path file, std::int64_t pageIndex,
        std::int64_t firstNumber, std::optional<std::string> password);

    // The steps of `detect`, on lines already found.
    static std::vector<Candidate> candidates(const std::vector<FoundTextLine>& lines, std::int64_t firstNumber);
    // Lines grouped into rows from the top, each row left to right.
    static std::vector<std::vector<FoundTextLine>> rows(const std::vector<FoundTextLine>& lines);
    static graphics::Rect clamp(graphics::Rect frame);
    static std::vector<Candidate> finish(std::vector<Candidate> candidates);

private:
    PageTextLines& m_finder;
    concurrency::SerialExecutor m_executor;
};

}  // namespace quillo::pdf
