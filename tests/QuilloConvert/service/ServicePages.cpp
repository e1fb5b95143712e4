/*
 * Draws a report as a PDF and builds the expected text alongside it, so that a conversion can be
 * scored against what was drawn. writeReport() adds each text to the page and to the truth in the
 * same step and order, which keeps the two in agreement; the PDF is written once, after all pages
 * are collected. The table's cells come from tableRows(), which tests can also read directly.
 */
#include "tests/QuilloConvert/service/ServicePages.h"

#include "tests/QuilloConvert/extraction/fixtures/CairoPages.h"

#include <sstream>

namespace quillo::test::service {

using test::convert::CairoPage;

namespace {

constexpr const char* kFont = "Liberation Sans 11";

// Punctuation stays with its word: "storm." is one word, as is "1:" in a page's prefix.
std::vector<std::string> wordsOf(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

}  // namespace

const std::vector<std::vector<std::string>>& tableRows()
{
    // Drawn with four column edges in writeReport(), so a row can have three cells at most. "0042"
    // is text and not a number to cellNumber(), while "1,250.50" and "-7.25" are numbers.
    static const std::vector<std::vector<std::string>> rows{{"Item", "Count", "Price"},
                                                            {"Rope", "12", "1,250.50"},
                                                            {"Anchor", "3", "89"},
                                                            {"Lamp", "0042", "-7.25"}};
    return rows;
}

quillo::convert::Scoring::Lines writeReport(const std::filesystem::path& file, int pages)
{
    quillo::convert::Scoring::Lines truth;
    std::vector<CairoPage> drawn;
    const char* prose[] = {"The quarterly report describes how the harbour was rebuilt after the storm.",
                           "Engineers replaced the old stone walls with concrete and steel piles.",
                           "Fishing boats returned in spring, and the market opened again in May.",
                           "Visitors may follow the new promenade as far as the lighthouse.",
                           "The council thanks every volunteer who helped during the long winter."};
    for (int p = 0; p < pages; ++p) {
        CairoPage page({595, 842}, {});
        if (p == 0) {
            page.texts.push_back({"Harbour Report", "Liberation Sans Bold 20", {72, 40}});
            truth.push_back(wordsOf("Harbour Report"));
        }
        for (int i = 0; i < 5; ++i) {
            // The page number keeps the repeated prose distinct from page to page.
            const std::string line = "Page " + std::to_string(p + 1) + ": " + prose[i];
            // Lines stand at 90, 108 and so on to 162, clear of the table's top at 220.
            page.texts.push_back({line, kFont, {72, 90 + 18.0 * i}});
            truth.push_back(wordsOf(line));
        }
        if (p == 0) {
            const double xs[] = {72, 252, 372, 522}, top = 220, rowHeight = 26;
            const auto& rows = tableRows();
            // One ruling more than there are rows: four rows give lines at 220, 246, 272, 298 and
            // 324.
            for (std::size_t r = 0; r <= rows.size(); ++r)
                page.strokes.push_back({{{xs[0], top + rowHeight * r}, {xs[3], top + rowHeight * r}}});
            for (const double x : xs)
                page.strokes.push_back({{{x, top}, {x, top + rowHeight * rows.size()}}});
            for (std::size_t r = 0; r < rows.size(); ++r) {
                // A table row is one line of truth. Its cells are added whole, which is right
                // while none holds a blank; one that did would have to be split by wordsOf().
                truth.emplace_back();
                for (std::size_t c = 0; c < rows[r].size(); ++c) {
                    // Set in from the cell's left and top rulings: "Rope", row 1, column 0, goes
                    // to 78, 253.
                    page.texts.push_back({rows[r][c], kFont, {xs[c] + 6, top + rowHeight * r + 7}});
                    truth.back().push_back(rows[r][c]);
                }
            }
        }
        drawn.push_back(std::move(page));
    }
    test::convert::writeCairoPDF(file, drawn);
    return truth;
}

}  // namespace quillo::test::service
