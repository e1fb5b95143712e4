/*
 * Checks rendering a QML component to an image, first by calling renderScreenshot in this process
 * and then by running the screenshot executable on its own. A request carries a component, a size
 * and a fixture name, and the fixture is looked up in the registry passed beside it. The
 * in-process result holds either an image or a failure with a code and a detail, so tests check
 * which one it holds before reading it. Tool tests see just the exit code, the printed output and
 * the file left on disk.
 */
#include "quillo/app/Screenshot.h"

#include "quillo/app/AppWindow.h"
#include "quillo/app/ScreenshotFixtures.h"
#include "quillo/design/Theme.h"
#include "tests/quillo/app/SwatchModel.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <fstream>

namespace quillo::app {
namespace {

// True when every pixel of `image` is `color`: an empty root shows only the
// window, a swatch only its colour.
bool isFilledWith(const QImage& image, QColor color)
{
    // One known format, without alpha, makes the comparison exact whatever the source was: a PNG
    // read back from disk may arrive in another format than a fresh render.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (rgb.pixelColor(x, y) != color)
                return false;
    // An image with no pixels also ends here, so this result says nothing about the size.
    return true;
}

// Also used in the messages streamed after ASSERT_TRUE. GoogleTest evaluates those only when the
// assertion fails, so a successful render does not reach the ADD_FAILURE below.
ScreenshotFailure failureOf(const std::variant<QImage, ScreenshotFailure>& result)
{
    if (const auto* failure = std::get_if<ScreenshotFailure>(&result))
        return *failure;
    // ADD_FAILURE records the failure and carries on; the fatal macros return without a value,
    // which does not compile in a function that returns one.
    ADD_FAILURE() << "rendered where it should have failed";
    return {};
}

FixtureRegistry swatchFixtures()
{
    FixtureRegistry fixtures;
    fixtures.add(QStringLiteral("red-swatch"), [](FixtureContext& context) {
        // Parented to the context's owner, which therefore deletes the model; the variant below
        // holds just the pointer.
        auto* model = new test::SwatchModel(&context.owner);
        model->setColor(QStringLiteral("red"));
        context.properties.insert(QStringLiteral("model"), QVariant::fromValue(model));
    });
    return fixtures;
}

TEST(ScreenshotTest, RendersTheEmptyRootAtPhoneSize)
{
    const auto result = renderScreenshot({QStringLiteral("AppRoot"), kPhoneWindowSize, {}}, FixtureRegistry{});
    ASSERT_TRUE(std::holds_alternative<QImage>(result)) << screenshotErrorText(failureOf(result).code).toStdString();
    const QImage& image = std::get<QImage>(result);
    // The literal pins the phone size: changing kPhoneWindowSize alone makes this fail.
    EXPECT_EQ(image.size(), QSize(393, 852));
    // At a ratio of 1 image pixels equal window units; at 2, the same window would need 786 x 1704
    // pixels.
    EXPECT_EQ(image.devicePixelRatio(), 1.0);
    EXPECT_TRUE(isFilledWith(image, Qt::white));
}

TEST(ScreenshotTest, RendersTheWindowItselfAtTheSizeAsked)
{
    // 200 x 300 differs from the phone size, so a window that kept that size instead of the
    // requested one would fail here.
    const auto result = renderScreenshot({QStringLiteral("Main"), QSize(200, 300), {}}, FixtureRegistry{});
    ASSERT_TRUE(std::holds_alternative<QImage>(result)) << failureOf(result).detail.toStdString();
    EXPECT_EQ(std::get<QImage>(result).size(), QSize(200, 300));
}

TEST(ScreenshotTest, FixtureHandsItsModelToTheComponent)
{
    const auto fixtures = swatchFixtures();
    const auto result =
        renderScreenshot({QStringLiteral("Quillo.AppTesting.Swatch"), QSize(40, 30), QStringLiteral("red-swatch")},
                         fixtures);
    ASSERT_TRUE(std::holds_alternative<QImage>(result)) << failureOf(result).detail.toStdString();
    const QImage& image = std::get<QImage>(result);
    EXPECT_EQ(image.size(), QSize(40, 30));
    EXPECT_TRUE(isFilledWith(image, Qt::red)) << "the model's colour, not the default black";
}

TEST(ScreenshotTest, AppearanceFixturesDrawInThatAppearance)
{
    const test::TestHome home;  // the theme reads the standard defaults: never the user's
    struct Case {
        const char* fixture;
        QColor canvas;
    };
    for (const Case& c : {Case{"dark", QColor(0, 0, 0)}, Case{"light", QColor(243, 244, 246)}}) {
        SCOPED_TRACE(c.fixture);
        const auto result = renderScreenshot(
            {QStringLiteral("Quillo.Design.DesignGallery"), QSize(360, 200), QString::fromUtf8(c.fixture)},
            screenshotFixtures());
        ASSERT_TRUE(std::holds_alternative<QImage>(result)) << failureOf(result).detail.toStdString();
        // One pixel near the corner is compared, not the whole picture, since the gallery draws
        // more than its canvas.
        EXPECT_EQ(std::get<QImage>(result).pixelColor(2, 2), c.canvas) << "the gallery's canvas";
    }
    // The preview style is static state that outlives this test, so it is cleared before other
    // tests make themes.
    design::Theme::setPreviewStyleForNewThemes(std::nullopt);
}

TEST(ScreenshotTest, WaitsForImagesStillLoadingInsideTheComponent)
{
    // A picture decoded in the background, nested below the component's root
    // item: the shot shows it, not the empty item behind it.
    QImage blue(16, 16, QImage::Format_RGB32);
    // A QImage built from a size starts with uninitialised pixels, so it has to be filled before
    // it is saved.
    blue.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(blue.save(&buffer, "PNG"));
    test::TestHome home;
    const auto file = home.path() / "Picture.qml";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the render reads it.
    std::ofstream(file) << "import QtQuick\nItem {\n  Item {\n    anchors.fill: parent\n"
                           "    Image { anchors.fill: parent; asynchronous: true; visible: status === Image.Ready\n"
                           "      source: \"data:image/png;base64,"
                        << png.toBase64().toStdString() << "\" }\n  }\n}\n";

    const auto result =
        renderScreenshot({QString::fromStdString(file.string()), QSize(40, 30), {}}, FixtureRegistry{});
    ASSERT_TRUE(std::holds_alternative<QImage>(result)) << failureOf(result).detail.toStdString();
    // Image stretches by default, so the 16 x 16 picture covers all 40 x 30 pixels; any part left
    // undrawn would not be blue.
    EXPECT_TRUE(isFilledWith(std::get<QImage>(result), Qt::blue));
}

TEST(ScreenshotTest, AFixtureSetsAStateOnTheShownViewAndThePictureWaitsForIt)
{
    // A cover that fades in over 200 ms once the fixture shows it: the shot
    // is taken when it has ended, not at the first frame after the change.
    test::TestHome home;
    const auto file = home.path() / "Fading.qml";
    // The cover has a fixed 40 x 30, the size of the shot, because the Item around it has no size
    // to fill. It starts transparent over red, so a shot taken too early shows red or a mix.
    std::ofstream(file) << "import QtQuick\nRectangle {\n  color: \"red\"\n"
                           "  Item { Rectangle { objectName: \"cover\"; width: 40; height: 30; color: \"blue\"; opacity: 0\n"
                           "    Behavior on opacity { NumberAnimation { duration: 200 } } } }\n}\n";
    FixtureRegistry fixtures;
    fixtures.add(QStringLiteral("faded-in"), [](FixtureContext& context) {
        context.shown = [](QObject& component) {
            QObject* cover = findFixtureObject(component, QStringLiteral("cover"));
            // A fatal assertion returns from this lambda alone; the render that called it goes on.
            ASSERT_TRUE(cover);
            // Setting the property starts the Behavior, so opacity climbs to 1.0 over 200 ms
            // instead of jumping there.
            cover->setProperty("opacity", 1.0);
        };
        // The exact comparison holds because the animation finishes on its target value. At 0.5
        // the picture would be half red, half blue, and the fill check would fail.
        context.ready = [](QObject& component) {
            return findFixtureObject(component, QStringLiteral("cover"))->property("opacity").toReal() == 1.0;
        };
    });
    const auto result =
        renderScreenshot({QString::fromStdString(file.string()), QSize(40, 30), QStringLiteral("faded-in")}, fixtures);
    ASSERT_TRUE(std::holds_alternative<QImage>(result)) << failureOf(result).detail.toStdString();
    EXPECT_TRUE(isFilledWith(std::get<QImage>(result), Qt::blue));
}

TEST(ScreenshotTest, FailuresSayWhatWentWrong)
{
    test::TestHome home;
    const auto plainObject = home.path() / "Plain.qml";
    std::ofstream(plainObject) << "import QtQml\nQtObject {}\n";

    struct Case {
        const char* name;
        ScreenshotRequest request;
        ScreenshotError code;
        const char* detailHas;
    };
    // Sizes appear in the detail as width x height, so QSize(0, 10) is expected as "0x10".
    const Case cases[] = {
        {"a name that is not an identifier", {QStringLiteral("AppRoot {}"), QSize(10, 10), {}},
         ScreenshotError::badComponentName, "AppRoot {}"},
        {"a type the module lacks", {QStringLiteral("NoSuchScreen"), QSize(10, 10), {}},
         ScreenshotError::componentFailed, "NoSuchScreen"},
        {"a required model missing", {QStringLiteral("Quillo.AppTesting.Swatch"), QSize(10, 10), {}},
         ScreenshotError::componentFailed, "model"},
        {"an unknown fixture lists the known ones", {QStringLiteral("AppRoot"), QSize(10, 10), QStringLiteral("nope")},
         ScreenshotError::unknownFixture, "red-swatch"},
        {"nothing to draw", {QString::fromStdString(plainObject.string()), QSize(10, 10), {}},
         ScreenshotError::notVisual, "Plain.qml"},
        {"an empty size", {QStringLiteral("AppRoot"), QSize(0, 10), {}}, ScreenshotError::badSize, "0x10"},
        {"a size beyond any screen", {QStringLiteral("AppRoot"), QSize(10, 100000), {}}, ScreenshotError::badSize,
         "10x100000"},
    };
    // Registers red-swatch, the name that the unknown-fixture row expects to find in its detail.
    const auto fixtures = swatchFixtures();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // If a render succeeds by mistake, failureOf records it and returns a default failure, so
        // the remaining rows still run.
        const auto failure = failureOf(renderScreenshot(c.request, fixtures));
        EXPECT_EQ(failure.code, c.code);
        EXPECT_TRUE(failure.detail.contains(QString::fromUtf8(c.detailHas))) << failure.detail.toStdString();
        EXPECT_FALSE(screenshotErrorText(failure.code).isEmpty());
    }
}

class ScreenshotToolTest : public test::HomeTest { };

TEST_F(ScreenshotToolTest, WritesAPNGOfTheEmptyRoot)
{
    const auto out = home() / "root.png";
    const auto run = test::runTool({QUILLO_SCREENSHOT_EXECUTABLE, "--component", "AppRoot", "--out", out.string()});
    // Checked first and fatally, so a failed run shows the tool's own output rather than an image
    // that will not load.
    ASSERT_EQ(run.exitCode, 0) << run.output;
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(out.string()), "PNG"));
    EXPECT_EQ(image.size(), QSize(393, 852));
    EXPECT_TRUE(isFilledWith(image, Qt::white));
}

