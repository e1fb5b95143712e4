#pragma once

#include "QuilloConvert/extraction/ExtractedDocument.h"
#include "QuilloConvert/service/OfficeBody.h"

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
    std::filesystem::path workFolder;  // private to the job
    int maxPages = 2000;
};

// Throws ConversionError (with the reason) or lets std::bad_alloc through.
void convert(const ConversionRequest& request, const PhaseProgress& progress);

// One sheet of a spreadsheet: its name and its cells, row and column from 0.
struct SheetCell {
    int row = 0;
    int column = 0;
    std::variant<std::string, double> value;
    std::string format;  // a number's format ("0.00", "0%", "yyyy-mm-dd"…), "" for the general one
    friend bool operator==(const SheetCell&, const SheetCell&) = default;
};
// Cells shown as one: rows and columns from 0, the last ones included.
struct SheetMerge {
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;
    friend bool operator==(const SheetMerge&, const SheetMerge&) = default;
};
struct Sheet {
    std::string name;
    std::vector<SheetCell> cells;
    std::vector<SheetMerge> merges;
    bool rightToLeft = false;  // a right-to-left table: column A at the right
    friend bool operator==(const Sheet&, const Sheet&) = default;
};

// A document's tables, one sheet each ("Table 1", …) with every cell where
// the table has it (a spanning cell merged over what it spans, a
// right-to-left table with its first column first), then its remaining text,
// a paragraph a row, on a sheet "Text" (present whenever there is such a
// paragraph), gathered from its pages one at a time, in page order.
class SpreadsheetSheets {
public:
    void add(const OfficePage& page);
    // The sheets of the pages added, handed over whole (the gatherer is
    // spent), so that a long document's cells are never held twice. Empty
    // when the pages hold no table and no text.
    std::vector<Sheet> sheets() &&;

private:
    std::vector<Sheet> m_tables;
    Sheet m_text{"Text", {}, {}, false};
    int m_textRow = 0;
    bool m_pageHadText = false;
};

// A cell's text as a number when it is one written plainly: an optional
// sign, digits (in groups of three split by commas, or not at all) and an
// optional decimal part. "0042" and "1.2.3" stay text.
std::optional<double> cellNumber(std::string_view text);

// A cell's text as the value a sheet holds for it: a plain number (in the
// format its decimals and grouping show), a percentage ("12%" is 0.12 shown
// as a percentage), an amount with a currency sign before or after, a
// negative amount in parentheses, or a date written unambiguously (ISO,
// day/month/year where the day is past 12 and the like, or with the month's
// English name), as the date's serial number in the format it was written
// in. Marks that only steer bidirectional display are left out first.
// Anything else stays text.
struct TypedValue {
    double value = 0;
    std::string format;
    friend bool operator==(const TypedValue&, const TypedValue&) = default;
};
std::optional<TypedValue> cellValue(std::string_view text);

}  // namespace quillo::convert::service
