#include "QuilloConvert/bench/Scoring.h"
#include "QuilloConvert/extraction/PDFExtractor.h"
#include "QuilloConvert/layout/Columns.h"

#include "tests/QuilloConvert/extraction/fixtures/ProducedDocuments.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

class ProducedLayoutTest : public test::HomeTest { };

// The true text's words in reading order: the heading, then the body.
std::vector<std::string> trueWords(const test::convert::ProducedDocument& d)
{
    std::string text;
    for (const auto* list : {&d.truth.heading, &d.truth.body})
        for (const auto& p : *list)
            text += test::convert::plainText(p) + "\n";
    return Scoring::normalisedWords(Scoring::linesOfText(text));
}

// Columns of running text, however they are set and whoever set them, come
// column by column: the page's lines, in the order they are given, read as
// the source does.
TEST_F(ProducedLayoutTest, ColumnsAreReadColumnByColumn)
{
    struct Case {
        const char* document;
        double least;  // how alike, by words in order; hyphenated words count as two
    };
    const Case cases[] = {
        {"browser-columns-justified", 0.97},
        {"browser-columns-ragged", 0.97},
        {"ps-columns-justified", 0.97},
        {"latex-two-columns", 0.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        const auto document = test::convert::producedDocuments({c.document}).at(0);
        const auto pdf = test::convert::produceOrSaySkipped(document, home());
        if (!pdf)
            continue;
        Scoring::Lines read;
        std::string shown;
        for (const auto& page : PDFExtractor::extract(*pdf).pages)
            for (const auto& line : Columns::lines(page, true)) {
                auto& words = read.emplace_back();
                for (const auto& word : line.words)
                    words.push_back(word.text());
                shown += line.text() + "\n";
            }
        const auto got = Scoring::normalisedWords(read);
        EXPECT_GE(Scoring::similarity(got, trueWords(document)), c.least) << shown;
    }
}

}  // namespace
}  // namespace quillo::convert
