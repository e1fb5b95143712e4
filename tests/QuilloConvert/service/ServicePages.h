#pragma once

#include "QuilloConvert/bench/Scoring.h"

#include <filesystem>
#include <string>
#include <vector>

// Small PDFs for the conversion service's tests, drawn with cairo, with the
// text each holds.
namespace quillo::test::service {

// The ruled table of the first page, row by row.
const std::vector<std::vector<std::string>>& tableRows();

// `pages` pages of prose (five lines each); the first also holds a heading
// and, below its prose, the ruled table of tableRows(). Returns the text
// as lines of words, in reading order.
quillo::convert::Scoring::Lines writeReport(const std::filesystem::path& file, int pages);

}  // namespace quillo::test::service
