#include "QuilloConvert/service/Conversions.h"
#include "tests/QuilloConvert/extraction/fixtures/ProducedDocuments.h"
#include "tests/QuilloConvert/service/OfficeReadBack.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

// Documents from many producers through the To Excel and To PowerPoint jobs,
// read back from outside: openpyxl for the workbook, the slides' XML for the
// presentation. Every table of the source must come out as a table of the
// same cells, a number in a numeric cell of its own.
namespace quillo::convert::service {
namespace {

namespace fs = std::filesystem;
namespace fixtures = quillo::test::convert;
namespace readBack = quillo::test::service;

class OfficeCorpusTest : public test::HomeTest,
                         public ::testing::WithParamInterface<const char*> { };

// The cells' texts without their spaces.
void withoutSpaces(readBack::Grid& grid)
{
    for (auto& row : grid)
        for (auto& cell : row)
            std::erase(cell, ' ');
}
void withoutSpaces(nlohmann::json& tables)
{
    for (auto& table : tables)
        for (auto& row : table["rows"])
            for (auto& cell : row)
                if (cell.is_string())
                    cell = [&] {
                        auto text = cell.get<std::string>();
                        std::erase(text, ' ');
                        return text;
                    }();
}

TEST_P(OfficeCorpusTest, EveryTableComesOutCellForCellInTheWorkbookAndTheSlides)
{
    const auto document = fixtures::producedDocuments({GetParam()}).at(0);
    const auto produced = fixtures::produce(document, home());
    if (!produced.skipped.empty())
        GTEST_SKIP() << produced.skipped;
    std::vector<readBack::Grid> tables;
    for (const auto& p : document.truth.body)
        if (p.table)
            tables.push_back(fixtures::cellGrid(*p.table));
    ASSERT_FALSE(tables.empty());

    const auto xlsx = home() / "out.xlsx";
    convert({OutputFormat::xlsx, produced.pdf, xlsx, home() / "work"}, [](Phase, int, int) {});
    auto sheets = readBack::workbookSheets(xlsx);
    const auto pptx = home() / "out.pptx";
    convert({OutputFormat::pptx, produced.pdf, pptx, home() / "work"}, [](Phase, int, int) {});
    auto slides = readBack::slideContents(pptx);
    EXPECT_EQ(slides["slides"].get<int>(), 1) << "a slide per page";
    // A scan's words are as recognition reads them, which may run two words
    // of a tight bold heading into one ("Paidin"); what is tested is that
    // every cell comes out whole in its own place.
    if (document.producer == fixtures::Producer::ocr) {
        for (auto& want : tables)
            withoutSpaces(want);
        withoutSpaces(sheets);
        withoutSpaces(slides["tables"]);
    }

    for (const auto& want : tables) {
        const auto sheet = readBack::bestSheet(want, sheets);
        EXPECT_TRUE(sheet.whole()) << sheet.matched << " of " << sheet.cells << " cells, misses " << sheet.misses
                                   << sheets.dump();
        EXPECT_EQ(sheet.rightToLeft, readBack::arabicTable(want));
        const auto slide = readBack::bestSlideTable(want, slides);
        EXPECT_TRUE(slide.whole()) << slide.matched << " of " << slide.cells << " cells, misses " << slide.misses
                                   << slides.dump();
        EXPECT_EQ(slide.rightToLeft, readBack::arabicTable(want));
    }
}

// A table of every kind: ruled with row and column spans, headings over
// pairs of columns with and without rules, a CSS grid, cells wrapped onto
// several lines, an
// invoice with its header white on a dark band, a LaTeX tabular, PostScript,
// SVG and MuPDF tables, a right-to-left Arabic table, and tables with and
// without rules in scans at 300 and 150 dpi, with and without a recognised
// text layer.
INSTANTIATE_TEST_SUITE_P(Producers, OfficeCorpusTest,
                         ::testing::Values("browser-table-spans", "browser-grid-table", "browser-invoice",
                                           "browser-arabic-table", "latex-tabular", "ps-report", "svg-notice",
                                           "mutool-statement", "ocr-table", "scan-table", "ocr-table-150",
                                           "ocr-bare-table", "ocr-statement-150", "ocr-prices",
                                           "scan-statement-150", "browser-bare-halves", "browser-grid-halves",
                                           "mutool-halves", "latex-halves", "browser-grid-wrapped"),
                         [](const auto& produced) {
                             std::string name = produced.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

class OfficeCorpusProseTest : public OfficeCorpusTest { };

TEST_P(OfficeCorpusProseTest, NoTableWhereTheSourceHasNone)
{
    const auto document = fixtures::producedDocuments({GetParam()}).at(0);
    const auto produced = fixtures::produce(document, home());
    if (!produced.skipped.empty())
        GTEST_SKIP() << produced.skipped;
    const auto xlsx = home() / "out.xlsx";
    convert({OutputFormat::xlsx, produced.pdf, xlsx, home() / "work"}, [](Phase, int, int) {});
    const auto sheets = readBack::workbookSheets(xlsx);
    std::vector<std::string> names;
    for (const auto& sheet : sheets)
        names.push_back(sheet["name"]);
    EXPECT_EQ(names, std::vector<std::string>{"Text"}) << sheets.dump();
    const auto pptx = home() / "out.pptx";
    convert({OutputFormat::pptx, produced.pdf, pptx, home() / "work"}, [](Phase, int, int) {});
    EXPECT_TRUE(readBack::slideContents(pptx)["tables"].empty());
}

// Prose in justified and ragged columns, a two-column paper, a long article
// with a vector figure, justified PostScript and cairo text.
INSTANTIATE_TEST_SUITE_P(Producers, OfficeCorpusProseTest,
                         ::testing::Values("browser-columns-justified", "browser-columns-ragged", "browser-article",
                                           "browser-bilingual", "latex-two-columns", "ps-columns-justified",
                                           "cairo-justified", "browser-lists"),
                         [](const auto& produced) {
                             std::string name = produced.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace quillo::convert::service
