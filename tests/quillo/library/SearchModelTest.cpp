/*
 * Runs the search and Files screens over PDFs written for each test and checks what they list,
 * what they ask the index and what they pass on to the window. A query waits 140 ms on a virtual
 * clock, goes to the index on its own queue and returns to the main thread, where hits join the
 * matches by name. The indexer fills that index in the background, and a rise of its revision
 * makes a screen search again. Recognition of scans waits on a second clock, so a test can hold a
 * run halfway. The last test covers the wrapping row layout alone.
 */
#include "quillo/design/FlowRowLayout.h"
#include "quillo/library/DocumentLibrary.h"
#include "quillo/kit/DocumentListModel.h"
#include "quillo/kit/DocumentRows.h"
#include "quillo/library/LibraryEnvironment.h"
#include "quillo/library/LibraryScreenModel.h"
#include "quillo/kit/LibraryTexts.h"
#include "quillo/library/SearchScreenModel.h"
#include "quillo/navigation/ScanPreferences.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/kit/AppLock.h"
#include "quillo/storage/DocumentIndex.h"
#include "quillo/storage/PageRecognizing.h"
#include "quillo/library/RecentSearches.h"
#include "quillo/library/SearchIndexer.h"

#include "tests/quillo/kit/RowSignals.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/quillo/app/ShellFakes.h"
#include "tests/quillo/storage/LibraryFixture.h"
#include "tests/support/ExecutorGate.h"
#include "tests/support/Tools.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <map>

namespace quillo::library {
namespace {

using namespace std::chrono_literals;
using storage::SearchHit;
using storage::StoredDocument;
using quillo::test::ExecutorGate;
namespace fs = std::filesystem;

// Reads a scan's text only when the test lets it: each recognition waits a
// second on its own clock, which the test moves on.
class GatedRecognizer final : public storage::PageRecognizing {
public:
    // Stops at the gate until the test moves it on by a second. A file without an entry in texts
    // gives an empty list, so the scan counts as read but has no words.
    concurrency::Task<std::vector<storage::RecognizedPageText>> recognizePageTexts(fs::path file,
                                                                                  std::vector<std::string>,
                                                                                  double) override
    {
        auto waiting = gate.sleep(1s);
        co_await waiting;
        std::vector<storage::RecognizedPageText> pages;
        if (const auto it = texts.find(file.filename().string()); it != texts.end())
            pages.push_back({0, it->second});
        co_return pages;
    }

    // Separate from the clock of the screens: moving that one by 140 ms to end a search's pause
    // must not let a scan through.
    concurrency::VirtualClock gate;
    std::map<std::string, std::string> texts;  // by file name
};

std::vector<std::string> paths(const std::vector<StoredDocument>& documents)
{
    std::vector<std::string> out;
    for (const auto& document : documents)
        out.push_back(document.relativePath);
    return out;
}

std::vector<std::string> paths(const std::vector<SearchResult>& results)
{
    std::vector<std::string> out;
    for (const auto& result : results)
        out.push_back(result.document.relativePath);
    return out;
}

// A library of text PDFs (and scans, when a test adds them) over a temporary
// home, with its own index, indexer, recent searches and router, and a
// virtual clock for the screens' waits.
class SearchModelTest : public storage::test::LibraryTest {
protected:
    // The two callbacks record what the screens ask of the window, so a test can compare actions
    // and haptics. Router and environment share the virtual clock, which puts the routing pause
    // under the test's control too.
    SearchModelTest()
        : library(store), lock(owner), index(files, recognizer), indexer(index), recents(defaults),
          router([](const record::RecordEvent&) {}, &clock),
          environment(LibraryEnvironment::Services{
              library, lock, defaults, [this](const navigation::ToolAction& action) { actions.push_back(action); },
              [this](Haptic haptic) { haptics.push_back(haptic); }, {}, &clock, &index, &indexer, &recents,
              &router})
    {
        defaults.set(navigation::HapticSettings::kKey, true);
    }

    ~SearchModelTest() override
    {
        // A run still going would use the index and the recognizer while they are being destroyed.
        // It is cancelled first and then given the main thread until it ends; having no task at
        // all counts as ended too.
        indexer.cancel();
        main().runUntil([this] { return !indexer.task() || indexer.task()->isFinished(); }, 30s);
    }

    static concurrency::MainExecutor& main() { return concurrency::MainExecutor::shared(); }

    // Returns once everything queued on the index before it has answered
    // and the main thread has taken the answers.
    void passTheIndex()
    {
        // The executor is serial, so this empty task gets its turn after the work queued ahead of
        // it.
        auto behind = [](concurrency::SerialExecutor& executor) -> concurrency::Task<void> {
            co_await concurrency::on(executor);
        };
        wait(behind(index.executor()));
        main().runUntilIdle();
    }

    // A text PDF, one page per text, modified `minutesAgo` before the clock's now.
    void addText(const std::string& relativePath, const std::vector<std::string>& pages, int minutesAgo)
    {
        const fs::path file = documents() / relativePath;
        fs::create_directories(file.parent_path());
        quillo::test::pdf::writeTextPDF(file, pages);
        age(file, minutesAgo);
    }
    // A page without text, which only recognition reads.
    void addScan(const std::string& relativePath, int minutesAgo, std::string recognised = {})
    {
        age(addPdf(relativePath, 1), minutesAgo);
        // The text is keyed by file name without the folder, so two scans of one name would share
        // it. With no text given, recognition finds nothing.
        if (!recognised.empty())
            recognizer.texts[fs::path(relativePath).filename().string()] = std::move(recognised);
    }
    void age(const fs::path& file, int minutesAgo)
    {
        // Converts the virtual time to the file system's clock, so ages hold against the time the
        // screens see: with 5, the file is five minutes older than the clock's now.
        fs::last_write_time(file, fs::file_time_type::clock::from_sys(clock.now() - std::chrono::minutes(minutesAgo)));
    }

