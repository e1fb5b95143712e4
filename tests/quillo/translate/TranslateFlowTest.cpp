#include "quillo/translate/TranslateFlow.h"

#include "quillo/flows/DocumentPickerStep.h"
#include "tests/quillo/flows/FlowTestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <fstream>

namespace quillo::translate {
namespace {

class TranslateFlowTest : public flows::test::FlowTest {
protected:
    TranslateFlow::Services flowServices() { return {listing, store, lock, engine, &router}; }
    std::vector<std::string> paths(const std::vector<storage::StoredDocument>& documents)
    {
        std::vector<std::string> out;
        for (const auto& d : documents)
            out.push_back(d.relativePath);
        return out;
    }
    void setModified(const std::string& relativePath, int secondsAgo)
    {
        std::filesystem::last_write_time(documents() / relativePath,
                                         std::filesystem::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
    }
    void waitFor(const std::function<bool()>& done)
    {
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil(done, std::chrono::seconds(60)));
    }
};

TEST_F(TranslateFlowTest, offersTheLibraryNewestFirstWithoutLockedFolders)
{
    addPdf("Old.pdf");
    addPdf("New.pdf");
    addPdf("Vault/Secret.pdf");
    storage::test::writeFile(documents() / "Vault" / ".locked", "");
    setModified("Old.pdf", 100);
    setModified("New.pdf", 10);
    TranslateFlow flow(flowServices());
    wait(flow.loadLibrary());
    EXPECT_EQ(paths(flow.documents()), (std::vector<std::string>{"New.pdf", "Old.pdf"}));
    EXPECT_FALSE(flow.chosen());
    flow.picker().chooseRecent(1);
    ASSERT_TRUE(flow.chosen());
    EXPECT_EQ(flow.chosen()->relativePath, "Old.pdf");
}

TEST_F(TranslateFlowTest, takesTheRoutersDocumentOnceWhileNothingIsChosen)
{
    const auto first = recordOf(addPdf("First.pdf").filename().string());
    const auto second = recordOf(addPdf("Second.pdf").filename().string());
    router.setFlowDocument(first);
    TranslateFlow flow(flowServices());
    wait(flow.loadLibrary());
    EXPECT_EQ(flow.chosen(), first);
    EXPECT_FALSE(router.flowDocument());

    // Back on screen with a document chosen: the list is reloaded, the choice
    // stays, and the router keeps what it holds.
    router.setFlowDocument(second);
    addPdf("Third.pdf");
    wait(flow.loadLibrary());
    EXPECT_EQ(flow.chosen(), first);
    EXPECT_EQ(router.flowDocument(), second);
    EXPECT_EQ(flow.documents().size(), 3u);
}

TEST_F(TranslateFlowTest, importsOpenTheNewCopyAndFailuresShowTheirText)
{
    TranslateFlow flow(flowServices());
    wait(flow.loadLibrary());
    QSignalSpy errors(&flow, &TranslateFlow::errorMessageChanged);

    flow.setImporting(true);
    flow.importFileUrls({});  // the chooser was cancelled
    EXPECT_FALSE(flow.isImporting());
    EXPECT_FALSE(flow.chosen());
    EXPECT_EQ(errors.count(), 0);

    const auto outside = home() / "Picked Report.pdf";
    std::filesystem::copy_file(addPdf("Seed.pdf"), outside);
    const auto handle = flow.importFile(outside);
    waitFor([&] { return handle.isFinished(); });
    ASSERT_TRUE(flow.chosen());
    EXPECT_EQ(flow.chosen()->name, "Picked Report");
    EXPECT_EQ(flow.documents().front(), *flow.chosen());

    const auto missing = flow.importFile(home() / "gone.pdf");
    waitFor([&] { return missing.isFinished(); });
    ASSERT_TRUE(flow.errorMessage());
    EXPECT_FALSE(flow.errorMessage()->empty());
    EXPECT_EQ(flow.chosen()->name, "Picked Report");  // unchanged
    flow.clearError();
    EXPECT_FALSE(flow.errorMessage());
}

TEST_F(TranslateFlowTest, anImportEndingAfterTheFlowIsGoneKeepsItsDocument)
{
    const auto outside = home() / "Late.pdf";
    std::filesystem::copy_file(addPdf("Seed.pdf"), outside);
    auto flow = std::make_unique<TranslateFlow>(flowServices());
    const auto handle = flow->importFile(outside);
    flow.reset();
    waitFor([&] { return handle.isFinished(); });
    const auto all = wait(store.allDocuments());
    EXPECT_NE(std::find_if(all.begin(), all.end(), [](const auto& d) { return d.name == "Late"; }), all.end());
}

}  // namespace
}  // namespace quillo::translate
