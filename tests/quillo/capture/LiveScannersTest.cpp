/*
 * Tests the code scanner and the live text scanner at two levels. Some tests hand made-up
 * recognised items straight to a coordinator and look at what its callback receives. Others play a
 * picture or a synthetic camera through a whole scanner and run the main executor until the
 * reports arrive. A full run sets the callbacks on the view first, then makes the coordinator and
 * the scanner, calls update to start or refresh it, and in the end dismantles it. Callbacks write
 * into locals of the test, so those are declared ahead of the view and scanner that use them.
 */
#include "quillo/capture/CodeScanner.h"
#include "quillo/capture/LiveTextScanner.h"

#include "platform/camera/FrameSourceCamera.h"
#include "platform/camera/SyntheticCamera.h"
#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Spawn.h"
#include "platform/imaging/Image.h"
#include "platform/vision/DataScanner.h"
#include "tests/platform/vision/fixtures/TextImages.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace quillo::capture {
namespace {

using namespace std::chrono_literals;
using concurrency::MainExecutor;
using vision::RecognizedItem;
using Bytes = std::vector<std::uint8_t>;

// The four corners default to zero points, which is enough for tests that look only at the
// transcript. A test of boxes has to pass real corners.
RecognizedItem text(std::string id, std::string transcript, std::array<graphics::Point, 4> bounds = {})
{
    return {RecognizedItem::Kind::text, std::move(id), std::move(transcript), std::nullopt, {}, bounds};
}

// A payload of nullopt makes a code that was located but not decoded, which is different from one
// with an empty payload.
RecognizedItem barcode(std::string id, std::optional<std::string> payload, std::string symbology = "QRCode")
{
    return {RecognizedItem::Kind::barcode, std::move(id), {}, std::move(payload), std::move(symbology), {}};
}

// For tests that run a real scanner or need files on disk. Tests that only call a coordinator by
// hand use plain TEST, as they queue no recognition work to wait for.
class ScannerTest : public test::HomeTest {
protected:
    // A scanner that stops leaves the analysis under way to end on its own,
    // and that analysis reads the recogniser's statics: it ends before the
    // test does, as it would before the app exits.
    void TearDown() override { vision::DataScanner::waitForQueuedWork(); }

    // The stream is a temporary, so the file is flushed and closed at the end of that statement,
    // before the path goes to a reader.
    std::filesystem::path writePNG(const std::string& name, const imaging::Image& image)
    {
        const auto file = home() / name;
        const auto png = imaging::encodePNG(image).value();
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                    static_cast<std::streamsize>(png.size()));
        return file;
    }
    // A failing tool marks the test as failed but does not stop it, and the path is returned
    // either way. Each code in a test needs its own name, or the later one overwrites the earlier.
    std::filesystem::path qr(const std::string& payload, const std::string& name)
    {
        const auto file = home() / (name + ".png");
        EXPECT_EQ(test::runTool({"qrencode", "-s", "6", "-o", file.string(), payload}).exitCode, 0);
        return file;
    }

