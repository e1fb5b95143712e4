/*
 * Runs watermarks and page numbers through an editor session on a three-page document. Both work
 * alike: a bar is opened, settings are changed, and applying puts one item with the matching role
 * on each page as a single undo step. While a bar is open the session hides the items already
 * there and offers live previews in their place. The tests read the result back from the session's
 * pages by role and from its history labels.
 */
#include "tests/quillo/editor/EditorTestSupport.h"

#include "platform/graphics/Canvas.h"
#include "quillo/pdf/overlay/OverlayItem.h"
#include <gtest/gtest.h>

#include <set>

namespace quillo::editor::test {
namespace {

using Role = OverlayItem::AnnotationRole;

class EditorAnnotationsTest : public EditorTest {
protected:
    EditorAnnotationsTest() : session(open(makeDocument("Three", std::vector<std::string>{"1", "2", "3"}))) { }

    // Gathers copies from all pages in page order, so the result stays usable after the session's
    // pages change.
    std::vector<OverlayItem> withRole(Role role) const
    {
        std::vector<OverlayItem> out;
        for (const auto& [page, list] : session->pages())
            for (const auto& item : list)
                if (item.annotationRole == role)
                    out.push_back(item);
        return out;
    }

    std::unique_ptr<EditorSession> session;
};

TEST_F(EditorAnnotationsTest, AWatermarkLandsOnEveryPageOnceInOneStep)
{
    session->beginWatermark();
    EXPECT_TRUE(session->isEditingWatermark());
    session->setWatermarkText("");
    session->applyWatermark();
    const auto first = withRole(Role::watermark);
    ASSERT_EQ(first.size(), 3u);
    // A set drops duplicates, so three entries show that each page's watermark has an id of its
    // own and can be addressed separately.
    std::set<foundation::Uuid> ids;
    for (const auto& item : first) {
        ids.insert(item.id);
        EXPECT_EQ(item.center, (graphics::Point{0.5, 0.5}));
        EXPECT_EQ(item.rotation, -30);
        EXPECT_EQ(std::get<OverlayItem::Text>(item.kind).style.string, "WATERMARK") << "an empty text shows the placeholder";
    }
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_FALSE(session->isEditingWatermark());
    // Kept as a whole to compare with later: undoing the second watermark must restore the very
    // same items, ids included, not just similar ones.
    const auto afterFirst = session->pages();

    // The bar is closed by now; the setting and the apply work without opening it again.
    session->setWatermarkTiled(true);
    session->applyWatermark();
    const auto second = withRole(Role::watermark);
    ASSERT_EQ(second.size(), 3u) << "a second watermark replaces the first";
    EXPECT_EQ(std::get<OverlayItem::TiledText>(second[0].kind).spacing, 0.34);
    EXPECT_EQ(second[0].size, (graphics::Size{1.0, 1.0}));
    session->undo();
    EXPECT_EQ(session->pages(), afterFirst);

    // The undo above put the first watermark back, so there is something to remove here. The
    // second call further down finds none and must leave the history length alone.
    session->removeWatermark();
    EXPECT_TRUE(withRole(Role::watermark).empty());
    EXPECT_EQ(session->history().back(), "Remove watermark");
    const auto steps = session->history().size();
    session->removeWatermark();
    EXPECT_EQ(session->history().size(), steps) << "nothing to remove records nothing";
}

TEST_F(EditorAnnotationsTest, OpeningTheBarTakesTheSettingsOfTheWatermarkThere)
{
    // This watermark sits on page index 1 only, and its text, size, colour and opacity are what
    // the bar is expected to pick up.
    OverlayItem red{foundation::Uuid::random(), OverlayItem::Text{{"SECRET", 0.12, 0xFF0000, 0.5, true}}, {0.5, 0.5},
                    {0.7, 0.2}, -30, false, true, Role::watermark};
    session->commit({red}, 1);
    // Set to tiled first, so that the false read after opening the bar can only come from the
    // plain text watermark on the page.
    session->setWatermarkTiled(true);
    session->beginWatermark();
    EXPECT_FALSE(session->watermarkTiled());
    EXPECT_EQ(session->watermarkText(), "SECRET");
    EXPECT_EQ(session->watermarkColor(), graphics::Color::rgb(0xFF0000));
    EXPECT_EQ(session->watermarkSize(), 0.12);
    EXPECT_EQ(session->watermarkOpacity(), 0.5);
    EXPECT_TRUE(session->hidesItem(red));
    // Page index 0 holds no watermark, yet it gets a preview, because the bar shows what applying
    // would put on every page.
    EXPECT_EQ(session->livePreviewItems(0).size(), 1u);
    session->closeWatermark();
    EXPECT_FALSE(session->hidesItem(red));
}

TEST_F(EditorAnnotationsTest, PageNumbersReadAsTheirStyleSays)
{
    struct Case {
        const char* name;
        PageNumberStyle style;
        std::int64_t page, count;
        const char* want;
    } cases[] = {
        {"plain", PageNumberStyle::plain, 3, 5, "3"},
        {"page n", PageNumberStyle::pageN, 3, 5, "Page 3"},
        {"page n of m", PageNumberStyle::pageNofM, 3, 5, "Page 3 of 5"},
    };
    // The static function takes the page number as people count it, from 1, and does no shifting
    // of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EditorSession::pageNumberText(c.page, c.count, c.style), c.want);
    }

    session->setNumberStyle(PageNumberStyle::pageNofM);
    session->setNumberSpot(PageNumberSpot::topCenter);
    // Here the page is an index from 0, so 2 reads as "Page 3", and the count comes from the
    // session's three pages.
    const auto item = session->pageNumberItem(2);
    EXPECT_EQ(std::get<OverlayItem::Text>(item.kind).style.string, "Page 3 of 3");
    EXPECT_EQ(item.center, (graphics::Point{0.5, 0.06}));
    EXPECT_EQ(item.annotationRole, Role::numbering);
}

TEST_F(EditorAnnotationsTest, TheNumberingBarPreviewsOverTheNumbersItHides)
{
    session->removePageNumbers();
    EXPECT_TRUE(session->history().empty()) << "no numbers, no step";
    // Both bars are begun in a row with nothing applied, so the single history entry checked below
    // comes from the numbering alone.
    session->beginWatermark();
    session->beginNumbering();
    EXPECT_FALSE(session->isEditingWatermark()) << "one bar at a time";
    session->applyPageNumbers();
    const auto numbers = withRole(Role::numbering);
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_EQ(session->history(), std::vector<std::string>{"Page numbers"});

    session->beginNumbering();
    EXPECT_TRUE(session->hidesItem(numbers[0]));
    // With the numbers hidden, the preview for index 1 is the one item shown in their place; it
    // reads "Page 2" in the style the session starts with.
    const auto preview = session->livePreviewItems(1);
    ASSERT_EQ(preview.size(), 1u);
    EXPECT_EQ(std::get<OverlayItem::Text>(preview[0].kind).style.string, "Page 2");
    session->closeNumbering();
    EXPECT_FALSE(session->hidesItem(numbers[0]));
    EXPECT_TRUE(session->livePreviewItems(1).empty());

    // Opening a path with no document behind it still gives a session, only one with zero pages.
    auto empty = open(documentAt("Missing.pdf"));
    ASSERT_EQ(empty->pageCount(), 0);
    empty->beginNumbering();
    empty->applyPageNumbers();
    EXPECT_FALSE(empty->isEditingNumbering());
    EXPECT_TRUE(empty->history().empty()) << "a document without pages only closes the bar";
}

}  // namespace
}  // namespace quillo::editor::test
