#include "QmlHarness.h"

#include "quillo/design/Symbols.h"

#include <gtest/gtest.h>

#include <QDir>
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

struct Sample {
    const char* name;
    const char* body;  // placed in a canvas-coloured column
    int width;
    int height;
};

// Every shared control, surface, shape and figure, in the states worth seeing.
const Sample kSamples[] = {
    {"primary-button", R"(
        PrimaryButton { width: parent.width; title: "Continue"; systemImage: "arrow.right" }
        PrimaryButton { width: parent.width; title: "Disabled"; isEnabled: false }
        PrimaryButton { width: parent.width; title: "Title alone" })", 360, 200},
    {"secondary-button", R"(
        SecondaryButton { width: parent.width; title: "Import a file"; systemImage: "square.and.arrow.down" }
        SecondaryButton { width: parent.width; title: "Cancel" })", 360, 140},
    {"suggestion-pill", R"(
        SuggestionPill { title: "Try compress"; systemImage: "sparkles.rectangle.stack" }
        SuggestionPill { title: "No symbol" })", 360, 120},
    {"import-source-card", R"(
        Row {
            spacing: 10
            ImportSourceCard { width: 110; title: "Files"; symbol: "folder" }
            ImportSourceCard { width: 110; title: "Photos"; symbol: "photo.on.rectangle" }
            ImportSourceCard { width: 110; title: "A very long source title"; symbol: "camera.viewfinder" }
        })", 360, 120},
    {"search-field", R"(
        SearchField { width: parent.width; prompt: "Search your files" }
        SearchField { width: parent.width; prompt: "Search"; text: "invoice" }
        SearchField { width: parent.width; prompt: "Search tools"; editable: false })", 360, 190},
    {"labels", R"(
        SectionLabel { label: "Recent" }
        RuledLabel { width: parent.width; title: "Documents"; count: 1234 }
        RuledLabel { width: parent.width; title: "No count" }
        MonoCapsText { text: "WORK ORDER 0501"; color: Theme.textTertiary })", 360, 130},
    {"rtl-labels", R"(
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        SectionLabel { label: "Recent" }
        RuledLabel { width: parent.width; title: "Documents"; count: 12 })", 360, 80},
    {"card-surface", R"(
        CardSurface {
            width: parent.width
            padding: 16
            Text { text: "Inside a card"; color: Theme.text; font.pixelSize: 15 }
        })", 360, 90},
    {"wordmark", R"(
        QlWordmark { size: 28 }
        QlMark { width: 44; height: 44 }
        QlMark { width: 30; height: 44 })", 360, 150},
    {"paper-shapes", R"(
        DashedRule { width: parent.width; lineWidth: 1.5 }
        Row {
            spacing: 12
            Item {
                width: 110; height: 110
                Rectangle { anchors.fill: parent; color: "white" }
                FoldCut { anchors.fill: parent }
                FoldFlap { anchors.fill: parent }
            }
            SignatureStroke { width: 120; height: 34 }
            SignatureStroke { width: 120; height: 34; trim: 0.5 }
        })", 360, 150},
    {"folded-surface", R"(
        Row {
            spacing: 12
            Item {
                width: 160; height: 100
                FoldedSurface { anchors.fill: parent; fold: 24; radius: 16; tint: Theme.hue("teal") }
                Text { anchors.centerIn: parent; text: "Scanner"; color: Theme.text }
            }
            Item {
                width: 160; height: 100
                FoldedSurface { anchors.fill: parent; fold: 24; radius: 16; tint: Theme.hue("rust") }
            }
        })", 360, 120},
    {"scroll-edge-fade", R"(
        ScrollEdgeFade {
            width: parent.width; height: 60
            flickable: row
            ListView {
                id: row
                anchors.fill: parent
                orientation: ListView.Horizontal
                spacing: 8
                contentX: 40
                model: 12
                delegate: Rectangle {
                    required property int index
                    width: 60; height: 60; radius: 8; color: Theme.hue("navy")
                }
            }
        })", 360, 80},
    {"hues", R"(
        Row {
            spacing: 4
            Repeater {
                model: ["ink", "red", "rust", "amber", "olive", "forest", "teal", "navy", "brown"]
                Rectangle { required property string modelData; width: 36; height: 36; radius: 8
                            color: Theme.hue(modelData) }
            }
        })", 360, 60},
    {"figures", R"(
        Grid {
            columns: 2
            spacing: 6
            OnboardingFigure { kind: "scan"; width: 170; height: 150 }
            OnboardingFigure { kind: "edit"; width: 170; height: 150 }
            OnboardingFigure { kind: "convert"; width: 170; height: 150; s: 0.85 }
            OnboardingFigure { kind: "phone"; width: 170; height: 150 }
        })", 360, 320},
};

QString sampleQml(const Sample& sample)
{
    return QStringLiteral("import QtQuick\nimport Quillo.Design\n"
                          "Rectangle {\n color: Theme.canvas\n"
                          " Column {\n  x: 16; y: 16; width: parent.width - 32; spacing: 12\n%1\n }\n}\n")
        .arg(QString::fromUtf8(sample.body));
}

// More than one colour: something was drawn on the canvas.
bool hasDrawing(const QImage& image)
{
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

void saveIfAsked(const QImage& image, const std::string& name)
{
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
            const QStringList warnings = harness.takeWarnings();
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
            EXPECT_TRUE(hasDrawing(image));
            saveIfAsked(image, std::string(sample.name) + "-" + appearance);
        }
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
            saveIfAsked(image, "onboarding-sheet" + std::to_string(page + 1) + "-" + appearance);
        }
    }
}

TEST(QmlComponentsTest, FilePreviewShowsAnImage)
{
    QmlHarness harness;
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
        EXPECT_EQ(QColor(image.pixel(180, 150)), QColor(39, 68, 111)) << "the picture fills the sheet's middle";
        saveIfAsked(image, std::string("file-preview-") + appearance);
    }
}

TEST(QmlComponentsTest, UnknownSymbolsAndColoursWarn)
{
    QmlHarness harness;
    const QImage image = harness.render(QStringLiteral("import QtQuick\nimport Quillo.Design\n"
                                                       "Rectangle { color: Theme.color(\"nope\")\n"
                                                       " SymbolIcon { name: \"no.such.symbol\" } }\n"),
                                        100, 100, QStringLiteral("light"));
    const QStringList warnings = harness.takeWarnings();
    EXPECT_TRUE(warnings.join('\n').contains("no symbol named no.such.symbol")) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings.join('\n').contains("no palette colour named nope"));
}

TEST(QmlComponentsTest, EverySymbolNamedInTheModuleIsInTheTable)
{
    const char* source = std::getenv("QUILLO_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::filesystem::path dir = std::filesystem::path(source) / "quillo/design/qml";
    const std::regex named(R"re((?:name|systemImage|symbol)\s*:\s*(?:[^"\n]*\?\s*)?"([a-z0-9.]+)"(?:\s*:\s*"([a-z0-9.]+)")?)re");
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string content = text.str();
        for (std::sregex_iterator it(content.begin(), content.end(), named), end; it != end; ++it) {
            for (std::size_t group = 1; group < it->size(); ++group) {
                if (!(*it)[group].matched)
                    continue;
                ++seen;
                EXPECT_TRUE(symbolCodepoint((*it)[group].str()))
                    << (*it)[group].str() << " in " << entry.path().filename();
            }
        }
    }
    EXPECT_GT(seen, 5);
}

}  // namespace
}  // namespace quillo::design::test
