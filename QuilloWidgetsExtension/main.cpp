/*
 * Shows the widget board in a window of its own. main() reads the options, settles the style,
 * builds the board over the shared file store and runs the event loop. It exits with 2 for a bad
 * appearance value and 1 when the window cannot be made.
 */
#include "QuilloWidgetsExtension/WidgetBoard.h"

#include "quillo/design/CommandLine.h"
#include "quillo/design/Theme.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlEngine>

#include <cstdio>
#include <memory>

// The widget host: a board of the app's home-screen widgets over the
// snapshot the app publishes, and its scan control.
//   quillo-widgets [--appearance light|dark] [--gallery]
int main(int argc, char** argv)
{
    using namespace quillo;
    design::WindowedCommandLine commandLine(QStringLiteral("quillo-widgets"), QStringLiteral("Shows Quillo's widgets."));
    QCommandLineParser& parser = commandLine.parser();
    const QCommandLineOption appearance(QStringLiteral("appearance"),
                                        QStringLiteral("light or dark (default: the app's appearance setting)."),
                                        QStringLiteral("style"));
    const QCommandLineOption gallery(QStringLiteral("gallery"), QStringLiteral("Show the sample snapshot."));
    parser.addOptions({appearance, gallery});
    // Parsed before the QGuiApplication exists, so a run that ends here needs no display.
    if (const auto status = commandLine.parse(argc, argv))
        return *status;
    QGuiApplication app(argc, argv);

    // Stays empty without the option, which later means that the board follows the theme.
    std::optional<design::InterfaceStyle> forced;
    if (parser.isSet(appearance)) {
        const QString value = parser.value(appearance);
        if (value != QLatin1String("light") && value != QLatin1String("dark")) {
            std::fputs("quillo-widgets: --appearance takes light or dark\n", stderr);
            return 2;
        }
        forced = value == QLatin1String("dark") ? design::InterfaceStyle::dark : design::InterfaceStyle::light;
    }

    widgets::WidgetBoard board(widgets::SnapshotProvider(storage::FileStore::shared()), widgets::openWithDesktop,
                               parser.isSet(gallery));
    // Without a forced style the board follows the app's setting and the desktop.
    design::Theme theme;
    // Set once by hand, because the signal below reports only later changes.
    board.setStyle(forced.value_or(theme.style()));
    // A forced style is never connected, so a theme change cannot override it.
    if (!forced)
        QObject::connect(&theme, &design::Theme::styleChanged, &board, [&] { board.setStyle(theme.style()); });

    QQmlEngine engine;
    QString error;
    // The window is declared after the engine and the board, so it is destroyed before them.
    const std::unique_ptr<QObject> window = widgets::makeBoardWindow(engine, board, error);
    if (!window) {
        std::fprintf(stderr, "quillo-widgets: %s\n", qPrintable(error));
        return 1;
    }
    // Qt.quit() in QML only emits this signal; without the connection it would not end the
    // program.
    QObject::connect(&engine, &QQmlEngine::quit, &app, &QGuiApplication::quit);
    return app.exec();
}
