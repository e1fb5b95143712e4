#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <variant>

namespace quillo::app {

class FixtureRegistry;

enum class ScreenshotError {
    badComponentName,
    componentFailed,
    notVisual,
    unknownFixture,
    badSize,
    renderFailed,
    notReady,
    writeFailed,
};

QString screenshotErrorText(ScreenshotError error);

struct ScreenshotFailure {
    ScreenshotError code;
    QString detail;  // the component, the fixture, the engine's messages or the file
};

struct ScreenshotRequest {
    QString component;  // see parseComponentName
    QSize size;         // in points; the component's own size when empty
    QString fixture;    // a name in the registry, or empty for none
};

// Renders one QML component, set up by its fixture, in a window of `size` and
// returns the image at the screen's device pixel ratio (1 on the offscreen
// platform). A component that is itself a window is rendered as it is,
// resized when a size is given. Needs a QGuiApplication; blocks while the
// frame is drawn.
std::variant<QImage, ScreenshotFailure> renderScreenshot(const ScreenshotRequest& request,
                                                         const FixtureRegistry& fixtures);

// Writes `image` as PNG, atomically.
std::optional<ScreenshotFailure> savePNG(const QImage& image, const QString& path);

}  // namespace quillo::app
