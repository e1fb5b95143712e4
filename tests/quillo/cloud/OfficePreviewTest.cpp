/*
 * Exercises the office preview against real processes: the installed office suite where there is
 * one, and small shell scripts where a test needs a suite that hangs or an opener that reports
 * back. A preview starts its work on construction and reports progress through its state, so each
 * test builds one, turns the Qt event loop until a condition holds, and then reads the state, the
 * pages or the files left on disk. The fixture supplies a home folder and the Qt application that
 * the event loop needs. Command-line PDF tools read the result back, so the checks rest on the
 * document's content and not on the preview's own word.
 */
#include "quillo/cloud/OfficePreview.h"

#include "platform/foundation/Files.h"
#include "tests/quillo/design/QmlHarness.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace quillo::cloud {
namespace {

namespace files = foundation::files;

// Runs the event loop (the suite's process reports through it) until `done`
// holds; a bounded wait on a condition, never a timing check.
bool runEventsUntil(const std::function<bool()>& done)
{
    // The steady clock keeps the limit at four minutes even if the wall clock is set while
    // waiting. The condition is tested before any event is processed, so one that already holds
    // returns true at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Work that reports through the event loop makes progress only here, in slices of at most
        // 50 ms. The 5 ms sleep after it keeps an idle wait from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return true;
}

// A one-paragraph OpenDocument text, zipped the way the format asks: the
// uncompressed mimetype entry first.
void writeOdt(const std::filesystem::path& file, const std::string& paragraph)
{
    // The script takes the target path and the paragraph as its two arguments. The paragraph is
    // pasted into the XML without escaping, so callers must pass text free of '<' and '&'. The
    // order of the writestr calls is the order of the entries in the archive, which is what puts
    // mimetype first.
    const std::string script = R"(
import sys, zipfile
path, text = sys.argv[1], sys.argv[2]
content = ('<?xml version="1.0" encoding="UTF-8"?>'
  '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
  ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2">'
  '<office:body><office:text><text:p>' + text + '</text:p></office:text></office:body>'
  '</office:document-content>')
manifest = ('<?xml version="1.0" encoding="UTF-8"?>'
  '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">'
  '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>'
  '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
  '</manifest:manifest>')
with zipfile.ZipFile(path, 'w') as z:
    z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.text', zipfile.ZIP_STORED)
    z.writestr('content.xml', content, zipfile.ZIP_DEFLATED)
    z.writestr('META-INF/manifest.xml', manifest, zipfile.ZIP_DEFLATED)
)";
    // ASSERT_EQ leaves the function it stands in, which is why this helper has to return void.
    const auto made = test::runTool({"python3", "-c", script, file.string(), paragraph});
    ASSERT_EQ(made.exitCode, 0) << made.output;
}

// PATH pointed at one folder for the life of the object.
class ScopedPath {
public:
    // The old value is copied before the body runs, because setenv may invalidate the pointer
    // getenv returned. The null check is needed since a std::string must not be built from a null
    // pointer.
    explicit ScopedPath(const std::filesystem::path& folder) : m_previous(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        ::setenv("PATH", folder.c_str(), 1);
    }
    ~ScopedPath() { ::setenv("PATH", m_previous.c_str(), 1); }

private:
    std::string m_previous;
};

// Each test gets its own fixture object and with it its own home, so files of one test are not
// seen by the next. The application has to exist before a test processes events, hence its place
// in SetUp.
class OfficePreviewTest : public ::testing::Test {
protected:
    void SetUp() override { design::test::ensureApplication(); }
    test::TestHome home;
};

