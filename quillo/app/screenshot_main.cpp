#include "quillo/app/AppShell.h"
#include "quillo/app/AppWindow.h"
#include "quillo/app/Screenshot.h"
#include "quillo/app/ScreenshotFixtures.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace {

std::optional<QSize> parseSize(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d{1,5})x(\d{1,5})$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return QSize(match.captured(1).toInt(), match.captured(2).toInt());
}

int fail(const QString& message)
{
    std::fprintf(stderr, "quillo-screenshot: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

// Renders one QML component of our modules to a PNG:
//   quillo-screenshot --component AppRoot --out root.png [--size 393x852] [--fixture name]
int main(int argc, char** argv)
{
    // Offscreen unless told otherwise: the tool runs in tests and on machines
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders a QML component to a PNG file."));
    parser.addHelpOption();
    const QCommandLineOption component(QStringLiteral("component"),
                                       QStringLiteral("Type (of Quillo), Module.Type or a .qml file."),
                                       QStringLiteral("name"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("The PNG file to write."), QStringLiteral("file"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Width x height in points (393x852)."),
                                  QStringLiteral("WxH"), QStringLiteral("%1x%2")
                                                             .arg(quillo::app::kPhoneWindowSize.width())
                                                             .arg(quillo::app::kPhoneWindowSize.height()));
    const QCommandLineOption fixture(QStringLiteral("fixture"), QStringLiteral("Fixture data to set up first."),
                                     QStringLiteral("name"));
    parser.addOptions({component, out, size, fixture});
    parser.process(app);

    if (!parser.isSet(component) || !parser.isSet(out))
        return fail(QStringLiteral("--component and --out are required (see --help)"));
    const auto parsedSize = parseSize(parser.value(size));
    if (!parsedSize)
        return fail(QStringLiteral("--size takes WxH, such as 393x852"));

    // A fixture's library lives in a home of its own, set before anything
    // reads where the library is: a screenshot never touches the user's.
    std::optional<QTemporaryDir> fixtureHome;
    if (parser.isSet(fixture)) {
        fixtureHome.emplace();
        qputenv("QUILLO_HOME", fixtureHome->path().toLocal8Bit());
    }
    quillo::app::chooseRendererForPlatform();
    const quillo::app::ScreenshotRequest request{parser.value(component), *parsedSize, parser.value(fixture)};
    auto result = quillo::app::renderScreenshot(request, quillo::app::screenshotFixtures());
    // The fixture's models and window are gone with the render: what they
    // started (a page being prepared, a frame being read) ends before the
    // statics it uses do.
    quillo::app::finishBackgroundWork();
    if (const auto* failure = std::get_if<quillo::app::ScreenshotFailure>(&result))
        return fail(quillo::app::screenshotErrorText(failure->code) + ' ' + failure->detail);
    if (const auto failure = quillo::app::savePNG(std::get<QImage>(result), parser.value(out)))
        return fail(quillo::app::screenshotErrorText(failure->code) + ' ' + failure->detail);
    return 0;
}