// The app's root over a fixture's library makes screen models the scripts
// own, which stop the fixture's camera as they go: the tool ends cleanly.
TEST_F(ScreenshotToolTest, WritesTheAppsRootOverAFixturesLibraryAndEndsCleanly)
{
    const auto out = home() / "home.png";
    const auto run = test::runTool({QUILLO_SCREENSHOT_EXECUTABLE, "--component", "AppRoot", "--out", out.string(),
                                    "--fixture", "home-documents-light"});
    // The exit code also covers the shutdown after the picture is written, so a crash there fails
    // even with a good PNG on disk.
    ASSERT_EQ(run.exitCode, 0) << run.output;
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(out.string()), "PNG"));
    EXPECT_EQ(image.size(), QSize(393, 852));
    // The empty root is white all over, so one pixel of another colour shows that the fixture's
    // content was drawn.
    EXPECT_FALSE(isFilledWith(image, Qt::white));
}

TEST_F(ScreenshotToolTest, BadArgumentsFailWithoutWritingAFile)
{
    const auto out = (home() / "never.png").string();
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* saying;
    };
    const Case cases[] = {
        {"no component", {"--out", out}, "required"},
        {"no output", {"--component", "AppRoot"}, "required"},
        {"a size that is not WxH", {"--component", "AppRoot", "--out", out, "--size", "393"}, "WxH"},
        {"an unknown component", {"--component", "NoSuchScreen", "--out", out}, "did not load"},
        {"an unknown fixture", {"--component", "AppRoot", "--out", out, "--fixture", "nope"}, "No such fixture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv{QUILLO_SCREENSHOT_EXECUTABLE};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const auto run = test::runTool(argv);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.saying), std::string::npos) << run.output;
        // Rows share one output path, so a file written by an earlier row would fail the later
        // ones too.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST_F(ScreenshotToolTest, AnUnwritableOutputIsAnError)
{
    // The folder is not created, so the file cannot be opened. The component and default size are
    // those that succeed above, which leaves the write as the step that fails.
    const auto out = (home() / "missing-folder" / "root.png").string();
    const auto run = test::runTool({QUILLO_SCREENSHOT_EXECUTABLE, "--component", "AppRoot", "--out", out});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("Cannot write"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace quillo::app