    // What the live text scanner reports of a still picture, read in English
    // at half the picture's size: the items once `ready` holds of them and
    // two more reports have come (a still keeps being reported).
    struct LiveText {
        std::vector<LiveTextItem> first;   // when `ready` first held
        std::vector<LiveTextItem> latest;  // two reports on
    };
    // Since `latest` starts out empty, `ready` must be false for an empty list, or the wait could
    // end before anything was reported. The locals the callback writes to are declared before the
    // view, coordinator and scanner, and so outlive them.
    LiveText liveText(const imaging::Image& picture, const std::function<bool(const std::vector<LiveTextItem>&)>& ready)
    {
        auto camera = cameradevice::FrameSourceCamera::playing({writePNG("page.png", picture)}, 30);
        EXPECT_TRUE(camera);
        // An ASSERT macro returns without a value and can't be used in a function that returns
        // one, so the check is made by hand before the camera is dereferenced.
        if (!camera)
            return {};
        cameradevice::CameraAccess access;
        std::vector<LiveTextItem> latest;
        int reports = 0;
        LiveTranslateScanner view;
        view.recognisedLanguages = {"en-US"};
        view.onItems = [&](const std::vector<LiveTextItem>& items) {
            latest = items;
            ++reports;
        };
        auto coordinator = view.makeCoordinator();
        auto scanner = view.makeScanner(*coordinator, *camera, access);
        // Rectangles come back in view points, not picture pixels. A 960 by 720 picture gets a 480
        // by 360 view, so text drawn at (80, 200) is reported near (40, 100).
        scanner->setViewSize({picture.width / 2.0, picture.height / 2.0});
        view.update(*scanner, *coordinator);
        EXPECT_TRUE(MainExecutor::shared().runUntil([&] { return ready(latest); }, 30s));
        // Copies the list as it was when the wait ended, since later reports overwrite `latest`.
        LiveText seen{latest, {}};
        const int before = reports;
        // Counted from the number of reports at this moment, not from zero, because any number may
        // have come before `ready` held.
        EXPECT_TRUE(MainExecutor::shared().runUntil([&] { return reports >= before + 2; }, 30s));
        LiveTranslateScanner::dismantle(*scanner);
        seen.latest = latest;
        return seen;
    }
};

// Identity is the symbology joined to the payload, not the recogniser's item id: "a" and "b" both
// make "QRCode-hello" and count once, while "c" makes "EAN-13-hello" and is new. The nullopt
// payload gives nothing. A text item takes "text" as its symbology, and an empty transcript still
// counts, so "f" and "g" together yield a single "text-". That leaves four codes from six calls.
TEST(CodeScannerCoordinator, ReportsEachCodeOnceByItsIdentity)
{
    std::vector<ScannedCode> found;
    CodeScannerView view{[&](const ScannedCode& code) { found.push_back(code); }, true, false, {}};
    auto coordinator = view.makeCoordinator();
    coordinator->didAdd({barcode("a", "hello")}, {});
    coordinator->didAdd({barcode("b", "hello")}, {});                 // the same code seen again
    coordinator->didAdd({barcode("c", "hello", "EAN-13")}, {});       // same text, other symbology
    coordinator->didAdd({barcode("d", std::nullopt)}, {});            // found but unreadable
    coordinator->didAdd({text("e", "  line one \n"), text("f", "")}, {});
    coordinator->didAdd({text("g", "")}, {});
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0], (ScannedCode{"hello", "QRCode"}));
    EXPECT_EQ(found[0].id(), "QRCode-hello");
    EXPECT_EQ(found[1], (ScannedCode{"hello", "EAN-13"}));
    EXPECT_EQ(found[2], (ScannedCode{"  line one \n", "text"}));  // untrimmed
    EXPECT_EQ(found[3].id(), "text-");
}

// The message is repeated at each update rather than sent once, so an owner's handler must put up
// with hearing it again.
TEST_F(ScannerTest, CodeScannerReportsUnavailableAtEveryUpdateWithoutCameraAccess)
{
    cameradevice::SyntheticCamera camera({});
    // Access is handed over separately from the camera, so the refusal comes from this object
    // alone and the camera itself needs no special script.
    cameradevice::CameraAccess denied(cameradevice::CameraAuthorization::denied);
    std::vector<std::string> messages;
    CodeScannerView view{{}, false, false, [&](const std::string& m) { messages.push_back(m); }};
    auto coordinator = view.makeCoordinator();
    auto scanner = view.makeScanner(*coordinator, camera, denied);
    view.update(*scanner);
    view.update(*scanner);
    EXPECT_EQ(messages, std::vector<std::string>(2, CodeScannerView::kUnavailableMessage));
    EXPECT_FALSE(scanner->isScanning());
}

