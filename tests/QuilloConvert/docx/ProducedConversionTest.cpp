#include "QuilloConvert/bench/Scoring.h"
#include "tests/QuilloConvert/extraction/fixtures/ProducedDocuments.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace quillo::convert {
namespace {

namespace fs = std::filesystem;

class ProducedConversionTest : public test::HomeTest { };

// Every paragraph's and table cell's text of a .docx, a line each.
// The paragraphs' text, then with `cells` the tables' cells'.
std::string docxText(const fs::path& docx, bool cells = true)
{
    const auto read = test::runTool({"/usr/bin/python3", "-c",
                                     "import docx, sys\n"
                                     "d = docx.Document(sys.argv[1])\n"
                                     "lines = [p.text for p in d.paragraphs]\n"
                                     "for t in d.tables if sys.argv[2] == '1' else []:\n"
                                     "    for row in t.rows:\n"
                                     "        lines += [c.text for c in row.cells]\n"
                                     "print('\\n'.join(lines))\n",
                                     docx.string(), cells ? "1" : "0"});
    EXPECT_EQ(read.exitCode, 0) << read.output;
    return read.output;
}

std::vector<std::string> flattened(const std::vector<std::vector<std::string>>& lines)
{
    std::vector<std::string> out;
    for (const auto& line : lines)
        out.insert(out.end(), line.begin(), line.end());
    return out;
}

// The numbers of a text: runs of digits of any script with the points and
// commas between them.
std::vector<std::string> numbers(const std::string& text)
{
    // With a percent sign after it, which reads after the number.
    static const std::regex number("([0-9]|\xD9[\xA0-\xA9])+([.,]([0-9]|\xD9[\xA0-\xA9])+)*%?");
    std::vector<std::string> out;
    for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it)
        out.push_back(it->str());
    return out;
}

// A page whose own text layer reads right, a scan's recognised layer
// included, converts to that text: its Arabic words in their order and its
// numbers with their digits in order, never words recognised anew, also
// beside a ruled table, whose page recognition reads only in part.
TEST_F(ProducedConversionTest, ArabicComesFromTheFilesOwnLayerInLogicalOrder)
{
    struct Case {
        const char* document;
        bool numbers;  // whether the layer holds the true numbers (a recogniser misreads some digits)
    };
    const Case cases[] = {{"ocr-arabic", false}, {"browser-arabic", true}, {"browser-arabic-table", true},
                          {"browser-bilingual", true}, {"svg-arabic", true},
                          {"cairo-arabic", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        const auto document = test::convert::producedDocuments({c.document}).at(0);
        const auto pdf = test::convert::produceOrSaySkipped(document, home());
        if (!pdf)
            continue;
        const auto out = home() / (std::string(c.document) + ".docx");
        const auto run = test::runTool({QUILLO_CONVERT_EXECUTABLE, pdf->string(), out.string()});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string ours = docxText(out);
        // The words of the prose in order; a table's cells are matched by
        // the table tests.
        std::string truth, prose;
        for (const auto& p : document.truth.body) {
            truth += test::convert::plainText(p) + "\n";
            if (!p.table)
                prose += test::convert::plainText(p) + "\n";
        }
        const auto want = flattened(test::convert::arabicWordsByLine(prose));
        const auto got = flattened(test::convert::arabicWordsByLine(docxText(out, false)));
        EXPECT_GE(Scoring::similarity(got, want), 0.9) << ours;
        if (c.numbers) {
            for (const auto& n : numbers(truth))
                EXPECT_NE(ours.find(n), std::string::npos) << n << " is not in\n" << ours;
        }
    }
}

// Faces a browser keeps as unnamed Type 3 fonts and TeX's own faces keep a
// family a word processor can show and every bold and italic stretch.
TEST_F(ProducedConversionTest, FacesKeepARealFamilyAndTheirBoldAndItalic)
{
    // Each run's font, then its text when bold, when italic.
    constexpr const char* kRuns = "import docx, sys\n"
                                  "for p in docx.Document(sys.argv[1]).paragraphs:\n"
                                  "    for r in p.runs:\n"
                                  "        print('F', r.font.name or '')\n"
                                  "        if r.bold: print('B', r.text)\n"
                                  "        if r.italic: print('I', r.text)\n";
    for (const char* name : {"browser-type3-faces", "latex-two-columns"}) {
        SCOPED_TRACE(name);
        const auto document = test::convert::producedDocuments({name}).at(0);
        const auto pdf = test::convert::produceOrSaySkipped(document, home());
        if (!pdf)
            continue;
        const auto out = home() / (std::string(name) + ".docx");
        ASSERT_EQ(test::runTool({QUILLO_CONVERT_EXECUTABLE, pdf->string(), out.string()}).exitCode, 0);
        const auto runs = test::runTool({"/usr/bin/python3", "-c", kRuns, out.string()});
        ASSERT_EQ(runs.exitCode, 0) << runs.output;
        EXPECT_EQ(runs.output.find("Unnamed"), std::string::npos) << runs.output;
        std::string bold, italic;
        std::istringstream lines(runs.output);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("B "))
                bold += line.substr(2) + " ";
            if (line.starts_with("I "))
                italic += line.substr(2) + " ";
        }
        for (const auto& p : document.truth.body) {
            for (const auto& stretch : test::convert::emphasised(p, true))
                EXPECT_NE(bold.find(stretch), std::string::npos) << stretch << " is not bold in\n" << runs.output;
            for (const auto& stretch : test::convert::emphasised(p, false))
                EXPECT_NE(italic.find(stretch), std::string::npos) << stretch << " is not italic in\n" << runs.output;
        }
    }
}

}  // namespace
}  // namespace quillo::convert