    // Lists the library and indexes its text (scans wait for the gate).
    void indexText()
    {
        wait(library.reload());
        indexer.start(library.documents());
        // Working turns on when the recognition pass begins, after the text has been stored, so
        // either half of this condition means that the text can be searched. With scans in the
        // library the run is still going here.
        ASSERT_TRUE(main().runUntil([this] { return indexer.task()->isFinished() || indexer.isWorking(); }, 60s));
    }
    void waitForIndexer()
    {
        // Does not move the gate: with a scan still waiting there, the run cannot end and this
        // times out.
        ASSERT_TRUE(main().runUntil([this] { return indexer.task() && indexer.task()->isFinished(); }, 60s));
    }
    // Lets one pending recognition finish and waits until the indexer counted it.
    void readOneScan()
    {
        const auto before = indexer.done();
        // The recognition has to be asleep at the gate before the clock moves, or the second would
        // pass without waking it.
        ASSERT_TRUE(main().runUntil([this] { return recognizer.gate.pendingCount() > 0; }, 30s));
        recognizer.gate.advance(1s);
        ASSERT_TRUE(main().runUntil([&] { return indexer.done() > before || !indexer.isWorking(); }, 30s));
    }

    // The search's wait starts once the main thread ran the task.
    template <class Screen>
    void type(Screen& screen, const std::string& text)
    {
        screen.setQuery(text);
        main().runUntilIdle();
    }
    // Ends the 140 ms pause and waits for the index's answer.
    template <class Screen>
    void settle(Screen& screen)
    {
        clock.advance(140ms);
        // The clock is shared by the screens, so the advance also ends the pause of another screen
        // typed into before; this wait covers the given one alone.
        ASSERT_TRUE(main().runUntil([&] { return !screen.isSearching(); }, 30s));
    }
    template <class Screen>
    void search(Screen& screen, const std::string& text)
    {
        type(screen, text);
        settle(screen);
    }

    std::unique_ptr<SearchScreenModel> searchScreen()
    {
        // Its own listing of the library, which every test here has documents in.
        auto screen = std::make_unique<SearchScreenModel>(environment, "");
        screen->appear();
        // EXPECT and not ASSERT, since ASSERT returns from the function without a value. The list
        // has to be there before a query can match names.
        EXPECT_TRUE(main().runUntil([&] { return !screen->documents().empty(); }, 30s));
        return screen;
    }
    std::unique_ptr<LibraryScreenModel> libraryScreen(const std::string& folder = "")
    {
        auto screen = std::make_unique<LibraryScreenModel>(environment, folder, "");
        // A fixed time zone keeps day boundaries the same on all machines. The screen is returned
        // before it appears or lists anything; a test that needs that calls appear or reload
        // itself.
        screen->setCalendar(foundation::DayCalendar("UTC"));
        return screen;
    }

