// The tiles that translate: a document, and the camera live.

#include "tests/roads/ToolsRoad.h"

#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace quillo::roads {
namespace {

namespace fs = std::filesystem;

// Translate Document: the library document translated on this machine into
// the language its installed pair offers, and the translation saved as a
// document whose pages read as that pair translates their text.
TEST_F(ToolsRoad, TranslateDocument)
{
    const auto pairs = test::runTool({"apertium", "-l"});
    if (pairs.output.find("eng-spa") == std::string::npos)
        GTEST_SKIP() << "needs the English to Spanish pair of apertium (scripts/setup installs it)";
    drive([&] {
        skipOnboarding();
        openTile("translateDocument");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        step("save the translation once the pages are translated");
        QQuickItem& save = item(names::saveButton, &cover, 60s);
        waitUntil([&] { return save.property("isEnabled").toBool(); }, "the translation can be saved", 90s);
        tap(save);
        waitForArrival(&cover);
    });
    const fs::path out = onlyNewDocument();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(pdf::test::qpdfCheck(out), "");
    EXPECT_EQ(pdf::test::toolPageCount(out), 3);
    // Word for word as the pair itself translates the first page's line.
    const auto expected = test::runTool({"sh", "-c", "printf '%s' \"$0\" | apertium eng-spa", kPages[0]});
    std::string word;
    std::istringstream words(expected.output);
    const std::string text = pdf::test::toolPageText(out, 1);
    while (words >> word) {
        if (word.size() > 3) {
            EXPECT_NE(text.find(word), std::string::npos) << word << " in: " << text;
        }
    }
}

// Translate Document on a landscape page: the page is shown at its own
// shape, as wide as it is, never stretched into a portrait box.
TEST_F(ToolsRoad, TranslatesALandscapePageAtItsShape)
{
    test::pdf::writeTextPDF(documents() / kDocument,
                            std::vector<test::pdf::FixturePage>{{kPages[0], graphics::Size{842, 595}}});
    drive([&] {
        skipOnboarding();
        openTile("translateDocument");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        step("the page shows at its shape");
        QQuickItem& page = item(names::translatedPage(0), &cover, 60s);
        waitUntil([&] { return page.width() > 0 && std::abs(page.height() / page.width() - 595.0 / 842) < 0.02; },
                  "the page's box has the page's shape", 30s);
        settle(1s);
        EXPECT_NEAR(page.height() / page.width(), 595.0 / 842, 0.02) << "and keeps it";
    });
}

// Live Translate: the camera reads the photographed page's printed lines
// live; with Spanish chosen in the target sheet each line shows its
// translation over the picture; keeping the view saves it as a one-page
// document and opens the document translation on it, whose saved
// translation holds the page's lines in Spanish.
TEST_F(ToolsRoad, LiveTranslate)
{
    const auto pairs = test::runTool({"apertium", "-l"});
    if (pairs.output.find("eng-spa") == std::string::npos)
        GTEST_SKIP() << "needs the English to Spanish pair of apertium (scripts/setup installs it)";
    filmPagePhoto();
    // As apertium itself translates a text, unknown words unmarked.
    const auto apertium = [&](const std::string& text, bool alongside) {
        const std::vector<std::string> argv{"sh", "-c", "printf '%s' \"$0\" | apertium -u eng-spa", text};
        return alongside ? runAlongside(argv).output : test::runTool(argv).output;
    };
    std::string keptLine;        // a line the camera read, as it read it
    std::string keptTranslation;  // and its label over the picture
    drive([&] {
        skipOnboarding();
        openTile("liveTranslate");
        QQuickItem& camera = item(names::routeCamera, nullptr, 60s);
        QObject* live = &liveTranslation(camera);

        step("the camera reads the page's lines, English into English");
        QQuickItem& layer = item(names::liveTranslateLayer, &camera, 60s);
        QQuickItem& source = item(names::sourceName, &layer, 60s);
        waitUntil([&] { return source.property("text").toString() == QStringLiteral("English"); },
                  "the language of the page is recognised", 90s);
        QQuickItem& status = item(names::liveStatus, &layer);
        waitUntil([&] { return live->property("lineCount").toInt() >= 2; }, "the page's lines are read", 60s);
        // Nothing is translated while the page is in the target's language:
        // the pill tells what the scanner reads.
        EXPECT_TRUE(status.isVisible());
        itemContainingText(QStringLiteral(" lines\u2026"), &status);
        screenshot("reading");

        step("choose Spanish in the target sheet");
        tap(item(names::targetButton, &layer));
        QQuickItem& sheet = item(names::liveLanguageSheet, nullptr);
        QQuickItem& search = item(names::search, &sheet);
        tap(search);
        typeText(QStringLiteral("Span"));
        QQuickItem& list = item(names::languages, &sheet);
        waitUntil([&] { return list.property("count").toInt() == 1; }, "the search keeps one language");
        tap(itemContainingText(QStringLiteral("Spanish"), &list));
        waitUntil([&] { return !sheet.property("active").toBool() || !sheet.isVisible(); }, "the sheet closes");
        waitUntil([&] { return live->property("targetCode").toString() == QStringLiteral("es"); },
                  "Spanish is the target");
        itemWithText(QStringLiteral("Spanish"), &layer);

        step("the lines show their translations over the picture");
        const auto translated = [&] {
            for (const QVariant& entry : live->property("items").toList()) {
                const QVariantMap line = entry.toMap();
                if (line.value(QStringLiteral("hasTranslation")).toBool() &&
                    line.value(QStringLiteral("transcript")).toString().size() > 8)
                    return line;
            }
            return QVariantMap{};
        };
        waitUntil([&] { return !translated().isEmpty(); }, "a line is translated", 90s);
        const QVariantMap line = translated();
        keptLine = line.value(QStringLiteral("transcript")).toString().toStdString();
        keptTranslation = line.value(QStringLiteral("translation")).toString().toStdString();
        // Its label over the picture, and no pill over the translations.
        itemWithText(QString::fromStdString(keptTranslation), &layer);
        waitUntil([&] { return !status.isVisible(); }, "the reading pill gives way to the translations");
        for (const std::string& word : longWords(apertium(keptLine, true)))
            EXPECT_NE(keptTranslation.find(word), std::string::npos) << word << " in: " << keptTranslation;
        screenshot("translated");

        step("keep the view as a translated document");
        QQuickItem& keep = item(names::keepTranslation, &camera);
        waitUntil([&] { return keep.isEnabled(); }, "the view can be kept");
        tap(keep);
        step("the document translation opens on the kept page and saves");
        QQuickItem& cover = item(names::routeFlow, nullptr, 60s);
        waitUntil([&] { return find(names::routeCamera) == nullptr; }, "the camera closes");
        QQuickItem& save = item(names::saveButton, &cover, 60s);
        waitUntil([&] { return save.property("isEnabled").toBool(); }, "the translation can be saved", 120s);
        tap(save);
        waitForArrival(&cover);
    });
    ::unsetenv("QUILLO_CAMERA");
    EXPECT_NE(keptTranslation, keptLine) << "the label is a translation";

    // The kept view's translation alone: the kept page was its input only.
    const auto added = newDocuments();
    ASSERT_EQ(added.size(), 1u) << "the translation, with no untranslated copy beside it";
    const fs::path translation = added[0];
    EXPECT_FALSE(fs::exists(documents() / "Translate.pdf"));
    EXPECT_TRUE(translation.filename().string().starts_with("Translate")) << translation;
    EXPECT_EQ(pdf::test::qpdfCheck(translation), "");
    EXPECT_EQ(pdf::test::toolPageCount(translation), 1);
    // The camera's picture under the translation, as the camera's JPEG.
    const auto images = pdf::test::toolImages(translation);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].encoding, "jpeg");
    EXPECT_EQ(images[0].width, 1512);
    EXPECT_EQ(images[0].height, 2016);
    const std::string text = pdf::test::toolPageText(translation, 1);
    const std::string printed = "Total due within thirty days";
    const auto expected = longWords(apertium(printed, false));
    ASSERT_FALSE(expected.empty());
    for (const std::string& word : expected)
        EXPECT_NE(text.find(word), std::string::npos) << word << " in: " << text;
}

}  // namespace
}  // namespace quillo::roads
