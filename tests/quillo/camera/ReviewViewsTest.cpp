#include "quillo/camera/CapturedPage.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/CardSheetReviewModel.h"
#include "quillo/camera/DocumentReviewModel.h"
#include "quillo/camera/ManualCropModel.h"
#include "tests/quillo/camera/CaptureTestSupport.h"
#include "tests/quillo/camera/CaptureViewsSupport.h"
#include "tests/quillo/design/QmlHarness.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quillo::camera {
namespace {

using capture::CaptureMode;
using test::Bytes;
using design::test::itemsBelow;
using design::test::QmlHarness;

// The review screens of Quillo.Camera in a phone-sized offscreen window over
// real models, tapped with QTest's mouse; any QML warning fails the test.
class ReviewViewsTest : public test::CaptureScreenTest {
protected:
    ~ReviewViewsTest() override
    {
        root.reset();
        window.reset();
        model.reset();
        capture.reset();
        const QStringList warnings = harness.takeWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }

    // Shows `body` over `screenModel`, which the test keeps until the view is gone.
    QQuickItem* show(const QString& body, const char* property, std::unique_ptr<QObject> screenModel)
    {
        model = std::move(screenModel);
        return test::showInWindow(harness, body, property, model.get(), root, window);
    }

    // Runs the models' tasks and the image loads until `done` holds; the
    // minute only ends a hang.
    bool settleUntil(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(std::chrono::minutes(1));
        while (!deadline.hasExpired()) {
            concurrency::MainExecutor::shared().runUntilIdle();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (done() && !imageLoading())
                return true;
        }
        return false;
    }

    bool imageLoading() const
    {
        for (auto* item : itemsBelow(*qobject_cast<QQuickItem*>(root.get())))
            if (item->inherits("QQuickImage") && item->property("status").toInt() == 2)  // Image.Loading
                return true;
        return false;
    }

    // The pictures on screen that are shown and loaded, named by source.
    QStringList readyImages() const
    {
        QStringList sources;
        for (auto* item : itemsBelow(*qobject_cast<QQuickItem*>(root.get())))
            if (item->inherits("QQuickImage") && item->isVisible() && item->property("status").toInt() == 1)
                sources << item->property("source").toString();
        return sources;
    }

    void tap(QQuickItem* item)
    {
        ASSERT_TRUE(item);
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
    }

    // Taps the visible item whose `title` is `title` (the toolbar's buttons).
    void tapTitled(const QString& title)
    {
        for (auto* item : itemsBelow(*qobject_cast<QQuickItem*>(root.get())))
            if (item->isVisible() && item->property("title").toString() == title) {
                const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
                QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
                return;
            }
        ADD_FAILURE() << "no visible button " << title.toStdString();
    }

    QmlHarness harness;
    std::unique_ptr<CaptureSessionModel> capture;
    std::unique_ptr<QObject> model;
    std::unique_ptr<QObject> root;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(ReviewViewsTest, TheDocumentReviewShowsEveryPageAndItsToolbarActsOnTheShownOne)
{
    capture = session(CaptureMode::scan, {test::flatPhoto(300, 400, 0xFF3366AAu), test::flatPhoto(300, 400, 0xFFAA6633u),
                                          test::flatPhoto(300, 400, 0xFF33AA66u)});
    auto* s = capture.get();
    auto owned = std::make_unique<DocumentReviewModel>(*s, DocumentReviewModel::PageSource::camera,
                                                       std::function<void()>{}, environment());
    auto& review = *owned;
    ASSERT_TRUE(show(QStringLiteral("DocumentReviewScreen { review: reviewModel }"), "reviewModel", std::move(owned)));

    // Each page's picture reaches the strip, and the shown page its own.
    const auto pictures = [&] {
        int shown = 0;
        for (const auto& source : readyImages())
            shown += source.startsWith(QStringLiteral("image://quillocapture/")) ? 1 : 0;
        return shown;
    };
    ASSERT_TRUE(settleUntil([&] { return pictures() >= 4; })) << readyImages().join(' ').toStdString();

    tapTitled(QStringLiteral("Right"));
    ASSERT_TRUE(settleUntil([&] { return s->page(0)->rotationQuarters() != 0; }));
    EXPECT_EQ(s->page(1)->rotationQuarters(), 0) << "only the shown page turns";

    tapTitled(QStringLiteral("Delete"));
    ASSERT_TRUE(settleUntil([&] { return s->pageCount() == 2; }));
    EXPECT_EQ(review.stepperText(), QStringLiteral("1/2"));
}

// The crop screen over the review of one flat photo, on which the detector
// finds nothing: the outline starts as the inset rectangle.
class CropViewsTest : public ReviewViewsTest {
protected:
    void SetUp() override
    {
        ReviewViewsTest::SetUp();
        capture = session(CaptureMode::scan, {test::flatPhoto(300, 400, 0xFF3366AAu)});
        auto owned = std::make_unique<DocumentReviewModel>(*capture, DocumentReviewModel::PageSource::camera,
                                                           std::function<void()>{}, environment());
        review = owned.get();
        ASSERT_TRUE(show(QStringLiteral("DocumentReviewScreen { review: reviewModel }"), "reviewModel", std::move(owned)));
        ASSERT_TRUE(settleUntil([&] { return !capture->isWorking(); }));
        review->cropCurrent();
        ASSERT_TRUE(settleUntil([&] { return review->crop() && review->crop()->corners().size() == 4 && item("corner3"); }));
        layer = item("photoLayer");
        ASSERT_TRUE(layer);
        ASSERT_GT(layer->width(), 100);
    }

