/*
 * Sets fields on a ToolRouter and checks which cover ToolRoutes presents for them, and what is
 * left in both objects after a close, a pick or an image import. Time is a virtual clock, so a
 * pause ends when a test advances it, and test::runMain then lets the queued work run before the
 * result is read. Image review is a callback that records what it was given and answers with a
 * page count the test controls.
 */
#include "quillo/app/ToolRoutes.h"

#include "quillo/navigation/ToolRouter.h"

#include "tests/quillo/app/ShellFakes.h"
#include "tests/support/TestHome.h"

#include "platform/concurrency/Clock.h"

#include <QSignalSpy>
#include <QUrl>
#include <gtest/gtest.h>

#include <fstream>

namespace quillo::app {
namespace {

using namespace std::chrono_literals;
using capture::CaptureMode;
using test::document;

// The order of the members matters: routes refers to router and clock, and its callback uses
// reviewed and pagesPerReview through this, so it is declared last, built after them and destroyed
// before them.
class ToolRoutesTest : public ::testing::Test {
protected:
    test::UsageLog usage;
    concurrency::VirtualClock clock;
    navigation::ToolRouter router{usage.sink(), &clock};
    std::vector<QList<QByteArray>> reviewed;
    // Pages reported for each image; 0 plays the part of pictures that cannot be read.
    std::size_t pagesPerReview = 1;
    ToolRoutes routes{router, nullptr,
                      [this](QList<QByteArray> images) -> concurrency::Task<std::size_t> {
                          reviewed.push_back(images);
                          co_return pagesPerReview * static_cast<std::size_t>(images.size());
                      },
                      &clock};
};

TEST_F(ToolRoutesTest, SelectsOneCoverByTheOrderOfAttachment)
{
    struct Case {
        const char* name;
        std::function<void(navigation::ToolRouter&)> set;
        ToolRoutes::Route route;
        const char* detail;
    };
    const Case cases[] = {
        {"nothing asked", [](navigation::ToolRouter&) {}, ToolRoutes::NoRoute, ""},
        {"the camera", [](navigation::ToolRouter& r) { r.setCameraMode(CaptureMode::book); }, ToolRoutes::Camera, "book"},
        {"a flow", [](navigation::ToolRouter& r) { r.setFlow(navigation::ToolFlowKind::compress); }, ToolRoutes::Flow, "compress"},
        {"merge", [](navigation::ToolRouter& r) { r.setShowsMerge(true); }, ToolRoutes::Merge, ""},
        {"an editor request without a document shows the picker",
         [](navigation::ToolRouter& r) { r.setEditorRequest(navigation::EditorRequest{navigation::EditorTool::watermark, std::nullopt}); },
         ToolRoutes::EditorPicker, "watermark"},
        {"an opened document", [](navigation::ToolRouter& r) { r.setOpenRequest(document("a.pdf")); }, ToolRoutes::Document, "a.pdf"},
        {"the share screen wins over the camera",
         [](navigation::ToolRouter& r) {
             r.setCameraMode(CaptureMode::scan);
             r.setShowsNetworkShare(true);
         },
         ToolRoutes::NetworkShare, ""},
        {"the camera wins over a flow",
         [](navigation::ToolRouter& r) {
             r.setFlow(navigation::ToolFlowKind::split);
             r.setCameraMode(CaptureMode::scan);
         },
         ToolRoutes::Camera, "scan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        concurrency::VirtualClock time;
        // Each case gets its own clock, router and presenter, so a field set by one cannot decide
        // the route of the next. The presenter exists before the field is set and has to follow
        // the change. Its review callback is empty because no case hands over images.
        navigation::ToolRouter fresh({}, &time);
        ToolRoutes presenter(fresh, nullptr, {}, &time);
        c.set(fresh);
        EXPECT_EQ(presenter.route(), c.route);
        EXPECT_EQ(presenter.routeDetail(), QString::fromLatin1(c.detail));
    }
}

TEST_F(ToolRoutesTest, ClosingACoverClearsTheFieldThatPresentedIt)
{
    router.setOpenRequest(document("a.pdf"));
    router.setOpenPage(4);
    // Closing the document also drops the page to open at, so page 4 cannot carry over to the next
    // document.
    routes.close();
    EXPECT_EQ(router.openRequest(), std::nullopt);
    EXPECT_EQ(router.openPage(), std::nullopt);

    router.setFlowDocument(document("b.pdf"));
    router.setFlow(navigation::ToolFlowKind::compress);
    routes.close();
    EXPECT_EQ(router.flowKind(), std::nullopt);
    EXPECT_EQ(router.flowDocument(), document("b.pdf")) << "the flow's Close leaves flowDocument";

    router.setScanReturn(navigation::ScanReturn::merge());
    router.setCameraMode(CaptureMode::scan);
    routes.close();
    EXPECT_EQ(router.cameraMode(), std::nullopt);
    EXPECT_EQ(router.scanReturn(), std::nullopt) << "a scan abandoned in the camera returns nowhere";
    EXPECT_EQ(routes.route(), ToolRoutes::NoRoute);
}

TEST_F(ToolRoutesTest, ARequestWithADocumentOpensTheEditorDirectly)
{
    const auto doc = document("Contract.pdf");
    router.setEditorRequest(navigation::EditorRequest{navigation::EditorTool::signature, doc});
    // The request moves from the router to editorPick within the setter call: neither the clock
    // nor the main queue is run before these checks. Only a request without a document goes by way
    // of the picker.
    EXPECT_EQ(router.editorRequest(), std::nullopt);
    EXPECT_EQ(routes.editorPick(), (navigation::EditorRequest{navigation::EditorTool::signature, doc}));
    EXPECT_EQ(routes.route(), ToolRoutes::Editor);
    routes.close();
    EXPECT_EQ(routes.editorPick(), std::nullopt);
    EXPECT_EQ(router.editorRequest(), std::nullopt);
}

TEST_F(ToolRoutesTest, APickClosesThePickerAndOpensTheEditorAfterAPause)
{
    router.setEditorRequest(navigation::EditorRequest{navigation::EditorTool::markup, std::nullopt});
    ASSERT_EQ(routes.route(), ToolRoutes::EditorPicker);
    // The pick supplies just the document; the tool, markup, comes from the request that opened
    // the picker.
    routes.pick(document("Notes.pdf"));
    EXPECT_EQ(router.editorRequest(), std::nullopt);
    EXPECT_EQ(routes.route(), ToolRoutes::NoRoute) << "handed over: nothing shows during the pause";
    // Run before the clock moves, so that a wait begun by queued work is counted from this moment.
    // The steps of 319 ms and 1 ms then pin the pause to 320 ms: still nothing at 319, the editor
    // at 320.
    test::runMain();
    clock.advance(319ms);
    test::runMain();
    EXPECT_EQ(routes.editorPick(), std::nullopt);
    clock.advance(1ms);
    test::runMain();
    EXPECT_EQ(routes.editorPick(), (navigation::EditorRequest{navigation::EditorTool::markup, document("Notes.pdf")}));

    // Closing the picker without a choice opens nothing.
    routes.close();
    router.setEditorRequest(navigation::EditorRequest{navigation::EditorTool::blur, std::nullopt});
    routes.close();
    EXPECT_EQ(router.editorRequest(), std::nullopt);
    // Well past the 320 ms pause, so an editor opened late by mistake would show up here.
    clock.advance(1s);
    test::runMain();
    EXPECT_EQ(routes.editorPick(), std::nullopt);
}

TEST_F(ToolRoutesTest, PendingImagesAreTakenAtOnceAndReviewed)
{
    const QList<QByteArray> images{"one", "two"};
    router.setPendingImages(images);
    // Checked before the main queue runs: the images leave the router at once, while their review
    // waits for runMain.
    EXPECT_TRUE(router.pendingImages().isEmpty());
    test::runMain();
    ASSERT_EQ(reviewed.size(), 1u);
    EXPECT_EQ(reviewed[0], images);
    ASSERT_TRUE(routes.imageImport());
    // One page per image, so two images make 2.
    EXPECT_EQ(routes.imageImport()->pageCount, 2u);
    EXPECT_EQ(routes.route(), ToolRoutes::ImageReview);
}

TEST_F(ToolRoutesTest, ImagesThatMakeNoPageGiveTheMessage)
{
    concurrency::syncWait(routes.reviewImages({}));
    EXPECT_TRUE(reviewed.empty()) << "no images: no review and no alert";
    EXPECT_FALSE(router.message());
    pagesPerReview = 0;
    concurrency::syncWait(routes.reviewImages({"broken"}));
    EXPECT_EQ(router.message(), std::optional<std::string>("Those pictures could not be read."));
    EXPECT_FALSE(routes.imageImport());
    router.clearMessage();
    EXPECT_FALSE(router.hasMessage());
}

TEST_F(ToolRoutesTest, ChosenPicturesUpToTwelveAreReadIntoOneReview)
{
    const quillo::test::TestHome home;
    QStringList chosen;
    // Fourteen are chosen and the fourth has no file. The limit applies to the choice, not to what
    // could be read: of 1 to 12, eleven are reviewed, and number 13 does not move up to fill the
    // gap.
    for (int i = 1; i <= 14; ++i) {
        const auto file = home.path() / ("picture" + std::to_string(i) + ".png");
        // The fourth was taken away after it was chosen.
        if (i != 4)
            std::ofstream(file) << "picture " << i;
        const QString path = QString::fromStdString(file.string());
        // Odd numbers go in as file URLs and even ones as plain paths, so both forms must be
        // accepted.
        chosen << (i % 2 ? QUrl::fromLocalFile(path).toString() : path);
    }
    routes.importImageUrls(chosen);
    test::runMain();
    ASSERT_EQ(reviewed.size(), 1u);
    QList<QByteArray> expected;
    for (int i = 1; i <= 12; ++i)
        if (i != 4)
            expected << QByteArray("picture ") + QByteArray::number(i);
    EXPECT_EQ(reviewed[0], expected) << "the first twelve chosen, in order, less the one that is gone";
    EXPECT_EQ(routes.route(), ToolRoutes::ImageReview);

    routes.close();
    routes.importImageUrls({QString::fromStdString((home.path() / "none.png").string())});
    test::runMain();
    EXPECT_EQ(reviewed.size(), 1u) << "nothing read: no review";
    EXPECT_FALSE(router.message()) << "and no alert";
}

}  // namespace
}  // namespace quillo::app
