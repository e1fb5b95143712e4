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

std::unique_ptr<QQuickWindow> showMainWindow(QQmlEngine& engine, QString* errors)
{
    auto object = createComponent(engine, ComponentRef{QStringLiteral("Quillo"), QStringLiteral("Main"), {}}, {}, errors);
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
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window,
                                   [connection, shown = std::move(shown)] {
                                       // Disconnecting destroys this lambda; keep the callback.
                                       const auto call = shown;
                                       QObject::disconnect(*connection);
                                       call();
                                   });
}

}  // namespace quillo::app
