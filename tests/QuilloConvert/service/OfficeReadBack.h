#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

// Office files read back from outside, the way a person's own tools read
// them: a workbook through openpyxl, a presentation's slides as XML; and a
// source table looked for in what they hold.
namespace quillo::test::service {

using Grid = std::vector<std::vector<std::string>>;

// Every sheet: {"name", "rtl", "rows"}, a merged range's value in each of
// its cells, a cell "n:<value>" for a number, "s:<text>" for text, "" for none.
nlohmann::json workbookSheets(const std::filesystem::path& xlsx);
// {"slides": count, "tables": [{"slide", "rtl", "rows"}]}: every a:tbl as
// rows of cell texts, a spanning cell's text in each place it covers; and
// {"texts": [...]}: every slide's a:t texts outside its tables, a slide each.
nlohmann::json slideContents(const std::filesystem::path& pptx);

// How well the best table of a file holds a source table: the cells
// matching in place, the source's cell count, the misses shown, and whether
// that table runs right to left.
struct Held {
    std::size_t matched = 0;
    std::size_t cells = 0;
    std::string misses;
    bool rightToLeft = false;
    bool whole() const { return matched == cells; }
};
// A sheet of a table of its own: a number where the source shows one (its
// value in a numeric cell), the same text otherwise.
Held bestSheet(const Grid& want, const nlohmann::json& sheets);
// An a:tbl with the same cell texts.
Held bestSlideTable(const Grid& want, const nlohmann::json& slides);

// Whether the source table's first cell is Arabic.
bool arabicTable(const Grid& table);

}  // namespace quillo::test::service
