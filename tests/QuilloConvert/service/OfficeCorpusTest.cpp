#include "QuilloConvert/service/Conversions.h"
#include "tests/QuilloConvert/extraction/fixtures/ProducedDocuments.h"
#include "tests/QuilloConvert/service/OfficeReadBack.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <regex>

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
                         public ::testing::WithParamInterface<std::string> { };

bool hasTable(const fixtures::ProducedDocument& d)
{
    return std::any_of(d.truth.body.begin(), d.truth.body.end(), [](const auto& p) { return p.table.has_value(); });
}

// The names of the corpus's documents with tables, or of those without.
std::vector<std::string> corpusNames(bool withTables)
{
    std::vector<std::string> out;
    for (const auto& d : fixtures::producedCorpus())
        if (hasTable(d) == withTables)
            out.push_back(d.name);
    return out;
}

std::string testName(const ::testing::TestParamInfo<std::string>& produced)
{
    std::string name = produced.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// The numbers of the text outside tables, as the source writes them: runs
// of digits, Latin or Arabic-Indic, with the points and commas between them.
std::vector<std::string> textNumbers(const fixtures::ProducedDocument& d)
{
    static const std::regex number("([0-9]|\xD9[\xA0-\xA9])+([.,]([0-9]|\xD9[\xA0-\xA9])+)*");
    std::vector<std::string> out;
    auto add = [&](const auto& paragraph) {
        if (paragraph.table)
            return;
        const std::string text = fixtures::plainText(paragraph);
        for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it)
            out.push_back(it->str());
    };
    for (const auto& p : d.truth.heading)
        add(p);
    for (const auto& p : d.truth.body)
        add(p);
    return out;
}

// The text without direction marks.
std::string unmarked(std::string text)
{
    for (const char* mark : {"\u200E", "\u200F", "\u061C", "\u202A", "\u202B", "\u202C", "\u2066", "\u2067", "\u2068", "\u2069"})
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
            text.erase(at, std::string_view(mark).size());
    return text;
}

// Every number of the source's text stands in the file's text as the
// source writes it, its digits in the same order. Not asked of a scan,
// whose numbers are as recognition reads them (it misreads some digits).
void expectNumbers(const fixtures::ProducedDocument& d, const nlohmann::json& sheets, const nlohmann::json& slides)
{
    if (d.producer == fixtures::Producer::ocr)
        return;
    std::string sheetText, slideText;
    for (const auto& sheet : sheets)
        for (const auto& row : sheet["rows"])
            for (const auto& cell : row)
                sheetText += cell.get<std::string>() + " ";
    for (const auto& slide : slides["texts"])
        for (const auto& t : slide)
            slideText += t.get<std::string>();
    sheetText = unmarked(sheetText);
    slideText = unmarked(slideText);
    for (const auto& n : textNumbers(d)) {
        EXPECT_NE(sheetText.find(n), std::string::npos) << n << " in the workbook:\n" << sheetText;
        EXPECT_NE(slideText.find(n), std::string::npos) << n << " in the slides:\n" << slideText;
    }
}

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

    expectNumbers(document, sheets, slides);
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

// Every document of the corpus with a table: ruled with row and column
// spans, headings over pairs of columns with and without rules, a CSS grid,
// cells wrapped onto several lines, an invoice with its header white on a
// dark band, LaTeX tabulars, PostScript, SVG and MuPDF tables, a
// right-to-left Arabic table, and tables with and without rules in scans at
// 300 and 150 dpi, with and without a recognised text layer.
INSTANTIATE_TEST_SUITE_P(Producers, OfficeCorpusTest, ::testing::ValuesIn(corpusNames(true)), testName);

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
    const auto slides = readBack::slideContents(pptx);
    EXPECT_TRUE(slides["tables"].empty());
    expectNumbers(document, sheets, slides);
}

// Every document of the corpus without a table: prose in justified and
// ragged columns, Arabic and English beside Arabic, faces, lists, a
// two-column paper, a long article with a vector figure, PostScript, cairo,
// SVG and MuPDF pages, and scans in English and Arabic.
INSTANTIATE_TEST_SUITE_P(Producers, OfficeCorpusProseTest, ::testing::ValuesIn(corpusNames(false)), testName);

}  // namespace
}  // namespace quillo::convert::service