TEST_F(ScannerTest, StillPicturesGiveTheirFirstCodeOrNone)
{
    // The codes are decoded back to pixels here so that they can be pasted into one picture
    // further down.
    const auto one = imaging::decode(imaging::readFile(qr("first", "one")).value()).value();
    const auto two = imaging::decode(imaging::readFile(qr("second", "two")).value()).value();
    EXPECT_EQ(concurrency::syncWait(CodeScannerView::codes(imaging::readFile(qr("a payload", "p")).value())),
              (ScannedCode{"a payload", "QRCode"}));
    // Bytes that are no picture give the same empty answer as a picture without a code, and not an
    // exception.
    EXPECT_EQ(concurrency::syncWait(CodeScannerView::codes(Bytes{'n', 'o'})), std::nullopt);

    // Two codes side by side: only one of them is given.
    imaging::Image both(one.width + two.width + 40, std::max(one.height, two.height));
    // White fills the 40 pixel gap and whatever lies below the shorter code. The second code
    // starts at one.width + 40, which with its own width exactly uses up the width of the canvas.
    std::fill(both.pixels.begin(), both.pixels.end(), 0xFFFFFFFFu);
    for (int y = 0; y < one.height; ++y)
        for (int x = 0; x < one.width; ++x)
            both.at(x, y) = one.at(x, y);
    for (int y = 0; y < two.height; ++y)
        for (int x = 0; x < two.width; ++x)
            both.at(one.width + 40 + x, y) = two.at(x, y);
    const auto code = concurrency::syncWait(CodeScannerView::codes(imaging::encodePNG(both).value()));
    ASSERT_TRUE(code);
    // Which of the two is found first is left open, so a change in the recogniser's order doesn't
    // break the test.
    EXPECT_TRUE(code->payload == "first" || code->payload == "second") << code->payload;
}

TEST_F(ScannerTest, ACodeShownToTheCameraIsFoundOnce)
{
    auto camera = cameradevice::FrameSourceCamera::playing({qr("https://example.org/live", "live")}, 30);
    ASSERT_TRUE(camera);
    cameradevice::CameraAccess access;
    std::vector<ScannedCode> found;
    // With access granted and a camera that plays, a message about unavailability is itself a
    // failure.
    CodeScannerView view{[&](const ScannedCode& code) { found.push_back(code); }, false, false,
                         [](const std::string& m) { ADD_FAILURE() << m; }};
    auto coordinator = view.makeCoordinator();
    auto scanner = view.makeScanner(*coordinator, *camera, access);
    view.update(*scanner);
    EXPECT_TRUE(scanner->isScanning());
    EXPECT_TRUE(MainExecutor::shared().runUntil([&] { return !found.empty(); }, 20s));
    // The condition is never true, so this runs for the full half second and its result is
    // ignored. Without it the count below would be checked before a repeated report had time to
    // arrive.
    MainExecutor::shared().runUntil([] { return false; }, 500ms);  // more frames of the same code
    CodeScannerView::dismantle(*scanner);
    EXPECT_FALSE(scanner->isScanning());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], (ScannedCode{"https://example.org/live", "QRCode"}));
}

// The first list is what is wanted, the second what is installed. Wanted languages that are
// installed are kept, duplicates included. If none of them is installed, "en-US" is taken from the
// installed ones, as with "ja-JP" here. An empty wish means all that is installed, and with
// nothing installed the result is empty whatever was wished.
TEST(LiveTranslateScanner, ChoosesTheLanguagesItCanRead)
{
    using L = std::vector<std::string>;
    EXPECT_EQ(LiveTranslateScanner::recognitionLanguages({"fr-FR", "de-DE"}, {"de-DE", "en-US"}), (L{"de-DE"}));
    EXPECT_EQ(LiveTranslateScanner::recognitionLanguages({"ja-JP"}, {"en-US", "ar-SA"}), (L{"en-US"}));
    EXPECT_EQ(LiveTranslateScanner::recognitionLanguages({"en-US", "en-US"}, {"en-US"}), (L{"en-US", "en-US"}));
    EXPECT_EQ(LiveTranslateScanner::recognitionLanguages({}, {"ar-SA"}), (L{"ar-SA"}));
    // The page's language left to be found: every installed language reads,
    // so a line in another script is read in its own, not as Latin letters.
    EXPECT_EQ(LiveTranslateScanner::recognitionLanguages({}, {"en-US", "ar-SA"}), (L{"en-US", "ar-SA"}));
    EXPECT_EQ(LiveTranslateScanner::recognitionLanguages({"en-US"}, {}), L{});
}

