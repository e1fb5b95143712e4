/*
 * Renders the module's components offscreen and judges them by pixels, geometry and the warnings
 * they cause. A test keeps one harness for all its passes and takes the warnings after each pass,
 * so that a failure belongs to the sample, page or appearance named in the trace. The check of the
 * onboarding cards builds its own window, because it needs the live items after layout and not a
 * picture of them. The last test draws nothing: it scans the QML sources for symbol names and
 * looks each one up in the C++ table.
 */
#include "QmlHarness.h"

#include "quillo/design/Symbols.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace quillo::design::test {
namespace {

// The name is both the value given to the gallery's "only" property and the start of the
// screenshot's file name; width and height are the size of the window it is rendered in.
struct Sample {
    const char* name;
    int width;
    int height;
};

// The gallery's sections, each rendered on its own at the size it needs.
const Sample kSamples[] = {
    {"primary-button", 360, 200},
    {"secondary-button", 360, 140},
    {"suggestion-pill", 360, 120},
    {"import-source-card", 360, 120},
    {"search-field", 360, 190},
    {"labels", 360, 130},
    {"rtl-labels", 360, 80},
    {"card-surface", 360, 90},
    {"wordmark", 360, 150},
    {"paper-shapes", 360, 150},
    {"folded-surface", 360, 120},
    {"scroll-edge-fade", 360, 80},
    {"hues", 360, 60},
    {"figures", 360, 320},
};

QString sampleQml(const Sample& sample)
{
    return QStringLiteral("import QtQuick\nimport Quillo.Design\nDesignGallery { only: \"%1\" }\n")
        .arg(QString::fromUtf8(sample.name));
}

// More than one colour: something was drawn on the canvas.
bool hasDrawing(const QImage& image)
{
    // render() returns a null image when the QML cannot be built. That counts as nothing drawn,
    // and has to be caught before the first pixel is read.
    if (image.isNull())
        return false;
    // Each sampled pixel is compared with the top left corner. Taking every second column and row
    // keeps this quick: a 360 by 200 image needs at most 180 * 100 = 18,000 reads, and the first
    // different pixel ends the search.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

void saveIfAsked(const QImage& image, const std::string& name)
{
    // Without the variable nothing is written. The results of making the folder and saving the
    // image are not checked, so a folder that cannot be written does not fail a test.
    if (const char* dir = std::getenv("QUILLO_SCREENSHOT_DIR")) {
        QDir().mkpath(QString::fromUtf8(dir));
        image.save(QString::fromUtf8(dir) + "/" + QString::fromStdString(name) + ".png");
    }
}

TEST(QmlComponentsTest, EverySampleRendersInBothAppearancesWithoutWarnings)
{
    QmlHarness harness;
    for (const auto& sample : kSamples) {
        for (const char* appearance : {"light", "dark"}) {
            SCOPED_TRACE(std::string(sample.name) + " " + appearance);
            const QImage image = harness.render(sampleQml(sample), sample.width, sample.height, appearance);
            // Taking the warnings also empties the list, so those of one sample are not counted
            // against the next.
            const QStringList warnings = harness.takeWarnings();
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
            EXPECT_TRUE(hasDrawing(image));
            saveIfAsked(image, std::string(sample.name) + "-" + appearance);
        }
    }
}

TEST(QmlComponentsTest, TheWholeGalleryRenders)
{
    QmlHarness harness;
    for (const char* appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        const QImage image = harness.render(
            QStringLiteral("import QtQuick\nimport Quillo.Design\nDesignGallery {}\n"), 360, 2000, appearance);
        const QStringList warnings = harness.takeWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
        EXPECT_TRUE(hasDrawing(image));
    }
}

TEST(QmlComponentsTest, OnboardingSheetsRender)
{
    QmlHarness harness;
    for (int page = 0; page < 4; ++page) {
        for (const char* appearance : {"light", "dark"}) {
            SCOPED_TRACE(std::to_string(page) + " " + appearance);
            const QString qml = QStringLiteral(
                                    "import QtQuick\nimport Quillo.Design\n"
                                    "OnboardingScreen { model: OnboardingModel { page: %1 } }\n")
                                    .arg(page);
            const QImage image = harness.render(qml, 390, 844, appearance);
            const QStringList warnings = harness.takeWarnings();
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
            EXPECT_TRUE(hasDrawing(image));
            // Pages count from 0 but the file names from 1: page 0 in light is saved as
            // "onboarding-sheet1-light.png".
            saveIfAsked(image, "onboarding-sheet" + std::to_string(page + 1) + "-" + appearance);
        }
    }
}

// On the narrowest phone every ticked point of every sheet wraps inside its
// card instead of running past the card's edge.
TEST(QmlComponentsTest, OnboardingPointsStayInsideTheCard)
{
    QmlHarness harness;
    constexpr int width = 320;
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        auto root = harness.create(QStringLiteral("import QtQuick\nimport Quillo.Design\n"
                                                  "OnboardingScreen { width: %1; height: 700; model: OnboardingModel { page: %2 } }\n")
                                       .arg(width)
                                       .arg(page));
        auto* item = qobject_cast<QQuickItem*>(root.get());
        // When the QML does not build, root is null and the cast passes that on; the message then
        // shows the errors that create() has collected.
        ASSERT_TRUE(item) << harness.takeWarnings().join('\n').toStdString();
        QQuickWindow window;
        window.resize(width, 700);
        item->setParentItem(window.contentItem());
        window.show();
        // Widths and wrapping are final only after the window has been shown and laid out, so the
        // points are not measured before that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        int points = 0;
        for (QQuickItem* point : itemsBelow(*item)) {
            if (point->objectName() != QLatin1String("sheetPoint") || !point->isVisible())
                continue;
            const QPointF right = point->mapToScene({point->width(), 0});
            // Pages lie side by side in the scene. At a width of 320, a point that starts at x =
            // 336 belongs to a page on the right, and one that ends at x = -16 to a page on the
            // left.
            if (right.x() < 0 || point->mapToScene({0, 0}).x() >= width)
                continue;  // a card of another page, beside this one
            ++points;
            // The right edge may reach 320 - 12 = 308 at most, which keeps a margin to the edge of
            // the screen.
            EXPECT_LE(right.x(), width - 12) << point->property("text").toString().toStdString();
            // The item can stay inside the card while its text runs out of it, as with a word too
            // long to wrap, so the width of the text is checked too. The half pixel allows for
            // rounding.
            EXPECT_LE(point->property("contentWidth").toDouble(), point->width() + 0.5);
        }
        // Without this count the test would pass even if no point had been found or all had been
        // skipped.
        EXPECT_EQ(points, 3);
        // The items go before the warnings are taken, so that their destruction is covered, and
        // while the window they are shown in still exists.
        root.reset();
        const QStringList warnings = harness.takeWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }
}

TEST(QmlComponentsTest, FilePreviewShowsAnImage)
{
    QmlHarness harness;
    // The folder is deleted together with this object, so it has to outlive both renders, which
    // load the picture from it.
    QTemporaryDir dir;
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor(39, 68, 111));
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(picture.save(path));
    for (const char* appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        const QString qml = QStringLiteral("import QtQuick\nimport Quillo.Design\n"
                                           "Item { FilePreview { url: \"%1\" } }\n")
                                .arg(QUrl::fromLocalFile(path).toString());
        const QImage image = harness.render(qml, 360, 300, appearance);
        const QStringList warnings = harness.takeWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
        ASSERT_FALSE(image.isNull());
        // (180, 150) is the centre of the 360 by 300 frame. render() waits for images to load, and
        // PNG keeps colours exactly, so the pixel can be compared without a tolerance.
        EXPECT_EQ(QColor(image.pixel(180, 150)), QColor(39, 68, 111)) << "the picture fills the sheet's middle";
        saveIfAsked(image, std::string("file-preview-") + appearance);
    }
}