    QQuickItem* item(const char* name) const
    {
        return design::test::findVisibleItem(qobject_cast<QQuickItem*>(root.get()), QString::fromLatin1(name));
    }
    // An item's centre in the photo layer's and in the window's coordinates.
    QPointF centreInLayer(QQuickItem* handle) const
    {
        return layer->mapFromItem(handle, QPointF(handle->width() / 2, handle->height() / 2));
    }
    QPoint inWindow(QPointF inLayer) const { return layer->mapToScene(inLayer).toPoint(); }
    QPointF displayed(const capture::QuadPoint& p) const { return {p.x * layer->width(), p.y * layer->height()}; }

    void expectHandlesOnTheOutline()
    {
        const auto& c = review->crop()->corners();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            auto* corner = item(("corner" + std::to_string(i)).c_str());
            auto* edge = item(("edge" + std::to_string(i)).c_str());
            ASSERT_TRUE(corner && edge);
            const QPointF at = centreInLayer(corner), want = displayed(c[static_cast<std::size_t>(i)]);
            EXPECT_NEAR(at.x(), want.x(), 1) << "corner";
            EXPECT_NEAR(at.y(), want.y(), 1) << "corner";
            const QPointF mid = (want + displayed(c[static_cast<std::size_t>((i + 1) % 4)])) / 2;
            EXPECT_NEAR(centreInLayer(edge).x(), mid.x(), 1) << "edge";
            EXPECT_NEAR(centreInLayer(edge).y(), mid.y(), 1) << "edge";
        }
    }

    DocumentReviewModel* review = nullptr;
    QQuickItem* layer = nullptr;
};

TEST_F(CropViewsTest, HandlesSitOnTheOutlineAndDragByMouseAndByTouchWithTheLoupe)
{
    expectHandlesOnTheOutline();
    auto* loupe = design::test::findVisibleItem(qobject_cast<QQuickItem*>(root.get()), QStringLiteral("loupe"));
    EXPECT_FALSE(loupe) << "no loupe before a drag";

    // The top-left corner, dragged by the mouse in steps to a third of the photo.
    const QPointF from = displayed(review->crop()->corners()[0]);
    const QPointF to(layer->width() / 3, layer->height() / 4);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, inWindow(from));
    for (int step = 1; step <= 10; ++step) {
        QTest::mouseMove(window.get(), inWindow(from + (to - from) * step / 10.0));
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(review->crop()->hasActivePoint());
    EXPECT_TRUE(item("loupe")) << "the loupe shows while the finger is down";
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, inWindow(to));
    ASSERT_TRUE(settleUntil([&] { return !review->crop()->hasActivePoint(); }));
    EXPECT_NEAR(review->crop()->corners()[0].x, 1.0 / 3, 0.02);
    EXPECT_NEAR(review->crop()->corners()[0].y, 0.25, 0.02);
    EXPECT_FALSE(item("loupe"));
    expectHandlesOnTheOutline();

