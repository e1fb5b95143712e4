#include "quillo/camera/CapturedPage.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/CardSheetReviewModel.h"
#include "quillo/camera/DocumentReviewModel.h"
#include "tests/quillo/camera/CaptureTestSupport.h"
#include "tests/quillo/camera/CaptureViewsSupport.h"
#include "tests/quillo/design/QmlHarness.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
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

}  // namespace
}  // namespace quillo::camera