// Follows one conversion from start to finish: the state and the folder right after construction,
// the state and page once the suite is done, and then the PDF itself through outside tools. It is
// skipped where no converter is found.
TEST_F(OfficePreviewTest, TheSuiteMakesAPdfInThePrivateFolder)
{
    const QString converter = OfficePreview::installedConverter();
    if (converter.isEmpty())
        GTEST_SKIP() << "no office suite on this machine";
    const auto document = home.path() / "Minutes.odt";
    writeOdt(document, "Quarterly minutes of the garden committee");
    const auto folder = home.path() / "preview";
    // Declared before the preview so that it outlives it: the drawing callback below writes to it
    // by reference.
    std::filesystem::path drawn;
    // The callback stands in for the page drawing. It notes which PDF it was handed and answers at
    // once with that path as the only page, so the page count checked later is 1 whatever the PDF
    // holds.
    OfficePreview::Services services{converter, folder,
                                     [&](const std::filesystem::path& pdf, std::function<void(std::vector<QString>)> done) {
                                         drawn = pdf;
                                         done({QString::fromStdString(pdf.string())});
                                     },
                                     {}};
    OfficePreview preview(document, std::move(services));
    // The constructor returns while the conversion is still under way, yet the private folder must
    // already be there, so its mode is checked before any event is processed.
    EXPECT_EQ(preview.state(), OfficePreview::Making);
    struct stat info{};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries and leaves the permissions: 0700
    // is full access for the owner and none for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "the profile and the PDF are the user's own";

    ASSERT_TRUE(runEventsUntil([&] { return preview.state() != OfficePreview::Making; }));
    ASSERT_EQ(preview.state(), OfficePreview::Ready);
    // The PDF takes the document's stem: Minutes.odt becomes pdf/Minutes.pdf inside the preview's
    // folder.
    EXPECT_EQ(drawn, folder / "pdf" / "Minutes.pdf");
    ASSERT_EQ(preview.pages().size(), 1);
    EXPECT_TRUE(preview.pages().front().startsWith("file://"));

    const auto pages = test::runTool({"pdfinfo", drawn.string()});
    ASSERT_EQ(pages.exitCode, 0) << pages.output;
    const auto count = pages.output.find("Pages:");
    ASSERT_NE(count, std::string::npos) << pages.output;
    // "Pages:" has six characters, so the number is read from just behind it; stoi skips the
    // padding blanks and stops at the end of the digits.
    EXPECT_EQ(std::stoi(pages.output.substr(count + 6)), 1) << pages.output;
    // The "-" makes pdftotext write to standard output instead of a file beside the PDF.
    const auto text = test::runTool({"pdftotext", drawn.string(), "-"});
    EXPECT_NE(text.output.find("Quarterly minutes of the garden committee"), std::string::npos) << text.output;
}

