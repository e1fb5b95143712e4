#include "quillo/app/AppWindow.h"

#include "quillo/app/QmlComponents.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace quillo::app {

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
