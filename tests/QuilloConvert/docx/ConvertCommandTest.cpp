/*
 * Runs the converter as a program of its own, on PDFs drawn for the test, and judges it by exit
 * status, output and the files it leaves. A table of good and bad command lines comes first, then
 * three runs on a page with a picture. The closing checks look at files named in the table, so
 * they depend on its runs having finished.
 */
#include "tests/QuilloConvert/docx/PackageChecks.h"
#include "tests/QuilloConvert/extraction/fixtures/CairoPages.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include "platform/pdf/Document.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillo::convert {
namespace {

namespace fs = std::filesystem;

class ConvertCommandTest : public test::HomeTest { };

TEST_F(ConvertCommandTest, ConvertsOrSaysWhyNot)
{
    const auto pdf = home() / "letter.pdf";
    test::convert::writeCairoPDF(pdf, {test::convert::CairoPage({612, 792}, {{"Dear reader", "Liberation Sans 12", {72, 72}}})});
    const std::string program = QUILLO_CONVERT_EXECUTABLE;
    const auto out = home() / "letter.docx";
    const auto locked = home() / "locked.pdf";
    pdfdoc::WriteOptions password;
    password.userPassword = "secret";
    // The locked copy is made from the same letter that converts, so the password is what makes
    // the difference.
    ASSERT_TRUE(pdfdoc::Document::open(pdf)->write(locked, password));
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        std::string says;
    };
    // Exit status 0 means converted, 1 a file that could not be read or written, 2 a wrong command
    // line. The first row's empty text is found in any output, so its status is what counts.
    const Case cases[] = {
        {"converts", {"--images", "--detect-rtl", pdf.string(), out.string()}, 0, ""},
        {"a missing input", {(home() / "none.pdf").string(), out.string()}, 1, "Could not open none.pdf"},
        {"a file locked by a password", {locked.string(), (home() / "locked.docx").string()}, 1,
         "Could not open locked.pdf \u2014 it is protected by a password"},
        {"a missing output folder", {pdf.string(), (home() / "no" / "x.docx").string()}, 1, "couldn’t be saved"},
        {"an unknown option", {"--fast", pdf.string(), out.string()}, 2, "usage: quillo-convert"},
        {"one file only", {pdf.string()}, 2, "usage: quillo-convert"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const auto run = test::runTool(argv);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
    // A failed save must not create the missing folder.
    EXPECT_FALSE(fs::exists(home() / "no"));

    // Pictures are kept unless asked otherwise, as the service keeps them.
    const auto pictured = home() / "pictured.pdf";
    test::convert::writeCairoPDF(pictured, {test::convert::CairoPage({612, 792}, {{"A caption", "Liberation Sans 12", {72, 300}}},
                                                                     {graphics::Rect{72, 72, 200, 150}})});
    struct Pictures {
        std::vector<std::string> options;
        bool kept;
    };
    // The three runs write the same file, and "--no-images" comes last: pictures left over from an
    // earlier run would show up there.
    for (const auto& p : {Pictures{{}, true}, Pictures{{"--images"}, true}, Pictures{{"--no-images"}, false}}) {
        SCOPED_TRACE(p.options.empty() ? "by default" : p.options.front());
        const auto docx = home() / "pictured.docx";
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), p.options.begin(), p.options.end());
        argv.insert(argv.end(), {pictured.string(), docx.string()});
        const auto run = test::runTool(argv);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto entries = test::docx::checkArchive(docx, test::docx::Reading::document);
        const bool media = std::any_of(entries.begin(), entries.end(), [](const std::string& e) { return e.starts_with("word/media/"); });
        EXPECT_EQ(media, p.kept);
    }
    EXPECT_FALSE(fs::exists(home() / "locked.docx"));
    // The letter has no picture, so "--images" adds no entry to these eight.
    EXPECT_EQ(test::docx::checkArchive(out, test::docx::Reading::document).size(), 8u);
}

}  // namespace
}  // namespace quillo::convert
