/*
 * Drives the models behind the crop screen, the document review, the card sheet and the review
 * router through user flows, without loading QML. The fixtures supply sessions, an environment and
 * engines, and collect what the models report in lists such as haptics, arrivals, answers and
 * done, which the tests then compare. Order matters: a task passed to runOnMain has finished when
 * the next line reads its result, while work started by a plain call needs settle or runMainUntil
 * first. The last test joins the steps, from three shots to a PDF checked with outside tools.
 */
#include "quillo/camera/CaptureFeedback.h"
#include "quillo/camera/CaptureReviewRouter.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/CardSheetReviewModel.h"
#include "quillo/camera/DocumentReviewModel.h"
#include "quillo/camera/ManualCropModel.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"
#include "platform/imaging/Image.h"
#include "platform/vision/RectangleDetection.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/storage/AutoName.h"
#include "tests/quillo/camera/CaptureTestSupport.h"
#include "tests/quillo/capture/PDFImageListing.h"
#include "tests/quillo/capture/PhotoProbe.h"
#include "tests/support/Tools.h"
#include "tests/platform/vision/fixtures/DocumentPhotos.h"
#include "tests/platform/vision/fixtures/TextImages.h"
#include "quillo/pdf/engine/PDFEngine.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quillo::camera {
namespace {

using capture::CaptureMode;
using capture::QuadPoint;
using capture::ScanFilter;
using test::pixelSize;
using test::runMainUntil;
using test::runOnMain;
namespace fs = std::filesystem;

// Fractions of the photo's width and height, clockwise from the top left. In a 600 × 800 photo the
// first corner lies at (84, 96).
constexpr double kReviewCorners[4][2] = {{0.14, 0.12}, {0.86, 0.15}, {0.88, 0.88}, {0.12, 0.86}};

class ScreensTest : public test::CaptureScreenTest {
protected:
    static bool idle(DocumentReviewModel& review) { return !review.session().isWorking(); }
    // Lets the review's own tasks (previews, saving) run to their end.
    static void settle() { concurrency::MainExecutor::shared().runUntilIdle(); }
};

// --- crop ---

class CropTest : public ScreensTest {
protected:
    // Prepares the corners before handing the model over, so a test starts from the outline a user
    // would first see. The callback captures the fixture, so the model must not outlive it.
    std::unique_ptr<ManualCropModel> crop(Bytes photo, std::optional<capture::DetectedQuad> quad = std::nullopt)
    {
        auto model = std::make_unique<ManualCropModel>(
            std::move(photo), quad, std::nullopt, [this](std::optional<Bytes> data) { answers.push_back(std::move(data)); },
            engines().detector);
        runOnMain(model->prepareCorners());
        return model;
    }
    // One entry per answer: bytes for a cut picture, an empty optional for Cancel. A refused cut
    // adds no entry.
    std::vector<std::optional<Bytes>> answers;
};

// A bare braced list has no type for EXPECT_EQ to deduce, and its commas would split the macro's
// arguments; this call turns it into a vector.
std::vector<QuadPoint> corners(std::initializer_list<QuadPoint> points) { return points; }
// The outline expected when no page is found: 4 % in from each border, clockwise from the top
// left.
const auto kDefault = corners({{0.04, 0.04}, {0.96, 0.04}, {0.96, 0.96}, {0.04, 0.96}});

TEST_F(CropTest, CornersStartFromTheQuadTheDetectorOrTheInsetRectangle)
{
    // A quad that is handed in becomes the outline as it stands, even with a last value as low as
    // 0.2.
    const capture::DetectedQuad given{{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}, 0.2f};
    auto fromQuad = std::make_unique<ManualCropModel>(test::flatPhoto(200, 300), given, std::nullopt, nullptr,
                                                      engines().detector);
    // The spy has to be connected before prepareCorners runs. That is why this model is built by
    // hand: crop() would return it with the corners already prepared.
    QSignalSpy working(fromQuad.get(), &ManualCropModel::isWorkingChanged);
    runOnMain(fromQuad->prepareCorners());
    EXPECT_EQ(fromQuad->corners(), corners({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}));
    EXPECT_EQ(working.count(), 0);  // no detection, no spinner

    // A flat photo holds no page. Opening it falls back to the inset rectangle in silence; only
    // the explicit autoDetect below puts up a message.
    auto flat = crop(test::flatPhoto(200, 300));
    EXPECT_EQ(flat->corners(), kDefault);
    EXPECT_FALSE(flat->errorMessage());
    runOnMain(flat->autoDetect());
    EXPECT_EQ(flat->errorMessageText(), "Nothing found automatically — drag the corners instead.");
    EXPECT_EQ(flat->corners(), kDefault);

    auto page = crop(quillo::test::pageInPerspective(600, 800, kReviewCorners));
    ASSERT_EQ(page->corners().size(), 4u);
    // The tolerance of 0.04 tells the outcomes apart: the inset rectangle's 0.04 would be off by
    // 0.10 and fail here.
    EXPECT_NEAR(page->corners()[0].x, 0.14, 0.04);
    runOnMain(page->autoDetect());
    // The list covers the whole test, so this also shows that preparing corners gives no haptic
    // and that the autoDetect which found nothing gave none either.
    EXPECT_EQ(haptics, std::vector<Haptic>{Haptic::success});
}

TEST_F(CropTest, AnOutlineLikelierWrongThanRightLeavesTheCornersToTheUser)
{
    namespace fixture = quillo::test::vision;
    if (!fixture::sceneTexturesInstalled())
        GTEST_SKIP() << "the textures of gimp-data are not installed (scripts/setup installs them)";
    // Photos whose best outline is wrong (and weighed so): the crop screen
    // starts from the inset rectangle, and asking again says nothing was
    // found rather than moving the corners onto the wrong shape.
    capture::DocumentDetector everyOutline(0.0f);
    for (const char* name : {"overlapping sheets 5 on Stone/marble3, curled",
                             "a side out of the frame 1 on Stone/slate",
                             "business card 3 on Stone/slate, JPEG 50"}) {
        SCOPED_TRACE(name);
        const auto named = fixture::sceneNamed(name);
        ASSERT_TRUE(named);
        const auto scene = fixture::scenePhoto(*named);
        // There is an outline to show, and it is wrong and below the floor.
        const auto raw = concurrency::syncWait(everyOutline.detect(scene.photo.jpeg, std::nullopt));
        // everyOutline has a floor of 0.0, so it returns the outline that the crop model's own
        // detector is expected to hold back. Without this step the fallback below could just mean
        // that the scene has no outline at all.
        ASSERT_TRUE(raw);
        EXPECT_LT(raw->confidence, vision::kSureOutline);
        EXPECT_EQ(fixture::judge(scene.photo, fixture::Corners{{{raw->topLeft.x, raw->topLeft.y},
                                                                {raw->topRight.x, raw->topRight.y},
                                                                {raw->bottomRight.x, raw->bottomRight.y},
                                                                {raw->bottomLeft.x, raw->bottomLeft.y}}}),
                  fixture::Verdict::wrong);

        auto model = crop(scene.photo.jpeg);
        EXPECT_EQ(model->corners(), kDefault);
        EXPECT_FALSE(model->errorMessage());
        runOnMain(model->autoDetect());
        EXPECT_EQ(model->errorMessageText(), "Nothing found automatically — drag the corners instead.");
        EXPECT_EQ(model->corners(), kDefault);
    }
    // Checked once after the loop, so it covers all three scenes: neither opening them nor asking
    // again may signal success.
    EXPECT_TRUE(haptics.empty());
}

TEST_F(CropTest, DragsClampToThePhotoAndEdgesTiltAtTheBorder)
{
    auto model = crop(test::flatPhoto(200, 300));
    // Locations are given in this fitted size, not in the photo's 200 × 300 pixels. The first
    // case's {130, 30} becomes (130 / 100, 30 / 150) = (1.3, 0.2), and x is then pinned to 1. Edge
    // 0 is the top and edge 1 the right side.
    const QSizeF size(100, 150);
    struct Case {
        const char* name;
        bool edge;
        int index;
        QPointF location;
        std::vector<QuadPoint> want;
    } const cases[] = {
        {"corner past the right border pins to 1", false, 0, {130, 30}, corners({{1, 0.2}, {0.96, 0.04}, {0.96, 0.96}, {0.04, 0.96}})},
        {"right edge moves both right corners", true, 1, {80, 75}, corners({{0.04, 0.04}, {0.8, 0.04}, {0.8, 0.96}, {0.04, 0.96}})},
        {"top edge up past the border tilts", true, 0, {50, -30}, corners({{0.04, 0}, {0.96, 0}, {0.96, 0.96}, {0.04, 0.96}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the inset rectangle again; otherwise the wanted corners would
        // depend on the cases before it.
        model->resetCorners();
        if (c.edge)
            model->dragEdge(c.index, c.location, size);
        else
            model->dragCorner(c.index, c.location, size);
        ASSERT_EQ(model->corners().size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(model->corners()[i].x, c.want[i].x, 1e-9) << i;
            EXPECT_NEAR(model->corners()[i].y, c.want[i].y, 1e-9) << i;
        }
        EXPECT_TRUE(model->hasActivePoint());
        model->endDrag();
        EXPECT_FALSE(model->hasActivePoint());
    }
    // The tilt: with its left end at 0, the top edge dragged further up moves the right end only.
    model->resetCorners();
    model->dragCorner(0, {4, 0}, size);
    // The top edge now runs from y = 0 to y = 0.04, so its middle is at 0.02 and a finger at 0
    // asks for a move of -0.02. The left end would land at -0.02 and is held at 0; the right end
    // goes from 0.04 to 0.02.
    model->dragEdge(0, {50, 0}, size);
    EXPECT_EQ(model->corners()[0].y, 0);
    EXPECT_NEAR(model->corners()[1].y, 0.02, 1e-9);  // moved by the finger's 0.02, its partner held at 0
    EXPECT_EQ(std::count(haptics.begin(), haptics.end(), Haptic::selection), 3);
}

TEST_F(CropTest, TurnsSwapTheSidesKeepThePixelsAndResetTheOutline)
{
    auto model = crop(test::flatPhoto(320, 200));
    // Moves a corner away first, so that finding the default outline after the turn proves a reset
    // and not merely an untouched outline.
    model->dragCorner(2, {10, 10}, {100, 100});
    runOnMain(model->rotate(-1));
    // Quarter turns are kept from 0 to 3: one turn to the left of 0 reads as 3, and the turn to
    // the right further down wraps back to 0.
    EXPECT_EQ(model->quarterTurns(), 3);
    EXPECT_EQ(model->imageSize(), QSizeF(200, 320));
    EXPECT_EQ(model->corners(), kDefault);
    const fs::path turned = home() / "turned.jpg";
    CaptureServices::writeBytes(turned, model->currentPhoto());
    // An outside tool reads the written file, so the swap is confirmed in the picture itself and
    // not just in the size the model reports.
    EXPECT_EQ(quillo::test::runTool({"identify", "-format", "%w %h", turned.string()}).output, "200 320");
    runOnMain(model->rotate(+1));
    EXPECT_EQ(model->quarterTurns(), 0);
    EXPECT_EQ(model->imageSize(), QSizeF(320, 200));
    // The smaller of 100 / 320 and 100 / 200 sets the scale: 0.3125 gives 100 × 62.5, so the photo
    // fits the box with its proportions kept.
    EXPECT_EQ(model->fittedSize({100, 100}), QSizeF(100, 62.5));
}

TEST_F(CropTest, CrossedAndCollapsedOutlinesAreCutOrRefusedWithoutACrash)
{
    // The points follow the corner order. The crossed case exchanges the two top corners, so the
    // left and right sides of the outline intersect.
    struct Case {
        const char* name;
        std::vector<QPointF> points;  // in a 100 × 100 fitted photo
    } const cases[] = {
        {"crossed", {{90, 10}, {10, 10}, {90, 90}, {10, 90}}},
        {"collapsed to a line", {{10, 50}, {90, 50}, {90, 50}, {10, 50}}},
        {"collapsed to a point", {{50, 50}, {50, 50}, {50, 50}, {50, 50}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list belongs to the fixture, so a picture from the previous case would otherwise be
        // taken for this one's answer.
        answers.clear();
        auto model = crop(test::flatPhoto(300, 300, 0xFF808080u));
        for (int i = 0; i < 4; ++i)
            model->dragCorner(i, c.points[static_cast<std::size_t>(i)], {100, 100});
        runOnMain(model->apply());
        EXPECT_FALSE(model->isWorking());
        // Either a picture came back, or the alert says why and the outline stays for another try.
        if (answers.empty()) {
            EXPECT_TRUE(model->errorMessage());
            EXPECT_EQ(model->corners().size(), 4u);
        } else {
            ASSERT_TRUE(answers.front());
            EXPECT_GT(pixelSize(*answers.front()).first, 0);
        }
    }
    // An undecodable photo: turns do nothing, the cut says it cannot read it, Cancel answers nothing.
    answers.clear();
    auto junk = crop(Bytes{'x', 'y', 'z'});
    runOnMain(junk->rotate(1));
    EXPECT_EQ(junk->quarterTurns(), 0);
    runOnMain(junk->apply());
    EXPECT_EQ(junk->errorMessageText(), "This image could not be read.");
    junk->cancel();
    // One entry in total: the failed cut left the list empty, and Cancel then added an empty
    // optional, which is how the caller can tell it from a picture.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers.front());
}

// --- document review ---

TEST_F(ScreensTest, FilterTapsGoToEveryPageUnlessThereIsOneOrTheOptionIsOff)
{
    auto one = session(CaptureMode::scan, {test::flatPhoto(80, 60)});
    DocumentReviewModel single(*one, DocumentReviewModel::PageSource::photos, {}, environment());
    EXPECT_FALSE(single.showsPageStrip());
    single.chooseFilter(ScanFilter::grayscale);
    settle();
    EXPECT_EQ(one->page(0)->filter(), ScanFilter::grayscale);
    // The titles depend on where the pages came from. This review was built with
    // PageSource::photos, hence "Photos" and "Remove".
    EXPECT_EQ(single.backTitle(), "Photos");
    EXPECT_EQ(single.retakeTitle(), "Remove");

    auto three = session(CaptureMode::scan, {test::flatPhoto(80, 60), test::flatPhoto(80, 60), test::flatPhoto(80, 60)});
    DocumentReviewModel review(*three, DocumentReviewModel::PageSource::camera, {}, environment());
    review.chooseFilter(ScanFilter::blackAndWhite);
    settle();
    for (auto* page : three->pages())
        EXPECT_EQ(page->filter(), ScanFilter::blackAndWhite);
    review.toggleApplyToAll();  // off: nothing changes
    // Page 1 is made current while the option is off, so the next filter must reach that page
    // alone. Page 0 keeping black and white shows that it did.
    review.setCurrentIndex(1);
    review.chooseFilter(ScanFilter::enhance);
    settle();
    EXPECT_EQ(three->page(0)->filter(), ScanFilter::blackAndWhite);
    EXPECT_EQ(three->page(1)->filter(), ScanFilter::enhance);
    review.toggleApplyToAll();  // on again: the current page's filter everywhere
    settle();
    EXPECT_EQ(three->page(2)->filter(), ScanFilter::enhance);
    // Three filter choices and two toggles make five. Both reviews report into the same list, and
    // changing the current page adds nothing to it.
    EXPECT_EQ(std::count(haptics.begin(), haptics.end(), Haptic::selection), 5);
}

TEST_F(ScreensTest, ThePagerTheStepperAndRemovals)
{
    auto s = session(CaptureMode::scan, {test::flatPhoto(80, 60), test::flatPhoto(80, 60), test::flatPhoto(80, 60)});
    DocumentReviewModel review(*s, DocumentReviewModel::PageSource::camera, {}, environment());
    int dismissals = 0;
    QObject::connect(&review, &DocumentReviewModel::dismissRequested, [&] { ++dismissals; });
    // The index counts from 0 and the texts from 1, so index 1 of three pages reads "2 of 3".
    review.setCurrentIndex(1);
    EXPECT_EQ(review.title(), "2 of 3");
    EXPECT_EQ(review.stepperText(), "2/3");
    EXPECT_TRUE(review.canGoPrevious());
    EXPECT_TRUE(review.canGoNext());
    review.goNext();
    EXPECT_FALSE(review.canGoNext());
    // The current page is the last one, index 2. With two pages left that index no longer exists,
    // so the review steps back to 1.
    review.deletePage();
    EXPECT_EQ(review.currentIndex(), 1);
    EXPECT_EQ(s->pageCount(), 2);
    review.rotateLeft();
    EXPECT_EQ(s->page(1)->rotationQuarters(), 3);
    // Retake removes the current page: the first call leaves one page, the second none. The index
    // returns to 0, the title loses its numbers, and a single dismissal is requested over both
    // calls.
    review.retake();
    review.retake();
    EXPECT_EQ(s->pageCount(), 0);
    EXPECT_EQ(review.currentIndex(), 0);
    EXPECT_EQ(review.title(), "Review");
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(haptics, std::vector<Haptic>{Haptic::selection});  // Delete ticks, Retake does not
}

TEST_F(ScreensTest, PreviewsAreMadeOncePerPageAndCropsReplaceTheSource)
{
    auto s = session(CaptureMode::scan, {test::flatPhoto(300, 400), quillo::test::pageInPerspective(600, 800, kReviewCorners)});
    DocumentReviewModel review(*s, DocumentReviewModel::PageSource::camera, {}, environment());
    // Nothing in the test asks for the previews; they start with the review itself. The wait ends
    // once there is one for each entry of kReviewFilters.
    ASSERT_TRUE(runMainUntil([&] { return review.previewedFilters().size() == kReviewFilters.size(); }));
    EXPECT_EQ(review.filterChips().size(), 8);
    EXPECT_FALSE(review.filterChips()[3].toMap()["preview"].toString().isEmpty());
    EXPECT_EQ(review.filterChips()[3].toMap()["filter"].toString(), "removeHandwriting");

    // Puts page 0 back on its original picture, so that the finished crop has a switch to make.
    // The key is read after this line, or it would describe the wrong starting state.
    s->page(0)->setUsesFlattened(false);
    const std::string key = review.previewKey();
    review.cropCurrent();
    auto* crop = review.crop();
    ASSERT_TRUE(crop);
    // The crop works on the original photo, so cropping again never cuts into an earlier crop.
    EXPECT_EQ(crop->currentPhoto(), s->page(0)->originalData());
    runMainUntil([&] { return crop->corners().size() == 4; });
    runOnMain(crop->apply());
    settle();
    // The review lets go of its crop model once the answer is handled, so the raw crop pointer
    // taken above must not be used from here on.
    EXPECT_FALSE(review.crop());
    ASSERT_TRUE(s->page(0)->flattenedData());
    EXPECT_TRUE(s->page(0)->usesFlattened());
    EXPECT_NE(review.previewKey(), key);  // the crop turned the flattened source on

    // Cropping a page that already uses its crop keeps the key.
    review.setCurrentIndex(1);
    const std::string second = review.previewKey();
    review.cropCurrent();
    // A cancelled crop hands no picture back, so nothing that the preview key depends on changes.
    review.crop()->cancel();
    settle();
    EXPECT_EQ(review.previewKey(), second);
}

TEST_F(ScreensTest, SavingLandsOnTheArrivalScreenAndClosingEndsTheCapture)
{
    auto s = session(CaptureMode::slides, {test::flatPhoto(300, 400)});
    int completed = 0;
    DocumentReviewModel review(*s, DocumentReviewModel::PageSource::camera, [&] { ++completed; }, environment());
    runOnMain(review.saving());
    ASSERT_EQ(review.outcome().kind, CaptureOutcome::Kind::document) << s->errorMessageText().toStdString();
    // The name comes from the mode and the time: a slides capture takes the whiteboard kind. The
    // seconds here must match the moment that the fixture's environment reports, or the names
    // differ.
    EXPECT_EQ(review.documentName(), storage::autoName(storage::AutoNameKind::whiteboard,
                                                       foundation::Date(std::chrono::seconds(1'800'000'000))));
    ASSERT_EQ(arrivals.size(), 1u);
    ASSERT_EQ(review.resultURLs().size(), 1u);
    // An arrival carries its path relative to the library folder, while resultURLs holds full
    // paths, so the two are joined before they are compared.
    EXPECT_EQ(review.resultURLs().front(), engines().files.documentsURL() / arrivals.front().relativePath);
    EXPECT_TRUE(fs::exists(review.resultURLs().front()));
    EXPECT_EQ(haptics.back(), Haptic::success);
    // The count is exactly one after this: saving and then closing the arrival must end the
    // capture once, not twice, and leave no pages in the session.
    closeArrival();
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(s->pageCount(), 0);
}

TEST_F(ScreensTest, AFailedImportKeepsTheReviewWithItsReasonAndSaveRunsAgain)
{
    auto s = session(CaptureMode::scan, {test::flatPhoto(300, 400)});
    DocumentReviewModel review(*s, DocumentReviewModel::PageSource::camera, {}, environment());
    // The library folder is a file: nothing can move into it.
    const fs::path library = engines().files.documentsURL();
    fs::remove_all(library);
    CaptureServices::writeBytes(library, Bytes{'x'});
    runOnMain(review.saving());
    // The outcome stays at none, so the review remains on screen with its error instead of moving
    // on to a result.
    EXPECT_EQ(review.outcome().kind, CaptureOutcome::Kind::none);
    EXPECT_TRUE(s->hasErrorMessage());
    EXPECT_TRUE(arrivals.empty());
    EXPECT_TRUE(std::find(haptics.begin(), haptics.end(), Haptic::success) == haptics.end());

    fs::remove(library);
    fs::create_directories(library);
    // The same review saves again without new shots, so the failed run must have kept the
    // session's pages. This run must also clear the error that the first one left.
    runOnMain(review.saving());
    EXPECT_EQ(review.outcome().kind, CaptureOutcome::Kind::document);
    EXPECT_FALSE(s->hasErrorMessage());
    EXPECT_EQ(arrivals.size(), 1u);
}

TEST_F(ScreensTest, SigningAfterSavingClosesTheCaptureAndAsksForTheEditorLater)
{
    // The router gets the fixture's clock, so its delay passes only when the test advances that
    // clock.
    navigation::ToolRouter router({}, &clock);
    auto s = session(CaptureMode::scan, {test::flatPhoto(300, 400)});
    s->setSignAfterSave(true);
    int completed = 0;
    DocumentReviewModel review(*s, DocumentReviewModel::PageSource::camera, [&] { ++completed; }, environment(&router));
    runOnMain(review.saving());
    // No arrival outcome is set here: the capture is completed at once, because the signature
    // editor is what comes next.
    EXPECT_EQ(review.outcome().kind, CaptureOutcome::Kind::none);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(s->signAfterSave());
    EXPECT_EQ(s->pageCount(), 0);
    settle();
    // settle has run the work that was due, and the request is still absent: it waits for the
    // clock. Advancing by 320 ms is enough to let it through.
    EXPECT_FALSE(router.editorRequest());
    clock.advance(std::chrono::milliseconds(320));
    settle();
    ASSERT_TRUE(router.editorRequest());
    EXPECT_EQ(router.editorRequest()->tool, navigation::EditorTool::signature);
}

TEST_F(ScreensTest, TextAndCodesLandOnTheResultPanel)
{
    auto code = session(CaptureMode::qrCode, {test::flatPhoto(40, 40)});
    // The photo is a flat colour and shows no code, so the text on the panel can only be the one
    // set here.
    code->setScannedCode(std::string("https://example.org"));
    DocumentReviewModel review(*code, DocumentReviewModel::PageSource::camera, {}, environment());
    runOnMain(review.saving());
    EXPECT_EQ(review.outcome().kind, CaptureOutcome::Kind::code);
    EXPECT_EQ(review.resultTitle(), "Code scanned");
    EXPECT_EQ(review.resultText(), "https://example.org");
    // rfind with position 0 tests for a prefix, since the rest of the automatic name is not fixed
    // by this test.
    EXPECT_EQ(review.documentName().rfind("Quillo_Scan_", 0), 0u);
    review.copyResultText();
    EXPECT_EQ(copied.back(), "https://example.org");

    auto blank = session(CaptureMode::extractText, {test::flatPhoto(200, 100, 0xFFFFFFFFu)});
    DocumentReviewModel text(*blank, DocumentReviewModel::PageSource::camera, {}, environment());
    // A blank page is a valid reading with an empty result: it still opens the sheet, with a
    // sentence in place of the text. Saving the same page uses a different sentence, as the result
    // is no longer about one page.
    runOnMain(text.readingPageText());
    EXPECT_EQ(text.textSheetText(), "No text was found on this page.");
    text.dismissTextSheet();
    EXPECT_FALSE(text.hasTextSheet());
    runOnMain(text.saving());
    EXPECT_EQ(text.outcome().kind, CaptureOutcome::Kind::text);
    EXPECT_EQ(text.resultText(), "No text was found.");
}

// A page with an English line over an Arabic one: the Arabic line reads as
// Arabic (with its model installed), never as Latin letters.
TEST_F(ScreensTest, TheTextOfAPageReadsEachLineInItsOwnScript)
{
    const auto installed = pdf::PDFEngine::supportedRecognitionLanguages();
    if (std::find(installed.begin(), installed.end(), "ar-SA") == installed.end())
        GTEST_SKIP() << "needs the Arabic recognition data (scripts/setup installs it)";
    const std::string english = "Harbour Supplies invoice", arabic = "مرحبا بالعالم";
    auto page = quillo::test::vision::textImage(900, 320, {{english, {40, 50}}}, quillo::test::vision::kLatinFamily, 56);
    // Drawn at the same 900 × 320 as the first picture, because the loop below reads both with one
    // index.
    const auto second =
        quillo::test::vision::textImage(900, 320, {{arabic, {40, 190}}}, quillo::test::vision::kArabicFamily, 56);
    for (std::size_t i = 0; i < page.pixels.size(); ++i)  // both on one picture: the darker of the two
        page.pixels[i] = std::min(page.pixels[i] | 0xFF000000u, second.pixels[i] | 0xFF000000u);
    auto s = session(CaptureMode::scan, {imaging::encodeJPEG(page, 0.95).value()});
    DocumentReviewModel review(*s, DocumentReviewModel::PageSource::camera, {}, environment());
    runOnMain(review.readingPageText());
    ASSERT_TRUE(review.hasTextSheet());
    // Expects the lines from top to bottom with one line break between them, the Arabic text in
    // its logical character order.
    EXPECT_EQ(review.textSheetText().toStdString(), english + "\n" + arabic);
}

TEST_F(ScreensTest, TheTextOfAPageIsItsPrintedLinesAndAFailedReadingSaysWhy)
{
    const std::string line = "Harbour Supplies invoice";
    auto s = session(CaptureMode::scan, {test::textLinePhoto(line)});
    DocumentReviewModel review(*s, DocumentReviewModel::PageSource::camera, {}, environment());
    runOnMain(review.readingPageText());
    ASSERT_TRUE(review.hasTextSheet());
    EXPECT_EQ(review.textSheetText().toStdString(), line);
    EXPECT_FALSE(s->errorMessage());
    review.dismissTextSheet();

    // A page the recogniser cannot read is no page without text.
    s->page(0)->setFlattenedData(Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
    // Both calls are needed: the unreadable bytes are read only once the page uses its flattened
    // picture instead of the original photo.
    s->page(0)->setUsesFlattened(true);
    runOnMain(review.readingPageText());
    // This differs from a blank page, which does get a sheet. Here no sheet may open, the reading
    // flag must be cleared, and the reason goes to the session's error.
    EXPECT_FALSE(review.hasTextSheet());
    EXPECT_FALSE(review.isReadingText());
    ASSERT_TRUE(s->errorMessage());
    EXPECT_EQ(s->errorMessage()->rfind("The text on this page could not be read: ", 0), 0u) << *s->errorMessage();
}

TEST_F(ScreensTest, TheSavedPanelOfAnImageResultHasNoSuggestions)
{
    auto s = session(CaptureMode::megaScan, {test::flatPhoto(100, 80)});
    DocumentReviewModel review(*s, DocumentReviewModel::PageSource::camera, {}, environment());
    runOnMain(review.saving());
    // This mode ends in pictures rather than a PDF, so the outcome kind is images and the summary
    // below names a JPEG file.
    ASSERT_EQ(review.outcome().kind, CaptureOutcome::Kind::images) << s->errorMessageText().toStdString();
    EXPECT_TRUE(review.suggestions().isEmpty());
    EXPECT_EQ(review.savedSummary().toStdString().rfind("stitched-1.jpg · 1 page · ", 0), 0u);
}

// --- card sheet ---

class CardTest : public ScreensTest {
protected:
    // Runs the first refresh to its end, so a test begins with the sheet already composed, if the
    // sides allow it. The fixed date makes automatic names predictable. The callbacks capture the
    // fixture, so the model must not outlive it.
    std::unique_ptr<CardSheetReviewModel> card(std::vector<Bytes> sides, capture::CardTemplate kind = capture::CardTemplate::idCard)
    {
        CardSheetReviewModel::Callbacks callbacks;
        callbacks.onDone = [this](fs::path pdf) { done.push_back(std::move(pdf)); };
        callbacks.onReplace = [this](int index, Bytes) { replaced.push_back(index); };
        auto model = std::make_unique<CardSheetReviewModel>(
            kind, std::move(sides), callbacks, engines().services(),
            [] { return foundation::Date(std::chrono::seconds(1'800'000'000)); });
        runOnMain(model->refresh());
        return model;
    }
    // One path per finished save; a failed save adds none, so the size of this list counts the
    // successes.
    std::vector<fs::path> done;
    // Indexes of the sides that were replaced, repeats included: two turns of side 0 give {0, 0}.
    std::vector<int> replaced;
};

TEST_F(CardTest, FiltersRecomposeTheSheetButTheUnfilteredOneOnlyOnce)
{
    const std::vector<Bytes> sides{quillo::test::pagePhoto({.width = 428, .height = 270}),
                                   quillo::test::pagePhoto({.width = 428, .height = 270})};
    auto model = card(sides);
    EXPECT_FALSE(model->isWorking());
    // At 72 points to the inch, 595 × 140 / 72 = 1156.9 and 842 × 140 / 72 = 1637.2. Both are
    // rounded up in the size expected below.
    ASSERT_TRUE(model->preview());
    EXPECT_TRUE(model->originalPreview());
    // The sheet at 140 dpi: an A4 page of 595 × 842 points.
    EXPECT_EQ(pixelSize(*model->preview()), (std::pair{1157, 1638}));
    EXPECT_EQ(model->originalRenders(), 1);
    EXPECT_FALSE(fs::exists(engines().files.workspaceURL() / "card-preview.pdf"));  // removed once rendered

    model->setFilter(ScanFilter::blackAndWhite);
    ASSERT_TRUE(runMainUntil([&] { return !model->isWorking(); }));
    // The black and white filter yields PNG sides, told here from the bytes since a side carries
    // no file name.
    for (const auto& side : model->filtered())
        EXPECT_EQ(imaging::sniffFormat(side), imaging::ImageFormat::png);
    model->setFilter(ScanFilter::original);
    ASSERT_TRUE(runMainUntil([&] { return !model->isWorking(); }));
    // Going back to the original filter gives the very bytes that were put in, not a re-encoded
    // copy. With nothing altered there is nothing to compare either.
    EXPECT_EQ(model->filtered(), sides);
    EXPECT_FALSE(model->canCompare());
    // Still one after two filter changes: the unfiltered sheet is kept and reused. Only replacing
    // a side makes it out of date.
    EXPECT_EQ(model->originalRenders(), 1);

    EXPECT_EQ(model->sideTitle(0), "Front");
    EXPECT_EQ(model->sideTitle(1), "Back");
    model->tapSheet(0.7);
    EXPECT_EQ(model->editingSide(), 1);
    EXPECT_EQ(card({sides[0]}, capture::CardTemplate::passport)->sideTitle(0), "Passport");
}

TEST_F(CardTest, TurningASideSwapsItsSidesAndBackAgain)
{
    auto model = card({test::flatPhoto(428, 270)});
    runOnMain(model->rotate(0, -1));
    EXPECT_EQ(pixelSize(model->sides()[0]), (std::pair{270, 428}));
    runOnMain(model->rotate(0, +1));
    EXPECT_EQ(pixelSize(model->sides()[0]), (std::pair{428, 270}));
    EXPECT_EQ(replaced, (std::vector<int>{0, 0}));
    // One render from the first refresh in card() and one for each of the two turns make three.
    EXPECT_EQ(model->originalRenders(), 3);  // each replaced side recomposes the unfiltered sheet
    runOnMain(model->rotate(3, 1));          // no such side
    EXPECT_EQ(replaced.size(), 2u);
}

TEST_F(CardTest, ABlankNameSavesUnderTheAutomaticIDName)
{
    auto model = card({test::flatPhoto(428, 270)});
    // Spaces and a tab are not an empty string, so the automatic name depends on the text being
    // judged without its white space.
    model->setNameText(" \t ");
    runOnMain(model->save());
    ASSERT_EQ(done.size(), 1u);
    // stem drops the extension. The expected name is built from the same fixed second that card()
    // gives the model.
    EXPECT_EQ(done.front().stem(), storage::autoName(storage::AutoNameKind::idCard,
                                                     foundation::Date(std::chrono::seconds(1'800'000'000))));
    const auto check = quillo::test::runTool({"qpdf", "--check", done.front().string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

TEST_F(CardTest, AFilterChosenDuringASaveNeitherEnablesSaveNorSavesTwice)
{
    auto model = card({test::flatPhoto(428, 270)});
    // Returns while the save is still pending, unlike runOnMain with save(), so the calls that
    // follow land in the middle of it.
    model->saveLater();
    EXPECT_FALSE(model->canSave());
    model->chooseFilter("grayscale");  // its refresh may end before the save does
    model->saveLater();                // refused: a save runs
    // isWorking covers the refresh as well as the save, so both have ended before the results are
    // counted.
    ASSERT_TRUE(runMainUntil([&] { return !model->isWorking(); }));
    EXPECT_EQ(done.size(), 1u);
    EXPECT_TRUE(model->canSave());
}

TEST_F(CardTest, AFailedSaveShowsTheReasonAndSaveWorksAgain)
{
    auto model = card({Bytes{'n', 'o'}});
    EXPECT_FALSE(model->preview());  // nothing to compose: no sheet, no message
    EXPECT_FALSE(model->errorMessage());
    // Refreshing passed over these two bytes in silence, but a save that was asked for must say
    // why it failed, and then leave Save usable.
    runOnMain(model->save());
    EXPECT_TRUE(done.empty());
    EXPECT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->canSave());
}

// --- router ---

TEST_F(ScreensTest, TheRouterFollowsTheModeAndPreparesTheLiveModes)
{
    auto empty = session(CaptureMode::qrCode, {});
    int completed = 0;
    CaptureReviewRouter router(*empty, [&] { ++completed; }, environment());
    EXPECT_EQ(router.destination(), CaptureReviewRouter::Destination::Preparation);
    EXPECT_EQ(router.stage(), CaptureReviewRouter::Stage::Preparing);
    // A session without pages has nothing to prepare, so the stage goes from Preparing to Empty
    // and not to Ready.
    runOnMain(router.prepare());
    EXPECT_EQ(router.stage(), CaptureReviewRouter::Stage::Empty);

    // The same router is kept while the session's mode changes, so the destination has to follow
    // the mode and not the value it was built with.
    empty->setMode(CaptureMode::timestamp);
    EXPECT_EQ(router.destination(), CaptureReviewRouter::Destination::TimestampSaver);
    empty->setMode(CaptureMode::book);
    EXPECT_EQ(router.destination(), CaptureReviewRouter::Destination::Review);
    EXPECT_TRUE(router.review());

    auto live = session(CaptureMode::translate, {test::flatPhoto(60, 60)});
    CaptureReviewRouter prepared(*live, [&] { ++completed; }, environment());
    int dismissals = 0;
    QObject::connect(&prepared, &CaptureReviewRouter::dismissRequested, [&] { ++dismissals; });
    runOnMain(prepared.prepare());
    EXPECT_EQ(prepared.stage(), CaptureReviewRouter::Stage::Ready);
    // Retake on the router only asks to be dismissed: the page stays and the completion callback
    // does not run. DocumentReviewModel::retake, by contrast, removes the current page.
    prepared.retake();
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(live->pageCount(), 1);
    EXPECT_EQ(completed, 0);
}

}  // namespace
}  // namespace quillo::camera

namespace quillo::camera {
namespace {

// Three shots, one of them without a page, through the review into the library.
TEST_F(ScreensTest, ThreeShotsBecomeADocumentWithTheReviewsEdits)
{
    auto s = session(CaptureMode::scan, {quillo::test::pageInPerspective(900, 1200, kReviewCorners),
                                         quillo::test::pageInPerspective(900, 1200, kReviewCorners),
                                         test::deskPhoto(false, 900, 1200)});
    DocumentReviewModel review(*s, DocumentReviewModel::PageSource::camera, {}, environment());
    ASSERT_TRUE(runMainUntil([&] { return review.previewedFilters().size() == kReviewFilters.size(); }));
    review.chooseFilter(ScanFilter::grayscale);  // every page
    settle();
    review.setCurrentIndex(1);
    review.rotateRight();
    review.setCurrentIndex(0);
    review.cropCurrent();
    // The corners arrive after cropCurrent has returned. Waiting for all four keeps a late
    // detection from overwriting the reset on the next line.
    ASSERT_TRUE(runMainUntil([&] { return review.crop() && review.crop()->corners().size() == 4; }));
    review.crop()->resetCorners();
    runOnMain(review.crop()->apply());
    settle();
    review.setCurrentIndex(2);
    review.deletePage();  // the shot without a page
    ASSERT_EQ(s->pageCount(), 2);
    // The filter was chosen before the turn, the crop and the removal, so this shows that none of
    // those edits lost it.
    for (auto* page : s->pages())
        EXPECT_EQ(page->filter(), ScanFilter::grayscale);
    // The turn is not part of these bytes: page 2 still has its unturned size here. The sides swap
    // in the PDF, which is why the comparison below takes them crosswise.
    const auto sizes = std::vector{pixelSize(s->page(0)->sourceData()), pixelSize(s->page(1)->sourceData())};

    runOnMain(review.saving());
    ASSERT_EQ(review.outcome().kind, CaptureOutcome::Kind::document) << s->errorMessageText().toStdString();
    ASSERT_EQ(arrivals.size(), 1u);
    const fs::path pdf = review.resultURLs().front();
    const auto check = quillo::test::runTool({"qpdf", "--check", pdf.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const auto images = quillo::test::listedImages(pdf);
    ASSERT_EQ(images.size(), 2u);
    // Page 1 as cropped, page 2 turned a quarter: its sides swap; both at 150 pixels per inch.
    EXPECT_EQ((std::pair{images[0].width, images[0].height}), sizes[0]);
    EXPECT_EQ((std::pair{images[1].width, images[1].height}), (std::pair{sizes[1].second, sizes[1].first}));
    for (const auto& image : images) {
        EXPECT_EQ(image.encoding, "jpeg");
        // The figure comes from the picture's pixels and its size on the page, so a deviation of
        // up to 1 is allowed.
        EXPECT_NEAR(image.xPPI, 150, 1);
    }
    EXPECT_EQ(quillo::test::pageCount(pdf), 2);
    // Renders page 2 alone. With -singlefile the output is named second.png, without a page
    // number, which the decoding below relies on. 20 dpi is enough, as only the proportions are
    // compared.
    const auto png = quillo::test::runTool({"pdftoppm", "-r", "20", "-f", "2", "-l", "2", "-png", "-singlefile",
                                            pdf.string(), (home() / "second").string()});
    ASSERT_EQ(png.exitCode, 0) << png.output;
    const auto second = imaging::decode(*imaging::readFile(home() / "second.png")).value();
    EXPECT_GT(second.width, second.height);  // the portrait page was turned on its side
}

}  // namespace
}  // namespace quillo::camera