// A switch that is on shows the accent on its track, in both appearances;
// one that is off shows none.
TEST(QmlComponentsTest, ASwitchThatIsOnShowsTheAccent)
{
    QmlHarness harness;
    for (const char* appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        // The small rectangle puts the accent into the same frame as the switches, so the test
        // needs no fixed colour value and works for both appearances.
        const QImage image = harness.render(QStringLiteral("import QtQuick\nimport Quillo.Design\n"
                                                           "Item {\n"
                                                           " Rectangle { width: 10; height: 10; color: Theme.accent }\n"
                                                           " AccentSwitch { x: 20; y: 0; checked: true }\n"
                                                           " AccentSwitch { x: 20; y: 60; checked: false }\n"
                                                           "}\n"),
                                            120, 120, appearance);
        EXPECT_TRUE(harness.takeWarnings().isEmpty());
        ASSERT_FALSE(image.isNull());
        const QRgb accent = image.pixel(5, 5);
        // Counts exact matches in a band 50 rows high. It starts at x = 20 to leave out the sample
        // rectangle, and the bands from 0 to 49 and from 60 to 109 do not overlap, so neither
        // switch is counted for the other.
        const auto accentPixels = [&](int top) {
            int count = 0;
            for (int y = top; y < top + 50; ++y)
                for (int x = 20; x < 120; ++x)
                    count += image.pixel(x, y) == accent;
            return count;
        };
        EXPECT_GT(accentPixels(0), 100) << "the switch that is on";
        EXPECT_EQ(accentPixels(60), 0) << "the switch that is off";
    }
}

