// The multi-step flows through their real models over a library of each
// test's own: blank documents, extracted pages, merges with their preview,
// and password protection, each result checked with outside tools.

#include "quillo/flows/BlankDocumentFlow.h"
#include "quillo/kit/ChosenDocument.h"
#include "quillo/kit/DocumentListModel.h"
#include "quillo/kit/DocumentPickerStep.h"
#include "quillo/flows/ExtractPagesFlow.h"
#include "quillo/flows/MergeFlow.h"
#include "quillo/flows/PDFPagePreview.h"
#include "quillo/flows/PasswordFlow.h"
#include "quillo/kit/arrival/ArrivalScreen.h"
#include "quillo/record/RecordEvent.h"

#include "quillo/pdf/engine/BlankPages.h"
#include "quillo/pdf/engine/PaperSize.h"
#include "quillo/pdf/engine/ProtectionConfig.h"
#include "tests/quillo/flows/FlowTestSupport.h"
#include "tests/quillo/kit/RowSignals.h"
#include "tests/quillo/storage/MinimalPdf.h"
#include "tests/support/Tools.h"

#include "platform/imaging/Image.h"
#include "platform/foundation/Unicode.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>

namespace quillo::flows {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quillo::test::runTool;
using test::expectQpdfCheckPasses;
using test::FlowTest;
using test::pageText;
using test::textPdf;

// The text without the white space and line breaks around it.
constexpr auto& trimmed = foundation::unicode::trimmingWhitespaceAndNewlines;

// Runs the main executor until the condition holds, for at most 60 seconds, and returns the
// outcome so that a test can assert on it. It does not move the fixture's virtual clock: a
// condition that depends on a delay there needs clock.advance first.
bool waitFor(const std::function<bool()>& done)
{
    return concurrency::MainExecutor::shared().runUntil(done, std::chrono::seconds(60));
}

// Lists the relative paths of the library's documents, those in folders included, as the whole
// content a test expects. Comparing the full list also catches an extra file or a source that
// should have gone.
std::vector<std::string> libraryPaths(storage::DocumentStore& store)
{
    std::vector<std::string> paths;
    for (const auto& document : concurrency::syncWait(store.documents("")))
        paths.push_back(document.relativePath);
    // Sorted so that the comparisons do not depend on the order in which the store lists.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The rows of a grey page picture whose pixels are mostly ink, as y values.
std::vector<int> inkedRows(const fs::path& pgm)
{
    // Reads a binary PGM as pdftoppm writes it with -gray: a text header with magic, width, height
    // and maximum, then one byte per pixel, row after row from the top.
    std::ifstream in(pgm, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    // Exactly one white space byte parts the header from the pixels. Left unread, it would become
    // the first pixel and shift the whole picture by one.
    in.get();
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height);
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    std::vector<int> rows;
    for (int y = 0; y < height; ++y) {
        int inked = 0;
        // Anything a little darker than white counts as ink, so pale ruling is found too. A row
        // needs more than half its width inked, which is over 396 of 792 pixels here; the crossing
        // vertical lines of a grid do not reach that on their own.
        for (int x = 0; x < width; ++x)
            inked += pixels[static_cast<std::size_t>(y) * width + x] < 250;
        if (inked > width / 2)
            rows.push_back(y);
    }
    return rows;
}

// Adds a record of the events the flow itself reports. They are kept apart from the router's
// events in routerUsage and from those that usageEvents() returns, so a test can say which part
// reported what.
class BlankDocumentFlowTest : public FlowTest {
protected:
    // The usual services with the usage callback pointed at flowUsage. The callback holds the
    // fixture, which outlives the flows made inside a test body.
    ToolFlow::Services recording()
    {
        auto s = services();
        s.usage = [this](const record::RecordEvent& event) { flowUsage.push_back(event); };
        return s;
    }
    std::vector<record::RecordEvent> flowUsage;
};

// Follows one document from the choices to the editor request. It checks the file with outside
// tools while the hand-off is still waiting, then moves the virtual clock over the exact moment at
// which the editor is asked for.
TEST_F(BlankDocumentFlowTest, MakesALetterLandscapeGridAndOpensItInTheEditorAfterTheWait)
{
    BlankDocumentFlow flow(recording());
    EXPECT_EQ(flow.name().rfind("Quillo_", 0), 0u) << flow.name();
    // Paper and ruling are set by name here, as text, while the failure test below sets them by
    // their enum values; both ways must lead to the same choices.
    flow.setPaperName(QStringLiteral("letter"));
    flow.setLandscape(true);
    flow.setRulingName(QStringLiteral("grid"));
    flow.setPages(3);
    flow.setName("Sketches");
    // Letter is 612 by 792 points upright, and landscape swaps the two sides.
    EXPECT_EQ(flow.pageSize(), (graphics::Size{792, 612}));
    EXPECT_GT(flow.aspectRatio(), 1) << "the preview card is wider than tall";
    EXPECT_EQ(flow.badgeText(), QStringLiteral("3 PAGES"));

    // Attached before create() so that it sees both changes, to working and back. The count of 2
    // near the end relies on this.
    QSignalSpy working(&flow, &BlankDocumentFlow::isWorkingChanged);
    wait(flow.create());
    ASSERT_FALSE(flow.errorMessage()) << *flow.errorMessage();
    ASSERT_TRUE(flow.created());
    EXPECT_EQ(flow.created()->name, "Sketches");
    EXPECT_EQ(flow.created()->pageCount, 3);
    // The flow has already asked to be dismissed at this point, although the editor request is
    // still to come. Staying in the working state covers that gap.
    EXPECT_EQ(dismissals, 1);
    EXPECT_TRUE(flow.isWorking()) << "working until the editor is asked for";

    const fs::path file = documents() / flow.created()->relativePath;
    expectQpdfCheckPasses(file);
    const auto info = runTool({"pdfinfo", file.string()});
    EXPECT_NE(info.output.find("792 x 612 pts"), std::string::npos) << info.output;
    EXPECT_TRUE(std::regex_search(info.output, std::regex(R"(Pages:\s+3\n)"))) << info.output;
    // The grid's rows, 5 mm (14.17 points, so pixels at 72 dpi) apart.
    const auto out = home() / "page";
    // At 72 dpi one pixel is one point, so distances between rows can be read as points. The
    // second page is used, which shows that the ruling is not just on the first.
    ASSERT_EQ(runTool({"pdftoppm", "-gray", "-r", "72", "-f", "2", "-l", "2", file.string(), out.string()}).exitCode, 0);
    fs::path picture;
    // pdftoppm adds the page number to the output name, so the picture is found by its extension
    // rather than by a fixed name.
    for (const auto& entry : fs::directory_iterator(home()))
        if (entry.path().extension() == ".pgm")
            picture = entry.path();
    std::vector<int> lines;
    for (const int row : inkedRows(picture))
        if (lines.empty() || row > lines.back() + 1)
            lines.push_back(row);
    // A height of 612 points holds about 43 lines at 14.17 points, so 30 leaves room for margins
    // and still proves that the grid fills the page.
    ASSERT_GE(lines.size(), 30u);
    // Whole pixel rows make the gaps 14 or 15 instead of 14.17, which the tolerance of 1.0 takes
    // in.
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_NEAR(lines[i] - lines[i - 1], 14.17, 1.0) << "between rows " << i - 1 << " and " << i;

    // The editor is asked for only once the wait has passed, on the new
    // document with the text tool.
    settle();
    // The two steps add up to 280 ms. At 279 nothing may have happened, and the last millisecond
    // must bring the request, so a change of the delay in either direction fails here.
    clock.advance(279ms);
    settle();
    EXPECT_FALSE(router.editorRequest());
    clock.advance(1ms);
    ASSERT_TRUE(waitFor([&] { return router.editorRequest().has_value(); }));
    // The request carries the created document itself, so the editor opens the new file and not
    // merely some file with the same name.
    EXPECT_EQ(*router.editorRequest(), (navigation::EditorRequest{navigation::EditorTool::text, *flow.created()}));
    EXPECT_FALSE(flow.isWorking());
    EXPECT_EQ(working.count(), 2);
    // The flow reports one event with its page count, and the import reports one of its own. They
    // go to different receivers, so neither is counted twice.
    ASSERT_EQ(flowUsage.size(), 1u);
    EXPECT_EQ(flowUsage[0], record::RecordEvent::createdBlank(3));
    EXPECT_EQ(usageEvents().size(), 1u) << "the import notes its made document";
}

TEST_F(BlankDocumentFlowTest, ABlankNameIsUntitledAndTheStepperStaysInItsRange)
{
    // Both an empty name and one of white space alone must fall back. Just the start is compared,
    // since the second document meets a library that already has the first.
    for (const char* name : {"", "   \n "}) {
        SCOPED_TRACE(std::string("name '") + name + "'");
        BlankDocumentFlow flow(services());
        flow.setName(name);
        wait(flow.create());
        ASSERT_TRUE(flow.created());
        EXPECT_EQ(flow.created()->name.rfind("Untitled", 0), 0u) << flow.created()->name;
    }
    // The hand-offs both creates started run out: no task is left waiting at exit.
    settle();
    // Advances by the flow's own constant, so this clean-up keeps working when the delay changes.
    // The exact value is pinned by the test above.
    clock.advance(BlankDocumentFlow::kHandOffDelay);
    ASSERT_TRUE(waitFor([&] { return router.editorRequest().has_value(); }));
    BlankDocumentFlow flow(services());
    // The spy is attached to a fresh flow, which starts at 1 page.
    QSignalSpy pages(&flow, &BlankDocumentFlow::pagesChanged);
    // The value 0 is held at 1, which it already was, so no signal is sent. A signal without a
    // change would make the views bound to it update for nothing.
    flow.setPages(0);
    EXPECT_EQ(flow.pages(), 1);
    EXPECT_EQ(pages.count(), 0) << "held at 1: no change";
    // A single page shows no badge, while three pages gave "3 PAGES" above.
    EXPECT_EQ(flow.badgeText(), QString());
    EXPECT_EQ(flow.pageCountText(), QStringLiteral("1 page"));
    // The upper bound is 50, so 51 is held there and not refused.
    flow.setPages(51);
    EXPECT_EQ(flow.pages(), 50);
    EXPECT_EQ(flow.pageCountText(), QStringLiteral("50 pages"));
}

TEST_F(BlankDocumentFlowTest, AFailureShowsItsTextKeepsEveryChoiceAndHandsNothingOver)
{
    // An engine whose workspace cannot give out a file.
    pdf::PDFEngine broken([](const std::string&, const std::string&) -> fs::path {
        // The failure comes from the first step that needs a file, so it happens before anything
        // can reach the library.
        throw std::runtime_error("no room in the workspace");
    });
    auto s = recording();
    // The services are listed again with the broken engine in the fourth place. The values go by
    // position, so a field added to ToolFlow::Services in the middle has to be added here as well.
    // The recording usage callback is passed on, or the check for an empty flowUsage would prove
    // nothing.
    BlankDocumentFlow flow({s.library, s.store, s.lock, broken, s.router, nullptr, s.clock, {}, {}, s.dismiss,
                            nullptr, nullptr, nullptr, s.usage});
    flow.setPaper(pdf::PaperSize::a5);
    flow.setRuling(pdf::PageRuling::dotted);
    flow.setPages(4);
    flow.setName("Kept");
    // Taken after the choices and before create(), so that any file the failed run leaves behind
    // would show as a difference.
    const auto before = snapshot();
    wait(flow.create());
    ASSERT_TRUE(flow.errorMessage());
    EXPECT_FALSE(flow.isWorking());
    EXPECT_EQ(dismissals, 0);
    settle();
    // One second is well past the 280 ms of the hand-off, so a hand-off started in spite of the
    // error would have come out by now.
    clock.advance(1s);
    settle();
    EXPECT_FALSE(router.editorRequest());
    EXPECT_TRUE(flowUsage.empty());
    EXPECT_EQ(snapshot(), before);
    // Clearing the message must not reset the form: the user can try again with the same paper,
    // ruling, page count and name.
    flow.clearError();
    EXPECT_EQ(flow.paper(), pdf::PaperSize::a5);
    EXPECT_EQ(flow.ruling(), pdf::PageRuling::dotted);
    EXPECT_EQ(flow.pages(), 4);
    EXPECT_EQ(flow.name(), "Kept");
}

// MARK: extract pages

class ExtractPagesFlowTest : public FlowTest {
protected:
    // "Report": eight pages, each saying its number.
    storage::StoredDocument addReport(const std::string& relativePath = "Report.pdf")
    {
        // The text of a page is its number in the source, so an extracted file shows by its text
        // which pages it was made of.
        std::vector<std::string> texts;
        for (int i = 1; i <= 8; ++i)
            texts.push_back("Report page " + std::to_string(i));
        textPdf(documents() / relativePath, texts);
        return recordOf(relativePath);
    }
    // Choosing starts the loading of the pages, which ends later. Taps make sense after the model
    // has rows, so this waits for them.
    void open(ExtractPagesFlow& flow, const storage::StoredDocument& document)
    {
        flow.choose(document);
        ASSERT_TRUE(waitFor([&] { return flow.pageModel().count() > 0; }));
    }
    // Compares the pages of a result with page numbers of the source, both counted from 1: for {1,
    // 2, 3, 5} the fourth page of the file must say "Report page 5". The text is trimmed because
    // pdftotext puts spacing and a page break around it.
    static void expectPages(const fs::path& file, const std::vector<int>& pages)
    {
        expectQpdfCheckPasses(file);
        for (std::size_t i = 0; i < pages.size(); ++i)
            EXPECT_EQ(trimmed(pageText(file, static_cast<int>(i) + 1)), "Report page " + std::to_string(pages[i]))
                << file << " page " << i + 1;
    }
};

TEST_F(ExtractPagesFlowTest, SelectedPagesBecomeOneDocumentInPageOrder)
{
    const auto report = addReport();
    ExtractPagesFlow flow(services());
    // Ends the run as soon as the page model breaks the rules of Qt's item models, for instance
    // with a wrong signal around a change, which the value checks might miss.
    QAbstractItemModelTester tester(&flow.pageModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    open(flow, report);
    EXPECT_EQ(flow.chipRows().size(), 6);
    EXPECT_FALSE(flow.canExtract());
    // Attached after the pages are loaded, so that it counts the taps alone.
    QSignalSpy rows(&flow.pageModel(), &QAbstractItemModel::dataChanged);
    // Tapped out of order; the result keeps the page order.
    for (const int page : {7, 0, 4, 1, 2, 6, 3})
        flow.toggle(page);
    // The model counts from 0. After this tap the indices 0, 1, 2, 4, 6 and 7 are left, which are
    // pages 1, 2, 3, 5, 7 and 8. Runs of neighbours are joined in the text below, giving "1–3, 5,
    // 7–8".
    flow.toggle(3);  // a second tap takes it out again
    // Seven taps in and one out make eight changes, so a tap updates its own cell and not the
    // whole grid.
    EXPECT_EQ(rows.count(), 8) << "one row per tap";
    EXPECT_EQ(flow.outcome(), QStringLiteral("Makes 1 document containing 6 pages: 1\u20133, 5, 7\u20138."));

    // Drops what setting up the test reported, so that the count further down covers the
    // extraction alone.
    usage.clear();
    wait(flow.extract());
    ASSERT_FALSE(flow.errorMessage()) << *flow.errorMessage();
    ASSERT_TRUE(flow.saved());
    EXPECT_EQ(flow.saved()->name, "Report \u2014 Pages");
    EXPECT_EQ(flow.saved()->pageCount, 6);
    expectPages(documents() / flow.saved()->relativePath, {1, 2, 3, 5, 7, 8});
    ASSERT_TRUE(flow.arrival());
    // The arrival screen is made for the saved document, so what it offers acts on the new file
    // and not on the source.
    EXPECT_EQ(flow.arrival()->document(), *flow.saved());
    EXPECT_EQ(usageEvents().size(), 1u);
    EXPECT_EQ(flow.selected().size(), 6u) << "the selection stays";
    EXPECT_EQ(recordOf("Report.pdf"), report) << "the source is untouched";
}

TEST_F(ExtractPagesFlowTest, OneFilePerPageMakesADocumentEachAndArrivesOnTheFirst)
{
    const auto report = addReport();
    ExtractPagesFlow flow(services());
    open(flow, report);
    flow.setSplitsApart(true);
    // Indices 5 and 1 are pages 6 and 2. They are tapped in falling order to show that the files,
    // the text and the choice of the first one go by page number.
    flow.toggle(5);
    flow.toggle(1);
    EXPECT_EQ(flow.outcome(), QStringLiteral("Makes 2 documents, one for each of pages 2, 6."));
    usage.clear();
    wait(flow.extract());
    ASSERT_TRUE(flow.saved()) << flow.errorMessage().value_or("");
    // The page number in the name is that of the source, which keeps the names of separate files
    // apart.
    EXPECT_EQ(flow.saved()->name, "Report \u2014 Pages page 2");
    EXPECT_EQ(libraryPaths(store), (std::vector<std::string>{"Report \u2014 Pages page 2.pdf",
                                                             "Report \u2014 Pages page 6.pdf", "Report.pdf"}));
    expectPages(documents() / "Report \u2014 Pages page 2.pdf", {2});
    expectPages(documents() / "Report \u2014 Pages page 6.pdf", {6});
    // Two imports make two events, unlike the joined extraction above, which reports one for six
    // pages.
    EXPECT_EQ(usageEvents().size(), 2u) << "one made document each";
}

// Separate files are imported one after the other, and there is no rollback: what was stored
// before the failure stays, and the user gets the message instead of an arrival screen.
TEST_F(ExtractPagesFlowTest, AFailingSecondImportKeepsTheFirstAndAlerts)
{
    const auto report = addReport();
    ExtractPagesFlow flow(services());
    int imports = 0;
    // Stands in for the import step alone; cutting the pages out still runs on the real engine.
    // The first call goes through to the real store, so the library's content afterwards can be
    // trusted to reflect the order of the calls.
    flow.setImporter([&](fs::path file, std::string name, storage::StoredDocument) -> concurrency::Task<storage::StoredDocument> {
        if (++imports == 2)
            throw std::runtime_error("The library is full.");
        co_return co_await store.importFile(file, name, true);
    });
    open(flow, report);
    flow.setSplitsApart(true);
    // Three pages are needed here: with two, an import loop that goes on after the error would
    // look the same as one that stops.
    for (const int page : {1, 5, 6})
        flow.toggle(page);
    wait(flow.extract());
    EXPECT_EQ(imports, 2) << "nothing after the failure";
    ASSERT_TRUE(flow.errorMessage());
    EXPECT_EQ(*flow.errorMessage(), "The library is full.");
    // Nothing is reported as saved although one file exists, because the job as a whole did not
    // finish.
    EXPECT_FALSE(flow.saved());
    EXPECT_FALSE(flow.arrival());
    EXPECT_FALSE(flow.isWorking());
    EXPECT_TRUE(flow.isChosen()) << "still on the page screen";
    EXPECT_EQ(libraryPaths(store), (std::vector<std::string>{"Report \u2014 Pages page 2.pdf", "Report.pdf"}));
}

TEST_F(ExtractPagesFlowTest, PagesOfALockedFolderDocumentStayInThatFolder)
{
    // The marker file makes the folder a protected one, so its documents are reached through
    // loadProtected and unlockProtected and not by a plain choice. It is written before the report
    // is added and read back.
    storage::test::writeFile(documents() / "Locked/.locked", "");
    const auto secret = addReport("Locked/Report.pdf");
    // Must be set before unlockProtected() runs, which is when the owner is asked.
    owner.answer = auth::AuthenticationResult::success;
    ExtractPagesFlow flow(services());
    // The order counts: the protected documents are loaded, then unlocked, and then picked by
    // their row.
    wait(flow.picker().loadProtected());
    wait(flow.picker().unlockProtected());
    flow.picker().chooseProtected(0);
    ASSERT_EQ(flow.chosen(), secret);
    ASSERT_TRUE(waitFor([&] { return flow.pageModel().count() == 8; }));
    // The first half of eight pages is pages 1 to 4.
    flow.applyChip(PageChip::firstHalf);
    wait(flow.extract());
    ASSERT_TRUE(flow.saved()) << flow.errorMessage().value_or("");
    // The copy has the same content as the locked source, so it has to be stored next to it. At
    // the top of the library it would be open to view without the owner's consent.
    EXPECT_EQ(flow.saved()->relativePath, "Locked/Report \u2014 Pages.pdf");
    EXPECT_EQ(libraryPaths(store), (std::vector<std::string>{"Locked/Report \u2014 Pages.pdf", "Locked/Report.pdf"}));
}

TEST_F(ExtractPagesFlowTest, ADocumentThatDoesNotOpenShowsNoPagesAndNoMessage)
{
    // The file starts like a PDF but has no content behind it, so the store can list it while the
    // engine cannot open it.
    storage::test::writeFile(documents() / "Broken.pdf", "%PDF-1.4 not really");
    ExtractPagesFlow flow(services());
    flow.choose(recordOf("Broken.pdf"));
    settle();
    ASSERT_TRUE(waitFor([&] { return flow.chosen().has_value(); }));
    // An empty model could also mean that loading has not finished. Awaiting loadPages directly
    // makes the count of 0 a result and not a matter of timing.
    wait(flow.loadPages(*flow.chosen()));
    EXPECT_EQ(flow.pageModel().count(), 0);
    // Two chips fewer than for the report with eight pages: the chips on offer depend on the pages
    // there are.
    EXPECT_EQ(flow.chipRows().size(), 4);
    // Choosing all of no pages leaves the selection empty, so extraction stays unavailable.
    flow.applyChip(PageChip::all);
    EXPECT_FALSE(flow.canExtract());
    EXPECT_EQ(flow.outcome(), QStringLiteral("Tap the pages you want."));
    EXPECT_FALSE(flow.errorMessage());
    // Calling extract() anyway must do nothing, so the flow does not rely on the button being
    // disabled.
    wait(flow.extract());
    EXPECT_FALSE(flow.saved());
}

TEST_F(ExtractPagesFlowTest, ThumbnailsComeOnlyForCellsThatAskOncePerPage)
{
    const auto report = addReport();
    ExtractPagesFlow flow(services());
    open(flow, report);
    // Each finished thumbnail announces its row once, so the number of signals stands for the
    // number of renders that reached the model.
    QSignalSpy rows(&flow.pageModel(), &QAbstractItemModel::dataChanged);
    // The second ask comes while the first render is still under way, as happens when a cell
    // scrolls out and back in. It must join the first and not start another.
    flow.cellShown(2);
    flow.cellShown(2);
    ASSERT_TRUE(waitFor([&] { return flow.pageModel().hasThumbnail(2); }));
    // Gives a second render, if one was started by mistake, the chance to arrive before the count
    // is read.
    settle();
    EXPECT_EQ(flow.pageModel().thumbnails().size(), 1u);
    EXPECT_EQ(rows.count(), 1) << "one render for two asks";
    const auto& png = flow.pageModel().thumbnails().at(2);
    // The thumbnail is kept as encoded bytes, so it is decoded here to learn its size.
    const auto image = imaging::decode(std::span(reinterpret_cast<const std::uint8_t*>(png.constData()),
                                                 static_cast<std::size_t>(png.size())));
    ASSERT_TRUE(image);
    // The longer side is brought to 300 pixels. For an upright page that is the height.
    EXPECT_EQ(std::max(image->width, image->height), 300);
    // This third ask differs from the second: the render is finished, so it is the stored
    // thumbnail that must stop a new one.
    flow.cellShown(2);
    settle();
    EXPECT_EQ(rows.count(), 1) << "a page with its thumbnail is not rendered again";
}

TEST_F(ExtractPagesFlowTest, ARouterDocumentSkipsThePickerOnce)
{
    const auto report = addReport();
    // Set before the flow exists, as when another screen sends the user here with a document in
    // hand.
    router.setFlowDocument(report);
    ExtractPagesFlow flow(services());
    wait(flow.prepare());
    EXPECT_EQ(flow.chosen(), report);
    EXPECT_EQ(flow.pageModel().count(), 8);
    // The flow takes the document out of the router. Left there, it would be chosen again the next
    // time the flow opens.
    EXPECT_FALSE(router.flowDocument());
}

// MARK: merge and its preview

class MergeFlowTest : public FlowTest {
protected:
    // A one-page document whose text names it, so the order of the sources can be read from the
    // pages of the merged file.
    storage::StoredDocument addLetter(const std::string& name)
    {
        textPdf(documents() / (name + ".pdf"), {"Letter " + name});
        return recordOf(name + ".pdf");
    }
};

TEST_F(MergeFlowTest, MergesInTheTappedOrderAndDeletesTheSourcesWhenAsked)
{
    const auto a = addLetter("A");
    const auto b = addLetter("B");
    const auto c = addLetter("C");
    MergeFlow flow(services());
    EXPECT_EQ(flow.documentName().rfind("Quillo_Merged_", 0), 0u) << flow.documentName();
    wait(flow.loadDocuments());
    ASSERT_EQ(flow.available().size(), 3u);
    // Tapped as C, A, B, which is neither the order of names nor that of creation, so a sorted
    // result could not pass by chance.
    for (const auto* document : {&c, &a, &b})
        flow.toggle(*document);
    EXPECT_EQ(flow.mergeCountTitle(), QStringLiteral("Merge (3)"));
    // Taking A out closes the gap and leaves C, B. Tapping it again puts it at the end, not back
    // in its old place.
    flow.toggle(a);
    EXPECT_EQ(flow.chosen(), (std::vector<storage::StoredDocument>{c, b}));
    flow.toggle(a);
    EXPECT_EQ(flow.chosen(), (std::vector<storage::StoredDocument>{c, b, a})) << "chosen again: last";
    flow.goToOrder();
    EXPECT_EQ(flow.step(), MergeFlow::Step::Order);
    // Moves the entry at index 2 to index 1, which turns C, B, A into C, A, B. The pages of the
    // saved file are checked in this order at the end.
    flow.move(2, 1);
    EXPECT_EQ(flow.chosen(), (std::vector<storage::StoredDocument>{c, a, b}));
    // With this off the sources are deleted after a good save, which makes the repeated save below
    // a hard test: a second run would find its sources gone.
    flow.setKeepsOriginals(false);
    flow.setDocumentName("Bundle");

    // A second tap while the first merge works makes no second file.
    flow.startMerge();
    flow.startMerge();
    // Both conditions are needed, as the step and the working state are separate values and saving
    // should begin after both have settled.
    ASSERT_TRUE(waitFor([&] { return flow.step() == MergeFlow::Step::Preview && !flow.isWorking(); }));
    settle();
    ASSERT_TRUE(flow.mergedFile());
    // Counts the PDFs in the workspace, where a second merge would leave a second file even if the
    // flow showed just one.
    std::size_t merged = 0;
    for (const auto& entry : fs::directory_iterator(files.workspaceURL()))
        merged += entry.path().extension() == ".pdf";
    EXPECT_EQ(merged, 1u);
    const fs::path mergedFile = *flow.mergedFile();
    expectQpdfCheckPasses(mergedFile);
    // The preview loads on its own after the merge. Three sources of one page each give three
    // pages.
    ASSERT_TRUE(waitFor([&] { return flow.preview().count() == 3; }));

    // Two taps on save: one document, and no alert after the good save.
    usage.clear();
    flow.startSave();
    flow.startSave();
    ASSERT_TRUE(waitFor([&] { return flow.saved().has_value() && !flow.isWorking(); }));
    settle();
    EXPECT_FALSE(flow.errorMessage()) << *flow.errorMessage();
    // A full listing shows three things at once: the bundle was stored, it was stored once, and
    // all three sources are gone.
    EXPECT_EQ(libraryPaths(store), (std::vector<std::string>{"Bundle.pdf"}));
    const fs::path saved = documents() / "Bundle.pdf";
    expectQpdfCheckPasses(saved);
    EXPECT_EQ(trimmed(pageText(saved, 1)), "Letter C");
    EXPECT_EQ(trimmed(pageText(saved, 2)), "Letter A");
    EXPECT_EQ(trimmed(pageText(saved, 3)), "Letter B");
    EXPECT_EQ(usageEvents().size(), 1u);
    ASSERT_EQ(sidecars.discards().size(), 3u) << "each source's edits went with it";
    ASSERT_TRUE(flow.arrival());
    // The flow stays open behind the arrival screen, and closing that screen is what dismisses it.
    flow.arrival()->close();
    EXPECT_EQ(dismissals, 1);
}

// The views read both lists through their rows: a tap marks one row of the
// library's list and puts one row into the order or takes one out, a move
// takes one row out and puts it back, and neither list is ever made anew.
TEST_F(MergeFlowTest, TheListsFollowEachTapAndMoveRowByRow)
{
    const auto a = addLetter("A");
    const auto b = addLetter("B");
    const auto c = addLetter("C");
    MergeFlow flow(services());
    wait(flow.loadDocuments());
    kit::DocumentListModel& available = flow.availableRows();
    kit::DocumentListModel& chosen = flow.chosenRows();
    // Both testers stay attached for the whole test, so the insertions, removals and changes of
    // the steps below are checked for consistency as well as counted.
    QAbstractItemModelTester availableTester(&available, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester chosenTester(&chosen, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(available.count(), 3);
    // Reads the marks through the model's roles, the way a view does, and not from the flow. The
    // names are sorted because the order of the library's list is not what is tested here.
    const auto selectedNames = [&] {
        std::vector<std::string> out;
        for (int row = 0; row < available.count(); ++row)
            if (available.data(available.index(row), kit::DocumentListModel::documentRole)
                    .toMap()
                    .value(QStringLiteral("isSelected"))
                    .toBool())
                out.push_back(available.data(available.index(row), kit::DocumentListModel::nameRole).toString().toStdString());
        std::sort(out.begin(), out.end());
        return out;
    };
    // Left unsorted, unlike the names above, because here the order is the result.
    const auto orderNames = [&] {
        std::vector<std::string> out;
        for (int row = 0; row < chosen.count(); ++row)
            out.push_back(chosen.data(chosen.index(row), kit::DocumentListModel::nameRole).toString().toStdString());
        return out;
    };

    // The last three fields hold the change signals expected in a step: rows of the library's list
    // that changed, then rows put into and taken out of the order list.
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> selected;
        std::vector<std::string> order;
        std::size_t availableRowsChanged;
        int orderRowsIn;
        int orderRowsOut;
    };
    // The steps build on each other. Three taps give C, A, B; moving index 2 to 0 gives B, C, A;
    // the move to index 3 is past the last index 2 and changes nothing; tapping C again leaves B,
    // A. A move touches no mark in the library's list, so its changed count is 0.
    const Case cases[] = {
        {"the first tap", [&] { flow.toggle(c); }, {"C"}, {"C"}, 1, 1, 0},
        {"a second tap", [&] { flow.toggle(a); }, {"A", "C"}, {"C", "A"}, 1, 1, 0},
        {"a third tap", [&] { flow.toggle(b); }, {"A", "B", "C"}, {"C", "A", "B"}, 1, 1, 0},
        {"the last moved to the front", [&] { flow.move(2, 0); }, {"A", "B", "C"}, {"B", "C", "A"}, 0, 1, 1},
        {"a move out of range", [&] { flow.move(0, 3); }, {"A", "B", "C"}, {"B", "C", "A"}, 0, 0, 0},
        {"the middle one tapped again", [&] { flow.toggle(c); }, {"A", "B"}, {"B", "A"}, 1, 0, 1},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.name);
        // Made anew in each round, so the counts belong to this step alone.
        const kit::test::RowSignals availableSignals(&available), orderSignals(&chosen);
        step.act();
        EXPECT_EQ(selectedNames(), step.selected);
        EXPECT_EQ(orderNames(), step.order);
        EXPECT_EQ(flow.chosenCount(), chosen.count());
        EXPECT_EQ(availableSignals.changedRows().size(), step.availableRowsChanged);
        // Tapping a document marks it but never hides it, so the library's list keeps its rows.
        EXPECT_EQ(availableSignals.insertedRows() + availableSignals.removedRows(), 0);
        EXPECT_EQ(orderSignals.insertedRows(), step.orderRowsIn);
        EXPECT_EQ(orderSignals.removedRows(), step.orderRowsOut);
        // A reset would show the right rows too, but a view would lose its scroll position and
        // animations with it, so it counts as a failure.
        EXPECT_EQ(availableSignals.wholesale() + orderSignals.wholesale(), 0);
    }
}

TEST_F(MergeFlowTest, PicturesBecomeOneDocumentOfThoseThatDecode)
{
    MergeFlow flow(services());
    std::vector<fs::path> photos;
    // The widths 40, 50 and 60 make three different pictures.
    for (int i = 0; i < 3; ++i) {
        imaging::Image image(40 + 10 * i, 30);
        const auto png = imaging::encodePNG(image);
        photos.push_back(home() / ("photo" + std::to_string(i) + ".png"));
        storage::test::writeFile(photos.back(), std::string(png->begin(), png->end()));
    }
    // The unreadable file goes between good ones, so a build that stops at the first failure would
    // give one page and not three.
    photos.insert(photos.begin() + 1, home() / "broken.jpg");
    storage::test::writeFile(photos[1], "not a picture");
    wait(flow.importPhotos(photos));
    // A file that does not decode is left out without an alert, as long as others give pages.
    EXPECT_FALSE(flow.errorMessage()) << *flow.errorMessage();
    EXPECT_FALSE(flow.isBuilding());
    ASSERT_EQ(flow.chosen().size(), 1u);
    EXPECT_EQ(flow.chosen()[0].name, "Images");
    EXPECT_EQ(flow.chosen()[0].pageCount, 3);
    EXPECT_EQ(flow.available().front(), flow.chosen()[0]) << "shown first, already chosen";
    expectQpdfCheckPasses(documents() / flow.chosen()[0].relativePath);
}

TEST_F(MergeFlowTest, ALockedSourceKeepsTheOrderStepWithTheAlert)
{
    const auto a = addLetter("A");
    const auto photo = test::writePhotoPdf(engine, home() / "source.pdf");
    pdf::ProtectionConfig protection;
    protection.userPassword = "secret";
    // The engine writes the locked copy to a place of its own. It is moved straight into the
    // library folder, so the listing picks it up like any other document.
    fs::rename(wait(engine.protect(photo, protection, "locked", std::nullopt)), documents() / "Locked doc.pdf");
    MergeFlow flow(services());
    wait(flow.loadDocuments());
    flow.toggle(a);
    flow.toggle(recordOf("Locked doc.pdf"));
    flow.goToOrder();
    wait(flow.merge());
    ASSERT_TRUE(flow.errorMessage());
    // The engine's message reaches the user as it is. The step, the order and both chosen
    // documents are kept, so the locked one can be taken out and the merge tried again.
    EXPECT_EQ(*flow.errorMessage(), "This PDF is password protected. Enter the password to continue.");
    EXPECT_EQ(flow.step(), MergeFlow::Step::Order);
    EXPECT_FALSE(flow.mergedFile());
    EXPECT_EQ(flow.chosen().size(), 2u);
}

TEST_F(MergeFlowTest, AScanComesBackChosenAndBackKeepsTheOrder)
{
    const auto a = addLetter("A");
    const auto scanned = addLetter("Scan");
    MergeFlow first(services());
    // Leaves word with the router where a scan has to return to. The flow that started it does not
    // receive the result itself.
    first.startScan();
    EXPECT_EQ(router.scanReturn(), navigation::ScanReturn::merge());
    // Hands the scan over as the scanner does when it finishes. A new flow then finds it while
    // loading its documents, chooses it and takes it out of the router.
    router.resumeAfterScan(navigation::ScanReturn::merge(), scanned);
    MergeFlow flow(services());
    wait(flow.loadDocuments());
    EXPECT_EQ(flow.chosen(), (std::vector<storage::StoredDocument>{scanned}));
    EXPECT_FALSE(router.mergeDocument());
    flow.toggle(a);
    flow.goToOrder();
    flow.move(1, 0);
    EXPECT_EQ(flow.chosen(), (std::vector<storage::StoredDocument>{a, scanned}));
    // The leading button goes back one step from the order and keeps the choice; from the first
    // step, where there is nothing to go back to, it dismisses the flow.
    flow.leading();
    EXPECT_EQ(flow.step(), MergeFlow::Step::Choose);
    EXPECT_EQ(flow.chosen().size(), 2u);
    flow.leading();
    EXPECT_EQ(dismissals, 1);
}

class PagePreviewTest : public FlowTest { };

TEST_F(PagePreviewTest, ShowsTheFirstThirtyPagesAndLeavesOutOneThatDoesNotRender)
{
    struct Case {
        const char* name;
        std::string pdf;
        int count;
    };
    std::string zeroThird = storage::test::minimalPdf(4);
    // Looks for the first page box after the start of object 4, so the boxes of the other pages
    // stay as they are.
    const auto third = zeroThird.find("/MediaBox [0 0 612 792]", zeroThird.find("4 0 obj")) ;
    // The new box has the same 13 characters as the old one. A different length would move
    // everything behind it and put the byte offsets in the file's cross-reference table out of
    // step.
    zeroThird.replace(zeroThird.find("[0 0 612 792]", third), 13, "[0 0 000 000]");
    const Case cases[] = {
        {"45 pages show 30", storage::test::minimalPdf(45), 30},
        {"a page without area is left out", zeroThird, 3},
        {"a file that does not open shows none", "%PDF-1.4 nothing", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = home() / "preview.pdf";
        storage::test::writeFile(file, c.pdf);
        PDFPagePreview preview(engine);
        wait(preview.load(file));
        EXPECT_EQ(preview.count(), c.count);
        // A preview without a single page goes on reading as loading, so the two states are told
        // apart by the count alone.
        EXPECT_EQ(preview.isLoading(), c.count == 0);
        if (c.count == 0) {
            EXPECT_EQ(preview.counterText(), QString());
            continue;
        }
        // 612 points are 8.5 inches, and 8.5 times 110 is 935.
        EXPECT_EQ(preview.pages()[0].width(), 935) << "612 points at 110 dpi";
        // The index counts from 0 and the counter from 1, so the last index of 30 pages shows
        // "30/30". A skipped page lowers the total too: three of four pages show "3/3".
        preview.setIndex(c.count - 1);
        EXPECT_EQ(preview.counterText(), QStringLiteral("%1/%1").arg(c.count));
    }
}

TEST_F(PagePreviewTest, AGridCellOpensThePagerOnItsPageAndTheLayoutKeepsThePosition)
{
    const auto file = home() / "twelve.pdf";
    storage::test::writeFile(file, storage::test::minimalPdf(12));
    PDFPagePreview preview(engine);
    wait(preview.load(file));
    preview.setIndex(2);
    EXPECT_EQ(preview.counterText(), QStringLiteral("3/12"));
    // The label names what the next tap does, so the grid offers to show one page.
    preview.toggleLayout();
    EXPECT_TRUE(preview.usesGrid());
    EXPECT_EQ(preview.layoutLabel(), QStringLiteral("Show one page"));
    preview.toggleLayout();
    EXPECT_EQ(preview.index(), 2) << "back on the page it showed";
    preview.toggleLayout();
    // Index 4 is the fifth page. Choosing a cell changes page and layout together, so one call
    // must leave the grid as well as move the position.
    preview.showPage(4);
    EXPECT_FALSE(preview.usesGrid());
    EXPECT_EQ(preview.counterText(), QStringLiteral("5/12"));
    PagePreviewProvider provider;
    QSize size;
    // The picture address is the preview's key and a page index from 0. The size matches the page
    // at 110 dpi: 792 points are 11 inches, or 1210 pixels.
    const QImage page = provider.requestImage(preview.key() + QStringLiteral("/4"), &size, {});
    EXPECT_EQ(size, QSize(935, 1210));
    // Twelve pages end at index 11, so 12 is the first index without a picture, and asking for it
    // gives a null image rather than another page.
    EXPECT_TRUE(provider.requestImage(preview.key() + QStringLiteral("/12"), &size, {}).isNull());
}

// MARK: password

class PasswordFlowTest : public FlowTest {
protected:
    // Locks Letter.pdf with the switches and returns the saved file.
    fs::path lockLetter(PasswordFlow& flow, const std::string& password)
    {
        // Written once per test, so a table of cases can call this repeatedly with the same
        // source.
        if (!fs::exists(documents() / "Letter.pdf"))
            textPdf(documents() / "Letter.pdf", {"Private letter"});
        // Both fields get the same text, because the flow compares them before it touches the
        // file.
        flow.setPassword(password);
        flow.setConfirmation(password);
        flow.flow().document().choose(recordOf("Letter.pdf"));
        wait(flow.flow().runTool());
        EXPECT_FALSE(flow.flow().errorMessage()) << *flow.flow().errorMessage();
        EXPECT_TRUE(flow.flow().saved());
        // An empty path stands for a failed run. The callers assert on it before they use the
        // file.
        return flow.flow().saved() ? documents() / flow.flow().saved()->relativePath : fs::path();
    }
    // Returns what qpdf reports about the encryption, including whether the password given was
    // taken as the user or the owner password.
    static std::string encryption(const fs::path& file, const std::string& password)
    {
        return runTool({"qpdf", "--show-encryption", "--password=" + password, file.string()}).output;
    }
};

TEST_F(PasswordFlowTest, DefaultSwitchesGiveAnAesCopyThatOnlyPrints)
{
    PasswordFlow flow(services());
    const fs::path locked = lockLetter(flow, "PW-2291x");
    ASSERT_FALSE(locked.empty());
    EXPECT_EQ(flow.flow().saved()->name, "Letter \u2014 Password");
    const std::string shown = encryption(locked, "PW-2291x");
    // Revision 6 with AESv3 is the 256-bit AES encryption of PDF. The other lines show the default
    // switches: printing is allowed in both qualities, while copying and changing are not.
    for (const char* line : {"R = 6", "AESv3", "Supplied password is user password", "print low resolution: allowed",
                             "print high resolution: allowed", "extract for accessibility: allowed",
                             "extract for any purpose: not allowed", "modify document assembly: not allowed",
                             "modify anything: not allowed"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    // A PDF opened with the owner password is free of its restrictions. If the typed password
    // served as both, anyone who could open the file could also copy and change it.
    EXPECT_EQ(shown.find("owner password"), std::string::npos) << "the typed password must not lift the permissions";
    // Without a password the text must not come out at all; the next call shows that the password
    // is the one thing it lacked.
    EXPECT_NE(runTool({"pdftotext", locked.string(), "-"}).exitCode, 0);
    const auto read = runTool({"pdftotext", "-upw", "PW-2291x", locked.string(), "-"});
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_NE(read.output.find("Private letter"), std::string::npos);
    EXPECT_EQ(runTool({"qpdf", "--check", "--password=PW-2291x", locked.string()}).exitCode, 0);
    EXPECT_FALSE(pdf::PDFEngine::isPasswordProtected(documents() / "Letter.pdf")) << "the source is untouched";
}

TEST_F(PasswordFlowTest, AllOffAndAllOnGiveTheirPermissionsAndAnyTextIsAPassword)
{
    struct Case {
        const char* name;
        bool on;
        const char* password;
        const char* allowed;     // a line that must read "allowed"
        const char* notAllowed;  // and one that must not
    };
    // The password "four" has the shortest length that is accepted. Access for screen readers
    // stays allowed even with all switches off, and with all of them on no line may read "not
    // allowed", which the null pointer stands for. The spaces at both ends of the second password
    // belong to it.
    const Case cases[] = {
        {"all off", false, "four", "extract for accessibility: allowed", "print low resolution: not allowed"},
        {"all on, spaces and emoji", true, " \U0001F512 open sesame \U0001F511 ", "modify anything: allowed",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PasswordFlow flow(services());
        flow.setAllowsPrinting(c.on);
        flow.setAllowsCopying(c.on);
        flow.setAllowsChanges(c.on);
        const fs::path locked = lockLetter(flow, c.password);
        ASSERT_FALSE(locked.empty());
        // Opens the file with the exact text that was typed, so a password trimmed or recoded on
        // the way would not be recognised here.
        const std::string shown = encryption(locked, c.password);
        EXPECT_NE(shown.find("Supplied password is user password"), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.allowed), std::string::npos) << shown;
        if (c.notAllowed)
            EXPECT_NE(shown.find(c.notAllowed), std::string::npos) << shown;
        else
            EXPECT_EQ(shown.find("not allowed"), std::string::npos) << shown;
        // Takes the copy out again, so the next case starts from a library that holds the source
        // alone.
        fs::remove(locked);
    }
}

TEST_F(PasswordFlowTest, FieldsAreCheckedBeforeAnyFileAndALockedSourceIsRefused)
{
    textPdf(documents() / "Letter.pdf", {"Private letter"});
    const auto photo = test::writePhotoPdf(engine, home() / "source.pdf");
    pdf::ProtectionConfig protection;
    protection.userPassword = "secret";
    // A locked document made outside the flow, so the last case meets a source that was protected
    // before.
    fs::rename(wait(engine.protect(photo, protection, "locked", std::nullopt)), documents() / "Locked doc.pdf");
    struct Case {
        const char* name;
        const char* document;
        const char* password;
        const char* confirmation;
        const char* message;
    };
    // The length is checked first: "abc" with "xyz" breaks both rules, and the message is about
    // the length. "abcd " and "abcd" differ because nothing is trimmed. The last case passes both
    // checks and is stopped by the document.
    const Case cases[] = {
        {"three characters, whatever the confirmation", "Letter.pdf", "abc", "xyz", "That password is too short."},
        {"different confirmation", "Letter.pdf", "abcd", "abce", "The two passwords don't match."},
        {"a trailing space counts", "Letter.pdf", "abcd ", "abcd", "The two passwords don't match."},
        {"a locked source", "Locked doc.pdf", "abcd", "abcd",
         "This PDF is password protected. Enter the password to continue."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken again for each case, so a file left by a refused run is blamed on the case that
        // made it.
        const auto before = snapshot();
        PasswordFlow flow(services());
        flow.setPassword(c.password);
        flow.setConfirmation(c.confirmation);
        flow.flow().document().choose(recordOf(c.document));
        wait(flow.flow().runTool());
        ASSERT_TRUE(flow.flow().errorMessage());
        EXPECT_EQ(*flow.flow().errorMessage(), c.message);
        EXPECT_FALSE(flow.flow().saved());
        EXPECT_EQ(snapshot(), before);
    }
    PasswordFlow flow(services());
    QSignalSpy state(&flow, &PasswordFlow::confirmationStateChanged);
    // With no confirmation typed yet the state stays unconfirmed, so this sends no signal and the
    // user sees no complaint too early.
    flow.setPassword("abcd");
    EXPECT_EQ(flow.confirmationState(), PasswordFlow::Unconfirmed);
    flow.setConfirmation("abc");
    flow.setConfirmation("abcd");
    EXPECT_EQ(flow.confirmationState(), PasswordFlow::Matches);
    // Editing the password after a match must break the match again. The states run from
    // unconfirmed to differs, matches and differs, which makes the three changes counted below.
    flow.setPassword("abcde");
    EXPECT_EQ(flow.confirmationState(), PasswordFlow::Differs);
    EXPECT_EQ(state.count(), 3);
}

}  // namespace
}  // namespace quillo::flows