// The preview's folder is named after the file ("preview-" and its stem), so
// a space, a '#' or a '%' in the name reaches the suite's profile address.
TEST_F(OfficePreviewTest, TheSuiteMakesTheFilesPreviewWhateverItsNameHolds)
{
    const QString converter = OfficePreview::installedConverter();
    if (converter.isEmpty())
        GTEST_SKIP() << "no office suite on this machine";
    struct Case {
        const char* folder;
        const char* file;
    };
    // In an address a '#' starts the fragment and a '%' starts an escape, and "%)" is not a valid
    // one. A profile address built by plain joining would therefore be cut short or misread for
    // the second name, and the conversion would not reach Ready.
    const Case cases[] = {
        {"preview-Harbour Report", "Harbour Report.odt"},
        {"preview-Notes #2 (100%) é", "Notes #2 (100%) é.odt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto document = home.path() / c.file;
        writeOdt(document, "Minutes of the harbour board");
        std::filesystem::path drawn;
        // Each case has its own folder and preview, and the preview is destroyed at the end of the
        // round, before the next conversion starts.
        OfficePreview preview(document, {converter, home.path() / c.folder,
                                         [&](const std::filesystem::path& pdf,
                                             std::function<void(std::vector<QString>)> done) {
                                             drawn = pdf;
                                             done({QString::fromStdString(pdf.string())});
                                         },
                                         {}});
        ASSERT_TRUE(runEventsUntil([&] { return preview.state() != OfficePreview::Making; }));
        ASSERT_EQ(preview.state(), OfficePreview::Ready);
        const auto text = test::runTool({"pdftotext", drawn.string(), "-"});
        EXPECT_NE(text.output.find("Minutes of the harbour board"), std::string::npos) << text.output;
    }
}

// Whether a process of that id still runs (a zombie has ended).
bool processRuns(int pid)
{
    // The kernel's line reads like "4321 (sleep) S 1 ...", and the file is gone once the process
    // has been reaped, which leaves the text empty.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string status;
    std::getline(in, status);
    if (status.empty())
        return false;
    // The name in brackets may itself hold brackets or blanks, so the search runs from the end. In
    // "4321 (sleep) Z 1" the last ')' is at index 11 and the state letter at 13, two further on. A
    // line without that shape counts as running.
    const auto close = status.rfind(')');
    return close == std::string::npos || close + 2 >= status.size() || status[close + 2] != 'Z';
}

// A suite that never finishes (a stand-in whose launcher starts a child of
// its own, as the suite's does): past the time-out the preview fails, and
// when the preview goes first it takes the suite with it. Either way no
// process of the suite is left running.
TEST_F(OfficePreviewTest, ASuiteThatDoesNotFinishIsStoppedWhole)
{
    const auto bin = home.path() / "bin";
    std::filesystem::create_directories(bin);
    const auto child = home.path() / "child.pid";
    // The script starts a ten-minute sleep, records its id and then waits, so launcher and child
    // live together. The id goes to a .part file that is renamed, so child.pid never appears half
    // written. Ten minutes outlasts the four-minute limit of the waits, so the child cannot pass
    // the last check by ending on its own.
    files::writeFileAtomically(bin / "suite", "#!/bin/sh\n/bin/sleep 600 &\necho $! > \"" + child.string() +
                                                   ".part\"\n/bin/mv \"" + child.string() + ".part\" \"" +
                                                   child.string() + "\"\nwait\n");
    std::filesystem::permissions(bin / "suite", std::filesystem::perms::owner_all);
    const auto document = home.path() / "Budget.docx";
    files::writeFileAtomically(document, "never converted");

    struct Case {
        const char* name;
        std::chrono::milliseconds timeout;
        bool destroyed;  // the preview goes while the suite runs
    };
    // With 400 ms the time-out itself ends the suite; with two minutes it stays out of the way, so
    // that destroying the preview is what does.
    const Case cases[] = {
        {"past the time-out", std::chrono::milliseconds(400), false},
        {"the preview goes", std::chrono::minutes(2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second round would find the first round's id at once and watch a
        // process that has already ended.
        std::filesystem::remove(child);
        OfficePreview::Services services{QString::fromStdString((bin / "suite").string()), home.path() / "preview",
                                         {}, {}, c.timeout};
        auto preview = std::make_unique<OfficePreview>(document, std::move(services));
        ASSERT_TRUE(runEventsUntil([&] { return files::exists(child); }));
        const int pid = std::stoi(files::readFile(child));
        // Proves the child was alive first; otherwise the final check would pass without anything
        // having been stopped.
        ASSERT_TRUE(processRuns(pid));
        if (c.destroyed) {
            preview.reset();
        } else {
            ASSERT_TRUE(runEventsUntil([&] { return preview->state() != OfficePreview::Making; }));
            EXPECT_EQ(preview->state(), OfficePreview::Failed);
        }
        // Ending a process takes a moment after the signal, so its disappearance is waited for and
        // not tested once.
        EXPECT_TRUE(runEventsUntil([&] { return !processRuns(pid); })) << "the suite's child " << pid << " runs on";
    }
}

TEST_F(OfficePreviewTest, WithoutTheSuiteTheFileOpensInTheDefaultApplication)
{
    // A PATH with no suite on it, whose opener writes down what it was given.
    const auto bin = home.path() / "bin";
    std::filesystem::create_directories(bin);
    const auto opened = home.path() / "opened.txt";
    // With PATH narrowed to one folder the script cannot find mv by name, hence the full path. The
    // rename makes opened.txt appear only when complete, and printf '%s' adds no line feed, so the
    // content can be compared exactly.
    files::writeFileAtomically(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + opened.string() + ".part\"\n/bin/mv \"" +
                                           opened.string() + ".part\" \"" + opened.string() + "\"\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const auto document = home.path() / "Budget.docx";
    files::writeFileAtomically(document, "not opened by the app");

    // Must come before the converter is looked up, and it stays in force until the end of the
    // test, so that "xdg-open" resolves to the script above.
    ScopedPath path(bin);
    const QString converter = OfficePreview::installedConverter();
    EXPECT_TRUE(converter.isEmpty());
    OfficePreview preview(document, {converter, home.path() / "preview", {}, {QStringLiteral("xdg-open")}});
    EXPECT_EQ(preview.state(), OfficePreview::Unavailable);
    EXPECT_TRUE(preview.pages().isEmpty());
    EXPECT_FALSE(files::exists(home.path() / "preview")) << "nothing is made without the suite";

    ASSERT_TRUE(preview.openExternally());
    // openExternally returns without the opener's result, so the test waits for the file the
    // script leaves.
    ASSERT_TRUE(runEventsUntil([&] { return files::exists(opened); }));
    EXPECT_EQ(files::readFile(opened), document.string());
}

}  // namespace
}  // namespace quillo::cloud
