/*
 * Drives the whole document editor screen without a view: opening, tools, sheets, saving,
 * hand-offs and the page list, mostly checking the stored PDF with outside tools. The fixture
 * opens a screen over a library, router and clock of the test's own, and its callbacks append to
 * lists the tests read. Actions start tasks on the main executor, so a test calls settle() before
 * looking at results, and advance() when a timed step is due. A view's reports, such as a sheet
 * having closed, are made by hand. The EditorPageCells tests near the end check layout arithmetic
 * alone.
 */
#include "quillo/editor/DocumentEditorScreen.h"

#include "platform/concurrency/Clock.h"
#include "platform/foundation/Files.h"
#include "platform/imaging/Image.h"
#include "platform/print/PrintServer.h"
#include "quillo/capture/PrintService.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/pdf/overlay/OverlayItem.h"
#include "tests/platform/print/CupsPdfQueue.h"
#include "tests/platform/vision/fixtures/TextImages.h"
#include "tests/quillo/editor/EditorTestSupport.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/support/Tools.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <map>

namespace quillo::editor::test {
namespace {

namespace fs = std::filesystem;
using pdf::test::toolPages;
using pdf::test::toolPageText;
using quillo::test::runTool;
using std::chrono::milliseconds;
using Bar = DocumentEditorScreen::Bar;
using Content = DocumentEditorScreen::Content;
using Cover = EditorToolPanels::Cover;
using Sheet = DocumentEditorScreen::Sheet;

void expectQpdfCheck(const fs::path& file)
{
    // qpdf exits with a code other than 0 for warnings as well as errors, so a file it merely
    // complains about fails too.
    const auto check = runTool({"qpdf", "--check", file.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

class DocumentEditorScreenTest : public EditorTest {
protected:
    // The screen goes before any member is destroyed, while the clock, router, library and signal
    // spy it works with still exist.
    ~DocumentEditorScreenTest() override { screen.reset(); }

    using Print = std::function<bool(const fs::path&, const std::string&)>;

    // Opening again destroys the previous screen, so a reference from an earlier call is dead
    // afterwards. The dismissal spy starts again from zero, while library.reloads, changes and the
    // other recorders carry on counting across screens.
    DocumentEditorScreen& open(const storage::StoredDocument& document,
                               std::optional<navigation::EditorTool> tool = std::nullopt, bool routed = true,
                               Print print = {})
    {
        // Without a print function of its own a test gets one that notes the file and job name and
        // reports success, so nothing reaches a real printer.
        if (!print)
            print = [this](const fs::path& file, const std::string& name) {
                printed.emplace_back(file, name);
                return true;
            };
        DocumentEditorScreen::Services services{this->services(), library, routed ? &router : nullptr, &clock,
                                                std::move(print),
                                                [this](const fs::path& file) { shown.push_back(file); },
                                                16u << 20, {}};
        screen = std::make_unique<DocumentEditorScreen>(
            document, tool, std::nullopt,
            [this](const storage::StoredDocument& changed) { changes.push_back(changed); }, std::move(services));
        // Attached before appear(), so that a dismissal during opening would be counted too.
        dismissals = std::make_unique<QSignalSpy>(screen.get(), &DocumentEditorScreen::dismissed);
        screen->appear();
        settle();
        return *screen;
    }

    // This and session() go through the current screen, so after another open() they give the new
    // document's objects.
    EditorModel& model() { return *screen->model(); }
    EditorSession& session() { return screen->session(); }

    // Runs the main executor until the screen's work is done; the page-jump
    // reset may keep sleeping on the virtual clock.
    void settle()
    {
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] {
            // One task may still be asleep when the clock has a pending sleep, because only
            // advance() can wake it. With no sleep pending, no task may be left.
            const std::size_t sleeping = clock.pendingCount() > 0 ? 1 : 0;
            return screen->runningTasks() <= sleeping && model().runningTasks() == 0 && !screen->isWorking();
        }));
    }
    void advance(milliseconds by)
    {
        // A sleep that had not begun yet would be measured from the already advanced time and wake
        // too late. The second run lets the woken tasks do their work.
        concurrency::MainExecutor::shared().runUntilIdle();  // every sleep has begun
        clock.advance(by);
        concurrency::MainExecutor::shared().runUntilIdle();
    }

    concurrency::VirtualClock clock;
    CountingLibrary library;
    navigation::ToolRouter router;
    std::vector<std::pair<fs::path, std::string>> printed;
    std::vector<fs::path> shown;
    std::vector<storage::StoredDocument> changes;
    std::unique_ptr<DocumentEditorScreen> screen;
    std::unique_ptr<QSignalSpy> dismissals;
};

std::vector<std::string> pagesOf(int count)
{
    std::vector<std::string> texts;
    // The texts count from 1 while page indexes count from 0: index 3 holds "Page 4".
    for (int i = 1; i <= count; ++i)
        texts.push_back("Page " + std::to_string(i));
    return texts;
}

TEST_F(DocumentEditorScreenTest, TheOpeningPageJumpLandsOnceAndIsClearedOnTheClock)
{
    // The requested page is clamped to the document. Page 7 of 3 lands on index 2 and writes
    // visiblePage once; -4 becomes 0, which is already visible, so nothing is written although the
    // list is still asked to scroll.
    struct Case {
        const char* name;
        std::optional<int> openingPage;
        int pages;
        int landsOn;    // the visible page
        int asksFor;    // the jump asked of the list, -1 for none
        int pageWrites;  // visiblePage notifications the jump makes
    } cases[] = {
        {"beyond the last page lands on the last", 7, 3, 2, 2, 1},
        {"the first page writes nothing but still asks", 0, 3, 0, 0, 0},
        {"no page asked for, no jump", std::nullopt, 3, 0, -1, 0},
        {"a negative page is the first", -4, 3, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first letter of the case name keeps the file names apart, as the page counts are
        // equal: Jump3b, Jump3t, Jump3n and Jump3a.
        const auto document = makeDocument(std::string("Jump") + std::to_string(c.pages) + c.name[0],
                                           pagesOf(c.pages));
        DocumentEditorScreen::Services services{this->services(), library, &router, &clock, {}, {}, 1u << 20, {}};
        // Built here rather than through open(), which passes no opening page and calls appear()
        // before a test could attach its spies.
        screen = std::make_unique<DocumentEditorScreen>(document, std::nullopt, c.openingPage, nullptr,
                                                        std::move(services));
        QSignalSpy pageWrites(screen->model(), &EditorModel::visiblePageChanged);
        QSignalSpy asks(screen.get(), &DocumentEditorScreen::scrollToPageChanged);
        screen->appear();
        settle();
        EXPECT_EQ(model().pageCount(), c.pages);
        EXPECT_EQ(model().visiblePage(), c.landsOn);
        EXPECT_EQ(screen->scrollToPage(), c.asksFor);
        EXPECT_EQ(pageWrites.count(), c.pageWrites);
        EXPECT_EQ(screen->hasJumped(), c.openingPage.has_value());

        // 399 ms and then 1 ms test both sides of the 400 ms boundary.
        advance(milliseconds(399));
        EXPECT_EQ(screen->scrollToPage(), c.asksFor) << "held until 0.4 s have passed";
        advance(milliseconds(1));
        EXPECT_EQ(screen->scrollToPage(), -1);
        // A jump makes two notifications, one for the target and one for the return to -1.
        EXPECT_EQ(asks.count(), c.asksFor >= 0 ? 2 : 0);

        // Pages added later change the count again: the list does not jump again.
        session().setVisiblePage(1);
        screen->addPages()->addBlankPage();
        settle();
        EXPECT_EQ(model().pageCount(), c.pages + 1);
        EXPECT_EQ(asks.count(), c.asksFor >= 0 ? 2 : 0) << "no second jump";
        screen.reset();
    }
}

TEST_F(DocumentEditorScreenTest, RevealingAnItemScrollsToItsPageAndTheRequestClears)
{
    auto& s = open(makeDocument("Reveal", pagesOf(4)));
    const auto item = textItem("far", {0.5, 0.5});
    // The item goes on the page with index 3 while page 0 is visible, so reveal() has to change
    // the page as well as ask for the scroll.
    session().commit({item}, 3);
    model().reveal(QString::fromStdString(item.id.text()));
    EXPECT_EQ(model().visiblePage(), 3);
    EXPECT_EQ(s.scrollToPage(), 3) << "Show scrolls the list";
    advance(DocumentEditorScreen::kJumpHold);
    EXPECT_EQ(s.scrollToPage(), -1);
    EXPECT_EQ(model().scrollTarget(), -1) << "cleared with the jump, so the same item can be shown again";
    model().reveal(QString::fromStdString(item.id.text()));
    EXPECT_EQ(s.scrollToPage(), 3);
}

TEST_F(DocumentEditorScreenTest, TheRequestedToolOpensOncePerPresentation)
{
    auto& s = open(makeDocument("Tool", pagesOf(5)), navigation::EditorTool::text);
    ASSERT_EQ(model().pageCount(), 5);
    EXPECT_TRUE(model().placing()->isActive());
    EXPECT_EQ(model().placing()->hint(), "Tap the page to place the text.");
    // Placement sizes are fractions of the page: half its width and 0.08 of its height.
    EXPECT_EQ(model().placing()->size(), QSizeF(0.5, 0.08));
    EXPECT_FALSE(s.showsHeader()) << "an armed placement hides the title row";
    EXPECT_EQ(s.bottomBar(), Bar::Placing);

    s.panels()->cancelPlacement();
    EXPECT_FALSE(model().placing()->isActive());
    EXPECT_TRUE(s.showsHeader());
    EXPECT_EQ(s.bottomBar(), Bar::Toolbar);
    // A cover of the editor's own closing shows the screen again: no new visit.
    s.appear();
    // This second appear() comes after the placement was cancelled, so a tool that opened again
    // would show as an active placement.
    settle();
    EXPECT_FALSE(model().placing()->isActive()) << "the tool does not open a second time";

    // Signature and paper size open as covers and leave the toolbar in place, while shapes and
    // fields bring a bar of their own. The watermark tool shows its bar without any open panel,
    // hence the empty optional.
    struct Case {
        navigation::EditorTool tool;
        std::optional<EditorPanel> panel;
        Cover cover;
        Bar bar;
    } cases[] = {
        {navigation::EditorTool::signature, EditorPanel::signature, Cover::Signature, Bar::Toolbar},
        {navigation::EditorTool::paperSize, EditorPanel::paperSize, Cover::PaperSize, Bar::Toolbar},
        {navigation::EditorTool::shapes, EditorPanel::shapes, Cover::NoCover, Bar::Shapes},
        {navigation::EditorTool::fields, EditorPanel::fields, Cover::NoCover, Bar::Fields},
        {navigation::EditorTool::watermark, std::nullopt, Cover::NoCover, Bar::Watermark},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.tool)));
        auto& t = open(makeDocument(std::string("Tool-") + std::string(rawValue(c.tool)), pagesOf(1)), c.tool);
        EXPECT_EQ(session().openPanel(), c.panel);
        EXPECT_EQ(t.panels()->cover(), c.cover);
        EXPECT_EQ(t.bottomBar(), c.bar);
        t.panels()->closeToolPanel();
        EXPECT_EQ(t.panels()->cover(), Cover::NoCover);
        // The two kinds part here. Closing the signature cover clears its panel, so nothing is
        // expected to be open; for shapes there was no cover to close, and the shapes panel must
        // still be open.
        EXPECT_EQ(session().openPanel(), c.cover == Cover::NoCover ? c.panel : std::nullopt)
            << "dismissing the cover never closes a bar's panel";
    }
}

