#include "QuilloConvert/bench/Scoring.h"
#include "tests/QuilloConvert/docx/PackageChecks.h"
#include "tests/QuilloConvert/extraction/fixtures/OfficeDocuments.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string_view>

namespace quillo::convert {
namespace {

namespace fs = std::filesystem;

// The characters of a text layer as pdftotext reads it, beside those of every
// run of text in a .docx as python-docx reads its body (text boxes and table
// cells included): each character other than white space and directional
// marks, after compatibility normalisation (presentation forms become their
// letters), counted. Prints the characters one side has more of, and "same"
// when there are none.
constexpr const char* kCompare = R"(
import collections, subprocess, sys, unicodedata
import docx
from docx.oxml.ns import qn
def counted(text):
    marks = lambda c: 0x200E <= ord(c) <= 0x200F or 0x202A <= ord(c) <= 0x202E or 0x2066 <= ord(c) <= 0x2069
    return collections.Counter(c for c in unicodedata.normalize('NFKC', text) if not c.isspace() and not marks(c))
body = docx.Document(sys.argv[2]).element.body
ours = counted(''.join(t.text or '' for t in body.iter(qn('w:t'))))
layer = subprocess.run(['pdftotext', '-enc', 'UTF-8', sys.argv[1], '-'], capture_output=True, text=True, check=True).stdout
theirs = counted(layer)
lost, doubled = theirs - ours, ours - theirs
if not lost and not doubled:
    print('same', sum(theirs.values()))
else:
    print('lost', ''.join(sorted(lost.elements())), 'doubled', ''.join(sorted(doubled.elements())))
)";

class CorpusConversionTest : public test::HomeTest { };

using test::convert::corpusDocuments;
using test::convert::corpusDocumentsWhere;

// Converts `pdf` with paragraphs merged and right-to-left text found, with
// QUILLO_ENGINE set to `engine` (unset when empty).
test::ToolResult convertWith(std::string_view engine, const fs::path& pdf, const fs::path& out)
{
    return test::runTool({"/usr/bin/env", engine.empty() ? "-uQUILLO_ENGINE" : "QUILLO_ENGINE=" + std::string(engine),
                          QUILLO_CONVERT_EXECUTABLE, "--merge-paragraphs", "--detect-rtl", pdf.string(), out.string()});
}

// Whatever the engine and the layout it finds, a conversion writes every
// character of the page's text layer once: none lost, none doubled.
TEST_F(CorpusConversionTest, NoCharacterOfTheTextLayerIsLostOrDoubled)
{
    // A scan has no text layer to compare with: it is read by recognition.
    const auto printed = test::convert::printWithOffice(
        home(), corpusDocumentsWhere([](const test::convert::OfficeDocument& d) { return !d.scanned; }));
    if (printed.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    struct Engine {
        const char* name;
        const char* value;  // of QUILLO_ENGINE; null for unset
    };
    const Engine engines[] = {{"routed", nullptr}, {"port", "port"}, {"hybrid alone", "hybrid only"}};
    for (const auto& pdf : printed) {
        for (const auto& engine : engines) {
            SCOPED_TRACE(pdf.filename().string() + ", " + engine.name);
            const auto out = home() / (pdf.stem().string() + "-" + engine.name + ".docx");
            std::vector<std::string> argv{"/usr/bin/env"};
            argv.push_back(engine.value ? std::string("QUILLO_ENGINE=") + engine.value : "-uQUILLO_ENGINE");
            argv.insert(argv.end(), {QUILLO_CONVERT_EXECUTABLE, "--merge-paragraphs", "--detect-rtl", pdf.string(), out.string()});
            const auto run = test::runTool(argv);
            ASSERT_EQ(run.exitCode, 0) << run.output;
            test::docx::checkArchive(out, test::docx::Reading::document);
            const auto compared = test::runTool({"/usr/bin/python3", "-c", kCompare, pdf.string(), out.string()});
            ASSERT_EQ(compared.exitCode, 0) << compared.output;
            EXPECT_TRUE(compared.output.starts_with("same ")) << compared.output;
        }
    }
}

// The words a document shows bold or italic, in any face, come back in bold
// or italic runs, and the words before them in plain ones, read by
// python-docx.
TEST_F(CorpusConversionTest, BoldAndItalicWordsKeepTheirFace)
{
    const auto documents = corpusDocumentsWhere([](const test::convert::OfficeDocument& d) {
        return std::any_of(d.body.begin(), d.body.end(), [](const auto& p) {
            return !test::convert::emphasised(p, true).empty() || !test::convert::emphasised(p, false).empty();
        });
    });
    ASSERT_GE(documents.size(), 2u);
    const auto printed = test::convert::printWithOffice(home(), documents);
    if (printed.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // Each run's text on a line of its own, after B, I or a space for its face.
    constexpr const char* kRuns = R"(
import sys, docx
from docx.oxml.ns import qn
for r in docx.Document(sys.argv[1]).element.body.iter(qn('w:r')):
    text = ''.join(t.text or '' for t in r.iter(qn('w:t')))
    pr = r.find(qn('w:rPr'))
    b = pr is not None and pr.find(qn('w:b')) is not None
    i = pr is not None and pr.find(qn('w:i')) is not None
    print(('B' if b else '-') + ('I' if i else '-') + text)
)";
    for (std::size_t d = 0; d < documents.size(); ++d) {
        std::vector<std::string> bold, italic, plain;
        for (const auto& p : documents[d].body) {
            const auto b = test::convert::emphasised(p, true), i = test::convert::emphasised(p, false);
            bold.insert(bold.end(), b.begin(), b.end());
            italic.insert(italic.end(), i.begin(), i.end());
            // The words before the paragraph's first emphasis.
            if (const auto mark = std::min(p.text.find("**"), p.text.find("__")); mark != std::string::npos && mark > 1)
                plain.push_back(p.text.substr(0, p.text.rfind(' ', mark - 1)));
        }
        for (const char* engine : {"", "hybrid only", "port"}) {
            SCOPED_TRACE(documents[d].name + ", " + (*engine ? engine : "routed"));
            const auto out = home() / "emphasis.docx";
            std::vector<std::string> argv{"/usr/bin/env", *engine ? std::string("QUILLO_ENGINE=") + engine : "-uQUILLO_ENGINE",
                                          QUILLO_CONVERT_EXECUTABLE, "--merge-paragraphs", printed[d].string(), out.string()};
            ASSERT_EQ(test::runTool(argv).exitCode, 0);
            const auto runs = test::runTool({"/usr/bin/python3", "-c", kRuns, out.string()});
            ASSERT_EQ(runs.exitCode, 0) << runs.output;
            std::string boldText, italicText, plainText;
            std::istringstream in(runs.output);
            for (std::string line; std::getline(in, line);) {
                if (line.size() < 2)
                    continue;
                (line[0] == 'B' ? boldText : line[1] == 'I' ? italicText : plainText) += line.substr(2) + "\n";
            }
            for (const auto& words : bold)
                EXPECT_NE(boldText.find(words), std::string::npos) << words << " in bold runs:\n" << boldText;
            for (const auto& words : italic)
                EXPECT_NE(italicText.find(words), std::string::npos) << words << " in italic runs:\n" << italicText;
            for (const auto& words : plain) {
                EXPECT_NE(plainText.find(words), std::string::npos) << words << " in plain runs:\n" << plainText;
                EXPECT_EQ(boldText.find(words.substr(0, words.find(' '))), std::string::npos) << boldText;
            }
        }
    }
}

// Both engines find a page's columns before they join lines: on the
// balanced two-column newsletter every paragraph of either column comes back
// whole, the paragraphs in reading order (down the left column, then down the
// right), with no line of one column joined to its neighbour in the other and
// no table made of the two columns; beside English, every Arabic word keeps
// the spaces around it.
TEST_F(CorpusConversionTest, ColumnsAreReadOneAfterTheOther)
{
    const auto documents = corpusDocuments({"newsletter", "bilingual"});
    ASSERT_EQ(documents.size(), 2u);
    const auto printed = test::convert::printWithOffice(home(), documents);
    if (printed.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // The number of tables, then the body's paragraphs as python-docx reads
    // them, one a line; white space inside one (tabs too) is written as
    // single spaces, and a paragraph holding a tab is marked with "TAB "
    // before it.
    constexpr const char* kParagraphs = R"(
import sys, docx
document = docx.Document(sys.argv[1])
print('tables', len(document.tables))
for p in document.paragraphs:
    print(('TAB ' if '\t' in p.text.strip() else '') + ' '.join(p.text.split()))
)";
    auto spaced = [](const std::string& text) {
        std::istringstream in(text);
        std::string out;
        for (std::string word; in >> word;)
            out += (out.empty() ? "" : " ") + word;
        return out;
    };
    for (std::size_t i = 0; i < documents.size(); ++i) {
        for (const char* engine : {"", "hybrid only", "port"}) {
            SCOPED_TRACE(documents[i].name + ", " + (*engine ? engine : "routed"));
            const auto out = home() / (documents[i].name + ".docx");
            const auto run = convertWith(engine, printed[i], out);
            ASSERT_EQ(run.exitCode, 0) << run.output;
            const auto read = test::runTool({"/usr/bin/python3", "-c", kParagraphs, out.string()});
            ASSERT_EQ(read.exitCode, 0) << read.output;
            EXPECT_TRUE(read.output.starts_with("tables 0\n")) << read.output;
            EXPECT_EQ(read.output.find("TAB "), std::string::npos) << read.output;
            const std::string body = spaced(read.output.substr(read.output.find('\n') + 1));
            // The body's words, stops and commas taken off either end.
            auto bare = [](std::string word) {
                while (!word.empty() && (word.back() == '.' || word.back() == ','))
                    word.pop_back();
                while (!word.empty() && (word.front() == '.' || word.front() == ','))
                    word.erase(0, 1);
                return word;
            };
            std::multiset<std::string> bodyWords;
            std::istringstream inBody(body);
            for (std::string word; inBody >> word;)
                bodyWords.insert(bare(word));
            std::size_t from = 0;
            for (const auto& paragraph : documents[i].body) {
                const std::string text = spaced(test::convert::plainText(paragraph));
                if (paragraph.rightToLeft) {
                    // Each word as its own word of the body.
                    std::istringstream words(text);
                    for (std::string word; words >> word;)
                        EXPECT_TRUE(bodyWords.contains(bare(word))) << word << " in\n" << read.output;
                    continue;
                }
                const std::size_t at = body.find(text, from);
                EXPECT_NE(at, std::string::npos) << text << "\nafter " << from << " in\n" << read.output;
                if (at != std::string::npos)
                    from = at + text.size();
            }
        }
    }
}

// A table of the document, ruled or set in columns without rules, comes back
// from the default route as one table of its rows and columns, each cell
// holding its own text (a cell across two columns read in both), with the
// paragraphs around it outside the table, read by python-docx.
TEST_F(CorpusConversionTest, ATableComesBackAsOneTableOfItsRowsAndColumns)
{
    const auto documents = corpusDocumentsWhere([](const auto& d) {
        return std::any_of(d.body.begin(), d.body.end(), [](const auto& p) { return p.table.has_value(); });
    });
    ASSERT_EQ(documents.size(), 2u);
    const auto printed = test::convert::printWithOffice(home(), documents);
    if (printed.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // Each table's rows and columns, then its rows, the cells' texts (white
    // space run together) tab-separated; then "text" and the body's
    // paragraphs outside tables, one a line.
    constexpr const char* kTables = R"(
import sys, docx
document = docx.Document(sys.argv[1])
for t in document.tables:
    print('table', len(t.rows), len(t.columns))
    for r in t.rows:
        print('\t'.join(' '.join(c.text.split()) for c in r.cells))
print('text')
for p in document.paragraphs:
    print(' '.join(p.text.split()))
)";
    for (std::size_t i = 0; i < documents.size(); ++i) {
        SCOPED_TRACE(documents[i].name);
        const auto out = home() / (documents[i].name + ".docx");
        const auto run = convertWith("", printed[i], out);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto read = test::runTool({"/usr/bin/python3", "-c", kTables, out.string()});
        ASSERT_EQ(read.exitCode, 0) << read.output;
        std::string expected, around;
        for (const auto& p : documents[i].body) {
            if (!p.table) {
                around += test::convert::plainText(p) + "\n";
                continue;
            }
            const auto grid = test::convert::cellGrid(*p.table);
            expected += "table " + std::to_string(grid.size()) + " " + std::to_string(grid[0].size()) + "\n";
            for (const auto& row : grid) {
                std::string line;
                for (const auto& cell : row)
                    line += (line.empty() ? "" : "\t") + cell;
                expected += line + "\n";
            }
        }
        const auto text = read.output.find("text\n");
        ASSERT_NE(text, std::string::npos) << read.output;
        EXPECT_EQ(read.output.substr(0, text), expected);
        std::istringstream paragraphs(around);
        for (std::string paragraph; std::getline(paragraphs, paragraph);)
            EXPECT_NE(read.output.find(paragraph, text), std::string::npos) << paragraph << " in\n" << read.output;
    }
}

// Every paragraph whose text reads right to left is marked so, whichever
// engine wrote it and however its lines stand (flush with neither edge of
// their column, beside English): read by python-docx, each paragraph holding
// Arabic letters is marked bidi, and there are at least as many as the
// document has Arabic paragraphs.
TEST_F(CorpusConversionTest, EveryRightToLeftParagraphIsMarkedSo)
{
    const auto documents = corpusDocuments({"bilingual", "arabic-columns"});
    ASSERT_EQ(documents.size(), 2u);
    const auto printed = test::convert::printWithOffice(home(), documents);
    if (printed.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // Each paragraph with Arabic letters: B when marked right to left, else
    // -, and its first three words.
    constexpr const char* kParagraphs = R"(
import re, sys, docx
from docx.oxml.ns import qn
for p in docx.Document(sys.argv[1]).element.body.iter(qn('w:p')):
    text = ''.join(t.text or '' for t in p.iter(qn('w:t')))
    if re.search('[\u0621-\u064A]', text):
        pr = p.find(qn('w:pPr'))
        print('B' if pr is not None and pr.find(qn('w:bidi')) is not None else '-', ' '.join(text.split()[:3]))
)";
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const auto arabic = std::count_if(documents[i].body.begin(), documents[i].body.end(),
                                          [](const auto& p) { return p.rightToLeft; });
        for (const char* engine : {"", "hybrid only", "port"}) {
            SCOPED_TRACE(documents[i].name + ", " + (*engine ? engine : "routed"));
            const auto out = home() / (documents[i].name + ".docx");
            const auto run = convertWith(engine, printed[i], out);
            ASSERT_EQ(run.exitCode, 0) << run.output;
            const auto listed = test::runTool({"/usr/bin/python3", "-c", kParagraphs, out.string()});
            ASSERT_EQ(listed.exitCode, 0) << listed.output;
            std::istringstream in(listed.output);
            std::ptrdiff_t paragraphs = 0;
            for (std::string line; std::getline(in, line); ++paragraphs)
                EXPECT_TRUE(line.starts_with("B ")) << line << " in\n" << listed.output;
            EXPECT_GE(paragraphs, arabic) << listed.output;
        }
    }
}

// The words a document underlines, strikes through, raises, lowers, sets
// larger or colours come back as runs of their own with that look, and the
// words around them plain at the body's size; a dropped capital keeps its
// size to itself and begins its paragraph, whole; every paragraph reads
// whole, a space between every two words (the port engine aside). Read
// by python-docx.
TEST_F(CorpusConversionTest, InlineFormattingKeepsItsOwnRuns)
{
    const auto notice = corpusDocuments({"notice"});
    ASSERT_EQ(notice.size(), 1u);
    const auto printed = test::convert::printWithOffice(home(), notice);
    if (printed.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // Each run of the body's paragraphs: its paragraph's number, then its
    // look (U underline, S strike, ^ raised, _ lowered, else -), its size in
    // points (0 when unset), its colour (- when unset), its text (breaks and
    // tabs as spaces); tab-separated.
    constexpr const char* kRuns = R"(
import sys, docx
for n, p in enumerate(docx.Document(sys.argv[1]).paragraphs):
    for r in p.runs:
        f = r.font
        look = ('U' if f.underline else '-') + ('S' if f.strike else '-') + ('^' if f.superscript else '_' if f.subscript else '-')
        colour = str(f.color.rgb) if f.color is not None and f.color.type is not None else '-'
        print(n, look, f.size.pt if f.size else 0, colour, r.text.replace('\n', ' ').replace('\t', ' '), sep='\t')
)";
    struct Run {
        int paragraph;
        std::string look;
        double size;
        std::string colour, text;
    };
    const auto& body = notice[0].body;
    for (const char* engine : {"", "hybrid only", "port"}) {
        SCOPED_TRACE(*engine ? engine : "routed");
        const auto out = home() / "notice.docx";
        std::vector<std::string> argv{"/usr/bin/env", *engine ? std::string("QUILLO_ENGINE=") + engine : "-uQUILLO_ENGINE",
                                      QUILLO_CONVERT_EXECUTABLE, "--merge-paragraphs", printed[0].string(), out.string()};
        ASSERT_EQ(test::runTool(argv).exitCode, 0);
        const auto listed = test::runTool({"/usr/bin/python3", "-c", kRuns, out.string()});
        ASSERT_EQ(listed.exitCode, 0) << listed.output;
        std::vector<Run> runs;
        std::istringstream in(listed.output);
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            Run r;
            std::string number, size;
            std::getline(fields, number, '\t');
            std::getline(fields, r.look, '\t');
            std::getline(fields, size, '\t');
            std::getline(fields, r.colour, '\t');
            std::getline(fields, r.text);
            r.paragraph = std::stoi(number);
            r.size = std::stod(size);
            runs.push_back(std::move(r));
        }
        // The text of the runs whose look passes `want`, one line each.
        auto textOf = [&](auto want) {
            std::string text;
            for (const Run& r : runs)
                if (want(r))
                    text += r.text + "\n";
            return text;
        };
        const auto underlined = textOf([](const Run& r) { return r.look[0] == 'U'; });
        const auto struck = textOf([](const Run& r) { return r.look[1] == 'S'; });
        const auto raised = textOf([](const Run& r) { return r.look[2] == '^'; });
        const auto lowered = textOf([](const Run& r) { return r.look[2] == '_'; });
        const auto large = textOf([](const Run& r) { return r.size >= 17 && r.size <= 19; });
        const auto red = textOf([](const Run& r) {
            return r.colour.size() == 6 && std::stoi(r.colour.substr(0, 2), nullptr, 16) > 0x80
                && std::stoi(r.colour.substr(2, 2), nullptr, 16) < 0x40 && std::stoi(r.colour.substr(4, 2), nullptr, 16) < 0x40;
        });
        const auto body11 = textOf([](const Run& r) { return r.size >= 10.5 && r.size <= 12.5 && r.look == "---"; });
        EXPECT_EQ(underlined, "three harbours\n");
        EXPECT_EQ(struck, "the old quay\n");
        EXPECT_EQ(raised, "2\n");
        EXPECT_EQ(lowered, "2\n");
        EXPECT_EQ(large, "large notice\n");
        EXPECT_EQ(red, "red warning\n");
        for (const char* plain : {"The notice names", "from the list of berths.", "Water is H", "beside the gate."})
            EXPECT_NE(body11.find(plain), std::string::npos) << plain << " in plain runs of the body's size:\n" << body11;
        // The port engine's lines join the capital to the line beside its
        // foot, and its paragraphs run together: neither the paragraphs nor
        // the capital are looked for there.
        if (std::string_view(engine) == "port")
            continue;
        // Each paragraph after it reads whole, with a space between every
        // two words whatever their sizes ("a large notice").
        std::vector<std::string> read;
        for (const Run& r : runs) {
            if (read.size() <= static_cast<std::size_t>(r.paragraph))
                read.resize(static_cast<std::size_t>(r.paragraph) + 1);
            read[static_cast<std::size_t>(r.paragraph)] += r.text;
        }
        for (auto& paragraph : read) {
            std::istringstream words(paragraph);
            paragraph.clear();
            for (std::string word; words >> word;)
                paragraph += (paragraph.empty() ? "" : " ") + word;
        }
        for (std::size_t p = 1; p < body.size(); ++p)
            EXPECT_NE(std::find(read.begin(), read.end(), test::convert::plainText(body[p])), read.end())
                << test::convert::plainText(body[p]) << " in\n" << listed.output;
        // The dropped capital: a run of one letter, more than twice the size
        // of the rest of its paragraph (after any tab), which stands at the
        // body's size.
        const std::string first = body[0].text.substr(0, 1), rest = body[0].text.substr(1, 20);
        const auto cap = std::find_if(runs.begin(), runs.end(), [&](const Run& r) { return r.text == first; });
        ASSERT_NE(cap, runs.end()) << listed.output;
        const auto next = std::find_if(cap + 1, runs.end(), [](const Run& r) {
            return r.text.find_first_not_of(" \t") != std::string::npos;
        });
        ASSERT_NE(next, runs.end());
        EXPECT_EQ(next->paragraph, cap->paragraph);
        EXPECT_TRUE(next->text.starts_with(rest)) << next->text;
        EXPECT_GT(cap->size, 2 * next->size) << listed.output;
        EXPECT_GE(next->size, 10.5);
        EXPECT_LE(next->size, 12.5);
        // The lines beside the capital and the one below them are the rest
        // of its paragraph, whole.
        std::string paragraph;
        for (const Run& r : runs)
            if (r.paragraph == cap->paragraph)
                paragraph += r.text;
        std::istringstream words(paragraph);
        std::string spaced;
        for (std::string word; words >> word;)
            spaced += (spaced.empty() ? "" : " ") + word;
        EXPECT_EQ(spaced, test::convert::plainText(body[0])) << listed.output;
    }
}

