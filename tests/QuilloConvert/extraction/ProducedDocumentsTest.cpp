#include "tests/QuilloConvert/extraction/fixtures/ProducedDocuments.h"

#include "QuilloConvert/bench/Scoring.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

namespace quillo::test::convert {
namespace {

namespace Scoring = quillo::convert::Scoring;

// The true text of a document: its paragraphs' words, tables cell by cell.
std::string trueText(const ProducedDocument& d)
{
    std::string out;
    for (const auto* list : {&d.truth.heading, &d.truth.body})
        for (const auto& p : *list)
            out += plainText(p) + "\n";
    return out;
}

class ProducedDocumentsTest : public HomeTest, public ::testing::WithParamInterface<Producer> { };

// Every document a producer makes carries its true text in its text layer
// (as pdftotext reads it): the source was written from that text, and no
// character went missing or came twice on the way. A recognised layer may
// misread a few.
TEST_P(ProducedDocumentsTest, TextLayerHoldsTheTrueText)
{
    if (auto missing = producerMissing(GetParam()); !missing.empty())
        GTEST_SKIP() << missing;
    if (!haveTool("pdftotext"))
        GTEST_SKIP() << "pdftotext is not installed";
    int made = 0;
    for (const auto& d : producedCorpus()) {
        // A scan without a recognised layer has no text layer to hold it.
        if (d.producer != GetParam() || !d.textLayer)
            continue;
        SCOPED_TRACE(d.name);
        const auto produced = produce(d, home());
        if (!produced.skipped.empty()) {
            std::printf("skipped %s: %s\n", d.name.c_str(), produced.skipped.c_str());
            continue;
        }
        ++made;
        const auto layer = runTool({"pdftotext", "-enc", "UTF-8", produced.pdf.string(), "-"});
        ASSERT_EQ(layer.exitCode, 0) << layer.output;
        const auto want = Scoring::normalisedCharacters(Scoring::linesOfText(trueText(d)));
        auto got = Scoring::normalisedCharacters(Scoring::linesOfText(layer.output + "\n" + d.runningHeader + "\n"
                                                                      + d.runningFooter));
        // Running lines are set on every page: once is enough to count.
        const auto census = Scoring::census(got, want);
        const double allowed = GetParam() == Producer::ocr ? 0.08 : 0.0;
        EXPECT_LE(static_cast<double>(census.lost), allowed * static_cast<double>(want.size()))
            << census.lost << " of " << want.size() << " characters lost:\n" << layer.output;
    }
    EXPECT_GT(made, 0);
}

INSTANTIATE_TEST_SUITE_P(Producers, ProducedDocumentsTest,
                         ::testing::Values(Producer::browser, Producer::latex, Producer::postscript, Producer::cairo,
                                           Producer::svg, Producer::mupdf, Producer::ocr),
                         [](const ::testing::TestParamInfo<Producer>& made) { return std::string(producerName(made.param)); });

// A cell over two rows stands in both rows of the grid a reader sees, and a
// cell over two columns in both columns.
TEST(CellGridTest, SpannedCellsFillEveryPlaceTheyCover)
{
    const OfficeTable table{{1, 1, 1},
                            {{{"A", 1, 2}, {"B", 2}}, {{"c"}, {"d"}}, {{"e"}, {"f"}, {"g"}}},
                            true};
    const std::vector<std::vector<std::string>> want{{"A", "B", "B"}, {"A", "c", "d"}, {"e", "f", "g"}};
    EXPECT_EQ(cellGrid(table), want);
}

}  // namespace
}  // namespace quillo::test::convert