TEST(QmlComponentsTest, UnknownSymbolsAndColoursWarn)
{
    QmlHarness harness;
    const QImage image = harness.render(QStringLiteral("import QtQuick\nimport Quillo.Design\n"
                                                       "Rectangle { color: Theme.color(\"nope\")\n"
                                                       " SymbolIcon { name: \"no.such.symbol\" } }\n"),
                                        100, 100, QStringLiteral("light"));
    // Here the warnings are what is wanted. They are joined into one text, so their order and any
    // further warnings do not matter.
    const QStringList warnings = harness.takeWarnings();
    EXPECT_TRUE(warnings.join('\n').contains("no symbol named no.such.symbol")) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings.join('\n').contains("no palette colour named nope"));
}

TEST(QmlComponentsTest, EverySymbolNamedInTheModuleIsInTheTable)
{
    // The variable has to name the root of the source tree; the test fails without it instead of
    // passing with nothing scanned.
    const char* source = std::getenv("QUILLO_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::filesystem::path dir = std::filesystem::path(source) / "quillo/design/qml";
    // Takes a literal value or both branches of a condition: from name: open ? "chevron.up" :
    // "chevron.down" it captures "chevron.up" and "chevron.down". Values with capitals or other
    // characters are passed over, as are names put together at run time.
    const std::regex named(R"re((?:name|systemImage|symbol)\s*:\s*(?:[^"\n]*\?\s*)?"([a-z0-9.]+)"(?:\s*:\s*"([a-z0-9.]+)")?)re");
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // The regex iterators point into this string, so it needs a name and must live as long as
        // the loop.
        const std::string content = text.str();
        for (std::sregex_iterator it(content.begin(), content.end(), named), end; it != end; ++it) {
            // Group 0 is the whole match, so the names start at 1. Group 2 stays unmatched when
            // there is no second branch.
            for (std::size_t group = 1; group < it->size(); ++group) {
                if (!(*it)[group].matched)
                    continue;
                ++seen;
                EXPECT_TRUE(symbolCodepoint((*it)[group].str()))
                    << (*it)[group].str() << " in " << entry.path().filename();
            }
        }
    }
    // Guards against a pattern or folder that no longer matches anything, which would make the
    // loop above pass without a single check.
    EXPECT_GT(seen, 5);
}

}  // namespace
}  // namespace quillo::design::test
