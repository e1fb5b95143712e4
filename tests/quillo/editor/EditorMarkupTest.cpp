/*
 * Follows ink from the canvas to the picture items stored on the pages. A pass begins markup,
 * tells the session where the pages lie on screen, adds strokes and finishes; finishing crops the
 * ink page by page and stores it as PNG images in one undo step. The canvas keeps its strokes
 * between passes, so a later pass replaces the pictures made from it. The tests check the geometry
 * and pixels of those pictures, and that undo, redo and cancel keep canvas and pages in step.
 */
#include "tests/quillo/editor/EditorTestSupport.h"

#include "platform/foundation/Files.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "quillo/editor/PageColumn.h"
#include "quillo/pdf/overlay/OverlayItem.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillo::editor::test {
namespace {

using graphics::Color;

const Color kInk{0.2, 0.4, 0.8, 1};

class EditorMarkupTest : public EditorTest {
protected:
    EditorMarkupTest() : session(open(makeDocument("Ink", std::vector<std::string>{"First", "Second"}))) { }

    // Lays the pages out 400 wide from the session's current count and aspects. Strokes use the
    // same coordinates as these frames.
    PageColumn column() const { return PageColumn(400, session->pageCount(), session->aspects()); }

    void draw(std::vector<graphics::Point> points, MarkupTool tool = MarkupTool::pen)
    {
        // The tool has to be set first, because the stroke below copies whatever tool the canvas
        // holds at that moment.
        session->setMarkupTool(tool);
        session->markupCanvas().addStroke({session->markupCanvas().tool(), std::move(points)});
    }

    // A markup pass as the screen runs it: begin, lay out, draw, finish.
    void pass(const std::function<void()>& drawing)
    {
        session->beginMarkup();
        // Finishing needs the frames to tell which page a stroke lies on, and it empties them
        // again, so each pass has to set them anew.
        session->setMarkupPageFrames(column().frameMap());
        drawing();
        session->finishMarkup();
    }

    std::vector<OverlayItem> pictures(std::int64_t page) const
    {
        std::vector<OverlayItem> out;
        for (const auto& item : session->items(page))
            if (item.isAnnotationImage())
                out.push_back(item);
        return out;
    }

