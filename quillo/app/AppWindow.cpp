#include "quillo/app/AppWindow.h"

#include "quillo/app/QmlComponents.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QSGRendererInterface>

namespace quillo::app {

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

void chooseRendererForPlatform()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen") && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

std::unique_ptr<QQuickWindow> showMainWindow(QQmlEngine& engine, const QVariantMap& properties, QString* errors)
{
    auto object =
        createComponent(engine, ComponentRef{QStringLiteral("Quillo"), QStringLiteral("Main"), {}}, properties, errors);
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(object.get()));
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