// The virtual clock makes the timing exact: an update at 0 ms is reported, one at 50 ms is
// dropped, an addition at 50 ms goes through regardless, and an update at 151 ms is reported
// again. Reports are built from the second argument, the items now on view; the first is left
// empty throughout.
TEST(LiveTranslateScanner, ThrottlesUpdatesTrimsTextAndBoxesTiltedLines)
{
    concurrency::VirtualClock clock;
    std::vector<std::vector<LiveTextItem>> reports;
    LiveTranslateScanner view;
    view.onItems = [&](const std::vector<LiveTextItem>& items) { reports.push_back(items); };
    auto coordinator = view.makeCoordinator(clock);

    // The box spans the smallest and largest corner values: x runs from 10 to 114 and y from 0 to
    // 40, which gives {10, 0, 104, 40}.
    const auto tilted = text("t", " Bonjour\n", {graphics::Point{10, 20}, {110, 0}, {114, 20}, {14, 40}});
    coordinator->didUpdate({}, {tilted});
    clock.advance(50ms);
    coordinator->didUpdate({}, {tilted});  // too soon: dropped
    EXPECT_EQ(reports.size(), 1u);
    coordinator->didAdd({}, {tilted, text("blank", " \n\t ")});  // added: at once
    EXPECT_EQ(reports.size(), 2u);
    clock.advance(101ms);
    // A line of nothing but white space is left out, yet the report is still sent with an empty
    // list, so the owner learns that no text is left on view.
    coordinator->didUpdate({}, {text("blank", "  ")});
    ASSERT_EQ(reports.size(), 3u);

    ASSERT_EQ(reports[1].size(), 1u);
    // Text is trimmed here, whereas the code scanner passes its text on untouched.
    EXPECT_EQ(reports[1][0], (LiveTextItem{"t", "Bonjour", {10, 0, 104, 40}}));
    EXPECT_TRUE(reports[2].empty());
}

