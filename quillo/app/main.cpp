#include "quillo/app/AppWindow.h"
#include "quillo/app/MainLoopDriver.h"
#include "quillo/app/QuitOnSignals.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quillo"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quillo"));

    quillo::app::QuitOnSignals quitOnSignals;
    quillo::app::MainLoopDriver mainLoop;
    quillo::app::chooseRendererForPlatform();

    QQmlEngine engine;
    QObject::connect(&engine, &QQmlEngine::quit, &app, &QGuiApplication::quit);
    QString errors;
    const auto window = quillo::app::showMainWindow(engine, &errors);
    if (!window) {
        std::fprintf(stderr, "quillo: cannot load the window\n%s\n", qPrintable(errors));
        return 1;
    }
    // Scripts and tests wait for this line before they talk to the app.
    quillo::app::onFirstFrame(*window, [] { std::fputs("quillo: window shown\n", stderr); });
    return QGuiApplication::exec();
}