// A figure comes back as a picture in the line, in its place: after the text
// above it and before its caption, never behind text. The port engine, which
// places pictures where the page has them, keeps its text above and below.
TEST_F(CorpusConversionTest, AFigureStandsInLineAboveItsCaption)
{
    const auto figure = corpusDocuments({"figure"});
    ASSERT_EQ(figure.size(), 1u);
    const auto printed = test::convert::printWithOffice(home(), figure);
    if (printed.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // The body's paragraphs in order: "[picture]" for one holding an inline
    // picture, else its text; then how many drawings lie behind the text and
    // how many keep the text above and below them.
    constexpr const char* kFlow = R"(
import sys, docx
from docx.oxml.ns import qn
WP = '{http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing}'
body = docx.Document(sys.argv[1]).element.body
for p in body.iter(qn('w:p')):
    if p.find('.//' + WP + 'inline') is not None:
        print('[picture]')
    elif ''.join(t.text or '' for t in p.iter(qn('w:t'))).strip():
        print(''.join(t.text or '' for t in p.iter(qn('w:t')))[:24])
print('behind', sum(1 for a in body.iter(WP + 'anchor') if a.get('behindDoc') == '1'))
print('wrapped', sum(1 for a in body.iter(WP + 'anchor') if a.find(WP + 'wrapTopAndBottom') is not None))
)";
    for (const char* engine : {"", "hybrid only", "port"}) {
        SCOPED_TRACE(*engine ? engine : "routed");
        const auto out = home() / "figure.docx";
        std::vector<std::string> argv{"/usr/bin/env", *engine ? std::string("QUILLO_ENGINE=") + engine : "-uQUILLO_ENGINE",
                                      QUILLO_CONVERT_EXECUTABLE, "--merge-paragraphs", printed[0].string(), out.string()};
        ASSERT_EQ(test::runTool(argv).exitCode, 0);
        const auto flow = test::runTool({"/usr/bin/python3", "-c", kFlow, out.string()});
        ASSERT_EQ(flow.exitCode, 0) << flow.output;
        if (std::string_view(engine) == "port") {
            EXPECT_TRUE(flow.output.ends_with("behind 0\nwrapped 1\n")) << flow.output;
            continue;
        }
        const auto above = flow.output.find(test::convert::plainText(figure[0].body[0]).substr(0, 24));
        const auto picture = flow.output.find("[picture]\n"), caption = flow.output.find("Figure 1: the new quay");
        ASSERT_NE(picture, std::string::npos) << flow.output;
        EXPECT_EQ(flow.output.find("[picture]\n", picture + 1), std::string::npos) << flow.output;
        EXPECT_LT(above, picture) << flow.output;
        EXPECT_LT(picture, caption) << flow.output;
        EXPECT_NE(caption, std::string::npos) << flow.output;
        EXPECT_TRUE(flow.output.ends_with("behind 0\nwrapped 0\n")) << flow.output;
    }
}

