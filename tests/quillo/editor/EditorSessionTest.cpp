/*
 * Runs real editor sessions over PDF files written into a temporary library, and checks what they
 * hold and report. A test writes a document, opens a session on it, then drives load, render,
 * commit or save. syncWait blocks until such a task has finished, so the assertions after it see
 * the settled state. Changes are watched through the session's observer, which has to be set
 * before the step it is meant to record. Some tests also read the library file back or open a
 * second session on it, to see what reached the disk.
 */
#include "tests/quillo/editor/EditorTestSupport.h"

#include "platform/foundation/Files.h"

#include <gtest/gtest.h>

namespace quillo::editor::test {
namespace {

namespace files = foundation::files;
using quillo::test::pdf::FixturePage;

// The order in which a session's pictures arrive, page by page.
struct RenderLog {
    // Page numbers in the order their pictures turned up. A page that was dropped and rendered
    // again is listed a second time.
    std::vector<std::int64_t> quick;
    std::vector<std::int64_t> sharp;
};

// The observer is told only which property changed, not which page, so arrivals are found by
// comparing a map's pages with those seen at the previous change. Pages already held when this is
// called are put into the seen sets first; without that, the first change would log them as new.
// The session is captured by reference and must be alive whenever the observer runs.
std::shared_ptr<RenderLog> logRenders(EditorSession& session)
{
    // Log and seen sets are shared pointers because the observer goes on using them after this
    // function has returned.
    auto log = std::make_shared<RenderLog>();
    auto seenQuick = std::make_shared<std::set<std::int64_t>>();
    auto seenSharp = std::make_shared<std::set<std::int64_t>>();
    for (const auto& [page, image] : session.quickRenders())
        seenQuick->insert(page);
    for (const auto& [page, image] : session.renders())
        seenSharp->insert(page);
    session.setObserver([&session, log, seenQuick, seenSharp](EditorProperty property) {
        // Lists the pages that are in the map now but were not at the last change. Several
        // arriving in one change are logged in ascending order, the order of the map.
        auto arrivals = [](const auto& map, std::set<std::int64_t>& seen, std::vector<std::int64_t>& out) {
            std::set<std::int64_t> now;
            for (const auto& [page, image] : map) {
                now.insert(page);
                if (!seen.contains(page))
                    out.push_back(page);
            }
            // Replacing the set, rather than adding to it, forgets pages that have left, so their
            // return counts as an arrival.
            seen = std::move(now);
        };
        if (property == EditorProperty::quickRenders)
            arrivals(session.quickRenders(), *seenQuick, log->quick);
        if (property == EditorProperty::renders)
            arrivals(session.renders(), *seenSharp, log->sharp);
    });
    return log;
}

// Both ends are included, so range(8, 12) has five pages; it is empty when from is greater than
// to.
std::vector<std::int64_t> range(std::int64_t from, std::int64_t to)
{
    std::vector<std::int64_t> out;
    for (auto p = from; p <= to; ++p)
        out.push_back(p);
    return out;
}

std::set<std::int64_t> keys(const std::map<std::int64_t, EditorSession::Image>& map)
{
    std::set<std::int64_t> out;
    for (const auto& [page, image] : map)
        out.insert(page);
    return out;
}

using EditorSessionTest = EditorTest;

TEST_F(EditorSessionTest, PicturesArriveAroundTheVisiblePageAndLeaveBeyondTheKeepRange)
{
    std::vector<std::string> texts;
    for (int i = 1; i <= 30; ++i)
        texts.push_back("Page " + std::to_string(i));
    auto session = open(makeDocument("Thirty", texts), /*load=*/false);
    syncWait(session->load());
    ASSERT_EQ(session->pageCount(), 30);

    // Attached after the load, so the log holds only what the render calls bring.
    auto log = logRenders(*session);
    syncWait(session->render(10));
    // The expected order for page 10: the page itself and eight ahead, then eight behind, nearest
    // first.
    std::vector<std::int64_t> quick = range(10, 18);
    for (std::int64_t p = 9; p >= 2; --p)
        quick.push_back(p);
    // Pages 0 to 8 have their quick pictures from the load around page 0.
    std::vector<std::int64_t> newQuick;
    // Pages 2 to 8 are already held and do not arrive again, which leaves 10 to 18 followed by 9.
    for (auto p : quick)
        if (p > 8)
            newQuick.push_back(p);
    EXPECT_EQ(log->quick, newQuick);
    // Sharp pictures are made for two pages on either side, 10 - 2 to 10 + 2, and held for one
    // page beyond that.
    EXPECT_EQ(log->sharp, range(8, 12)) << "pages 0 to 2 came with the load";
    EXPECT_EQ(session->sharpPages(), (std::set<std::int64_t>{8, 9, 10, 11, 12}))
        << "0 to 2 are more than one page beyond 8 … 12";

    *log = {};
    // Around page 14 the sharp window is 12 to 16, of which 12 is already there, so 13 to 16
    // arrive. The held range is 11 to 17, so 8, 9 and 10 go. The quick window is 6 to 22, of which
    // 19 to 22 are new.
    syncWait(session->render(14));
    EXPECT_EQ(log->sharp, range(13, 16));
    EXPECT_EQ(session->sharpPages(), (std::set<std::int64_t>{11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(keys(session->renders()), session->sharpPages());
    EXPECT_EQ(log->quick, range(19, 22));
    // Quick pictures are held up to twelve pages away: 14 - 12 = 2, so 0 and 1 are dropped. The
    // upper end is 22 because nothing further ahead has been rendered yet.
    const auto kept = range(2, 22);
    EXPECT_EQ(keys(session->quickRenders()), (std::set<std::int64_t>(kept.begin(), kept.end())));
    EXPECT_TRUE(session->pendingPages().empty());

    const auto sharp = session->pageImage(14);
    ASSERT_TRUE(sharp);
    // 612 / 72 × 150 = 1275, and 792 / 72 × 150 = 1650.
    EXPECT_EQ(sharp->width, 1275) << "612 points at 150 dpi";
    EXPECT_EQ(sharp->height, 1650);
    // Page 20 lies outside the sharp pages 11 to 16 but within the quick ones, so pageImage falls
    // back to the small picture; page 29 has neither and gives nothing.
    EXPECT_EQ(session->pageImage(20)->width, 340) << "a quick picture where no sharp one is held";
    EXPECT_FALSE(session->pageImage(29));
}

// A reader scrolling through the whole document leaves behind no more
// pictures than the window around the page in view: the memory they hold
// does not grow with the pages passed.
TEST_F(EditorSessionTest, ThePicturesHeldStayTheFewAroundThePageInView)
{
    std::vector<std::string> texts;
    for (int i = 1; i <= 30; ++i)
        texts.push_back("Page " + std::to_string(i));
    auto session = open(makeDocument("Thirty", texts));
    ASSERT_EQ(session->pageCount(), 30);
    for (std::int64_t page = 0; page < 30; ++page) {
        SCOPED_TRACE(page);
        syncWait(session->render(page));
        // Three pages on either side and the page itself make 7, and twelve on either side make
        // 25. The loops below check the distances too, since a small count alone could still hide
        // a page left behind far away.
        EXPECT_LE(session->renders().size(), 7u) << "sharp: within 3 of the page";
        EXPECT_LE(session->quickRenders().size(), 25u) << "quick: within 12 of the page";
        for (const auto& [held, image] : session->renders())
            EXPECT_LE(std::abs(held - page), 3);
        for (const auto& [held, image] : session->quickRenders())
            EXPECT_LE(std::abs(held - page), 12);
        EXPECT_TRUE(session->pageImage(page)) << "the page in view has its picture";
    }
    // At the last page the window 27 to 31 is cut off at 29, and the one extra page behind it is
    // 26.
    EXPECT_EQ(keys(session->renders()), (std::set<std::int64_t>{26, 27, 28, 29})) << "26 is one beyond 27 … 29";
}

TEST_F(EditorSessionTest, AOnePageDocumentRendersOnceEachWay)
{
    // Opened without loading so that the log is attached first and catches the pictures of the
    // load itself.
    auto session = open(makeDocument("One", std::vector<std::string>{"Only page"}), false);
    auto log = logRenders(*session);
    syncWait(session->load());
    EXPECT_EQ(log->quick, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(log->sharp, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(session->sharpPages(), (std::set<std::int64_t>{0}));
    EXPECT_NEAR(session->aspects().at(0), 612.0 / 792.0, 1e-12);
}

TEST_F(EditorSessionTest, LoadRunsOncePerSession)
{
    const auto document = makeDocument("Once", std::vector<std::string>{"A"});
    auto session = open(document);
    // The item exists only in this session, as nothing has been saved; a load that ran again and
    // read the edits from disk would lose it.
    session->commit({textItem("unsaved", {0.5, 0.5})}, 0);
    syncWait(session->load());
    EXPECT_EQ(session->itemCount(), 1) << "a second load keeps the unsaved item";
}

TEST_F(EditorSessionTest, EachKindOfTroubledFileOpensToThePartsOutcome)
{
    struct Case {
        const char* name;
        // Takes the fixture as an argument because the lambdas in the table capture nothing.
        std::function<storage::StoredDocument(EditorTest&)> make;
        std::int64_t pageCount;
        bool reportsError;
        bool hasEdit;
        std::set<std::int64_t> sized;
        // The reason the screen shows in place of the opening spinner.
        std::optional<std::string> openFailure = std::nullopt;
    } cases[] = {
        {"locked with a password",
         [](EditorTest& t) {
             // The readable source is written outside the Documents folder, so only the encrypted
             // copy lies in the library.
             quillo::test::pdf::writeTextPDF(t.home() / "plain.pdf", std::vector<std::string>{"Secret"});
             quillo::test::pdf::writeEncryptedCopy(t.home() / "plain.pdf", t.documents() / "Locked.pdf", "user",
                                                   "owner");
             return t.documentAt("Locked.pdf");
         },
         0, false, true, {}, "This PDF is password protected. Enter the password to continue."},
        {"damaged beyond repair",
         [](EditorTest& t) {
             quillo::test::pdf::writeBytes(t.documents() / "Broken.pdf", std::string("%PDF-1.7\nnot a pdf at all"));
             return t.documentAt("Broken.pdf");
         },
         0, false, true, {},
         "This PDF could not be opened. The file may be damaged, incomplete, or not actually a PDF."},
        {"a page tree that contains itself",
         [](EditorTest& t) {
             quillo::test::pdf::writePageTreeLoopPDF(t.documents() / "Loop.pdf");
             return t.documentAt("Loop.pdf");
         },
         0, false, true, {}, "This PDF could not be opened. The file may be damaged, incomplete, or not actually a PDF."},
        {"a page without area",
         [](EditorTest& t) {
             // The second page's box has zero width. It still counts as a page, but no aspect can
             // be taken from it, so only page 0 is sized.
             return t.makePages("Flat", std::vector<FixturePage>{FixturePage("Fine"),
                                                                    FixturePage("Flat", {612, 792}, 0,
                                                                                graphics::Rect{0, 0, 0, 792})});
         },
         2, false, true, {0}},
        {"a file where the edits folder belongs",
         [](EditorTest& t) {
             // A plain file at the folder's path keeps the edits folder from being made. The pages
             // still open and get their sizes, but there is no edit and an error is reported.
             files::writeFileAtomically(t.documents() / ".edits", std::string("in the way"));
             return t.makeDocument("Blocked", std::vector<std::string>{"A", "B"});
         },
         2, true, false, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = c.make(*this);
        const std::string before = files::readFile(libraryFile(document));
        const auto opened = std::chrono::steady_clock::now();
        auto session = open(document);
        // Bounds the time as well as the result, which matters most for the page tree that
        // contains itself: following it without a check would not end.
        EXPECT_LT(std::chrono::steady_clock::now() - opened, std::chrono::seconds(1)) << "the load ends at once";
        EXPECT_EQ(session->pageCount(), c.pageCount);
        EXPECT_EQ(session->openFailure(), c.openFailure);
        EXPECT_EQ(session->errorMessage().has_value(), c.reportsError);
        EXPECT_EQ(session->edit().has_value(), c.hasEdit);
        EXPECT_EQ(session->originalURL().has_value(), c.hasEdit);
        std::set<std::int64_t> sized;
        for (const auto& [page, aspect] : session->aspects())
            sized.insert(page);
        EXPECT_EQ(sized, c.sized);
        // Passes when page 1 has a size or when it has no sharp picture; only a picture without a
        // size fails.
        EXPECT_FALSE(session->sharpPages().contains(1) && !c.sized.contains(1)) << "no picture of a flat page";
        EXPECT_FALSE(session->hasUnsavedChanges());

        // Saving what cannot be saved loses nothing and says why when the edits are missing.
        session->setErrorMessage(std::nullopt);
        // The error from opening was cleared just above, so a message found after the save comes
        // from the save itself.
        session->commit({textItem("note", {0.5, 0.5})}, 0);
        syncWait(session->document().save());
        if (!c.hasEdit) {
            EXPECT_TRUE(session->errorMessage().has_value());
            EXPECT_TRUE(session->hasUnsavedChanges());
            // The failed save must leave the library file byte for byte as it was before opening.
            EXPECT_EQ(files::readFile(libraryFile(document)), before);
        }
        // The rows share one library. Without this, a folder left by an earlier row would be in
        // the way of the plain file that the last row writes at the same path.
        std::filesystem::remove_all(documents() / ".edits");
    }
}

TEST_F(EditorSessionTest, AStaleSidecarGivesAFreshCopyWithoutItems)
{
    const auto document = makeDocument("Stale", std::vector<std::string>{"Old text"});
    {
        // The block ends the first session before the file is rewritten, so the second one can
        // only learn of the edits from disk.
        auto session = open(document);
        session->commit({textItem("kept?", {0.5, 0.5})}, 0);
        syncWait(session->document().save());
        ASSERT_FALSE(session->errorMessage());
    }
    // Another program rewrites the file.
    quillo::test::pdf::writeTextPDF(libraryFile(document), std::vector<std::string>{"New text", "Second"});
    auto session = open(document);
    EXPECT_EQ(session->itemCount(), 0);
    EXPECT_EQ(session->pageCount(), 2);
    ASSERT_TRUE(session->originalURL());
    // The original is taken anew from the rewritten file; keeping the old one would pair the new
    // document with the old text.
    EXPECT_EQ(files::readFile(*session->originalURL()), files::readFile(libraryFile(document)));
}

TEST_F(EditorSessionTest, AssigningAnUnchangedValueTellsNoOne)
{
    auto session = open(makeDocument("Quiet", std::vector<std::string>{"A"}));
    auto recorder = record(*session);
    // These five calls pass the values a freshly opened session already has, so they pin those
    // defaults too: a changed default would show up as a reported change.
    session->setVisiblePage(0);
    session->setMarkupWidth(6);
    session->setNumberStyle(PageNumberStyle::pageN);
    session->setPendingSize({0.45, 0.14});
    session->setOpenPanel(std::nullopt);
    EXPECT_TRUE(recorder->changes.empty());
    session->setMarkupWidth(12);
    session->setVisiblePage(0);
    EXPECT_EQ(recorder->changes, std::vector<EditorProperty>{EditorProperty::markupWidth});
    // The tool's width follows the markup width: 12 × 4 = 48.
    EXPECT_EQ(session->markupCanvas().tool().width, 48) << "the highlighter draws four times as wide";

    // Stacks are told on every assignment, even of an equal value.
    recorder->changes.clear();
    session->undo();
    EXPECT_TRUE(recorder->changes.empty()) << "nothing to undo: nothing assigned";
    // Even a commit without items assigns the redo stack. Only that property is counted, so other
    // changes the commit reports do not matter here.
    session->commit({}, 0);
    EXPECT_EQ(recorder->count(EditorProperty::redoStack), 1u) << "emptied although it was empty";
}

}  // namespace
}  // namespace quillo::editor::test
