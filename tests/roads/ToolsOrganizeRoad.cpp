// The Organize tiles: compress, split, reorder, number, combine, properties.

#include "tests/roads/ToolsRoad.h"

#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"

#include <QQuickWindow>

#include <functional>

namespace quillo::roads {
namespace {

namespace fs = std::filesystem;

// The flow writes a compressed copy beside the original; the checks read that copy with outside
// tools for its structure and its page count.
TEST_F(ToolsRoad, Compress)
{
    drive([&] {
        skipOnboarding();
        openTile("compress");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        step("choose a level and compress");
        // The long wait belongs here, as the levels show only once the picker has given way; the
        // tap on the next line then looks the same level up again.
        item(names::level("aggressive"), &cover, 60s);
        tap(names::level("aggressive"), &cover);
        tap(item(names::actionButton, &cover));
        // Returns once the arrival screen itself has loaded, not just its cover, so the library is
        // read after the result was saved.
        waitForArrival(&cover);
    });
    const fs::path out = onlyNewDocument();
    // onlyNewDocument() reports a failure and returns an empty path unless exactly one PDF was
    // added; stopping here keeps the tools below from running on no file.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(pdf::test::qpdfCheck(out), "");
    EXPECT_EQ(pdf::test::toolPageCount(out), 3);
}

// Escape on the keyboard does what the swipe down of a cover does: the
// flow's cover closes, from its first step and from a later one alike.
TEST_F(ToolsRoad, EscapeClosesTheFlow)
{
    drive([&] {
        skipOnboarding();
        // Both passes run in one session, so the second also shows that the tile opens a new flow
        // after Escape has closed the last.
        for (const bool later : {false, true}) {
            openTile("compress");
            QQuickItem& cover = item(names::routeFlow);
            if (later) {
                chooseDocument(&cover);
                // Waiting for a level makes sure that Escape is pressed on the later step and not
                // while the picker is still giving way.
                item(names::level("aggressive"), &cover, 60s);
            } else {
                item(names::pickerPhase, &cover);
            }
            step(later ? "press Escape on the level step" : "press Escape on the picker");
            key(Qt::Key_Escape);
            waitUntil([&] { return find(names::routeFlow) == nullptr; }, "the flow's cover closes");
            // The tile must be back in view, since the next pass opens the flow from it again.
            item(names::tile("compress"));
        }
    });
}

TEST_F(ToolsRoad, Split)
{
    drive([&] {
        skipOnboarding();
        openTile("split");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        step("select page 2 and extract it");
        // This name counts pages from 1, while kPages counts from 0: page 2 here is kPages[1] in
        // the check of the text below.
        tap(item(names::pageNumbered(2), &cover, 60s));
        QQuickItem& extract = item(names::extractButton, &cover);
        tap(extract);
        waitForArrival(&cover);
    });
    const fs::path out = onlyNewDocument();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(pdf::test::qpdfCheck(out), "");
    EXPECT_EQ(pdf::test::toolPageCount(out), 1);
    EXPECT_EQ(pdf::test::toolPageText(out, 1), kPages[1]);
}

TEST_F(ToolsRoad, ReorderPages)
{
    drive([&] {
        skipOnboarding();
        openTile("reorderPages");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        step("select the first page, rotate it and save");
        // pageAt() goes by position and starts at 0, unlike the page number used to pick a page in
        // Split.
        tap(item(names::pageAt(0), &cover, 60s));
        tap(item(names::rotateButton, &cover));
        tap(item(names::saveButton, &cover));
        waitForArrival(&cover);
    });
    const fs::path out = onlyNewDocument();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(pdf::test::qpdfCheck(out), "");
    const auto pages = pdf::test::toolPages(out);
    ASSERT_EQ(pages.size(), 3u);
    // Any turn of the first page will do, whichever way the button rotates; the second page still
    // at 0 shows that only the selected page was turned.
    EXPECT_NE(pages[0].rotation, 0);
    EXPECT_EQ(pages[1].rotation, 0);
}

// The pages are dragged into a new order, the first onto the last's place
// with the mouse held still first, then the new middle one onto the first's
// with a finger, then the last onto the first's with a plain mouse drag (no
// hold): the saved file holds them in that order.
TEST_F(ToolsRoad, ReorderPagesByDragging)
{
    drive([&] {
        skipOnboarding();
        openTile("reorderPages");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        // Drags the tile at one position onto the tile at another. The tiles are looked up anew on
        // each call, because every drop changes which page a position holds. held counts for the
        // mouse only: a touch drag is always given the lifted condition.
        const auto dragOnto = [&](int from, int to, bool touch, bool held = true) {
            QQuickItem& source = item(names::pageAt(from), &cover, 60s);
            QQuickItem& target = item(names::pageAt(to), &cover);
            // The tiles may still be sliding into place after the last drop; their centres are
            // measured only after this pause.
            settle(300ms);
            const QPointF start = source.mapToScene(QPointF(source.width() / 2, source.height() / 2));
            const QPointF end = target.mapToScene(QPointF(target.width() / 2, target.height() / 2));
            // A long press lifts the tile: it shows as being dragged.
            const auto lifted = [&] { return source.property("isDragging").toBool(); };
            // An empty function means there is no lift to wait for, so the mouse moves off at
            // once. Both branches of the choice are spelled out as std::function because a lambda
            // and an empty function share no type.
            if (touch)
                touchDragWindow(start, end, 20, lifted);
            else
                dragWindow(start, end, 20, held ? std::function<bool()>(lifted) : std::function<bool()>());
        };
        // The grid's order: each tile's page entry, by position.
        const auto order = [&] {
            std::vector<quint64> ids;
            for (int i = 0; i < 3; ++i) {
                QQuickItem* page = find(names::pageAt(i), &cover);
                // A tile missing for a moment counts as 0, so a wait that compares the order
                // simply goes on instead of reading a null item.
                ids.push_back(page ? page->property("entryId").value<quint64>() : 0);
            }
            return ids;
        };
        // With a, b, c as the pages at the start, the drags give b c a, then c b a, then a c b.
        // Each wait below is written against this first list, and each must be met before the next
        // drag, which goes by position.
        const auto first = order();
        step("drag the first page onto the third with the mouse");
        dragOnto(0, 2, false);
        waitUntil([&] { return order() == std::vector<quint64>{first[1], first[2], first[0]}; },
                  "the first page is last");
        step("drag the second page onto the first with a finger");
        dragOnto(1, 0, true);
        waitUntil([&] { return order() == std::vector<quint64>{first[2], first[1], first[0]}; },
                  "the pages are in reverse");
        step("drag the third page onto the first with the mouse, without holding it first");
        dragOnto(2, 0, false, false);
        waitUntil([&] { return order() == std::vector<quint64>{first[0], first[2], first[1]}; },
                  "the last page is first");
        step("save");
        tap(item(names::saveButton, &cover));
        waitForArrival(&cover);
    });
    const fs::path out = onlyNewDocument();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(pdf::test::qpdfCheck(out), "");
    EXPECT_EQ(pdf::test::toolPageTexts(out), (std::vector<std::string>{kPages[0], kPages[2], kPages[1]}));
}

// Unlike the flows that leave a new file, the editor writes the library document in place, so the
// checks read kDocument itself.
TEST_F(ToolsRoad, PageNumbers)
{
    drive([&] {
        skipOnboarding();
        QQuickItem& editor = openInEditor("pageNumbers");
        step("apply the page numbers");
        QQuickItem& bar = item(names::numberingBar, &editor);
        tap(item(names::applyButton, &bar));
        // The bar closing tells that the numbers were applied; saving waits for it.
        waitUntil([&] { return find(names::numberingBar, &editor) == nullptr; }, "the bar closes");
        saveInEditor(editor);
    });
    const auto file = documents() / kDocument;
    EXPECT_EQ(pdf::test::qpdfCheck(file), "");
    ASSERT_EQ(pdf::test::toolPageCount(file), 3);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        // The pages' own text has no digits: a number on the page is its page number.
        EXPECT_NE(pdf::test::toolPageText(file, page).find(std::to_string(page)), std::string::npos)
            << pdf::test::toolPageText(file, page);
    }
}

// Combine: the library document and a second one chosen, merged in the
// order chosen and saved beside them.
TEST_F(ToolsRoad, Combine)
{
    // Written after the report, which the fixture's constructor makes, so the appendix is the
    // newer of the two and comes first in the list.
    test::pdf::writeTextPDF(documents() / "Appendix.pdf", std::vector<std::string>{"Appendix of figures"});
    drive([&] {
        skipOnboarding();
        openTile("combine");
        QQuickItem& cover = item(names::routeMerge);
        step("choose both documents");
        // The order of these two taps sets the order of the merged pages: position 0 is the
        // appendix, position 1 the report.
        tap(item(names::available(0), &cover, 60s));
        tap(item(names::available(1), &cover));
        tap(item(names::mergeCountButton, &cover));
        step("merge them in that order and save");
        tap(item(names::mergeButton, &cover));
        tap(item(names::saveButton, &cover, 60s));
        waitForArrival(&cover);
    });
    std::vector<fs::path> merged;
    // newDocuments() leaves out only the report, so the appendix has to be sorted out here;
    // onlyNewDocument() would count two files and fail.
    for (const auto& file : newDocuments())
        if (file.filename() != "Appendix.pdf")
            merged.push_back(file);
    ASSERT_EQ(merged.size(), 1u) << "one merged document beside the two kept";
    EXPECT_EQ(pdf::test::qpdfCheck(merged[0]), "");
    auto texts = pdf::test::toolPageTexts(merged[0]);
    ASSERT_EQ(texts.size(), 4u);
    // Newest first in the list: the appendix, then the report's pages in their order.
    const std::vector<std::string> ordered{"Appendix of figures", kPages[0], kPages[1], kPages[2]};
    EXPECT_EQ(texts, ordered);
    EXPECT_EQ(pdf::test::toolPageCount(documents() / "Appendix.pdf"), 1) << "the originals are kept";
    EXPECT_EQ(pdf::test::toolPageCount(documents() / kDocument), 3);
}

// Properties: what the document says about itself, as pdfinfo reads it; Done
// writes nothing.
TEST_F(ToolsRoad, Properties)
{
    const auto file = documents() / kDocument;
    const auto info = test::runTool({"pdfinfo", file.string()}).output;
    const auto producerAt = info.find("Producer:");
    ASSERT_NE(producerAt, std::string::npos) << info;
    // The 9 is the length of "Producer:". From "Producer:   Name" this takes what follows the
    // label up to the end of the line, and the next line drops the leading spaces, leaving "Name".
    std::string producer = info.substr(producerAt + 9, info.find('\n', producerAt) - producerAt - 9);
    producer.erase(0, producer.find_first_not_of(' '));
    // Time and size are taken before the app starts on the document, to be compared once it has
    // closed the flow.
    const auto before = fs::last_write_time(file);
    const auto bytes = fs::file_size(file);
    drive([&] {
        skipOnboarding();
        openTile("properties");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        step("read the properties");
        const auto value = [&](int row) { return item(names::value(row), &cover).property("text").toString(); };
        // This wait also stands for the whole list being filled in: the rows checked after it are
        // read once, without waiting for their text.
        waitUntil([&] { return value(8).toStdString() == producer; }, "the producer pdfinfo reads shows", 60s);
        EXPECT_EQ(value(0), QStringLiteral("Quarterly Report"));
        EXPECT_EQ(value(1), QStringLiteral("3"));
        EXPECT_EQ(value(11), QStringLiteral("No"));
        step("press Done, then Close");
        tap(item(names::actionButton, &cover));
        // Close is tapped only after the busy sign has gone, so the work started by Done is over
        // by then.
        waitUntil([&] { return find(names::busy, &cover) == nullptr; }, "the flow is done");
        tap(item(names::closeButton, &cover));
        waitUntil([&] { return find(names::routeFlow) == nullptr; }, "the flow closes");
    });
    EXPECT_EQ(fs::last_write_time(file), before);
    EXPECT_EQ(fs::file_size(file), bytes);
    EXPECT_TRUE(newDocuments().empty());
}

}  // namespace
}  // namespace quillo::roads
