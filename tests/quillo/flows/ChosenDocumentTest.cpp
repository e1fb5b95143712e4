/*
 * Checks how a flow comes by its document: picked from a list, handed over by the router, or
 * imported from files. Tests make a ChosenDocument over the fixture's services, act on it, and
 * compare its state with the names and failures that its callbacks recorded. Loading and importing
 * are asynchronous, so their tasks are waited for before anything is checked.
 */
#include "quillo/kit/ChosenDocument.h"

#include "tests/quillo/flows/FlowTestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace quillo::flows::test {
namespace {

class ChosenDocumentTest : public FlowTest {
protected:
    std::unique_ptr<kit::ChosenDocument> make(kit::ChosenDocument::Listing from = kit::ChosenDocument::Listing::store)
    {
        kit::ChosenDocument::Setup setup;
        setup.kind = navigation::ToolFlowKind::compress;
        setup.listing = from;
        // Both callbacks write into the fixture, so a ChosenDocument must not call them once the
        // fixture is gone. The tests keep it in a local variable, which dies first.
        setup.onChoose = [this](const storage::StoredDocument& document) { choices.push_back(document.name); };
        setup.onFailure = [this](const std::string& failure) { failures.push_back(failure); };
        return std::make_unique<kit::ChosenDocument>(std::move(setup),
                                                kit::ChosenDocument::Services{listing, store, lock, engine, &router});
    }
    // Turns the main executor on this thread, so that the task's steps there can run. A timeout
    // fails the test but returns only from this helper.
    void waitFor(const concurrency::TaskHandle& task)
    {
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return task.isFinished(); },
                                                                 std::chrono::seconds(60)));
    }

    std::vector<std::string> choices;
    std::vector<std::string> failures;
};

TEST_F(ChosenDocumentTest, HearsOfEveryChoiceButTellsOnlyOfChanges)
{
    const auto a = addPhotoPdf("A.pdf");
    const auto b = addPhotoPdf("B.pdf");
    auto chosen = make();
    QSignalSpy changes(chosen.get(), &kit::ChosenDocument::chosenChanged);
    chosen->choose(a);
    chosen->choose(a);  // picked again: the flow hears of it (a result name is made anew)
    chosen->choose(b);
    EXPECT_EQ(choices, (std::vector<std::string>{"A", "A", "B"}));
    // The first A and then B are changes. The second A is a choice without one.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(chosen->name(), QStringLiteral("B"));
    EXPECT_EQ(chosen->relativePath(), QStringLiteral("B.pdf"));

    chosen->clear();
    EXPECT_FALSE(chosen->isChosen());
    EXPECT_EQ(chosen->name(), QString());
    chosen->clear();  // nothing to clear: nothing to tell
    // The first clear brings the count from 2 to 3, and the second adds nothing.
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(choices.size(), 3u) << "clearing is no choice";
}

TEST_F(ChosenDocumentTest, TakesTheRoutersDocumentOnceAndOnlyWhileNothingIsChosen)
{
    for (const bool madeForTheFlow : {false, true}) {
        SCOPED_TRACE(madeForTheFlow ? "made for the flow" : "from the library");
        const auto handed = addPhotoPdf("Handed.pdf");
        const auto later = addPhotoPdf("Later.pdf");
        // Both passes share the fixture, so the names from the first would still be here in the
        // second.
        choices.clear();
        router.setFlowDocument(handed, madeForTheFlow);
        auto chosen = make();
        // Loading the library is the step that takes the router's document. It also empties the
        // router, so that the next flow is not given the same document again.
        wait(chosen->loadLibrary());
        EXPECT_EQ(chosen->chosen(), handed);
        EXPECT_EQ(chosen->isMadeForTheFlow(), madeForTheFlow);
        EXPECT_EQ(router.flowDocument(), std::nullopt);
        EXPECT_EQ(choices, (std::vector<std::string>{"Handed"}));

        // A document handed over while one is chosen waits for the next flow.
        router.setFlowDocument(later);
        wait(chosen->loadLibrary());
        EXPECT_EQ(chosen->chosen(), handed);
        EXPECT_EQ(router.flowDocument(), later);
        router.setFlowDocument(std::nullopt);

        // Picking another is the person's own choice.
        chosen->choose(later);
        // Only the second pass sees the mark go from true to false. It belongs to the document
        // that was handed over and does not pass to the one picked after it.
        EXPECT_FALSE(chosen->isMadeForTheFlow());
    }
}