TEST_F(DocumentEditorScreenTest, TheSignatureCoverPlacesWhatItIsGivenAndCancelArmsNothing)
{
    auto& s = open(makeDocument("Sign", pagesOf(1)), navigation::EditorTool::signature);
    // Empty bytes stand for leaving without a signature: the cover closes and no placement is
    // armed.
    s.panels()->placeSignature({});
    EXPECT_EQ(s.panels()->cover(), Cover::NoCover);
    EXPECT_FALSE(model().placing()->isActive());

    // Opening the panel again brings the cover back for the second half, where real picture bytes
    // are given.
    session().setOpenPanel(EditorPanel::signature);
    const auto png = quillo::test::pdf::makePNG(40, 16, true);
    s.panels()->placeSignature(QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size())));
    EXPECT_EQ(s.panels()->cover(), Cover::NoCover);
    EXPECT_EQ(model().placing()->size(), QSizeF(0.42, 0.16));
    EXPECT_EQ(model().placing()->hint(), "Tap where the signature goes.");
}

TEST_F(DocumentEditorScreenTest, WhatTheFrameShowsFollowsTheModel)
{
    auto& s = open(makeDocument("Texts", pagesOf(12)));
    EXPECT_EQ(s.content(), Content::Pages);
    // The counter shows index + 1, so index 0 reads as 1 and index 11 as 12.
    EXPECT_EQ(s.pageCounterText(), "1 / 12");
    model().setVisiblePage(11);
    EXPECT_EQ(s.pageCounterText(), "12 / 12");

    // The reset button appears from 1.02 on, but the text has one decimal, so 1.02 shows the
    // button and still reads 1.0×.
    struct Zoom {
        double zoom;
        bool shows;
        const char* text;
    } zooms[] = {{1.01, false, "1.0×"}, {1.02, true, "1.0×"}, {1.5, true, "1.5×"}, {4, true, "4.0×"}};
    for (const auto& z : zooms) {
        SCOPED_TRACE(z.zoom);
        s.setZoom(z.zoom);
        EXPECT_EQ(s.showsZoomReset(), z.shows);
        EXPECT_EQ(s.zoomResetText(), z.text);
    }
    // The loop left the zoom at 4. The single change counted below is markup setting it to 1,
    // which also shows that beginning a rename did not touch it.
    QSignalSpy zoomed(&s, &DocumentEditorScreen::zoomChanged);
    s.rename()->begin();  // nothing to do with the zoom
    model().markup()->begin();
    EXPECT_EQ(s.zoom(), 1.0) << "markup starts at zoom 1";
    EXPECT_FALSE(s.showsZoomReset());
    EXPECT_EQ(zoomed.count(), 1);
    EXPECT_FALSE(s.showsHeader());
    EXPECT_EQ(s.pageCounterText(), "12 / 12") << "the counter stays during markup";
    model().markup()->cancel();
    EXPECT_EQ(s.zoom(), 1.0);
    EXPECT_TRUE(s.showsHeader());

    QSignalSpy badge(&s, &DocumentEditorScreen::itemBadgeChanged);
    // With nothing added the badge has a word of its own instead of a count, and tapping it opens
    // no sheet and gives no feedback.
    EXPECT_EQ(s.itemBadgeText(), "ORIGINAL");
    EXPECT_EQ(s.itemBadgeAccessibleName(), "Original document, nothing added");
    s.tapItemBadge();
    EXPECT_EQ(s.openSheet(), Sheet::NoSheet) << "nothing to list";
    EXPECT_TRUE(haptics.empty());
    session().commit({textItem("a", {0.3, 0.3})}, 0);
    EXPECT_EQ(s.itemBadgeText(), "1 ITEM");
    // A commit replaces the page's items rather than adding to them: after one item and then
    // three, the badge says 3 and not 4. The badge changed once for each commit, which makes the
    // count of 2.
    session().commit({textItem("a", {0.3, 0.3}), shapeItem({0.6, 0.6}), shapeItem({0.6, 0.8})}, 0);
    EXPECT_EQ(s.itemBadgeText(), "3 ITEMS");
    EXPECT_EQ(s.itemBadgeAccessibleName(), "3 items on this document");
    EXPECT_EQ(badge.count(), 2);
    s.tapItemBadge();
    EXPECT_EQ(s.openSheet(), Sheet::Items);
    EXPECT_EQ(haptics, std::vector<EditorHaptic>{EditorHaptic::selection});

    EXPECT_EQ(s.undoAccessibleName(), "Undo " + model().undoHistory()->undoLabel());
    EXPECT_EQ(s.redoAccessibleName(), "Redo");
    model().undoHistory()->undo();
    EXPECT_EQ(s.redoAccessibleName(), "Redo " + model().undoHistory()->redoLabel());
    // Without this check the comparison above would also pass with an empty label.
    EXPECT_FALSE(model().undoHistory()->redoLabel().isEmpty());

    // Hiding the header and bars does not disable the tools: "pages" still switches between grid
    // and list, and the same action goes both ways.
    s.setImmersive(true);
    EXPECT_FALSE(s.showsHeader());
    EXPECT_EQ(s.bottomBar(), Bar::NoBar);
    s.performTool("pages");
    EXPECT_EQ(s.content(), Content::Grid);
    s.performTool("pages");
    EXPECT_EQ(s.content(), Content::Pages);
    s.performTool("preview");
    EXPECT_EQ(s.previewURL(), QUrl::fromLocalFile(QString::fromStdString(libraryFile(s.document()).string())).toString())
        << "the stored file itself, not the working copy";
}

