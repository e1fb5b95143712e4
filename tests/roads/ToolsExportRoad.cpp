// The Export tiles: pictures, printing, sharing on Wi-Fi.

#include "tests/roads/ToolsRoad.h"

#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"
#include "tests/platform/print/CupsPdfQueue.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <utility>

namespace quillo::roads {
namespace {

namespace fs = std::filesystem;

// Size of a picture as `identify` (ImageMagick) reads it: "W H".
std::pair<int, int> pictureSize(const fs::path& file)
{
    const auto result = test::runTool({"identify", "-format", "%w %h", file.string()});
    int w = 0;
    int h = 0;
    // When the output is not two numbers, sscanf leaves w and h at 0, so a picture that cannot be
    // read fails the callers' check on the width.
    std::sscanf(result.output.c_str(), "%d %d", &w, &h);
    return {w, h};
}

TEST_F(ToolsRoad, ToImages)
{
    drive([&] {
        skipOnboarding();
        openTile("toImages");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        step("export the pages as pictures");
        tap(item(names::actionButton, &cover, 60s));
        // The count must match exactly, three files for three pages. pictures() looks through the
        // subfolders too and leaves out names that start with a dot.
        waitUntil([&] { return pictures().size() == kPages.size(); }, "a picture per page is saved", 90s);
    });
    const auto files = pictures();
    // The folder is read again once the drive is over, so a surplus picture that came late fails
    // here, and the loop below cannot pass by having nothing to look at.
    ASSERT_EQ(files.size(), kPages.size());
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const auto [w, h] = pictureSize(file);
        EXPECT_GT(w, 400);
        // 792 / 612 is about 1.294, so a picture 1000 pixels wide may be some 1274 to 1314 high.
        EXPECT_NEAR(double(h) / w, 792.0 / 612.0, 0.02) << "a letter page's shape";
    }
}

TEST_F(ToolsRoad, LongImage)
{
    drive([&] {
        skipOnboarding();
        openTile("longImage");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        step("make the long picture");
        tap(item(names::actionButton, &cover, 60s));
        waitUntil([&] { return pictures().size() == 1; }, "the long picture is saved", 90s);
    });
    const auto files = pictures();
    ASSERT_EQ(files.size(), 1u);
    const auto [w, h] = pictureSize(files.front());
    EXPECT_GT(w, 400);
    // Three pages give about 3.88 and two would give about 2.59, so the wide tolerance still tells
    // a missing page.
    EXPECT_NEAR(double(h) / w, 3 * 792.0 / 612.0, 0.15) << "three letter pages, one under the other";
}

// Print: the document goes to the default queue of a private print
// scheduler, whose PDF printer writes what it was sent.
TEST_F(ToolsRoad, Print)
{
    std::string whyNot;
    const auto queue = test::CupsPdfQueue::start(whyNot);
    if (!queue) {
        // On CI a missing scheduler is a failure, so that the check cannot drop out unnoticed;
        // elsewhere the test is skipped with the reason.
        if (std::getenv("CI"))
            FAIL() << "no print scheduler: " << whyNot;
        GTEST_SKIP() << "no print scheduler: " << whyNot;
    }
    ::setenv("CUPS_SERVER", queue->address().c_str(), 1);
    std::optional<int> job;
    drive([&] {
        skipOnboarding();
        openTile("print");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        step("print to the default queue");
        // The queue's name has to show before the tap: by then the flow has found the private
        // scheduler's printer.
        itemContainingText(QString::fromLatin1(test::CupsPdfQueue::kQueue), &cover, 60s);
        tap(item(names::actionButton, &cover));
        step("the scheduler takes the job");
        // The zero wait leaves the waiting to waitUntil and its 60 s deadline. The assignment
        // inside the condition keeps the job for the checks after the drive.
        waitUntil([&] { return (job = queue->waitForAnyJob(std::chrono::seconds(0))).has_value(); },
                  "the scheduler has the job", 60s);
    });
    ::unsetenv("CUPS_SERVER");
    ASSERT_TRUE(job);
    // The scheduler having the job does not mean that the printer has written its file, so the
    // output is waited for separately.
    const auto printed = queue->waitForOutput(*job);
    ASSERT_TRUE(printed) << "the PDF printer wrote nothing for job " << *job;
    EXPECT_EQ(pdf::test::qpdfCheck(*printed), "");
    EXPECT_EQ(pdf::test::toolPageCount(*printed), 3);
    // The PDF printer draws the text again as outlines: the printed pages
    // look as the document's do.
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const QImage sent = renderPage(documents() / kDocument, page, 40);
        const QImage got = renderPage(*printed, page, 40);
        ASSERT_FALSE(got.isNull());
        EXPECT_LT(meanLuminance(got), 254.5) << "a printed page with nothing on it";
        // White is 255, and a page with one line of text is nearly that: were the document's page
        // at 254, a blank one would pass this comparison. The limit of 254.5 above rules the blank
        // page out.
        EXPECT_NEAR(meanLuminance(got), meanLuminance(sent), 1.5);
    }
    EXPECT_TRUE(newDocuments().empty()) << "printing adds nothing to the library";
}

