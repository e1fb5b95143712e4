#include "tests/QuilloConvert/docx/PackageChecks.h"
#include "tests/QuilloConvert/extraction/fixtures/OfficeDocuments.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

// Whatever the engine and the layout it finds, a conversion writes every
// character of the page's text layer once: none lost, none doubled.
TEST_F(CorpusConversionTest, NoCharacterOfTheTextLayerIsLostOrDoubled)
{
    const auto printed = test::convert::printWithOffice(home(), test::convert::officeCorpus());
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

}  // namespace
}  // namespace quillo::convert