TEST_F(DocumentEditorScreenTest, LeavingSavesReloadsTheLibraryAndCloses)
{
    const auto document = makeDocument("Leave", pagesOf(2));
    auto& s = open(document);
    // Nothing was changed in this visit, yet leaving still reloads the library once and dismisses
    // the screen once.
    s.leave();
    settle();
    EXPECT_EQ(dismissals->count(), 1);
    EXPECT_EQ(library.reloads, 1);

    auto& t = open(document);
    session().commit({textItem("Kept on leaving", {0.5, 0.3}, {0.6, 0.06})}, 1);
    t.leave();
    settle();
    // Still 1, because open() made a new spy, whereas the reload count goes on to 2 from the first
    // visit.
    EXPECT_EQ(dismissals->count(), 1);
    EXPECT_EQ(library.reloads, 2);
    // Items are committed by index from 0 and the tools count pages from 1, so index 1 is looked
    // up as page 2.
    EXPECT_NE(toolPageText(libraryFile(document), 2).find("Kept on leaving"), std::string::npos);
    expectQpdfCheck(libraryFile(document));
}

TEST_F(DocumentEditorScreenTest, LeavingAfterAFailedSaveStaysAndOffersToLeaveWithoutSaving)
{
    const auto document = makeDocument("Unsafe", pagesOf(2));
    // The bytes are taken before anything happens, so the comparison at the end shows that neither
    // the failed save nor leaving without saving touched the stored file.
    const std::string before = foundation::files::readFile(libraryFile(document));
    auto& s = open(document);
    session().commit({textItem("not saved", {0.5, 0.5})}, 0);
    // Removing the original is what makes the save fail; the stored document itself is left alone.
    fs::remove(*session().originalURL());  // the copy every save is burnt from is gone

    s.leave();
    settle();
    EXPECT_EQ(dismissals->count(), 0) << "the work is not safe: the editor stays";
    EXPECT_FALSE(model().errorMessage().isEmpty());
    EXPECT_TRUE(s.offersLeaveWithoutSaving());
    EXPECT_TRUE(model().hasUnsavedChanges());
    EXPECT_EQ(library.reloads, 0);

    // The second way out skips the save that cannot succeed, but it still reloads the library and
    // dismisses the screen like an ordinary leave.
    s.leaveWithoutSaving();
    settle();
    EXPECT_EQ(dismissals->count(), 1);
    EXPECT_EQ(library.reloads, 1);
    EXPECT_EQ(foundation::files::readFile(libraryFile(document)), before);
}

TEST_F(DocumentEditorScreenTest, HandOffsSaveFirstAndOpenTheFlowOnlyOnceTheEditorHasGone)
{
    const auto document = makeDocument("Hand", pagesOf(3));
    auto& s = open(document);
    session().commit({textItem("Saved before reorder", {0.5, 0.3}, {0.6, 0.06})}, 0);
    bool flowBeforeDismissal = false;
    // Notes whether the router already had a flow at the moment of dismissal. Looking afterwards
    // could not tell the order of the two events, as both have happened by then.
    QObject::connect(&s, &DocumentEditorScreen::dismissed, [&] { flowBeforeDismissal = router.flowKind().has_value(); });
    s.openMore();
    s.chooseMoreAction(QStringLiteral("reorder"));
    EXPECT_EQ(s.openSheet(), Sheet::NoSheet) << "the choice closes the sheet";
    EXPECT_EQ(dismissals->count(), 0) << "and waits for it to have gone";
    // The screen waits for this report from the view before it runs the chosen action; without the
    // call, the save and the hand-off would not start.
    s.sheetDismissed();
    settle();
    EXPECT_EQ(dismissals->count(), 1);
    EXPECT_FALSE(flowBeforeDismissal);
    EXPECT_EQ(router.flowKind(), navigation::ToolFlowKind::reorder);
    ASSERT_TRUE(router.flowDocument());
    EXPECT_EQ(router.flowDocument()->relativePath, document.relativePath);
    EXPECT_NE(toolPageText(libraryFile(document), 1).find("Saved before reorder"), std::string::npos)
        << "the flow reads what the editor held";
    EXPECT_FALSE(s.handingOff());

    // The router is shared by the screens of this test, so its flow is cleared before the next one
    // opens.
    router.setFlow(std::nullopt);
    auto& w = open(document);
    w.chooseMoreAction(QStringLiteral("wifi"));
    w.sheetDismissed();
    settle();
    EXPECT_TRUE(router.showsNetworkShare());
    ASSERT_EQ(router.networkShareDocuments().size(), 1u);
    EXPECT_EQ(router.networkShareDocuments()[0].relativePath, document.relativePath);

    // A save that fails keeps the editor and hands nothing on.
    router.setShowsNetworkShare(false);
    auto& f = open(document);
    session().commit({textItem("lost?", {0.5, 0.5})}, 0);
    // With the original gone the save fails, so the chosen action must stop before the dismissal
    // and before the router is told anything.
    fs::remove(*session().originalURL());
    f.chooseMoreAction(QStringLiteral("extractPages"));
    f.sheetDismissed();
    settle();
    EXPECT_EQ(dismissals->count(), 0);
    EXPECT_FALSE(router.flowKind());
    EXPECT_FALSE(model().errorMessage().isEmpty());

    // Without a router the editor still closes, and nothing else opens.
    auto& n = open(document, std::nullopt, false);
    // The screen was opened with a null router, so the router checked below is the fixture's own,
    // and it must have stayed empty.
    n.chooseMoreAction(QStringLiteral("translate"));
    n.sheetDismissed();
    settle();
    EXPECT_EQ(dismissals->count(), 1);
    EXPECT_FALSE(router.flowKind());
    EXPECT_FALSE(n.handingOff());
}

TEST_F(DocumentEditorScreenTest, ASheetClosedWithoutAChoiceRunsNothing)
{
    auto& s = open(makeDocument("Swipe", pagesOf(1)));
    s.openMore();
    s.sheetDismissed();
    settle();
    EXPECT_EQ(s.openSheet(), Sheet::NoSheet);
    EXPECT_EQ(dismissals->count(), 0);
    // Closing a sheet without choosing leaves no action behind that a later dismissal could run by
    // mistake.
    EXPECT_FALSE(s.pendingMoreAction());

    s.chooseMoreAction(QStringLiteral("paperSize"));
    EXPECT_EQ(s.panels()->cover(), Cover::NoCover) << "the paper sheet waits for the more-sheet to go";
    s.sheetDismissed();
    EXPECT_EQ(s.panels()->cover(), Cover::PaperSize);
}