    // The right edge, dragged by a finger to 70 % across: both right corners follow.
    static QPointingDevice* touch = QTest::createTouchDevice();
    const auto& c = review->crop()->corners();
    const QPointF mid = (displayed(c[1]) + displayed(c[2])) / 2;
    const QPointF end(layer->width() * 0.7, mid.y());
    QTest::touchEvent(window.get(), touch).press(0, inWindow(mid));
    for (int step = 1; step <= 10; ++step) {
        QTest::touchEvent(window.get(), touch).move(0, inWindow(mid + (end - mid) * step / 10.0));
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(item("loupe"));
    QTest::touchEvent(window.get(), touch).release(0, inWindow(end));
    ASSERT_TRUE(settleUntil([&] { return !review->crop()->hasActivePoint(); }));
    EXPECT_NEAR(review->crop()->corners()[1].x, 0.7, 0.02);
    EXPECT_NEAR(review->crop()->corners()[2].x, 0.7, 0.02);
    expectHandlesOnTheOutline();

    // "All" puts the inset rectangle back; "Auto" finds nothing on a flat photo and says so.
    tapTitled(QStringLiteral("All"));
    ASSERT_TRUE(settleUntil([&] { return review->crop()->corners()[0].x == ManualCropModel::kDefaultCorners[0].x; }));
    expectHandlesOnTheOutline();
    tapTitled(QStringLiteral("Auto"));
    ASSERT_TRUE(settleUntil([&] { return review->crop()->errorMessage().has_value(); }));
    review->crop()->dismissError();
}

TEST_F(CropViewsTest, DoneAndCancelAreTakenByTheCropScreenAloneAndReturnToTheReview)
{
    QSignalSpy dismissed(review, &DocumentReviewModel::dismissRequested);
    CapturedPage* page = capture->page(0);
    ASSERT_TRUE(page);
    const Bytes before = page->sourceData();

    // Cancel lies over the review's back button: the review stays, the page unchanged.
    review->crop()->dragCorner(0, displayed({0.3, 0.3}), layer->size());
    review->crop()->endDrag();
    tap(item("cancelButton"));
    ASSERT_TRUE(settleUntil([&] { return review->crop() == nullptr && !capture->isWorking(); }));
    EXPECT_EQ(dismissed.count(), 0) << "the tap went through to the review's back button";
    EXPECT_EQ(review->outcome().kind, CaptureOutcome::Kind::none);
    EXPECT_EQ(page->sourceData(), before);

    // Done lies over the review's Save: the review stays with the page cut to the new outline.
    review->cropCurrent();
    ASSERT_TRUE(settleUntil([&] { return review->crop() && review->crop()->corners().size() == 4 && item("doneButton"); }));
    layer = item("photoLayer");  // the new screen's
    ASSERT_TRUE(layer);
    // The top edge to the middle: the page keeps its width and halves its height.
    review->crop()->dragEdge(0, displayed({0.5, 0.5}), layer->size());
    review->crop()->endDrag();
    tap(item("doneButton"));
    ASSERT_TRUE(settleUntil([&] { return review->crop() == nullptr && !capture->isWorking(); }));
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_EQ(review->outcome().kind, CaptureOutcome::Kind::none) << "the tap went through to Save";
    EXPECT_TRUE(item("pager")) << "the review shows again";
    ASSERT_NE(page->sourceData(), before);
    const auto [width, height] = test::pixelSize(page->sourceData());
    const auto [wholeWidth, wholeHeight] = test::pixelSize(before);
    EXPECT_GT(width, wholeWidth * 0.8) << "cut to the outline";
    EXPECT_LT(height, wholeHeight * 0.6);
}

TEST_F(ReviewViewsTest, TheCardReviewShowsTheComposedSheet)
{
    auto card = std::make_unique<CardSheetReviewModel>(
        capture::CardTemplate::idCard,
        std::vector<Bytes>{test::flatPhoto(420, 270, 0xFF3366AAu), test::flatPhoto(420, 270, 0xFFAA6633u)},
        CardSheetReviewModel::Callbacks{}, engines().services());
    test::runOnMain(card->refresh());
    ASSERT_TRUE(show(QStringLiteral("CardSheetReviewScreen { card: cardModel }"), "cardModel", std::move(card)));

    const auto sheetShown = [&] {
        auto* sheet = design::test::findVisibleItem(qobject_cast<QQuickItem*>(root.get()), QStringLiteral("sheet"));
        return sheet && sheet->property("status").toInt() == 1;  // Image.Ready
    };
    EXPECT_TRUE(settleUntil(sheetShown)) << readyImages().join(' ').toStdString();
}


// The Save buttons are disabled items while they may not save, not only deaf
// to taps: whatever asks the item (assistive technology, a driver) reads it
// as disabled. The card review may not save until its first sheet is made.
TEST_F(ReviewViewsTest, TheCardReviewSaveIsDisabledUntilTheSheetIsMade)
{
    auto made = std::make_unique<CardSheetReviewModel>(
        capture::CardTemplate::idCard,
        std::vector<Bytes>{test::flatPhoto(420, 270, 0xFF3366AAu), test::flatPhoto(420, 270, 0xFFAA6633u)},
        CardSheetReviewModel::Callbacks{}, engines().services());
    CardSheetReviewModel* card = made.get();
    ASSERT_TRUE(show(QStringLiteral("CardSheetReviewScreen { card: cardModel }"), "cardModel", std::move(made)));
    auto* save = design::test::findVisibleItem(qobject_cast<QQuickItem*>(root.get()), QStringLiteral("saveButton"));
    ASSERT_TRUE(save);
    ASSERT_FALSE(card->canSave()) << "the first sheet is still being made";
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(settleUntil([&] { return card->canSave(); }));
    EXPECT_TRUE(save->isEnabled());
}

TEST_F(ReviewViewsTest, TheSavePillIsAsEnabledAsItsOwnerSays)
{
    for (const bool may : {false, true}) {
        SCOPED_TRACE(may ? "may save" : "may not save");
        ASSERT_TRUE(show(QStringLiteral("SavePill { isEnabled: %1 }").arg(may ? u"true" : u"false"), "owner",
                         std::make_unique<QObject>()));
        auto* pill = qobject_cast<QQuickItem*>(root.get());
        ASSERT_TRUE(pill);
        EXPECT_EQ(pill->isEnabled(), may);
        EXPECT_NEAR(pill->opacity(), may ? 1 : 0.4, 1e-9);
    }
}

}  // namespace
}  // namespace quillo::camera