TEST_F(ChosenDocumentTest, ListsTheWindowsLibraryOrTheStore)
{
    addPhotoPdf("Listed.pdf");
    struct Case {
        const char* name;
        kit::ChosenDocument::Listing listing;
        bool reloadsTheWindowsList;
    };
    for (const Case c : {Case{"the store", kit::ChosenDocument::Listing::store, false},
                         Case{"the window's library", kit::ChosenDocument::Listing::library, true}}) {
        SCOPED_TRACE(c.name);
        // A new, empty library in each pass, so its own count shows whether loadLibrary went
        // through it: 1 if it did, 0 if the store was read directly.
        library::DocumentLibrary window{store};
        kit::ChosenDocument::Setup setup;
        setup.kind = navigation::ToolFlowKind::compress;
        setup.listing = c.listing;
        kit::ChosenDocument chosen(std::move(setup), {window, store, lock, engine, &router});
        wait(chosen.loadLibrary());
        ASSERT_EQ(chosen.documents().size(), 1u);
        EXPECT_EQ(chosen.documents().front().name, "Listed");
        EXPECT_EQ(chosen.picker().recentDocuments().size(), 1u);
        EXPECT_EQ(window.documents().size(), c.reloadsTheWindowsList ? 1u : 0u);
    }
}

TEST_F(ChosenDocumentTest, ImportsEachFileInTurnAndReportsEachFailure)
{
    addPhotoPdf("Old.pdf");
    const auto first = home() / "Downloads/First.pdf";
    const auto third = home() / "Downloads/Third.pdf";
    storage::test::writeFile(first, storage::test::minimalPdf(1));
    storage::test::writeFile(third, storage::test::minimalPdf(2));
    auto chosen = make();
    wait(chosen->loadLibrary());
    // The missing file stands in the middle to show that a failure does not stop the files after
    // it. Each success goes to the front of the list and becomes the choice, which gives Third,
    // First, Old and leaves Third chosen.
    waitFor(chosen->importFiles({first, home() / "Downloads/Missing.pdf", third}));
    ASSERT_EQ(chosen->documents().size(), 3u);
    EXPECT_EQ(chosen->documents()[0].name, "Third");
    EXPECT_EQ(chosen->documents()[1].name, "First");
    EXPECT_EQ(chosen->picker().recentDocuments().front().name, "Third");
    ASSERT_TRUE(chosen->chosen());
    EXPECT_EQ(chosen->chosen()->name, "Third");
    EXPECT_EQ(choices, (std::vector<std::string>{"First", "Third"}));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_FALSE(failures.front().empty());
}

TEST_F(ChosenDocumentTest, AnImportEndingAfterTheFlowIsGoneKeepsItsDocumentAndReportsNothing)
{
    const auto late = home() / "Downloads/Late.pdf";
    storage::test::writeFile(late, storage::test::minimalPdf(1));
    auto chosen = make();
    // One file that imports and one that fails, so that either callback would show up if it were
    // still called. The object is destroyed before this thread turns the executor, and the
    // separate handle still lets the test wait for the end.
    const auto import = chosen->importFiles({late, home() / "Downloads/Missing.pdf"});
    chosen.reset();
    waitFor(import);
    const auto all = wait(store.allDocuments());
    EXPECT_NE(std::find_if(all.begin(), all.end(), [](const auto& d) { return d.name == "Late"; }), all.end());
    EXPECT_TRUE(choices.empty());
    EXPECT_TRUE(failures.empty());
}

TEST_F(ChosenDocumentTest, TheFileChooserComesUpOnThePickersAskAndLeavingItTakesTheAskBack)
{
    auto chosen = make();
    QSignalSpy importing(chosen.get(), &kit::ChosenDocument::isImportingChanged);
    chosen->picker().startImport();
    EXPECT_TRUE(chosen->isImporting());
    // An empty list stands for a chooser left without a file. It must take back the request
    // without starting an import.
    chosen->importFileUrls({});
    EXPECT_FALSE(chosen->isImporting());
    EXPECT_EQ(importing.count(), 2);
    // Gives an import begun by mistake the time to show itself before the checks that nothing
    // happened.
    settle();
    EXPECT_FALSE(chosen->isChosen());
    EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace quillo::flows::test