    // Order matters from here down: members are built top to bottom and destroyed in reverse, so
    // what a later one uses has to stand above it, as the recognizer above the index and the index
    // above the indexer. The environment works on most of them and comes last.
    foundation::UserDefaults defaults{home() / "test-defaults.json"};
    app::test::FakeOwner owner;
    concurrency::VirtualClock clock;
    GatedRecognizer recognizer;
    DocumentLibrary library;
    kit::AppLock lock;
    storage::DocumentIndex index;
    storage::SearchIndexer indexer;
    storage::RecentSearches recents;
    navigation::ToolRouter router;
    std::vector<navigation::ToolAction> actions;
    std::vector<Haptic> haptics;
    LibraryEnvironment environment;
};

// Both screens search the same way; each row of a table runs on both.
struct Screens {
    std::unique_ptr<SearchScreenModel> search;
    std::unique_ptr<LibraryScreenModel> files;
};

TEST_F(SearchModelTest, ABurstOfKeystrokesAsksTheIndexOnce140msAfterTheLast)
{
    addText("Invoice.pdf", {"Invoice for the garden furniture"}, 5);
    indexText();
    waitForIndexer();
    auto search = searchScreen();
    auto files = libraryScreen();
    // Typing goes on for 600 ms of virtual time, yet no single pause reaches 140 ms: each new
    // query starts it again.
    for (const std::string text : {"g", "ga", "gar", "gard", "garde", "garden"}) {
        type(*search, text);
        type(*files, text);
        clock.advance(100ms);
        main().runUntilIdle();
    }
    EXPECT_EQ(search->indexSearches(), 0u);
    EXPECT_EQ(files->indexSearches(), 0u);
    // 100 ms from the loop and 39 here make 139 after the last keystroke, one short of the pause.
    clock.advance(39ms);
    main().runUntilIdle();
    EXPECT_EQ(search->indexSearches(), 0u);
    settle(*search);
    ASSERT_TRUE(main().runUntil([&] { return !files->isSearching(); }, 30s));
    EXPECT_EQ(search->indexSearches(), 1u);
    EXPECT_EQ(files->indexSearches(), 1u);
    ASSERT_EQ(search->hits().size(), 1u);
    EXPECT_EQ(search->hits()[0].relativePath, "Invoice.pdf");
    EXPECT_EQ(files->hits(), search->hits());
    EXPECT_EQ(paths(files->searchResults()), std::vector<std::string>{"Invoice.pdf"});
}

// The file results reach the view as rows that follow each keystroke: a
// longer query takes out the rows that stop matching and keeps the others.
TEST_F(SearchModelTest, TheFileResultsFollowTheQueryRowByRow)
{
    for (const char* name : {"Tax 2023.pdf", "Tax 2024.pdf", "Taxi receipt.pdf", "Notes.pdf"})
        addText(name, {"nothing to see"}, 1);
    indexText();
    waitForIndexer();
    auto search = searchScreen();
    search->setScope(SearchScope::all);
    kit::DocumentListModel& rows = search->fileResultRows();
    // Aborts the test when the model's row signals and its contents disagree.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto names = [&] {
        std::vector<std::string> out;
        for (int row = 0; row < rows.count(); ++row)
            out.push_back(rows.data(rows.index(row), kit::DocumentListModel::nameRole).toString().toStdString());
        std::sort(out.begin(), out.end());
        return out;
    };
    struct Case {
        const char* query;
        std::vector<std::string> shown;
        int rowsIn;
        int rowsOut;
    };
    // Each case counts rows against those the query before it left, so the order matters. Three
    // rows come into an empty list, Taxi receipt leaves at tax 2, Tax 2023 leaves at tax 2024, and
    // the shorter tax brings those two back while Tax 2024 stays.
    const Case cases[] = {
        {"ta", {"Tax 2023", "Tax 2024", "Taxi receipt"}, 3, 0},
        {"tax 2", {"Tax 2023", "Tax 2024"}, 0, 1},
        {"tax 2024", {"Tax 2024"}, 0, 1},
        {"tax", {"Tax 2023", "Tax 2024", "Taxi receipt"}, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const kit::test::RowSignals told(&rows);
        // this-> reaches the fixture's helper, which the local screen of the same name hides.
        this->search(*search, c.query);
        EXPECT_EQ(names(), c.shown);
        EXPECT_EQ(told.insertedRows(), c.rowsIn);
        EXPECT_EQ(told.removedRows(), c.rowsOut);
        EXPECT_EQ(told.wholesale(), 0);
    }
}

TEST_F(SearchModelTest, OneCharacterFindsNamesAndToolsOnlyAndClearsTheHits)
{
    addText("Contract.pdf", {"Signed contract with the landlord"}, 5);
    addText("Notes.pdf", {"Shopping list: milk, bread, coffee"}, 10);
    indexText();
    waitForIndexer();
    auto search = searchScreen();
    auto files = libraryScreen();
    wait(files->reload());
    search->setScope(SearchScope::all);
    this->search(*search, "coffee");
    this->search(*files, "coffee");
    ASSERT_FALSE(search->hits().empty());
    ASSERT_FALSE(files->hits().empty());

    this->search(*search, "c");
    this->search(*files, "c");
    EXPECT_TRUE(search->hits().empty());
    EXPECT_TRUE(files->hits().empty());
    EXPECT_EQ(search->indexSearches(), 1u);  // only "coffee" went to the index
    // Contract has a c in its name. Notes holds the letter in the word coffee on its page, but
    // page text is not searched for a single character.
    EXPECT_EQ(paths(search->fileResults()), std::vector<std::string>{"Contract.pdf"});
    for (const auto& result : search->fileResults())
        EXPECT_TRUE(result.matchesName);
    EXPECT_FALSE(search->toolResults().empty());  // "compress" and others
    EXPECT_EQ(paths(files->searchResults()), std::vector<std::string>{"Contract.pdf"});
}

// "Garden plan" holds the word in its name and on its page; the others on
// their pages only: 1 page (newest), 3 pages (oldest), 1 page (middle).
TEST_F(SearchModelTest, NameMatchesComeFirstOnceThenTextHitsMostPagesFirstTiesNewestFirst)
{
    addText("Garden plan.pdf", {"The garden in spring"}, 1);
    addText("Newest.pdf", {"A note on the garden fence"}, 2);
    // Four pages, of which the first, third and fourth hold the word: three page hits put the
    // oldest file ahead of the newer text matches.
    addText("Three.pdf", {"Garden one", "nothing here at all", "garden two", "GARDEN three"}, 30);
    addText("Middle.pdf", {"Nothing on page one", "the garden shed"}, 10);
    addText("Unrelated.pdf", {"Tax return for the year"}, 3);
    indexText();
    waitForIndexer();
    auto search = searchScreen();
    this->search(*search, "garden");

    const auto results = search->fileResults();
    // The name match leads although its own page holds the word just once. Three comes next with
    // three pages, then Newest (2 minutes old) before Middle (10 minutes), both with one page.
    EXPECT_EQ(paths(results),
              (std::vector<std::string>{"Garden plan.pdf", "Three.pdf", "Newest.pdf", "Middle.pdf"}));
    ASSERT_EQ(results.size(), 4u);
    EXPECT_TRUE(results[0].matchesName);
    EXPECT_TRUE(results[0].hit);  // attached, but its row shows none and it opens at the start
    EXPECT_FALSE(results[0].openingPage());
    EXPECT_EQ(results[1].hit->pageHits, 3);
    // Pages count from 0 here and from 1 in the text for the reader: the word is on Middle's
    // second page, so 1 opens it and the row says Page 2.
    EXPECT_EQ(results[3].openingPage(), 1);
    const kit::DocumentListModel& rows = search->fileResultRows();
    ASSERT_EQ(rows.count(), 4);
    const auto hitOf = [&](int row) { return rows.data(rows.index(row), kit::DocumentListModel::hitRole).toMap(); };
    EXPECT_TRUE(hitOf(0).isEmpty());
    EXPECT_EQ(hitOf(1).value("pageLine").toString(), "Page 1 · 3 pages match");
    EXPECT_EQ(hitOf(3).value("pageLine").toString(), "Page 2");
    EXPECT_EQ(rows.data(rows.index(3), kit::DocumentListModel::relativePathRole).toString(), "Middle.pdf");
    EXPECT_EQ(search->filesHeadingText(), "Files · 4");

    // The Files tab lists the same documents once; its sort orders them, and
    // only the text-only matches carry hit lines.
    auto files = libraryScreen();
    wait(files->reload());
    this->search(*files, "garden");
    EXPECT_EQ(files->searchResults().size(), 4u);
    EXPECT_FALSE(files->hit(results[0].document));
    ASSERT_TRUE(files->hit(results[3].document));
    // A text match opens at its hit, so at 1 for the second page; a name match leaves the page
    // unset.
    files->open(results[3].document);
    EXPECT_EQ(files->editingPage(), 1);
    files->closeViewer();
    files->open(results[0].document);
    EXPECT_FALSE(files->editingPage());
}

TEST_F(SearchModelTest, TheScopeHidesAKindOfResultAndAnEmptyScopeShowsTheNoMatchState)
{
    // Compress is both the start of this file's name and a tool; reader stands on the other file's
    // page and in no name. That lets the cases tell the sources of a match apart.
    addText("Compressed scan.pdf", {"Nothing to see"}, 1);
    addText("Letter.pdf", {"Dear reader, thank you"}, 2);
    indexText();
    waitForIndexer();
    auto search = searchScreen();
    struct Case {
        const char* name;
        const char* query;
        SearchScope scope;
        bool files;
        bool tools;
        bool noMatch;
    };
    // No match means that nothing is left in the chosen scope, even when the other kind has
    // results: watermark finds a tool, but under files the page is empty. Blank input is not a
    // search, so it shows neither results nor that state.
    const Case cases[] = {
        {"both kinds under all", "compress", SearchScope::all, true, true, false},
        {"files scope hides tools", "compress", SearchScope::files, true, false, false},
        {"tools scope hides files", "compress", SearchScope::tools, false, true, false},
        {"only a tool, files scope", "watermark", SearchScope::files, false, false, true},
        {"only a tool, all", "watermark", SearchScope::all, false, true, false},
        {"only a file, tools scope", "reader", SearchScope::tools, false, false, true},
        {"nothing at all", "zebra crossing", SearchScope::all, false, false, true},
        {"spaces only are idle", "   ", SearchScope::all, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        search->setScope(c.scope);
        this->search(*search, c.query);
        EXPECT_EQ(search->showsFiles(), c.files);
        EXPECT_EQ(search->showsTools(), c.tools);
        EXPECT_EQ(search->showsNoMatch(), c.noMatch);
    }
    EXPECT_TRUE(search->isIdle());
    // The spaces still stand in the field, so there is something to clear although the screen is
    // idle.
    EXPECT_TRUE(search->showsClear());
    EXPECT_EQ(search->noMatchMessageText().toStdString(),
              "Try a word from inside the page, a document name, or a tool like compress, sign or watermark.");
    search->setQuery("  zebra  ");
    EXPECT_EQ(search->noMatchTitleText().toStdString(), "Nothing for “zebra”");
    // Tapping a chip plays the selection feedback.
    haptics.clear();
    search->setScopeName("files");
    search->setScopeName("nonsense");
    // One entry for two calls: the unknown name plays nothing and leaves the scope as it was.
    EXPECT_EQ(haptics, std::vector<Haptic>{Haptic::selection});
    EXPECT_EQ(search->scope(), SearchScope::files);
}

TEST_F(SearchModelTest, RecentsAreRecordedOnSubmitAndResultTapsOnlyNeverUnderTwoCharacters)
{
    addText("Receipt.pdf", {"Receipt from the bakery"}, 1);
    indexText();
    waitForIndexer();
    auto search = searchScreen();
    this->search(*search, "bakery");
    EXPECT_TRUE(recents.terms().empty());  // typing records nothing

    search->setQuery("  bakery ");
    search->submit();
    EXPECT_EQ(recents.terms(), std::vector<std::string>{"bakery"});
    search->setQuery("b");
    search->submit();
    EXPECT_EQ(recents.terms(), std::vector<std::string>{"bakery"});

    this->search(*search, "receipt");
    search->openFileResult("Receipt.pdf");
    // The query is recorded, not the name of the file that was opened, and it goes in front.
    EXPECT_EQ(recents.terms(), (std::vector<std::string>{"receipt", "bakery"}));
    search->setQuery("sign");
    search->openToolResult(QString::fromStdString(search->toolResults().front().key));
    EXPECT_EQ(recents.terms(), (std::vector<std::string>{"sign", "receipt", "bakery"}));

    // A recent term fills the field without being recorded again; the
    // recommended tools record nothing.
    search->pickRecent("bakery");
    // Had picking recorded the term again, bakery would have moved to the front in the check of
    // the terms below.
    EXPECT_EQ(search->query(), "bakery");
    EXPECT_FALSE(search->isFocused());
    search->openRecommended("compress");
    EXPECT_EQ(recents.terms(), (std::vector<std::string>{"sign", "receipt", "bakery"}));
    haptics.clear();
    search->forgetRecent("receipt");
    EXPECT_EQ(recents.terms(), (std::vector<std::string>{"sign", "bakery"}));
    EXPECT_EQ(haptics, std::vector<Haptic>{Haptic::selection});
    search->clearRecents();
    EXPECT_TRUE(search->recentTerms().isEmpty());
}

TEST_F(SearchModelTest, AFileResultSetsThePageBeforeTheRequest220msAfterTheDismissal)
{
    addText("Plan.pdf", {"first page", "the budget for next year"}, 1);
    indexText();
    waitForIndexer();
    auto search = searchScreen();
    this->search(*search, "budget");
    QSignalSpy dismissed(search.get(), &SearchScreenModel::dismissRequested);
    // Two layers: the outer one is empty until the signal arrives, the inner one is the page the
    // router held then, which may be none.
    std::optional<std::optional<int>> pageAtRequest;
    // Reads the page during the signal. Were it set after the request, a listener would open the
    // document at the wrong page, and reading it later would not show that.
    QObject::connect(&router, &navigation::ToolRouter::openRequestChanged, [&] { pageAtRequest = router.openPage(); });

    search->openFileResult("Plan.pdf");
    EXPECT_EQ(dismissed.count(), 1);
    search.reset();  // the cover closes; the routing still follows
    // Starts the routing wait while the clock stands still, so that the 219 ms below are counted
    // from the tap.
    main().runUntilIdle();
    clock.advance(219ms);
    main().runUntilIdle();
    EXPECT_FALSE(router.openRequest());
    clock.advance(1ms);
    ASSERT_TRUE(main().runUntil([&] { return router.openRequest().has_value(); }, 10s));
    EXPECT_EQ(router.openRequest()->relativePath, "Plan.pdf");
    EXPECT_EQ(pageAtRequest, std::optional<std::optional<int>>(1));

    // A tool result runs its action through the window after the same pause.
    auto again = searchScreen();
    again->setQuery("compress");
    again->openToolResult("compress");
    main().runUntilIdle();
    EXPECT_TRUE(actions.empty());
    clock.advance(220ms);
    ASSERT_TRUE(main().runUntil([&] { return !actions.empty(); }, 10s));
    EXPECT_EQ(actions.front(), navigation::ToolCatalog::tool("compress")->action);
}

TEST_F(SearchModelTest, ANewlyIndexedDocumentSearchesAgainWithoutTyping)
{
    addText("Old.pdf", {"Nothing relevant"}, 10);
    addScan("Scan.pdf", 1, "Handwritten receipt from the bakery");
    auto files = libraryScreen();
    // The root folder's screen starts the indexer when it appears. The run reads Old and then
    // stops at the gate with the scan, so the first search meets an index without it.
    files->appear();
    ASSERT_TRUE(main().runUntil([&] { return indexer.isWorking(); }, 60s));
    this->search(*files, "bakery");
    EXPECT_TRUE(files->hits().empty());
    EXPECT_EQ(files->emptyMessage().toStdString(), "1 scan is still being read.");
    EXPECT_EQ(files->readingText().toStdString(), "Reading 1 scan — more may appear");

    // The scan is read: the revision rises and the search runs again.
    const auto searches = files->indexSearches();
    readOneScan();
    waitForIndexer();
    // The repeated search keeps the same pause, so the clock has to move once more although
    // nothing was typed.
    settle(*files);
    EXPECT_EQ(files->indexSearches(), searches + 1);
    ASSERT_EQ(files->hits().size(), 1u);
    EXPECT_EQ(files->hits()[0].relativePath, "Scan.pdf");
    EXPECT_EQ(paths(files->searchResults()), std::vector<std::string>{"Scan.pdf"});
    EXPECT_TRUE(files->readingText().isEmpty());
}

TEST_F(SearchModelTest, TheRootStartsTheIndexerAndACoveredScreenCancelsIt)
{
    addText("Work/Report.pdf", {"Quarterly report"}, 1);
    addScan("Scan.pdf", 2);
    auto root = libraryScreen();
    auto folder = libraryScreen("Work");
    folder->appear();
    wait(folder->reload());
    main().runUntilIdle();
    EXPECT_FALSE(indexer.task());  // a sub-folder never starts it

    root->appear();
    ASSERT_TRUE(main().runUntil([&] { return indexer.isWorking(); }, 60s));
    const auto first = *indexer.task();
    EXPECT_FALSE(first.isCancelled());

    // Covered by a pushed page, or its tab left: the run stops.
    root->disappear();
    // Both hold as soon as disappear returns, before the main thread runs again.
    EXPECT_TRUE(first.isCancelled());
    EXPECT_FALSE(indexer.isWorking());

    // Shown again: a new run; a change of the document count starts another.
    root->appear();
    // The indexer may still hold the cancelled task for a moment, so the wait asks for one that is
    // not cancelled before it looks at the working state.
    ASSERT_TRUE(main().runUntil([&] { return indexer.task() && !indexer.task()->isCancelled() && indexer.isWorking(); }, 60s));
    const auto second = *indexer.task();
    addText("New.pdf", {"Fresh words"}, 0);
    wait(library.reload());
    main().runUntilIdle();
    EXPECT_TRUE(second.isCancelled());
    EXPECT_FALSE(indexer.task()->isCancelled());

    // Any library screen that goes out of sight stops a run, whoever started it.
    folder->appear();
    folder->disappear();
    EXPECT_TRUE(indexer.task()->isCancelled());
}

TEST_F(SearchModelTest, TheReadingAndEmptyTextsCountTheScansLeft)
{
    for (int i = 1; i <= 4; ++i)
        addScan("Scan " + std::to_string(i) + ".pdf", i);
    auto files = libraryScreen();
    files->appear();
    ASSERT_TRUE(main().runUntil([&] { return indexer.isWorking(); }, 60s));
    auto search = std::make_unique<SearchScreenModel>(environment, "");
    search->appear();
    // Waits for both, as this screen starts the indexer when it loads, and the counts below have
    // to come from a run that has reached the scans.
    ASSERT_TRUE(main().runUntil([&] { return indexer.isWorking() && !search->documents().empty(); }, 60s));
    this->search(*files, "zebra");
    this->search(*search, "zebra");
    EXPECT_EQ(search->bannerTitle().toStdString(), "Reading your scans — 0 of 4");
    readOneScan();
    EXPECT_EQ(indexer.done(), 1);

    EXPECT_EQ(files->emptyMessage().toStdString(), "3 scans are still being read.");
    EXPECT_EQ(files->readingText().toStdString(), "Reading 3 scans — more may appear");
    EXPECT_EQ(search->noMatchMessageText().toStdString(),
              "3 scans are still being read. If the words are on one of them, this will fill in.");
    EXPECT_EQ(search->readingNoteText().toStdString(), "Still reading 3 scans — more may appear");
    EXPECT_EQ(search->noMatchSymbol(), "text.viewfinder");
    EXPECT_FALSE(search->showsReadingNote());  // only beside results
    // Two more leave one of the four, where the counted texts change to the singular.
    readOneScan();
    readOneScan();
    EXPECT_EQ(files->emptyMessage().toStdString(), "1 scan is still being read.");
    EXPECT_EQ(files->readingText().toStdString(), "Reading 1 scan — more may appear");
    EXPECT_EQ(search->noMatchMessageText().toStdString(),
              "1 scan is still being read. If the words are on one of them, this will fill in.");
    EXPECT_EQ(search->readingNoteText().toStdString(), "Still reading 1 scan — more may appear");

    // None left while the run still counts as working.
    EXPECT_EQ(kit::emptyStateMessage("zebra", true, 0), "0 scans are still being read.");
    EXPECT_EQ(kit::readingProgress(0), "Reading 0 scans — more may appear");
    EXPECT_EQ(kit::readingNote(0), "Still reading 0 scans — more may appear");
    EXPECT_EQ(kit::noMatchMessage(true, 0), "0 scans are still being read. If the words are on one of them, this will fill in.");

    readOneScan();
    waitForIndexer();
    EXPECT_EQ(files->emptyMessage().toStdString(), "Names and page text were both searched. Try fewer words.");
    EXPECT_EQ(search->bannerTitle().toStdString(), "This looks inside your documents");
    EXPECT_EQ(search->bannerSymbol(), "doc.text.magnifyingglass");
}

// The index answers in order, but a run that needs no index (a query under
// two characters) answers at once, ahead of a slower one still searching.
TEST_F(SearchModelTest, ASupersededSearchNeverReplacesANewerOnesHits)
{
    addText("Invoice.pdf", {"Invoice for the garden furniture"}, 1);
    addText("Garden.pdf", {"Roses and tulips"}, 2);
    indexText();
    waitForIndexer();
    auto search = searchScreen();
    // A run still using the index would be stuck behind the gates below and mix with the searches.
    ASSERT_TRUE(main().runUntil([&] { return indexer.task()->isFinished(); }, 30s));
    {
        // Holds the index's queue, so a search can be asked and stays unanswered until release.
        ExecutorGate blocker(index.executor());
        type(*search, "furniture");
        // The clock is moved by hand and not through settle, which would wait for the answer that
        // the gate holds back.
        clock.advance(140ms);
        // The count rises when the index is asked, not when it answers, so it shows that the old
        // search is under way.
        ASSERT_TRUE(main().runUntil([&] { return search->indexSearches() == 1; }, 10s));
        type(*search, "");  // answers at once: no hits
        blocker.release();
        passTheIndex();  // the old answer has come back by now
    }
    EXPECT_TRUE(search->hits().empty());

    // Two searches queued behind each other: the newer one's answer stays.
    {
        ExecutorGate blocker(index.executor());
        search->setQuery("furniture");
        main().runUntilIdle();
        clock.advance(140ms);
        ASSERT_TRUE(main().runUntil([&] { return search->indexSearches() == 2; }, 10s));
        search->setQuery("tulips");
        main().runUntilIdle();
        clock.advance(140ms);
        // Both searches are queued now, furniture ahead of tulips, so the old answer comes back
        // first and must not be the one that stays.
        ASSERT_TRUE(main().runUntil([&] { return search->indexSearches() == 3; }, 10s));
        blocker.release();
        passTheIndex();
    }
    ASSERT_EQ(search->hits().size(), 1u);
    EXPECT_EQ(search->hits()[0].relativePath, "Garden.pdf");
}

TEST_F(SearchModelTest, ADamagedIndexFileGivesNoHitsAndTheNextRunRewritesIt)
{
    const std::pair<const char*, std::string> files[] = {
        {"truncated", R"({"Invoice.pdf": {"pages": ["Invoice for the gard)"},
        {"not JSON", "<html>not an index</html>"},
    };
    addText("Invoice.pdf", {"Invoice for the garden furniture"}, 1);
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        // A new index and indexer for each case, so nothing read earlier is left in memory. this->
        // is needed because the table above hides the fixture's files.
        storage::DocumentIndex fresh(this->files, recognizer);
        storage::SearchIndexer freshIndexer(fresh);
        fs::create_directories(this->files.cachesURL());
        foundation::files::writeFileAtomically(fresh.fileURL(), bytes);
        LibraryEnvironment local(LibraryEnvironment::Services{library, lock, defaults, {}, {}, {}, &clock, &fresh,
                                                              &freshIndexer, &recents, &router});
        SearchScreenModel before(local, "");
        {
            // The screen starts the indexer as it loads. Held behind the
            // index's queue, the run is cancelled before it reaches a
            // document, so the search meets the damaged file alone (a run
            // that indexed the document would raise the revision and start a
            // search that waits for the clock).
            ExecutorGate gate(fresh.executor());
            // Loading ends without an answer from the index; otherwise this would wait for good
            // behind the gate.
            wait(before.load());
            // Has to come before the closing brace, where the gate lets the queue go on.
            freshIndexer.cancel();
        }
        before.setQuery("garden");
        main().runUntilIdle();
        clock.advance(140ms);
        ASSERT_TRUE(main().runUntil([&] { return !before.isSearching(); }, 30s));
        EXPECT_TRUE(before.hits().empty());

        freshIndexer.start(before.documents());
        ASSERT_TRUE(main().runUntil([&] { return freshIndexer.task()->isFinished(); }, 60s));
        // Parsing the file itself shows that it is valid JSON again, which the hits alone would
        // not prove.
        const auto json = foundation::parseJson(foundation::files::readFile(fresh.fileURL()));
        EXPECT_TRUE(json.contains("Invoice.pdf"));
        clock.advance(140ms);  // the revision rose: the search runs again
        ASSERT_TRUE(main().runUntil([&] { return !before.isSearching(); }, 30s));
        EXPECT_EQ(before.hits().size(), 1u);
    }
}

TEST_F(SearchModelTest, PageTextIsKeptAsTextAndItsMatchIsHighlightedIgnoringCaseAndAccents)
{
    addText("Markup.pdf", {"Prices <b>bold</b> and <img src=x onerror=alert(1)> in the CAFÉ menu"}, 1);
    indexText();
    waitForIndexer();
    auto search = searchScreen();
    this->search(*search, "cafe");
    ASSERT_EQ(search->hits().size(), 1u);
    const kit::DocumentListModel& rows = search->fileResultRows();
    ASSERT_EQ(rows.count(), 1);
    const QVariantMap hit = rows.data(rows.index(0), kit::DocumentListModel::hitRole).toMap();
    const QString snippet = hit.value("snippet").toString();
    EXPECT_TRUE(snippet.contains("<b>bold</b>"));
    EXPECT_TRUE(snippet.contains("<img src=x"));
    // The two numbers cut the word out of the snippet as the page spells it, capitals and accent
    // included, though the query was cafe.
    EXPECT_EQ(snippet.mid(hit.value("highlightStart").toInt(), hit.value("highlightLength").toInt()), "CAFÉ");

    struct Case {
        const char* name;
        std::string snippet;
        std::string matched;
        std::optional<foundation::unicode::TextRange> want;
    };
    // Ranges here are UTF-8 bytes, the end not included. In Le Café du coin the word starts at
    // byte 3 and takes five bytes, since é needs two, so it ends at 8; the unaccented cafe of the
    // second case ends at 4. A word missing from the snippet gives no range, not an empty one.
    const Case cases[] = {
        {"other case and accents", "Le Café du coin", "CAFE", foundation::unicode::TextRange{3, 8}},
        {"first of several", "cafe, then café", "Café", foundation::unicode::TextRange{0, 4}},
        {"not in the snippet", "The page starts here", "garden", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kit::snippetHighlight(SearchHit{"a.pdf", 0, 1, c.snippet, c.matched}), c.want);
    }
    // Offsets are counted in UTF-16 for the view.
    const QVariantMap wide = kit::hitRow(SearchHit{"a.pdf", 2, 4, "𝄞 日本 Café", "cafe"});
    EXPECT_EQ(wide.value("highlightStart").toInt(), 6);
    EXPECT_EQ(wide.value("highlightLength").toInt(), 4);
    EXPECT_EQ(wide.value("pageLine").toString(), "Page 3 · 4 pages match");
}

TEST_F(SearchModelTest, LockedFoldersAreNeverSearched)
{
    addText("Locked/Secret.pdf", {"The secret garden"}, 1);
    wait(store.ensureVault());
    addText("Open.pdf", {"An open garden"}, 2);
    indexText();
    waitForIndexer();
    auto search = searchScreen();
    this->search(*search, "secret");
    EXPECT_TRUE(search->fileResults().empty());
    // Both files hold this word, so finding Open alone shows that the index works and leaves the
    // locked one out.
    this->search(*search, "garden");
    EXPECT_EQ(paths(search->fileResults()), std::vector<std::string>{"Open.pdf"});
}

// Each hit's first page and page count against pdftotext page by page, and
// "cafe" finding "Café".
TEST_F(SearchModelTest, HitsAgreeWithPdftotextPageByPage)
{
    if (!quillo::test::haveTool("pdftotext"))
        GTEST_SKIP() << "pdftotext is not installed";
    addText("Minutes.pdf", {"Attendance was taken", "Budget approved", "The budget grew", "Adjourned"}, 1);
    addText("Menu.pdf", {"Soup of the day", "Café au lait", "Tea"}, 2);
    addText("Atlas.pdf", {"Rivers and mountains", "Budget travel tips"}, 3);
    addText("Empty.pdf", {"Nothing of interest here"}, 4);
    indexText();
    waitForIndexer();
    auto search = searchScreen();
    // Asks for a single page, counted from 1, and looks for the word anywhere in its text.
    // Lower-casing goes byte by byte and does not fold accents, which is why cafe is checked apart
    // from the loop.
    const auto pageHolds = [&](const std::string& relativePath, int page, const std::string& word) {
        const auto text = quillo::test::runTool({"pdftotext", "-q", "-f", std::to_string(page), "-l",
                                                 std::to_string(page), (documents() / relativePath).string(), "-"});
        std::string lower = text.output;
        std::string needle = word;
        for (auto* s : {&lower, &needle})
            std::transform(s->begin(), s->end(), s->begin(), [](unsigned char c) { return std::tolower(c); });
        return lower.find(needle) != std::string::npos;
    };
    const std::map<std::string, int> pageCounts{{"Minutes.pdf", 4}, {"Menu.pdf", 3}, {"Atlas.pdf", 2}, {"Empty.pdf", 1}};
    // Budget is the telling word: pages 2 and 3 of Minutes give first index 1 and count 2, page 2
    // of Atlas gives 1 and 1, and Menu and Empty must be absent.
    for (const std::string word : {"budget", "soup", "rivers", "the"}) {
        SCOPED_TRACE(word);
        this->search(*search, word);
        std::map<std::string, SearchHit> byPath;
        for (const auto& hit : search->hits())
            byPath[hit.relativePath] = hit;
        for (const auto& [path, pages] : pageCounts) {
            SCOPED_TRACE(path);
            int first = -1;
            int count = 0;
            for (int page = 1; page <= pages; ++page) {
                if (pageHolds(path, page, word)) {
                    // Set at the first page that holds the word and kept after that; minus one
                    // turns it into the index's count from 0.
                    first = first < 0 ? page - 1 : first;
                    ++count;
                }
            }
            if (count == 0) {
                EXPECT_FALSE(byPath.contains(path));
                continue;
            }
            ASSERT_TRUE(byPath.contains(path));
            EXPECT_EQ(byPath[path].pageIndex, first);
            EXPECT_EQ(byPath[path].pageHits, count);
        }
    }
    this->search(*search, "cafe");
    ASSERT_EQ(search->hits().size(), 1u);
    EXPECT_EQ(search->hits()[0].relativePath, "Menu.pdf");
    EXPECT_EQ(search->hits()[0].matched, "Café");
}

TEST(FlowRowLayoutTest, RowsBreakOnlyWhenAnItemWouldPassTheLimit)
{
    using design::FlowPoint;
    using design::FlowSize;
    // Stands for a proposal without a limit: the row is then as wide as its items and gaps, 40 + 8
    // + 60 + 8 + 30 = 146, and as high as the tallest item, 25.
    const double open = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<FlowSize> items;
        double limit;
        FlowSize size;
        std::vector<FlowPoint> origins;
    };
    // Traced with the gap of 8 passed below. In the worked example the second item ends at 100 + 8
    // + 100 = 208; a third would end at 316, past 216, so it starts a row at 30 + 8 = 38 and the
    // height is 68. Ending at 208 with a limit of 208 still fits. The item 400 wide gets its own
    // row at 18, the next starts at 18 + 20 + 8 = 46, and the reported width is cut to 200.
    const Case cases[] = {
        {"no items", {}, 200, {0, 0}, {}},
        {"one item cut to the proposal", {{300, 20}}, 200, {200, 20}, {{0, 0}}},
        {"the worked example", {{100, 30}, {100, 30}, {100, 30}}, 216, {208, 68}, {{0, 0}, {108, 0}, {0, 38}}},
        {"an item ending at the limit stays", {{100, 30}, {100, 30}}, 208, {208, 30}, {{0, 0}, {108, 0}}},
        {"a wide item stands alone, no empty row", {{50, 10}, {400, 20}, {50, 10}}, 200, {200, 56},
         {{0, 0}, {0, 18}, {0, 46}}},
        {"an open proposal is one row", {{40, 10}, {60, 25}, {30, 5}}, open, {146, 25}, {{0, 0}, {48, 0}, {116, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = design::layOutFlowRow(c.items, 8, c.limit);
        EXPECT_EQ(layout.size, c.size);
        EXPECT_EQ(layout.origins, c.origins);
    }
}

}  // namespace
}  // namespace quillo::library
