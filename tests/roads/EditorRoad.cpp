#include "tests/roads/Road.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace quillo::roads {
namespace {

using EditorRoad = Road;

// Another program hands a PDF over with `quillo-handoff --action edit`; the
// desktop's opener (here a stand-in on PATH that starts `quillo` with the
// link, as the desktop entry does) reaches the running app, which opens the
// document in the editor. A text item and a rectangle are placed, the text is
// moved, the move undone and redone, and the document saved: the saved file
// has the text where it was moved to and the rectangle drawn.
TEST_F(EditorRoad, HandoffTextAndRectangle)
{
    test::pdf::writeTextPDF(outside() / "Notes.pdf", std::vector<std::string>{"Meeting notes", "Second page"});
    const auto bin = userHome() / "bin";
    std::filesystem::create_directories(bin);
    {
        std::ofstream opener(bin / "xdg-open");
        opener << "#!/bin/sh\nexec \"" << QUILLO_APP_EXECUTABLE << "\" -platform offscreen \"$@\"\n";
    }
    ::chmod((bin / "xdg-open").c_str(), 0755);
    const std::string path = bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    ::setenv("PATH", path.c_str(), 1);

    QPointF textBefore;
    QPointF textAfter;
    drive([&] {
        step("skip the introduction");
        skipOnboarding();

        step("hand Notes.pdf over with quillo-handoff --action edit");
        const auto handoff =
            runAlongside({QUILLO_HANDOFF_EXECUTABLE, "--action", "edit", (outside() / "Notes.pdf").string()});
        if (handoff.exitCode != 0)
            fail("quillo-handoff failed: " + handoff.output);

        step("the editor opens on the handed-over document");
        QQuickItem& editor = item(QStringLiteral("route-editor"), nullptr, 60s);
        QQuickItem& page = item(QStringLiteral("pageCanvas-0"), &editor, 60s);
        settle(500ms);

        step("place a text item on the first page and type");
        QQuickItem& textTool = item(QStringLiteral("tool-text"), &editor);
        scrollIntoView(textTool);
        tap(textTool);
        tapAt(page, QPointF(page.width() * 0.35, page.height() * 0.45));
        waitUntil([&] { return findPrefixed(QStringLiteral("item-"), &page).size() == 1; }, "a text item is on the page");
        typeText(QStringLiteral("Handed over"));
        for (int i = 0; i < 3 && !find(QStringLiteral("mainToolbar"), &editor); ++i)
            tapAt(page, QPointF(page.width() * 0.5, page.height() * 0.9));
        item(QStringLiteral("mainToolbar"), &editor);

        step("place a rectangle");
        QQuickItem& shapes = item(QStringLiteral("tool-shapes"), &editor);
        scrollIntoView(shapes);
        tap(shapes);
        tap(item(QStringLiteral("choice-Rectangle"), &editor));
        tapAt(page, QPointF(page.width() * 0.6, page.height() * 0.7));
        waitUntil([&] { return findPrefixed(QStringLiteral("item-"), &page).size() == 2; }, "a rectangle is on the page");
        for (int i = 0; i < 3 && !find(QStringLiteral("mainToolbar"), &editor); ++i)
            tapAt(page, QPointF(page.width() * 0.5, page.height() * 0.9));
        item(QStringLiteral("mainToolbar"), &editor);

        step("move the text item");
        QQuickItem* text = findPrefixed(QStringLiteral("item-"), &page).front();
        textBefore = text->mapToScene(QPointF(0, 0));
        tap(*text);
        drag(*text, QPointF(0, -page.height() * 0.25));
        waitUntil([&] { return text->mapToScene(QPointF(0, 0)).y() < textBefore.y() - page.height() * 0.15; },
                  "the text item sits higher");
        textAfter = text->mapToScene(QPointF(0, 0));
        for (int i = 0; i < 3 && !find(QStringLiteral("mainToolbar"), &editor); ++i)
            tapAt(page, QPointF(page.width() * 0.5, page.height() * 0.9));

        step("undo the move");
        tap(item(QStringLiteral("undoChip"), &editor));
        waitUntil([&] { return std::abs(text->mapToScene(QPointF(0, 0)).y() - textBefore.y()) < 2; },
                  "the text item is back where it was placed");

        step("redo the move");
        tap(item(QStringLiteral("redoChip"), &editor));
        waitUntil([&] { return std::abs(text->mapToScene(QPointF(0, 0)).y() - textAfter.y()) < 2; },
                  "the text item is where it was moved to");
        if (findPrefixed(QStringLiteral("item-"), &page).size() != 2)
            fail("undo and redo lost an item");

        step("save the document");
        QQuickItem& save = item(QStringLiteral("savePill"), &editor);
        tap(save);
        waitUntil([&] { return !save.isEnabled() || !save.isVisible(); }, "the save ends", 60s);
        settle(500ms);
    });

    // The document the editor saved: the library's copy of the hand-off.
    std::filesystem::path saved;
    for (const auto& file : libraryFiles())
        if (file.extension() == ".pdf")
            saved = documents() / file;
    ASSERT_FALSE(saved.empty()) << "no PDF in the library";
    EXPECT_EQ(pdf::test::qpdfCheck(saved), "");
    EXPECT_EQ(pdf::test::toolPageCount(saved), 2);
    const auto words = pdf::test::toolWords(saved, 1);
    const auto handed = std::find_if(words.begin(), words.end(), [](const auto& w) { return w.text == "Handed"; });
    ASSERT_NE(handed, words.end()) << pdf::test::toolPageText(saved, 1);
    // Placed at 45 % of the page's height and moved up by a quarter of it.
    EXPECT_LT(handed->box.y, 792 * 0.32) << "the text is where it was moved to";
    // The rectangle: its outline darkens the page around 60 %, 70 %.
    const QImage picture = renderPage(saved, 1, 50);
    ASSERT_FALSE(picture.isNull());
    const QImage around = picture.copy(int(picture.width() * 0.45), int(picture.height() * 0.6),
                                       int(picture.width() * 0.3), int(picture.height() * 0.2));
    EXPECT_LT(meanLuminance(around), 250) << "no rectangle drawn near where it was placed";
}

}  // namespace
}  // namespace quillo::roads