    std::unique_ptr<EditorSession> session;
};

TEST_F(EditorMarkupTest, TheToolFollowsTheSettings)
{
    // At the width where the pen draws 6, the highlighter draws 24. Its opacity is replaced and
    // not multiplied: a colour at 0.1 still comes out at 0.4.
    struct Case {
        const char* name;
        MarkupTool tool;
        Color color;
        ink::InkingTool want;
    } cases[] = {
        {"a pen draws as set", MarkupTool::pen, kInk, {ink::InkType::pen, kInk, 6}},
        {"a highlighter is a broad translucent marker", MarkupTool::highlighter, kInk,
         {ink::InkType::marker, {0.2, 0.4, 0.8, 0.4}, 24}},
        {"a translucent colour still ends at 0.4", MarkupTool::highlighter, {1, 0, 0, 0.1},
         {ink::InkType::marker, {1, 0, 0, 0.4}, 24}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session->setMarkupColor(c.color);
        session->setMarkupTool(c.tool);
        EXPECT_EQ(session->currentMarkupTool(), c.want);
        EXPECT_EQ(session->markupCanvas().tool(), c.want);
    }
    session->setMarkupTool(MarkupTool::eraser);
    EXPECT_EQ(session->markupCanvas().tool().type, ink::InkType::eraser);
}

TEST_F(EditorMarkupTest, AStrokeAcrossTwoPagesGivesEachItsOwnClippedPicture)
{
    const auto frames = column();
    const auto first = frames.frame(0), second = frames.frame(1);
    ASSERT_NEAR(second.y, first.maxY() + 14, 1e-9);
    // One stroke running from 80 above the first page's bottom, across the gap, to 80 below the
    // second page's top.
    pass([&] { draw({{100, first.maxY() - 80}, {100, second.y + 80}}); });

    const auto top = pictures(0), bottom = pictures(1);
    ASSERT_EQ(top.size(), 1u);
    ASSERT_EQ(bottom.size(), 1u);
    // The stroke (6 wide, 3 each side) grown by 6, cut at the page's bottom edge.
    const graphics::Rect crop{100 - 9, first.maxY() - 89, 18, 89};
    EXPECT_NEAR(top[0].center.x, (crop.midX() - first.x) / first.width, 1e-9);
    // The column starts at y = 0, so unlike x, this needs no page origin subtracted.
    EXPECT_NEAR(top[0].center.y, crop.midY() / first.height, 1e-9);
    EXPECT_NEAR(top[0].size.height, crop.height / first.height, 1e-9);
    // The second part reaches from the page's top to 80 + 9 = 89 below it, so its centre lies at
    // 44.5.
    EXPECT_NEAR(bottom[0].center.y, 89.0 / 2 / second.height, 1e-9) << "cut at the second page's top";
    EXPECT_EQ(top[0].annotationRole, OverlayItem::AnnotationRole::markup);

    const auto& png = std::get<OverlayItem::Image>(top[0].kind).payload.data();
    const auto image = imaging::decode(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 36) << "two pixels a point";
    // The tiny amount taken off keeps a rounding error from pushing the height up by a whole
    // pixel; here 89 * 2 gives 178.
    EXPECT_EQ(image->height, static_cast<int>(std::ceil(crop.height * 2 - 1e-9)));
    const auto file = home() / "top.png";
    // Written to disk so that a separate program can judge the encoding, since the decoder used
    // above belongs to the same code base.
    foundation::files::writeFileAtomically(file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    const auto check = quillo::test::runTool({"pngcheck", file.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;

    EXPECT_EQ(session->history(), std::vector<std::string>{"Markup"});
    EXPECT_FALSE(session->isMarkingUp());
    EXPECT_TRUE(session->markupPageFrames().empty());
    EXPECT_TRUE(session->hasUnsavedChanges());
}

TEST_F(EditorMarkupTest, TheEraserTakesPixelsOffThePictureNotStrokesOffTheCanvas)
{
    pass([&] {
        draw({{60, 100}, {300, 100}});
        // Crosses the pen line at (180, 100), which is the point probed as erased below.
        draw({{180, 60}, {180, 140}}, MarkupTool::eraser);
    });
    EXPECT_EQ(session->markupCanvas().drawing().size(), 2u);
    const auto picture = pictures(0);
    ASSERT_EQ(picture.size(), 1u);
    const auto image = imaging::decode(std::get<OverlayItem::Image>(picture[0].kind).payload.data());
    ASSERT_TRUE(image);
    // The crop starts 9 points left of the stroke's start, 9 above its line.
    const auto alpha = [&](double x, double y) { return image->at(int((x - 51) * 2), int((y - 91) * 2)) >> 24; };
    EXPECT_EQ(alpha(180, 100), 0u) << "erased";
    EXPECT_EQ(alpha(100, 100), 255u) << "still inked";
}

TEST_F(EditorMarkupTest, APassReplacesOnlyWhatThisCanvasMade)
{
    // Markup stored with the document: its strokes are in no canvas.
    session->commit({}, 0);
    pass([&] { draw({{50, 50}, {80, 80}}); });
    syncWait(session->document().save());
    ASSERT_FALSE(session->errorMessage());
    // The new session begins with an empty canvas, so the picture loaded from the file cannot be
    // traced to any stroke it holds.
    session = open(documentAt("Ink.pdf"));
    ASSERT_EQ(pictures(0).size(), 1u);
    const auto stored = pictures(0)[0].id;

    pass([&] { draw({{200, 200}, {250, 250}}); });
    // The canvas still has the previous pass's stroke, so this pass draws both into one new
    // picture and drops the earlier one.
    pass([&] { draw({{200, 300}, {250, 350}}); });
    const auto now = pictures(0);
    ASSERT_EQ(now.size(), 2u) << "the stored picture and one of this canvas, not three";
    EXPECT_TRUE(now[0].id == stored || now[1].id == stored);
}

TEST_F(EditorMarkupTest, UndoingAPassTakesItsInkOffTheCanvasAndRedoPutsItBack)
{
    pass([&] { draw({{50, 50}, {80, 80}}); });
    // Kept to compare after the redo, which has to bring back exactly these strokes and not only
    // the picture.
    const auto inked = session->markupCanvas().drawing();
    session->undo();
    EXPECT_TRUE(session->markupCanvas().drawing().empty());
    EXPECT_TRUE(pictures(0).empty());
    session->redo();
    EXPECT_EQ(session->markupCanvas().drawing(), inked);
    EXPECT_EQ(pictures(0).size(), 1u);

    session->undo();
    // The undone pass left the history, so the one "Markup" entry checked below belongs to this
    // pass without strokes.
    pass([] {});
    EXPECT_TRUE(pictures(0).empty()) << "undone ink does not come back with the next pass";
    EXPECT_EQ(session->history(), std::vector<std::string>{"Markup"}) << "an empty pass is still a step";
}

TEST_F(EditorMarkupTest, CancelPutsTheCanvasBackAsItWasAtTheStart)
{
    pass([&] { draw({{50, 50}, {80, 80}}); });
    const auto before = session->markupCanvas().drawing();
    const auto pages = session->pages();
    session->beginMarkup();
    // Takes away a stroke from the earlier pass, so cancelling has to restore old ink as well as
    // drop the new stroke.
    session->undoLastStroke();
    draw({{10, 10}, {20, 20}});
    session->cancelMarkup();
    EXPECT_EQ(session->markupCanvas().drawing(), before);
    EXPECT_EQ(session->pages(), pages);
    EXPECT_FALSE(session->isMarkingUp());

    session->beginMarkup();
    EXPECT_TRUE(session->hidesItem(pictures(0)[0])) << "the canvas shows its pictures itself";
}

}  // namespace
}  // namespace quillo::editor::test