// A request is told apart by its id. Update may be called any number of times with the same id and
// takes one photo; a fresh id takes another.
TEST_F(ScannerTest, LiveTextServesEachCaptureRequestOnceAndReportsStartFailures)
{
    cameradevice::SyntheticScript script;
    script.subject = cameradevice::SyntheticSubject::textLines;
    script.photoSize = {640, 480};
    cameradevice::SyntheticCamera camera(script);
    int photos = 0;
    std::vector<std::string> messages;
    LiveTranslateScanner view;
    view.recognisedLanguages = {"en-US"};
    view.onCaptured = [&](const imaging::Image& photo) {
        EXPECT_FALSE(photo.isEmpty());
        ++photos;
    };
    view.onUnavailable = [&](const std::string& m) { messages.push_back(m); };
    auto coordinator = view.makeCoordinator();
    auto scanner = view.makeScanner(*coordinator, camera, camera.access());

    view.update(*scanner, *coordinator);  // no request yet
    view.captureRequest = foundation::Uuid::random();
    view.update(*scanner, *coordinator);
    view.update(*scanner, *coordinator);  // the same request again
    // The first photo is awaited before the second request is made, so each count can be tied to
    // its own request.
    EXPECT_TRUE(MainExecutor::shared().runUntil([&] { return photos == 1; }, 20s));
    view.captureRequest = foundation::Uuid::random();
    view.update(*scanner, *coordinator);
    EXPECT_TRUE(MainExecutor::shared().runUntil([&] { return photos == 2; }, 20s));
    // Runs the whole 200 ms, giving a surplus third photo time to show up before the count is
    // checked.
    MainExecutor::shared().runUntil([] { return false; }, 200ms);
    EXPECT_EQ(photos, 2);
    // The streamed text is evaluated only if the expectation fails, that is, when there is a first
    // message to print.
    EXPECT_TRUE(messages.empty()) << messages.front();
    LiveTranslateScanner::dismantle(*scanner);

    view.captureRequest.reset();  // a new coordinator would serve it again
    cameradevice::SyntheticScript refusing;
    refusing.refuseInput = true;
    cameradevice::SyntheticCamera broken(refusing);
    auto other = view.makeCoordinator();
    auto failing = view.makeScanner(*other, broken, broken.access());
    view.update(*failing, *other);
    // A failed start is tried again at the next update and reported again, hence two messages from
    // two updates.
    view.update(*failing, *other);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[1].starts_with(LiveTranslateScanner::kStartFailurePrefix)) << messages[1];
    // Longer than the prefix alone, so a reason must follow it.
    EXPECT_GT(messages[1].size(), std::string(LiveTranslateScanner::kStartFailurePrefix).size());
}

TEST_F(ScannerTest, LiveTextReadsTheLinesTheCameraShows)
{
    const auto page = test::vision::textImage(960, 720, {{"Live camera text", {80, 200}}, {"Second line here", {80, 400}}},
                                              test::vision::kLatinFamily, 56);
    // Waits for exactly two items, because an early report may hold only one of the lines.
    const auto seen = liveText(page, [](const auto& items) { return items.size() == 2; });
    // A still picture keeps being reported, its lines as they were: an owner
    // that waits for a line to settle hears of it again.
    EXPECT_EQ(seen.latest, seen.first);
    const auto& latest = seen.latest;
    ASSERT_EQ(latest.size(), 2u);
    EXPECT_EQ(latest[0].transcript, "Live camera text");
    EXPECT_EQ(latest[1].transcript, "Second line here");
    EXPECT_NE(latest[0].id, latest[1].id);
    // In the view's points: the first line starts about 40 points in and 100 down.
    EXPECT_NEAR(latest[0].rect.x, 40, 8);
    EXPECT_NEAR(latest[0].rect.y, 100, 10);
}

// Read in English only, an Arabic line on view is not offered at all: no
// Latin nonsense reading of it reaches the translation.
TEST_F(ScannerTest, LiveTextLeavesALineItCannotReadAlone)
{
    auto page = test::vision::textImage(960, 720, {{"Live camera text", {80, 200}}}, test::vision::kLatinFamily, 56);
    const auto arabic = test::vision::textImage(960, 720, {{"مرحبا بالعالم", {80, 400}}}, test::vision::kArabicFamily, 56);
    // Both pictures have the same size, so one index fits both. The top byte is forced to the same
    // value in each, which leaves the comparison of the packed numbers to the colour bytes.
    for (std::size_t i = 0; i < page.pixels.size(); ++i)  // both on one picture: the darker of the two
        page.pixels[i] = std::min(page.pixels[i] | 0xFF000000u, arabic.pixels[i] | 0xFF000000u);
    // Takes the list from two reports after the first line appeared, which gives a wrong reading
    // of the Arabic line a chance to turn up.
    const auto latest = liveText(page, [](const auto& items) { return !items.empty(); }).latest;
    ASSERT_EQ(latest.size(), 1u) << latest.back().transcript;
    EXPECT_EQ(latest[0].transcript, "Live camera text");
}

}  // namespace
}  // namespace quillo::capture
