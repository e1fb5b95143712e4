#include "quillo/app/Screenshot.h"

#include "quillo/app/AppShell.h"
#include "quillo/app/QmlComponents.h"
#include "quillo/app/ScreenshotFixtures.h"
#include "quillo/design/FilePreviewController.h"
#include "quillo/library/viewer/PDFPreviewModel.h"
#include "quillo/storage/ui/ThumbnailProvider.h"

#include <QEventLoop>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSaveFile>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace quillo::app {

namespace {

constexpr int kMaxSide = 8192;
// Generous: a frame takes milliseconds; this only ends a hang.
constexpr std::chrono::seconds kFrameTimeout{30};

bool waitForFrame(QQuickWindow& window)
{
    QEventLoop loop;
    bool drawn = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        drawn = true;
        loop.quit();
    });
    QTimer::singleShot(kFrameTimeout, &loop, &QEventLoop::quit);
    window.show();
    if (!drawn)
        loop.exec();
    return drawn;
}

// Lets images that are still decoding (data: URLs load in the background)
// reach the picture, within a bounded wait on that condition.
void waitForImages(QQuickWindow& window)
{
    // The component is placed in the window as a visual child, not a QObject
    // child, so the walk follows child items.
    const std::function<bool(const QQuickItem*)> loadingUnder = [&](const QQuickItem* item) {
        if (item->inherits("QQuickImage") && item->property("status").toInt() == 2)  // Image.Loading
            return true;
        const auto children = item->childItems();
        return std::any_of(children.begin(), children.end(), loadingUnder);
    };
    auto loading = [&] { return loadingUnder(window.contentItem()); };
    for (int i = 0; i < 500 && loading(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    QCoreApplication::processEvents();
}

// Draws frames until `ready` holds, so that animations run to their end;
// false when it has not come within the frame timeout.
bool waitForState(QQuickWindow& window, const std::function<bool()>& ready)
{
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (ready())
            loop.quit();
        else
            window.requestUpdate();
    });
    QTimer::singleShot(kFrameTimeout, &loop, &QEventLoop::quit);
    if (!ready()) {
        window.requestUpdate();
        loop.exec();
    }
    return ready();
}

}  // namespace

QString screenshotErrorText(ScreenshotError error)
{
    switch (error) {
    case ScreenshotError::badComponentName:
        return QStringLiteral("Not a component name (Type, Module.Type or a .qml file):");
    case ScreenshotError::componentFailed:
        return QStringLiteral("The component did not load:");
    case ScreenshotError::notVisual:
        return QStringLiteral("The component is neither an item nor a window:");
    case ScreenshotError::unknownFixture:
        return QStringLiteral("No such fixture:");
    case ScreenshotError::badSize:
        return QStringLiteral("The size must be between 1x1 and 8192x8192:");
    case ScreenshotError::renderFailed:
        return QStringLiteral("The window did not draw a frame:");
    case ScreenshotError::notReady:
        return QStringLiteral("The fixture's state did not come:");
    case ScreenshotError::writeFailed:
        return QStringLiteral("Cannot write the image:");
    }
    return {};
}

std::variant<QImage, ScreenshotFailure> renderScreenshot(const ScreenshotRequest& request,
                                                         const FixtureRegistry& fixtures)
{
    const QSize size = request.size;
    if (size.width() < 1 || size.height() < 1 || size.width() > kMaxSide || size.height() > kMaxSide)
        return ScreenshotFailure{ScreenshotError::badSize,
                                 QStringLiteral("%1x%2").arg(size.width()).arg(size.height())};
    const auto component = parseComponentName(request.component);
    if (!component)
        return ScreenshotFailure{ScreenshotError::badComponentName, request.component};

    // Declared in this order so that the component goes before its window,
    // both before the engine, and the engine (with the models its scripts
    // own, which use the fixture's services) before the fixture's models.
    QObject owner;
    QQmlEngine engine;
    connectLibraryToEngine();
    storage::ui::registerThumbnailProvider(engine);
    // PDFs preview inside the app.
    design::FilePreviewController::setDefaultPdfScreen(QUrl(QString::fromLatin1(viewer::kPDFPreviewScreenUrl)));
    QVariantMap properties;
    FixtureContext context{engine, owner, properties};
    if (!request.fixture.isEmpty()) {
        const FixtureSetup* setup = fixtures.find(request.fixture);
        if (!setup)
            return ScreenshotFailure{ScreenshotError::unknownFixture,
                                     request.fixture + QStringLiteral(" (known: ") +
                                         fixtures.names().join(QStringLiteral(", ")) + ')'};
        (*setup)(context);
    }

    std::unique_ptr<QQuickWindow> frame;
    QString errors;
    auto object = createComponent(engine, *component, properties, &errors);
    if (!object)
        return ScreenshotFailure{ScreenshotError::componentFailed, errors};

    QQuickWindow* window = qobject_cast<QQuickWindow*>(object.get());
    if (!window) {
        auto* item = qobject_cast<QQuickItem*>(object.get());
        if (!item)
            return ScreenshotFailure{ScreenshotError::notVisual, request.component};
        frame = std::make_unique<QQuickWindow>();
        frame->setColor(Qt::white);
        window = frame.get();
        item->setParentItem(window->contentItem());
        item->setSize(size);
    }
    window->resize(size);
    if (!waitForFrame(*window))
        return ScreenshotFailure{ScreenshotError::renderFailed, request.component};
    if (context.shown)
        context.shown(*object);
    if (context.ready && !waitForState(*window, [&] { return context.ready(*object); }))
        return ScreenshotFailure{ScreenshotError::notReady, request.fixture};
    waitForImages(*window);
    QImage image = window->grabWindow();
    if (frame) {
        // The component goes first, and the window draws once more: the scene
        // graph lets go of the pictures of the items that went only as it
        // next draws, and would otherwise keep them past its own end.
        object.reset();
        (void)frame->grabWindow();
    }
    window->hide();
    if (image.isNull())
        return ScreenshotFailure{ScreenshotError::renderFailed, request.component};
    return image;
}

std::optional<ScreenshotFailure> savePNG(const QImage& image, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        return ScreenshotFailure{ScreenshotError::writeFailed, path};
    return std::nullopt;
}

}  // namespace quillo::app
