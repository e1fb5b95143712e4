#pragma once

#include "QuilloConvert/extraction/ExtractedDocument.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The conversions the service runs, each inside a job's own process.
namespace quillo::convert::service {

enum class OutputFormat { docx, xlsx, pptx };
std::optional<OutputFormat> outputFormat(std::string_view raw);  // "docx", "xlsx", "pptx" exactly
std::string_view rawValue(OutputFormat format);
std::string_view contentType(OutputFormat format);

// The phases a conversion reports, as the protocol names them.
enum class Phase { reading, parsing, building };
std::string_view phaseName(Phase phase);  // "reading", "parsing", "building"
using PhaseProgress = std::function<void(Phase phase, int page, int pages)>;

// A conversion that did not succeed; the message is shown to the user.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ConversionRequest {
    OutputFormat format = OutputFormat::docx;
    std::filesystem::path pdf;
    std::filesystem::path result;  // written whole or not at all
    std::filesystem::path workFolder;  // private to the job, for the office suite's profile and files
    int maxPages = 2000;
};

// Throws ConversionError (with the reason) or lets std::bad_alloc through.
void convert(const ConversionRequest& request, const PhaseProgress& progress);

// One sheet of a spreadsheet: its name and its cells, row and column from 0.
struct SheetCell {
    int row = 0;
    int column = 0;
    std::variant<std::string, double> value;
    friend bool operator==(const SheetCell&, const SheetCell&) = default;
};
struct Sheet {
    std::string name;
    std::vector<SheetCell> cells;
    friend bool operator==(const Sheet&, const Sheet&) = default;
};

// A document's ruled tables, one sheet each ("Table 1", …) with every cell
// where the table has it, then its remaining text lines, one a row, on a
// sheet "Text" (present whenever there is such a line, or no table at all),
// gathered from its pages one at a time, in page order.
class SpreadsheetSheets {
public:
    void add(const ExtractedPage& page);
    // The sheets of the pages added, handed over whole (the gatherer is
    // spent), so that a long document's cells are never held twice.
    std::vector<Sheet> sheets() &&;

private:
    std::vector<Sheet> m_tables;
    Sheet m_text{"Text", {}};
    int m_textRow = 0;
};

// A cell's text as a number when it is one written plainly: an optional
// sign, digits (in groups of three split by commas, or not at all) and an
// optional decimal part. "0042" and "1.2.3" stay text.
std::optional<double> cellNumber(std::string_view text);

}  // namespace quillo::convert::service