TEST_F(DocumentEditorScreenTest, DeleteAsksOnceThenRemovesTheFileItsEditsAndItsOriginal)
{
    const auto document = makeDocument("Doomed", pagesOf(2));
    auto& s = open(document);
    session().commit({textItem("x", {0.5, 0.5})}, 0);
    // Saving first creates the files under .edits, so that the deletion has something to clean up.
    s.save();
    settle();
    // Copied out of the session now, because the path is still needed after the document has been
    // deleted.
    const fs::path original = *session().originalURL();
    ASSERT_TRUE(fs::exists(original));
    // Counts regular files at any depth under .edits and leaves out the folders, so empty folders
    // that remain do not count as leftovers.
    const auto editFiles = [&] {
        int count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(documents() / ".edits"))
            count += entry.is_regular_file();
        return count;
    };
    ASSERT_EQ(editFiles(), 2) << "a sidecar and an original";

    s.chooseMoreAction(QStringLiteral("delete"));
    s.sheetDismissed();
    settle();
    EXPECT_TRUE(s.deletion()->isAsked());
    EXPECT_TRUE(fs::exists(libraryFile(document))) << "nothing goes before the answer";
    s.deletion()->cancel();
    // Confirming after a cancel must do nothing, because no question is open any more. The
    // deletion below asks again before it confirms.
    s.deletion()->confirm();
    settle();
    EXPECT_TRUE(fs::exists(libraryFile(document))) << "a cancelled question deletes nothing";

    s.chooseMoreAction(QStringLiteral("delete"));
    s.sheetDismissed();
    s.deletion()->confirm();
    settle();
    EXPECT_FALSE(fs::exists(libraryFile(document)));
    EXPECT_FALSE(fs::exists(original));
    EXPECT_EQ(editFiles(), 0) << "no sidecar and no original left";
    EXPECT_EQ(library.reloads, 1);
    EXPECT_EQ(dismissals->count(), 1);
}

TEST_F(DocumentEditorScreenTest, AStoreFailureOnDeleteIsShownAndTheEditorStays)
{
    fs::create_directories(documents() / "Folder");
    quillo::test::pdf::writeTextPDF(documents() / "Folder" / "Stuck.pdf", pagesOf(1));
    const auto document = documentAt("Folder/Stuck.pdf");
    auto& s = open(document);
    // Proves that the document had loaded, so the error seen later comes from the deletion and not
    // from opening.
    ASSERT_EQ(model().pageCount(), 1);
    // The folder became a file behind the editor's back: the store cannot remove the document.
    fs::remove_all(documents() / "Folder");
    // "Folder" is now a regular file, so the path Folder/Stuck.pdf runs through something that is
    // not a directory and the removal fails.
    quillo::test::pdf::writeBytes(documents() / "Folder", std::string("a file now"));
    s.chooseMoreAction(QStringLiteral("delete"));
    s.sheetDismissed();
    s.deletion()->confirm();
    settle();
    EXPECT_FALSE(model().errorMessage().isEmpty());
    EXPECT_EQ(dismissals->count(), 0);
    EXPECT_EQ(library.reloads, 0);
}

TEST_F(DocumentEditorScreenTest, OneWholeDocumentChangeAtATime)
{
    const auto document = makeDocument("Turn", pagesOf(2));
    auto& s = open(document);
    // The calls after this one come without settle() in between, so they all arrive while the
    // first rotation is at work and are refused.
    s.performTool("rotate");
    EXPECT_TRUE(s.isWorking()) << "the overlay comes up at once";
    s.performTool("rotate");
    s.addPages()->addBlankPage();
    s.chooseMoreAction(QStringLiteral("rotateAll"));
    s.sheetDismissed();
    s.leave();
    settle();
    EXPECT_FALSE(s.isWorking());
    const auto pages = toolPages(libraryFile(document));
    ASSERT_EQ(pages.size(), 2u) << "no blank page slipped in";
    // A second Rotate would have made this 180. The 0 on page 2 shows that Rotate all was refused
    // too, as it would have turned both pages.
    EXPECT_EQ(pages[0].rotation, 90) << "two quick Rotates turn once";
    EXPECT_EQ(pages[1].rotation, 0);
    // The rotation has finished by now and the screen is still open, so the request to leave was
    // dropped rather than kept for later.
    EXPECT_EQ(dismissals->count(), 0) << "leaving waits for the change";
    expectQpdfCheck(libraryFile(document));
}

TEST_F(DocumentEditorScreenTest, RotateAllAndMakeSearchableChangeTheStoredFile)
{
    const auto typed = makeDocument("All", pagesOf(3));
    auto& s = open(typed);
    s.chooseMoreAction(QStringLiteral("rotateAll"));
    s.sheetDismissed();
    settle();
    for (const auto& page : toolPages(libraryFile(typed)))
        EXPECT_EQ(page.rotation, 90);
    // pdfinfo reports the first page unless told otherwise; the loop above covers all of them.
    const auto info = runTool({"pdfinfo", libraryFile(typed).string()});
    EXPECT_NE(info.output.find("Page rot:        90"), std::string::npos) << info.output;

    using namespace quillo::test::vision;
    // A page made of a picture alone. The picture is 1000 × 500 and the page 360 × 180, both 2 to
    // 1, so the words are not distorted.
    quillo::test::vision::writeScanPDF(
        documents() / "Scan.pdf",
        {ScanPage{textImage(1000, 500, {{"Searchable words", {100, 180}}}, kLatinFamily, 64), {360, 180}, 0}});
    const auto scan = documentAt("Scan.pdf");
    // The baseline: the scan has no text layer yet, so text found later must have come from the
    // searchable action.
    EXPECT_EQ(toolPageText(libraryFile(scan), 1), "");
    auto& t = open(scan);
    t.chooseMoreAction(QStringLiteral("searchable"));
    t.sheetDismissed();
    settle();
    // Checked before the text, so that a failed recognition shows its message instead of just a
    // missing word.
    EXPECT_TRUE(model().errorMessage().isEmpty()) << model().errorMessage().toStdString();
    EXPECT_NE(toolPageText(libraryFile(scan), 1).find("Searchable"), std::string::npos);
    expectQpdfCheck(libraryFile(scan));
}

TEST_F(DocumentEditorScreenTest, PrintingSpoolsOneJobNamedQuillo)
{
    std::string whyNot;
    const auto queue = quillo::test::CupsPdfQueue::start(whyNot);
    // A machine without a usable print queue skips the test with the reason, instead of failing
    // it.
    if (!queue)
        GTEST_SKIP() << whyNot;
    const auto document = makeDocument("Printed", pagesOf(2));
    const print::PrintServer server(queue->address());
    // The function refers to the local server, so printing has to be over before the test returns.
    // Waiting for the output file further down sees to that.
    auto& s = open(document, std::nullopt, true, [&](const fs::path& file, const std::string& name) {
        return capture::PrintService::print({file}, name, server);
    });
    s.chooseMoreAction(QStringLiteral("print"));
    s.sheetDismissed();
    const auto job = queue->waitForAnyJob();
    ASSERT_TRUE(job) << "no job reached the scheduler";
    EXPECT_NE(queue->jobRecord(*job).find("Quillo"), std::string::npos);
    const auto output = queue->waitForOutput(*job);
    ASSERT_TRUE(output) << "cups-pdf wrote nothing";
    expectQpdfCheck(*output);
    EXPECT_EQ(pdf::test::toolPageCount(*output), 2);
}

