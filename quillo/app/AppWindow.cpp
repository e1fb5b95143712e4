#include "quillo/app/AppWindow.h"

#include "quillo/app/QmlComponents.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QScreen>

#include <QSGRendererInterface>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quillo::app {

namespace {

// The controls that close what they sit on, as the swipe down of a sheet or
// a cover, or the edge swipe of a flow's step, would.
constexpr const char* kDismissNames[] = {
    "closeButton",  "cancelButton", "backButton",     "sheetCancel",  "viewerBack",  "saveCancel",
    "recordBack",   "previewClose", "paperCancel",    "moreSheetClose", "markupCancel", "editorBack",
    "closeCamera",  "cameraCancel", "alertCancel",
};

// A render node of the kernel's graphics drivers: a GPU this process may draw with.
bool hasRenderNode()
{
    std::error_code error;
    for (std::filesystem::directory_iterator it("/dev/dri", error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().starts_with("renderD"))
            return true;
    return false;
}

bool isDismissName(const QString& name)
{
    for (const char* dismiss : kDismissNames)
        if (name == QLatin1String(dismiss))
            return true;
    return false;
}

// Visible, enabled, not faded out and inside the window.
bool isReachable(const QQuickItem& item, const QQuickWindow& window)
{
    if (!item.isVisible() || !item.isEnabled())
        return false;
    for (const QQuickItem* above = &item; above; above = above->parentItem())
        if (above->opacity() <= 0.01)
            return false;
    const QRectF inScene = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
    return inScene.intersects(QRectF(QPointF(0, 0), window.size()));
}

// The last reachable dismissing control in paint order (children by z, then
// in order): the one on top of everything else on the screen.
void findTopDismiss(QQuickItem& item, const QQuickWindow& window, QQuickItem*& top)
{
    if (!item.isVisible())
        return;
    if (isDismissName(item.objectName()) && isReachable(item, window) &&
        item.metaObject()->indexOfSignal("clicked()") >= 0)
        top = &item;
    QList<QQuickItem*> children = item.childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    for (QQuickItem* child : children)
        findTopDismiss(*child, window, top);
}

class EscapeDismissal final : public QObject {
public:
    explicit EscapeDismissal(QQuickWindow& window) : QObject(&window), m_window(window) { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_window || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
            return false;
        QQuickItem* top = nullptr;
        findTopDismiss(*m_window.contentItem(), m_window, top);
        if (!top)
            return false;
        QMetaObject::invokeMethod(top, "clicked", Qt::DirectConnection);
        return true;
    }

private:
    QQuickWindow& m_window;
};

// `item` and every item shown in it, outermost first.
void collectItems(QQuickItem* item, QList<QPointer<QQuickItem>>& items)
{
    items.append(item);
    for (QQuickItem* child : item->childItems())
        collectItems(child, items);
}

}  // namespace

void installEscapeDismissal(QQuickWindow& window) { window.installEventFilter(new EscapeDismissal(window)); }

QRect phoneWindowGeometry(const QRect& available)
{
    // Room for the window manager's title bar above the window.
    constexpr int kFrame = 40;
    QSize size = kPhoneWindowSize;
    const int height = available.height() - kFrame;
    if (height > 0 && height < size.height())
        size = QSize(qMax(1, size.width() * height / size.height()), height);
    if (size.width() > available.width() && available.width() > 0)
        size = QSize(available.width(), qMax(1, size.height() * available.width() / size.width()));
    const QPoint topLeft(available.x() + qMax(0, (available.width() - size.width()) / 2),
                         available.y() + qMax(0, (available.height() - size.height() + kFrame) / 2));
    return {topLeft, size};
}

bool drawsInSoftware(const QString& platform, bool backendNamed, bool hasRenderNode)
{
    if (backendNamed)
        return false;
    return platform == QLatin1String("offscreen") || !hasRenderNode;
}

void chooseRendererForPlatform()
{
    const bool named = !qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND");
    if (drawsInSoftware(QGuiApplication::platformName(), named, hasRenderNode()))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void MainWindowEnd::operator()(QQuickWindow* window) const
{
    if (!window)
        return;
    const QSGRendererInterface* renderer = window->rendererInterface();
    // Whether or not it still shows: quitting the app closes its windows
    // before the loop returns, and the renderer draws a closed one all the same.
    if (renderer && renderer->graphicsApi() == QSGRendererInterface::Software) {
        // Qt's popup layer belongs to the window; the popups in it are the
        // content's and go with it, or the window's (below).
        QList<QPointer<QQuickItem>> shown;
        for (QQuickItem* item : window->contentItem()->childItems())
            if (!item->inherits("QQuickOverlay"))
                collectItems(item, shown);
        for (QQuickItem* item : window->contentItem()->childItems())
            if (!item->inherits("QQuickOverlay"))
                delete item;
        // The items of lists and loaders go later: their views hand them back
        // with deleteLater, and the loop that would delete them has ended.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // An item a stack or a script made without an owner outlives the
        // item it was shown in; nothing shows it any more.
        for (const QPointer<QQuickItem>& item : shown)
            delete item.data();
        // A dialog of Qt Quick's (a file chooser), once opened, gives its popup
        // to the window, where it outlives the view that asked for it and the
        // dialog object it made it for, both gone above. The popup deletes its
        // own item in the popup layer, and that item's pictures go with it.
        QList<QPointer<QObject>> popups;
        for (QObject* child : window->children())
            if (child->inherits("QQuickPopup"))
                popups.append(child);
        for (const QPointer<QObject>& popup : popups)
            delete popup.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Qt keeps the pictures of cached images after their items went.
        window->releaseResources();
        // Their pictures went with them; the frame below lets go of those.
        (void)window->grabWindow();
    }
    delete window;
}

MainWindow showMainWindow(QQmlEngine& engine, const QVariantMap& properties, QString* errors)
{
    auto object =
        createComponent(engine, ComponentRef{QStringLiteral("Quillo"), QStringLiteral("Main"), {}}, properties, errors);
    MainWindow window(qobject_cast<QQuickWindow*>(object.get()));
    if (!window) {
        if (object && errors)
            *errors = QStringLiteral("Quillo.Main is not a window");
        return nullptr;
    }
    object.release();
    // The offscreen platform's screen is no one's screen: the window keeps
    // the phone's size there.
    const QScreen* screen = window->screen();
    if (screen && QGuiApplication::platformName() != QLatin1String("offscreen"))
        window->setGeometry(phoneWindowGeometry(screen->availableGeometry()));
    else
        window->resize(kPhoneWindowSize);
    window->show();
    return window;
}

void onFirstFrame(QQuickWindow& window, std::function<void()> shown)
{
    // With the threaded render loop (xcb) the signal comes from the render
    // thread and is queued: a second frame may already be queued when the
    // first call disconnects, so the flag, not the disconnection, keeps the
    // call to one.
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto called = std::make_shared<bool>(false);
    *connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window,
                                   [connection, called, shown = std::move(shown)] {
                                       if (*called)
                                           return;
                                       *called = true;
                                       // Disconnecting destroys this lambda; keep the callback.
                                       const auto call = shown;
                                       QObject::disconnect(*connection);
                                       call();
                                   });
}

}  // namespace quillo::app