// Arabic prose in two columns placed from the page's rendering (as a page
// whose text layer cannot be trusted is) still flows: right-to-left
// paragraphs, the right column first, and no frames.
TEST_F(CorpusConversionTest, AnArabicPagePlacedFromItsRenderingFlowsAsParagraphs)
{
    const auto arabic = corpusDocuments({"arabic-columns"});
    ASSERT_EQ(arabic.size(), 1u);
    const auto printed = test::convert::printWithOffice(home(), arabic);
    if (printed.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // Frames, then each paragraph with Arabic letters: B when marked right
    // to left, else -, and its first three words.
    constexpr const char* kParagraphs = R"(
import re, sys, docx
from docx.oxml.ns import qn
WP = '{http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing}'
body = docx.Document(sys.argv[1]).element.body
print('frames', sum(1 for a in body.iter(WP + 'anchor')))
for p in body.iter(qn('w:p')):
    text = ''.join(t.text or '' for t in p.iter(qn('w:t')))
    if re.search('[\u0600-\u06FF]', text):
        pr = p.find(qn('w:pPr'))
        print('B' if pr is not None and pr.find(qn('w:bidi')) is not None else '-', ' '.join(text.split()[:3]))
)";
    const auto out = home() / "arabic.docx";
    const auto run = test::runTool({"/usr/bin/env", "-uQUILLO_ENGINE", "QUILLO_FORCE_CANVAS=1", QUILLO_CONVERT_EXECUTABLE,
                                    "--merge-paragraphs", "--detect-rtl", printed[0].string(), out.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto listed = test::runTool({"/usr/bin/python3", "-c", kParagraphs, out.string()});
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    std::istringstream in(listed.output);
    std::string frames;
    std::getline(in, frames);
    EXPECT_EQ(frames, "frames 0");
    std::vector<std::string> paragraphs;
    for (std::string line; std::getline(in, line);)
        paragraphs.push_back(line);
    ASSERT_GE(paragraphs.size(), arabic[0].body.size()) << listed.output;
    for (const auto& p : paragraphs)
        EXPECT_TRUE(p.starts_with("B ")) << p;
    // The page's first paragraph, at the top of the right-hand column.
    const std::string& text = arabic[0].body[0].text;
    std::size_t third = 0;
    for (int spaces = 0; spaces < 3 && third != std::string::npos; ++spaces)
        third = text.find(' ', third + (spaces > 0));
    EXPECT_EQ(paragraphs[0], "B " + text.substr(0, third)) << listed.output;
}

// A landscape page stored portrait with its content turned and a /Rotate
// that shows it landscape converts as shown: a landscape section with every
// character of the page once.
TEST_F(CorpusConversionTest, ATurnedPageConvertsAsItIsShown)
{
    const auto landscape = corpusDocumentsWhere([](const auto& d) { return d.landscape; });
    ASSERT_FALSE(landscape.empty());
    const auto printed = test::convert::printWithOffice(home(), landscape);
    if (printed.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    for (const int rotation : {90, 270}) {
        SCOPED_TRACE(rotation);
        const auto drawn = home() / "drawn.pdf", stored = home() / ("turned-" + std::to_string(rotation) + ".pdf");
        ASSERT_EQ(test::runTool({"qpdf", printed[0].string(), "--rotate=-" + std::to_string(rotation), "--flatten-rotation",
                                 drawn.string()})
                      .exitCode,
                  0);
        ASSERT_EQ(test::runTool({"qpdf", drawn.string(), "--rotate=+" + std::to_string(rotation), "--", stored.string()}).exitCode, 0);
        const auto out = home() / ("turned-" + std::to_string(rotation) + ".docx");
        const auto run = test::runTool({QUILLO_CONVERT_EXECUTABLE, stored.string(), out.string()});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto compared = test::runTool({"/usr/bin/python3", "-c", kCompare, stored.string(), out.string()});
        EXPECT_TRUE(compared.output.starts_with("same ")) << compared.output;
        const auto section = test::runTool(
            {"/usr/bin/python3", "-c",
             "import sys, docx\ns = docx.Document(sys.argv[1]).sections[-1]\nprint('landscape' if s.page_width > s.page_height else 'portrait')",
             out.string()});
        ASSERT_EQ(section.exitCode, 0) << section.output;
        EXPECT_EQ(section.output, "landscape\n");
    }
}

// Every section of a landscape page says so: wider than high, and marked
// landscape, whichever engine wrote it.
TEST_F(CorpusConversionTest, LandscapePagesMakeLandscapeSections)
{
    const auto landscape = corpusDocumentsWhere([](const auto& d) { return d.landscape; });
    ASSERT_FALSE(landscape.empty());
    const auto printed = test::convert::printWithOffice(home(), landscape);
    if (printed.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    constexpr const char* kSections = R"(
import sys, docx
from docx.enum.section import WD_ORIENT
for s in docx.Document(sys.argv[1]).sections:
    print('wide' if s.page_width > s.page_height else 'high', 'landscape' if s.orientation == WD_ORIENT.LANDSCAPE else 'portrait')
)";
    for (const char* engine : {"", "port", "hybrid only"}) {
        SCOPED_TRACE(*engine ? engine : "routed");
        const auto out = home() / "landscape.docx";
        std::vector<std::string> argv{"/usr/bin/env", *engine ? std::string("QUILLO_ENGINE=") + engine : "-uQUILLO_ENGINE",
                                      QUILLO_CONVERT_EXECUTABLE, "--merge-paragraphs", printed[0].string(), out.string()};
        ASSERT_EQ(test::runTool(argv).exitCode, 0);
        const auto sections = test::runTool({"/usr/bin/python3", "-c", kSections, out.string()});
        ASSERT_EQ(sections.exitCode, 0) << sections.output;
        EXPECT_EQ(sections.output, "wide landscape\n");
    }
}

// The body's paragraphs as python-docx reads them, white space inside each
// run together, one a line; with `breaks`, a line break inside a paragraph
// also ends a line.
constexpr const char* kBodyParagraphs = R"(
import sys, docx
for p in docx.Document(sys.argv[1]).paragraphs:
    for line in (p.text.split('\n') if sys.argv[2] == 'breaks' else [p.text]):
        print(' '.join(line.split()))
)";

std::vector<std::string> bodyParagraphs(const fs::path& docx, bool breaks)
{
    const auto read = test::runTool({"/usr/bin/python3", "-c", kBodyParagraphs, docx.string(), breaks ? "breaks" : "whole"});
    EXPECT_EQ(read.exitCode, 0) << read.output;
    std::vector<std::string> out;
    std::istringstream in(read.output);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::string spacedText(const test::convert::OfficeParagraph& paragraph)
{
    std::istringstream in(test::convert::plainText(paragraph));
    std::string out;
    for (std::string word; in >> word;)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// Every item of a list, Roman-numbered, bulleted, numbered or nested, comes
// back on a line of its own that begins with its label, whichever engine
// wrote it: no label is joined to the last word of the item before it (as
// "agreementii.") and no item runs on into the next.
TEST_F(CorpusConversionTest, ListItemsStandOnLinesOfTheirOwnAfterTheirLabels)
{
    const auto lists = corpusDocumentsWhere([](const test::convert::OfficeDocument& d) {
        return std::any_of(d.body.begin(), d.body.end(), [](const auto& p) { return !p.listLabel.empty(); });
    });
    ASSERT_FALSE(lists.empty());
    const auto printed = test::convert::printWithOffice(home(), lists);
    if (printed.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    for (std::size_t d = 0; d < lists.size(); ++d) {
        std::vector<std::string> items, nested;
        for (const auto& p : lists[d].body)
            if (!p.listLabel.empty())
                (p.listLevel > 1 ? nested : items).push_back(spacedText(p));
        ASSERT_GE(items.size(), 6u);
        ASSERT_GE(nested.size(), 2u);
        for (const char* engine : {"", "hybrid only", "port"}) {
            SCOPED_TRACE(lists[d].name + ", " + (*engine ? engine : "routed"));
            const auto out = home() / (lists[d].name + ".docx");
            const auto run = convertWith(engine, printed[d], out);
            ASSERT_EQ(run.exitCode, 0) << run.output;
            const auto lines = bodyParagraphs(out, true);
            std::string all;
            for (const auto& line : lines)
                all += line + "\n";
            for (const auto* group : {&items, &nested})
                for (const auto& item : *group)
                    EXPECT_NE(std::find(lines.begin(), lines.end(), item), lines.end()) << item << " in\n" << all;
        }
    }
}

// The hybrid engine, routed or alone, ends a paragraph where its last line
// stops short of the column's edge with room for the next line's first word,
// and where the next line is set in another face: a one-line heading over a
// one-line paragraph, each of the one-line paragraphs around a list, the
// paragraphs of a page set in several faces and the heading over an invoice
// come back as paragraphs of their own, read by python-docx.
TEST_F(CorpusConversionTest, ShortLinesAndOtherFacesEndTheirParagraphs)
{
    const auto documents = corpusDocuments({"invoice", "lists", "mixed-fonts"});
    ASSERT_EQ(documents.size(), 3u);
    const auto printed = test::convert::printWithOffice(home(), documents);
    if (printed.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    for (std::size_t d = 0; d < documents.size(); ++d)
        for (const char* engine : {"", "hybrid only"}) {
            SCOPED_TRACE(documents[d].name + ", " + (*engine ? engine : "routed"));
            const auto out = home() / (documents[d].name + ".docx");
            const auto run = convertWith(engine, printed[d], out);
            ASSERT_EQ(run.exitCode, 0) << run.output;
            const auto paragraphs = bodyParagraphs(out, false);
            std::string all;
            for (const auto& paragraph : paragraphs)
                all += paragraph + "\n";
            for (const auto* list : {&documents[d].heading, &documents[d].body})
                for (const auto& p : *list) {
                    if (p.table)
                        continue;
                    EXPECT_NE(std::find(paragraphs.begin(), paragraphs.end(), spacedText(p)), paragraphs.end())
                        << spacedText(p) << " in\n" << all;
                }
        }
}

// A paragraph that runs on from the foot of the first page to the head of
// the second comes back with every word once and in order, nothing between
// its two parts but the break between the pages.
TEST_F(CorpusConversionTest, AParagraphOverAPageBreakKeepsItsWordsInOrder)
{
    const auto documents = corpusDocuments({"page-break"});
    ASSERT_EQ(documents.size(), 1u);
    const auto printed = test::convert::printWithOffice(home(), documents);
    if (printed.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const auto& body = documents[0].body;
    const auto running = std::max_element(body.begin(), body.end(), [](const auto& a, const auto& b) {
        return a.text.size() < b.text.size();
    });
    const std::string text = spacedText(*running);
    // The document as printed: the paragraph begins on the first page and ends on the second.
    auto page = [&](int n) {
        const auto run = test::runTool({"pdftotext", "-f", std::to_string(n), "-l", std::to_string(n), printed[0].string(), "-"});
        std::istringstream in(run.output);
        std::string out;
        for (std::string word; in >> word;)
            out += (out.empty() ? "" : " ") + word;
        return out;
    };
    const std::string first = page(1), second = page(2);
    ASSERT_NE(first.find(text.substr(0, 60)), std::string::npos) << first;
    ASSERT_EQ(first.find(text.substr(text.size() - 40)), std::string::npos) << first;
    ASSERT_NE(second.find(text.substr(text.size() - 40)), std::string::npos) << second;
    for (const char* engine : {"", "hybrid only", "port"}) {
        SCOPED_TRACE(*engine ? engine : "routed");
        const auto out = home() / "page-break.docx";
        const auto run = convertWith(engine, printed[0], out);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        std::string all;
        for (const auto& line : bodyParagraphs(out, true))
            if (!line.empty())
                all += (all.empty() ? "" : " ") + line;
        EXPECT_NE(all.find(text), std::string::npos) << text << " in\n" << all;
    }
}

// A page that is only a picture of text (no text layer: pdftotext reads
// nothing) is read by recognition on the default route: its words and
// characters read as the letter's own, each paragraph whole in one, read
// back by python-docx.
TEST_F(CorpusConversionTest, AScannedPageIsReadByRecognition)
{
    const auto scans = corpusDocumentsWhere([](const test::convert::OfficeDocument& d) { return d.scanned; });
    ASSERT_FALSE(scans.empty());
    const auto printed = test::convert::printWithOffice(home(), scans);
    if (printed.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    for (std::size_t d = 0; d < scans.size(); ++d) {
        SCOPED_TRACE(scans[d].name);
        const auto layer = test::runTool({"pdftotext", printed[d].string(), "-"});
        ASSERT_EQ(layer.exitCode, 0);
        ASSERT_TRUE(Scoring::normalisedWords(Scoring::linesOfText(layer.output)).empty()) << layer.output;
        std::string truth;
        for (const auto* list : {&scans[d].heading, &scans[d].body})
            for (const auto& p : *list)
                truth += test::convert::plainText(p) + "\n";
        const auto out = home() / (scans[d].name + ".docx");
        const auto run = convertWith("", printed[d], out);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        std::string read;
        for (const auto& line : bodyParagraphs(out, true))
            read += line + "\n";
        const auto lines = Scoring::linesOfText(read), expected = Scoring::linesOfText(truth);
        EXPECT_GE(Scoring::similarity(Scoring::normalisedWords(lines), Scoring::normalisedWords(expected)), 0.97) << read;
        EXPECT_GE(Scoring::similarity(Scoring::normalisedCharacters(lines), Scoring::normalisedCharacters(expected)), 0.99)
            << read;
        // Each paragraph of the letter, read whole, is one paragraph.
        const auto paragraphs = bodyParagraphs(out, false);
        for (const auto* list : {&scans[d].heading, &scans[d].body})
            for (const auto& p : *list)
                EXPECT_NE(std::find(paragraphs.begin(), paragraphs.end(), spacedText(p)), paragraphs.end())
                    << spacedText(p) << " in\n" << read;
    }
}

}  // namespace
}  // namespace quillo::convert