TEST_F(DocumentEditorScreenTest, PagesAreAddedBlankAfterTheVisiblePageAndFromPictures)
{
    const auto document = makeDocument("Grow", pagesOf(5));
    auto& s = open(document);
    session().commit({textItem("on four", {0.5, 0.5})}, 3);
    // Index 2 is the third page, so the blank page becomes index 3, which the tools call page 4.
    // The old fourth page and its item move to page 5.
    model().setVisiblePage(2);
    s.addPages()->setShowsAddPage(true);
    s.addPages()->addBlankPage();
    settle();
    EXPECT_FALSE(s.addPages()->showsAddPage());
    EXPECT_EQ(model().pageCount(), 6);
    const fs::path file = libraryFile(document);
    EXPECT_EQ(toolPageText(file, 3), "Page 3");
    EXPECT_EQ(toolPageText(file, 4), "") << "the blank page is page 4";
    EXPECT_NE(toolPageText(file, 5).find("Page 4"), std::string::npos);
    EXPECT_NE(toolPageText(file, 5).find("on four"), std::string::npos) << "items moved on with their page";

    // Four picked files, one of them no picture: three pages, in the order picked.
    const fs::path picked = home() / "picked";
    fs::create_directories(picked);
    quillo::test::pdf::writeBytes(picked / "a.png", quillo::test::pdf::makePNG(300, 100));
    quillo::test::pdf::writeBytes(picked / "b.jpg", quillo::test::pdf::makeJPEG(100, 300));
    quillo::test::pdf::writeBytes(picked / "fake.png", std::string("not a picture at all"));
    quillo::test::pdf::writeBytes(picked / "c.png", quillo::test::pdf::makePNG(200, 200));
    s.addPages()->addPhotoPages({QString::fromStdString((picked / "a.png").string()),
                     QString::fromStdString((picked / "b.jpg").string()),
                     QString::fromStdString((picked / "fake.png").string()),
                     QString::fromStdString((picked / "c.png").string())});
    EXPECT_TRUE(s.isWorking());
    settle();
    // 6 pages and 3 readable pictures make 9; fake.png is left out without stopping the others.
    EXPECT_EQ(model().pageCount(), 9);
    const auto pages = toolPages(file);
    ASSERT_EQ(pages.size(), 9u);
    const auto shape = [](const pdf::test::ToolPage& page) { return page.size.width / page.size.height; };
    // Each new page takes the shape of its picture: 300 / 100 = 3, 100 / 300 = 1/3 and 200 / 200 =
    // 1. That these ratios appear in this sequence also proves the order.
    EXPECT_NEAR(shape(pages[6]), 3.0, 0.05);
    EXPECT_NEAR(shape(pages[7]), 1.0 / 3, 0.05);
    EXPECT_NEAR(shape(pages[8]), 1.0, 0.05);
    expectQpdfCheck(file);

    // None of them a picture: no change at all.
    s.addPages()->addPhotoPages({QString::fromStdString((picked / "fake.png").string())});
    settle();
    EXPECT_EQ(model().pageCount(), 9);
    EXPECT_TRUE(model().errorMessage().isEmpty());

    // The camera's pages go after the last page; none closes the camera only.
    s.addPages()->setShowsCamera(true);
    // Finishing with no images starts no work, so isWorking() can be checked at once without
    // settling.
    s.addPages()->finishCameraPages({});
    EXPECT_FALSE(s.addPages()->showsCamera());
    EXPECT_FALSE(s.isWorking());
}

TEST_F(DocumentEditorScreenTest, APickedPictureIsArmedAndANonPictureArmsNothing)
{
    auto& s = open(makeDocument("Picture", pagesOf(1)));
    quillo::test::pdf::writeBytes(home() / "fake.jpg", std::string("GIF89a but not really"));
    model().setShowsImagePicker(true);
    s.panels()->placePickedImage({QString::fromStdString((home() / "fake.jpg").string())});
    settle();
    EXPECT_FALSE(model().showsImagePicker());
    EXPECT_FALSE(model().placing()->isActive());
    EXPECT_TRUE(model().errorMessage().isEmpty()) << "nothing is said";

    // A photo keeps its JPEG bytes: the saved PDF takes them as they are.
    const auto photo = quillo::test::pdf::makeJPEG(64, 48);
    quillo::test::pdf::writeBytes(home() / "photo.jpg", photo);
    // Two files are picked and one picture can be armed. The bytes compared below are those of the
    // first.
    s.panels()->placePickedImage({QString::fromStdString((home() / "photo.jpg").string()),
                        QString::fromStdString((home() / "fake.jpg").string())});
    settle();
    ASSERT_TRUE(model().placing()->isActive());
    EXPECT_EQ(model().placing()->hint(), "Tap where the image goes.");
    EXPECT_EQ(model().placing()->size(), QSizeF(0.55, 0.55));
    const auto& kind = *session().pendingKind();
    ASSERT_TRUE(std::holds_alternative<OverlayItem::Image>(kind));
    EXPECT_EQ(*std::get<OverlayItem::Image>(kind).payload.bytes, photo) << "the photo's own bytes";

    // Other pictures, and JPEG bytes that do not decode.
    struct Picked {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::optional<imaging::ImageFormat> placedAs;  // none: nothing is armed
    };
    auto cut = quillo::test::pdf::makeJPEG(64, 48);
    // A third of the file still begins like a JPEG but lacks most of its data, so a check of the
    // first bytes alone would let it through.
    cut.resize(cut.size() / 3);
    const Picked pickedCases[] = {
        {"drawing.png", quillo::test::pdf::makePNG(40, 30, true), imaging::ImageFormat::png},
        {"cut.jpg", cut, std::nullopt},
    };
    for (const auto& picked : pickedCases) {
        SCOPED_TRACE(picked.name);
        // Clears what the previous pick armed; otherwise a picture that is refused would seem to
        // be active.
        session().setPendingKind(std::nullopt);
        quillo::test::pdf::writeBytes(home() / picked.name, picked.bytes);
        s.panels()->placePickedImage({QString::fromStdString((home() / picked.name).string())});
        settle();
        ASSERT_EQ(model().placing()->isActive(), picked.placedAs.has_value());
        // Nothing is armed for a refused picture, so there is no pending kind to dereference
        // below.
        if (!picked.placedAs)
            continue;
        const auto placedInfo = imaging::probe(*std::get<OverlayItem::Image>(*session().pendingKind()).payload.bytes);
        ASSERT_TRUE(placedInfo);
        EXPECT_EQ(placedInfo->format, *picked.placedAs);
    }

    // A picture far larger than a page is placed reduced to what a page shows.
    session().setPendingKind(std::nullopt);
    // The stated size is 20,000 × 1,000. The longer side comes down to 8,000, a factor of 0.4, and
    // the shorter side follows to 400, so the shape is kept.
    quillo::test::pdf::writeBytes(home() / "wide.jpg",
                                  quillo::test::pdf::withStatedSize(quillo::test::pdf::makeJPEG(16, 16), 20'000, 1'000));
    s.panels()->placePickedImage({QString::fromStdString((home() / "wide.jpg").string())});
    settle();
    ASSERT_TRUE(model().placing()->isActive());
    const auto placed = imaging::probe(*std::get<OverlayItem::Image>(*session().pendingKind()).payload.bytes);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->format, imaging::ImageFormat::jpeg) << "a photo is encoded again as a photo";
    EXPECT_EQ(placed->width, 8'000);
    EXPECT_EQ(placed->height, 400);
}

TEST_F(DocumentEditorScreenTest, RenamingTellsThePresenterOnlyWhenTheDocumentMoved)
{
    const auto document = makeDocument("Old name", pagesOf(1));
    auto& s = open(document);
    s.rename()->begin();
    EXPECT_TRUE(s.rename()->isShown());
    EXPECT_EQ(s.rename()->text(), "Old name");
    s.rename()->setText(" \t ");
    // Spaces and a tab count as a blank name: the rename closes without an error, and neither the
    // presenter nor the library hears of it.
    s.rename()->commit();
    settle();
    EXPECT_FALSE(s.rename()->isShown());
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(library.reloads, 0) << "a blank name does nothing";

    s.rename()->setText("  New name  ");
    s.rename()->commit();
    settle();
    // The spaces at both ends are trimmed before the document is renamed.
    EXPECT_EQ(model().name(), "New name");
    ASSERT_EQ(changes.size(), 1u);
    // The presenter is given the new path, the same one the session now holds, so it does not go
    // on using the old file.
    EXPECT_EQ(changes[0].relativePath, session().stored().relativePath);
    EXPECT_EQ(library.reloads, 1);
    EXPECT_TRUE(fs::exists(documents() / session().stored().relativePath));
}