// Share on Wi-Fi: the library document offered on the local network; curl,
// as a browser on another device, opens the address shown, types the code
// shown, lists what is offered and downloads the document.
TEST_F(ToolsRoad, ShareOnWiFi)
{
    if (!test::haveTool("curl"))
        GTEST_SKIP() << "needs curl";
    const auto downloaded = outside() / "downloaded.pdf";
    drive([&] {
        skipOnboarding();
        openTile("shareOnWiFi");
        QQuickItem& cover = item(names::routeNetworkShare);
        step("the address, the code and their QR code show");
        QQuickItem& address = item(names::displayAddress, &cover, 60s);
        QQuickItem& code = item(names::pairingCode, &cover);
        waitUntil([&] { return address.property("text").toString().startsWith(QStringLiteral("http://")); },
                  "the share has an address", 60s);
        const std::string url = address.property("text").toString().toStdString();
        // The spaces in the shown code are only for reading: "12 34" becomes "1234", the form the
        // link in the QR code carries after "/?c=".
        const std::string digits = code.property("text").toString().remove(QLatin1Char(' ')).toStdString();
        screenshot("pairing").save(QString::fromStdString((outside() / "pairing.png").string()));
        // Without zbarimg only the QR code goes unread; the rest of the road still runs.
        if (test::haveTool("zbarimg")) {
            const std::string read = readCodes(outside() / "pairing.png");
            EXPECT_NE(read.find(url + "/?c=" + digits), std::string::npos) << read;
        }

        // The document is offered before the browser pairs, so it is there when the browser asks
        // for the list.
        offerOnWiFi(cover, kDocument);
        const ShareBrowser browser = pairBrowser(cover);
        step("the browser lists the offered document and downloads it");
        const std::string files = browse(browser, "/api/files");
        // The raw string needs its "re" delimiter because the pattern itself holds a parenthesis
        // followed by a quote, which would end a plain one. The group takes the id alone:
        // "id":"a1" leads to /file/a1 below.
        static const std::regex offered(R"re("id":"([^"]+)")re");
        // The match points into the string it searched, so files must stay alive and unchanged
        // until the id has been used.
        std::smatch id;
        if (!std::regex_search(files, id, offered) || files.find("Quarterly Report") == std::string::npos)
            fail("the share offers no document: " + files);
        browse(browser, "/file/" + id[1].str(), {"-o", downloaded.string()});
        tap(item(names::doneButton, &cover));
    });
    EXPECT_EQ(pdf::test::qpdfCheck(downloaded), "");
    EXPECT_EQ(pdf::test::toolPageTexts(downloaded),
              std::vector<std::string>(kPages.begin(), kPages.end()));
}

}  // namespace
}  // namespace quillo::roads