// A file that does not open ends the opening state at once: the screen says
// it can't open the document, and why, instead of spinning on.
TEST_F(DocumentEditorScreenTest, BadFilesSayWhyTheyCannotOpenAndStillOpenTheTool)
{
    // Each make function runs inside the loop, just before its document opens. The last one puts a
    // regular file where the .edits folder belongs: the pages still show, but an error is
    // reported.
    struct Case {
        const char* name;
        std::function<storage::StoredDocument()> make;
        Content content;
        QString openFailure;
        bool error;
    } cases[] = {
        {"a fake .pdf",
         [&] {
             quillo::test::pdf::writeBytes(documents() / "Fake.pdf", std::string("PK\x03\x04 a zip, really"));
             return documentAt("Fake.pdf");
         },
         Content::Unreadable, "This PDF could not be opened. The file may be damaged, incomplete, or not actually a PDF.",
         false},
        {"a locked PDF",
         [&] {
             quillo::test::pdf::writeTextPDF(home() / "plain.pdf", std::vector<std::string>{"Secret"});
             quillo::test::pdf::writeEncryptedCopy(home() / "plain.pdf", documents() / "Locked.pdf", "user", "owner");
             return documentAt("Locked.pdf");
         },
         Content::Unreadable, "This PDF is password protected. Enter the password to continue.", false},
        {"a page tree that contains itself",
         [&] {
             quillo::test::pdf::writePageTreeLoopPDF(documents() / "Loop.pdf");
             return documentAt("Loop.pdf");
         },
         Content::Unreadable, "This PDF could not be opened. The file may be damaged, incomplete, or not actually a PDF.",
         false},
        {"an unreadable edit sidecar",
         [&] {
             foundation::files::writeFileAtomically(documents() / ".edits", std::string("in the way"));
             return makeDocument("Sidecar", pagesOf(2));
         },
         Content::Pages, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& s = open(c.make(), navigation::EditorTool::blur);
        EXPECT_EQ(s.content(), c.content);
        EXPECT_EQ(model().openFailure(), c.openFailure);
        EXPECT_EQ(s.placeholderText(), "Opening " + model().name());
        EXPECT_EQ(model().errorMessage().isEmpty(), !c.error);
        // Blur is the tool requested for each case, and it is armed even where no page could be
        // opened.
        EXPECT_TRUE(model().placing()->isActive()) << "the tool opens whatever the load gave";
        EXPECT_FALSE(s.hasJumped());
        // Clears the blocking file and anything the case left in .edits.
        fs::remove_all(documents() / ".edits");
    }
}

TEST_F(DocumentEditorScreenTest, OnlyTheCellsNearTheViewportExist)
{
    EditorPageCells cells;
    QAbstractItemModelTester tester(&cells, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&cells, &QAbstractItemModel::modelReset);
    std::map<std::int64_t, double> aspects;
    for (std::int64_t i = 0; i < 1000; ++i)
        aspects[i] = 612.0 / 792;
    // An aspect of 0.05 would make the page 20 times as tall as it is wide, so this entry tests
    // the cap at 10 widths.
    aspects[3] = 0.05;  // drawn 10 W tall
    aspects.erase(4);   // laid out as A4
    cells.setPages(1000, aspects);
    cells.setViewport(393, 0, 700);
    // Margins of 16 on both sides leave 393 - 32 = 361 for a page.
    const double w = 393 - 32;
    const double page = w / (612.0 / 792);
    // The sum runs from the top margin of 16 through 998 Letter pages, one capped page and one A4
    // page, then the tile of 150, a gap of 14 after each of the 1000 pages and the bottom margin
    // of 16.
    const double expected = 16 + (998 * page + 10 * w + w / (595.0 / 842)) + 150 + 14 * 1000 + 16;
    EXPECT_NEAR(cells.columnHeight(), expected, 1e-6);
    EXPECT_NEAR(cells.pageTop(4) - cells.pageTop(3), 10 * w + 14, 1e-9);
    EXPECT_NEAR(cells.pageTop(5) - cells.pageTop(4), w / (595.0 / 842) + 14, 1e-9);
    // A viewport 700 high needs only a few cells. The limits on row count and live pages guard
    // against building a cell for each of the 1000 pages.
    EXPECT_LE(cells.rowCount(), 6);
    EXPECT_EQ(cells.livePages().front(), 0);

    std::vector<int> shown;
    cells.setOnPageShown([&](int p) { shown.push_back(p); });
    const double top = cells.pageTop(500);
    cells.setViewport(393, top, top + 700);
    const auto live = cells.livePages();
    EXPECT_LE(live.size(), 8u);
    // Only membership is checked, as pages just outside the viewport may be live as well.
    EXPECT_TRUE(std::find(live.begin(), live.end(), 500) != live.end());
    EXPECT_EQ(shown, std::vector<int>{500});
    cells.setViewport(393, top + 1, top + 701);
    EXPECT_EQ(shown, std::vector<int>{500}) << "told once while it stays in view";
    // A jump brings pages into view without telling them; scrolling on from there tells again.
    cells.setJumping(true);
    // While jumping is set, page 700 counts as shown without a callback. That is why the list
    // afterwards reads 500, 701, with 700 missing.
    const double jumped = cells.pageTop(700);
    cells.setViewport(393, jumped, jumped + 700);
    cells.setJumping(false);
    EXPECT_EQ(shown, std::vector<int>{500}) << "the page jumped to is the one shown";
    const double next = cells.pageTop(701);
    cells.setViewport(393, next, next + 700);
    EXPECT_EQ(shown, (std::vector<int>{500, 701}));
    // The spy has been attached since before the first layout, so this covers each change so far:
    // cells come and go as row changes, not by resetting the model.
    EXPECT_EQ(resets.count(), 0);
    const QModelIndex first = cells.index(0);
    // Row 0 need not hold page 0, so its page is read from PageRole before the positions are
    // compared.
    EXPECT_EQ(cells.data(first, EditorPageCells::YRole).toDouble(),
              cells.pageTop(cells.data(first, EditorPageCells::PageRole).toInt()));
    // The tile follows the last page.
    EXPECT_NEAR(cells.tileY(), cells.pageTop(999) + page + 14, 1e-6);

    EditorPageCells one;
    one.setPages(1, {{0, 0.5}});
    one.setViewport(393, 0, 700);
    // The page is 361 / 0.5 = 722 tall, so the column is 16 + 722 + 14 + 150 + 16 = 918.
    EXPECT_NEAR(one.columnHeight(), 16 + w / 0.5 + 150 + 14 + 16, 1e-9);
    EditorPageCells none;
    none.setPages(0, {});
    // Without pages there is no gap either: the two margins and the tile make 182.
    EXPECT_NEAR(none.columnHeight(), 16 + 150 + 16, 1e-9);
}

TEST_F(DocumentEditorScreenTest, ANewLayoutKeepsTheReaderOnThePageTheyWereOn)
{
    EditorPageCells cells;
    QAbstractItemModelTester tester(&cells, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy moves(&cells, &EditorPageCells::viewportTopMoved);
    std::vector<int> shown;
    cells.setOnPageShown([&](int p) { shown.push_back(p); });
    cells.setPages(1000, {});  // every page laid out as A4 until the sizes arrive
    cells.setViewport(393, 0, 700);
    EXPECT_EQ(moves.count(), 0) << "the first layout has no place to keep";

    // A quarter into page 800 (with the gap after it), where a jump landed.
    const auto quarterInto = [&](int page) {
        return cells.pageTop(page) + 0.25 * (cells.pageTop(page + 1) - cells.pageTop(page));
    };
    const double top = quarterInto(800);
    cells.setViewport(393, top, top + 700);
    // Forgets the pages told while scrolling here, so the list can show that a new layout tells
    // none.
    shown.clear();
    std::map<std::int64_t, double> letter;
    for (std::int64_t i = 0; i < 1000; ++i)
        letter[i] = 612.0 / 792;
    // In the second change the arguments are worked out before setViewport() runs, so the view
    // widens with offsets from the old layout, and the model has to correct them.
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"the page sizes arrive", [&] { cells.setPages(1000, letter); }},
        {"the view widens", [&] { cells.setViewport(600, quarterInto(800), quarterInto(800) + 700); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        const double before = cells.pageTop(800);
        moves.clear();
        c.change();
        // If the layout had not moved page 800, the checks that follow would prove nothing.
        ASSERT_NE(cells.pageTop(800), before) << "the column was laid out anew";
        ASSERT_EQ(moves.count(), 1);
        // The signal carries the new top of the viewport: still a quarter into page 800, now
        // measured in the new column.
        EXPECT_NEAR(moves.front().front().toDouble(), quarterInto(800), 1e-6);
        const QModelIndex first = cells.index(0);
        EXPECT_EQ(cells.data(first, EditorPageCells::YRole).toDouble(),
                  cells.pageTop(cells.data(first, EditorPageCells::PageRole).toInt()))
            << "the cells that stay are told their new places";
        const auto live = cells.livePages();
        EXPECT_TRUE(std::find(live.begin(), live.end(), 800) != live.end());
        EXPECT_TRUE(shown.empty()) << "a new layout is no scroll";
    }
    // The view above the pages stays where it is; fewer pages than the place leave the reader at the tile.
    cells.setViewport(600, 0, 700);
    moves.clear();
    // Back to A4 heights with the view at the top. There is no page position to preserve there, so
    // no move is asked for.
    cells.setPages(1000, {});
    EXPECT_EQ(moves.count(), 0);
    cells.setViewport(600, quarterInto(800), quarterInto(800) + 700);
    shown.clear();
    cells.setPages(500, {});
    ASSERT_EQ(moves.count(), 1);
    // Page 800 no longer exists among 500 pages, so the top moves to the tile that follows the
    // last page.
    EXPECT_DOUBLE_EQ(moves.front().front().toDouble(), cells.tileY());
    EXPECT_TRUE(shown.empty());

    // A wide first page taken out: the cells after it move up, and they are told so.
    EditorPageCells few;
    QAbstractItemModelTester fewTester(&few, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // With a page width of 361, the first page is 180.5 tall and the others 722, and all four
    // begin within the viewport of 2000.
    few.setPages(4, {{0, 2.0}, {1, 0.5}, {2, 0.5}, {3, 0.5}});
    few.setViewport(393, 0, 2000);
    QSignalSpy told(&few, &QAbstractItemModel::dataChanged);
    few.setPages(3, {{0, 0.5}, {1, 0.5}, {2, 0.5}});
    // The three remaining pages are 722 tall and begin 736 apart, so the viewport of 2000 still
    // reaches all of them.
    ASSERT_EQ(few.rowCount(), 3);
    // One signal has to cover rows 0 to 2, so a view updates the remaining cells in a single step.
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told.front().at(0).toModelIndex().row(), 0);
    EXPECT_EQ(told.front().at(1).toModelIndex().row(), 2);
}

// The colour of the pixel at page fractions (x, y) of page 1 drawn by pdftoppm at 72 dpi.
std::array<int, 3> pixelAt(const fs::path& pdf, const fs::path& work, double x, double y)
{
    // pdftoppm adds .ppm to this name itself, which is why the later commands append the ending
    // and this one does not.
    const auto out = work / "pixel";
    EXPECT_EQ(runTool({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf.string(), out.string()}).exitCode,
              0);
    const auto info = runTool({"identify", "-format", "%w %h", (out.string() + ".ppm")});
    int w = 0, h = 0;
    std::sscanf(info.output.c_str(), "%d %d", &w, &h);
    // Crops one pixel and prints its channels as numbers from 0 to 255. On a 612 × 792 page, one
    // pixel per point at 72 dpi, the fractions (0.5, 0.3) give column 306 and row 237.
    const auto px = runTool({"convert", out.string() + ".ppm", "-crop",
                             "1x1+" + std::to_string(static_cast<int>(x * w)) + "+" + std::to_string(static_cast<int>(y * h)),
                             "-format", "%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]", "info:"});
    // Starts at -1, which is no valid channel value, so output that cannot be read fails the
    // comparison instead of passing as black.
    std::array<int, 3> rgb{-1, -1, -1};
    std::sscanf(px.output.c_str(), "%d %d %d", &rgb[0], &rgb[1], &rgb[2]);
    return rgb;
}

TEST_F(DocumentEditorScreenTest, TheBarsArmWhatTheyOfferAndTheSavedFileShowsIt)
{
    const auto typed = makeDocument("Bars", pagesOf(3));
    auto& s = open(typed);

    // A shape picked while an item is selected: the panel closes, the
    // selection goes, the shape is armed at 0.4 × 0.2 whatever its form.
    session().setOpenPanel(EditorPanel::shapes);
    EXPECT_EQ(s.bottomBar(), Bar::Shapes);
    s.panels()->armShape(QStringLiteral("rectangle"), true);
    EXPECT_EQ(session().openPanel(), std::nullopt);
    EXPECT_TRUE(model().placing()->isActive());
    EXPECT_EQ(model().placing()->size(), QSizeF(0.4, 0.2));
    EXPECT_EQ(model().placing()->hint(), "Tap a page to place the rectangle.");
    EXPECT_EQ(s.bottomBar(), Bar::Placing);
    // The centre of the shape goes to (0.5, 0.3), the point whose colour is sampled once the file
    // is saved.
    model().placing()->place(0, 0.5, 0.3);

    // A closed panel stays untold.
    QSignalSpy panels(&model(), &EditorModel::openPanelChanged);
    // The panel was already closed by arming the shape, so closing it again must not notify.
    s.panels()->closePanel();
    EXPECT_EQ(panels.count(), 0);

    // The tick of the forms bar, on page 1 lower down.
    session().setOpenPanel(EditorPanel::forms);
    s.panels()->armFormMark(0);
    EXPECT_EQ(model().placing()->hint(), "Tap where the tick goes.");
    EXPECT_EQ(model().placing()->size(), QSizeF(0.08, 0.06));
    model().placing()->place(0, 0.5, 0.8);
    // An index with no mark behind it also disarms what was armed before, so a later tap cannot
    // place the tick again.
    s.panels()->armFormMark(99);
    EXPECT_FALSE(model().placing()->isActive()) << "no such mark";

    // Page numbers, "Page N of M" at the bottom centre.
    model().numbering()->begin();
    EXPECT_EQ(s.bottomBar(), Bar::Numbering);
    model().numbering()->setStyle(QStringLiteral("pageNofM"));
    model().numbering()->setSpot(QStringLiteral("bottomCenter"));
    model().numbering()->apply();
    EXPECT_EQ(s.bottomBar(), Bar::Toolbar);
    model().save();
    // The saved file is read only after this, when the save has finished.
    settle();
    ASSERT_TRUE(model().errorMessage().isEmpty()) << model().errorMessage().toStdString();
    const auto file = libraryFile(typed);
    expectQpdfCheck(file);

    EXPECT_NE(toolPageText(file, 1).find("\u2713"), std::string::npos) << toolPageText(file, 1);
    const auto coral = pixelAt(file, home(), 0.5, 0.3);
    // Each channel may differ by 3, which leaves room for rounding when the page is drawn.
    EXPECT_NEAR(coral[0], 0xFF, 3);
    EXPECT_NEAR(coral[1], 0x6B, 3);
    EXPECT_NEAR(coral[2], 0x5E, 3);

    // "Page 2 of 3" centred at the foot of page 2.
    const auto words = pdf::test::toolWords(file, 2);
    std::string line;
    graphics::Rect box;
    for (const auto& word : words) {
        // Words above 792 * 0.8 = 633.6 are skipped. The page's own text also says "Page 2" and
        // would otherwise be mixed into the line.
        if (word.box.y < 792 * 0.8)
            continue;
        // The first word sets the box. Joining it with an empty rectangle could stretch the box to
        // the page corner and spoil the centre.
        if (line.empty())
            box = word.box;
        else
            box = box.unionWith(word.box);
        line += (line.empty() ? "" : " ") + word.text;
    }
    EXPECT_EQ(line, "Page 2 of 3");
    // 306 is half the page width of 612, and the box must begin below 792 * 0.9 = 712.8, in the
    // lowest tenth of the page.
    EXPECT_NEAR(box.midX(), 306, 6);
    EXPECT_GT(box.minY(), 792 * 0.9);
}

TEST_F(DocumentEditorScreenTest, ABlurredLineIsGoneFromTheSavedTextAndItsNeighboursStay)
{
    // Lines far enough apart that the blur's armed height covers one only.
    const auto typed = makeDocument("Blurred", {"Keep the heading\n\n\n\n\nAccount 7741 secret\n\n\n\n\nKeep the footer",
                                                "Second page"});
    auto& s = open(typed);

    // The page-text bar finds the lines of the visible page and where they are.
    model().pageText()->find();
    // Finding lines is a task of its own, so the list is complete only after this.
    settle();
    EXPECT_EQ(s.bottomBar(), Bar::PageText);
    const auto& lines = session().textLines();
    const auto secret = std::find_if(lines.begin(), lines.end(),
                                     [](const pdf::FoundTextLine& l) { return l.string == "Account 7741 secret"; });
    ASSERT_NE(secret, lines.end()) << lines.size() << " lines found";
    // What the bar and the text boxes read of it.
    const auto* pageText = model().pageText();
    EXPECT_FALSE(pageText->isFinding());
    EXPECT_EQ(pageText->lineCount(), static_cast<int>(lines.size()));
    // The distance from the first line is the index in the session's list. It is used on the bar's
    // list too, which must therefore keep the same order.
    const auto box = pageText->lines().at(static_cast<int>(secret - lines.begin())).toMap();
    EXPECT_EQ(box["string"].toString(), "Account 7741 secret");
    EXPECT_DOUBLE_EQ(box["y"].toDouble(), secret->rect.y);
    // The line count is one past the last valid index, the nearest value that has to be refused.
    model().pageText()->editLine(static_cast<int>(lines.size()));
    EXPECT_EQ(s.bottomBar(), Bar::PageText) << "a line past the last edits nothing";
    // The centre is taken as plain numbers before the finder is closed, so the blur can be placed
    // without its list of lines.
    const graphics::Point centre{secret->rect.midX(), secret->rect.midY()};
    model().pageText()->end();

    // The toolbar's blur, tapped onto that line: the inspector warns.
    s.performTool(QStringLiteral("blur"));
    EXPECT_EQ(s.bottomBar(), Bar::Placing);
    model().placing()->place(0, centre.x, centre.y);
    EXPECT_EQ(s.bottomBar(), Bar::Inspector);
    EXPECT_TRUE(model().selected()->isBlur());
    model().save();
    settle();
    ASSERT_TRUE(model().errorMessage().isEmpty()) << model().errorMessage().toStdString();

    const auto file = libraryFile(typed);
    expectQpdfCheck(file);
    const std::string first = toolPageText(file, 1);
    // The words must be gone from the text itself, not just covered in the picture; a tool that
    // extracts text would still find covered words.
    EXPECT_EQ(first.find("Account"), std::string::npos) << first;
    EXPECT_EQ(first.find("secret"), std::string::npos) << first;
    EXPECT_NE(first.find("Keep the heading"), std::string::npos) << first;
    EXPECT_NE(first.find("Keep the footer"), std::string::npos) << first;
    EXPECT_EQ(toolPageText(file, 2), "Second page");
    const auto pages = toolPages(file);
    // Page 1 keeps its size and page 2 its text, so the blur changed nothing beyond the page it
    // was placed on.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].size, (graphics::Size{612, 792}));
}

TEST_F(DocumentEditorScreenTest, ThePaperSheetRedrawsEveryPageAndKeepsTheText)
{
    const auto typed = makeDocument("Paper", pagesOf(2));
    auto& s = open(typed);
    s.chooseMoreAction(QStringLiteral("paperSize"));
    s.sheetDismissed();
    EXPECT_EQ(s.panels()->cover(), Cover::PaperSize);
    // Submitting closes the cover at once, while the pages are redrawn in a task that settle()
    // waits for.
    s.panels()->submitPaperSize(QStringLiteral("a5"), QStringLiteral("fit"));
    EXPECT_EQ(s.panels()->cover(), Cover::NoCover);
    settle();
    ASSERT_TRUE(model().errorMessage().isEmpty()) << model().errorMessage().toStdString();
    const auto info = runTool({"pdfinfo", libraryFile(typed).string()});
    // A5 is 148 × 210 mm, about 419.5 × 595.3 points, which pdfinfo shows as 420 x 595.
    EXPECT_NE(info.output.find("420 x 595 pts (A5)"), std::string::npos) << info.output;
    // The text can still be extracted, so the pages were not turned into pictures.
    EXPECT_NE(toolPageText(libraryFile(typed), 2).find("Page 2"), std::string::npos);
}

TEST_F(DocumentEditorScreenTest, TheGridMakesTheChosenPageVisibleAndClosesItself)
{
    auto& s = open(makeDocument("Grid", pagesOf(6)));
    s.performTool(QStringLiteral("pages"));
    EXPECT_EQ(s.content(), Content::Grid);
    QSignalSpy pageWrites(&model(), &EditorModel::visiblePageChanged);
    // The choice takes effect at once: grid, visible page and scroll request are checked before
    // settle(), which is needed only for the renders.
    s.choosePageInGrid(4);
    EXPECT_EQ(s.content(), Content::Pages);
    EXPECT_EQ(model().visiblePage(), 4);
    EXPECT_EQ(s.scrollToPage(), 4);
    EXPECT_EQ(pageWrites.count(), 1);
    settle();
    EXPECT_TRUE(session().pageImage(4)) << "the renders around the page ran";

    // The page already visible: the grid still closes, the page is not written again.
    model().pageGrid()->setShown(true);
    s.choosePageInGrid(4);
    EXPECT_EQ(s.content(), Content::Pages);
    EXPECT_EQ(pageWrites.count(), 1);
    // The document has indexes 0 to 5, so 9 is outside it and must leave the visible page alone.
    s.choosePageInGrid(9);
    EXPECT_EQ(model().visiblePage(), 4) << "no such page";
}

TEST_F(DocumentEditorScreenTest, TheItemsSheetLocksWithFeedbackAndShowSelectsOnItsPage)
{
    const auto typed = makeDocument("Items", pagesOf(6));
    auto& s = open(typed);
    OverlayItem item = textItem("On five", {0.5, 0.5});
    session().commit({item}, 4);
    // Drops feedback from opening and committing, so the list holds what the lock toggles cause.
    haptics.clear();
    const QString id = QString::fromStdString(item.id.text());
    s.toggleItemLock(id);
    EXPECT_TRUE(model().itemRows()->rows().front().locked);
    EXPECT_EQ(haptics, std::vector<EditorHaptic>{EditorHaptic::selection});
    // Switching feedback off must not affect the lock itself, which still toggles back.
    hapticsOn = false;
    s.toggleItemLock(id);
    EXPECT_FALSE(model().itemRows()->rows().front().locked);
    EXPECT_EQ(haptics.size(), 1u) << "no feedback while it is switched off";

    // One call has to do four things: go to the item's page, select it, ask the list to scroll and
    // bring up the inspector.
    model().reveal(id);
    EXPECT_EQ(model().visiblePage(), 4);
    EXPECT_EQ(model().selected()->id(), id);
    EXPECT_EQ(s.scrollToPage(), 4);
    EXPECT_EQ(s.bottomBar(), Bar::Inspector);
    // The item was the only one in the document, so the list of rows ends up empty.
    model().deleteItem(id);
    EXPECT_TRUE(model().itemRows()->rows().empty());
}

}  // namespace
}  // namespace quillo::editor::test
