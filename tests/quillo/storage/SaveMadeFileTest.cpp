/*
 * Runs saveMadeFile with a path that is already there and with a task that yields one. The result
 * carries either the stored document or a failure text, and the second test feeds in errors from
 * the store, from the maker and from a cancellation. The three small coroutines play the makers.
 */
#include "quillo/storage/SaveMadeFile.h"

#include "quillo/design/ErrorText.h"
#include "quillo/storage/DocumentStore.h"

#include "platform/concurrency/Cancellation.h"
#include "platform/foundation/Files.h"

#include "tests/quillo/storage/LibraryFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillo::storage {
namespace {

namespace fs = std::filesystem;
using test::LibraryTest;

class SaveMadeFileTest : public LibraryTest { };

concurrency::Task<fs::path> madeFile(fs::path file) { co_return file; }

concurrency::Task<fs::path> failingMaker()
{
    throw std::runtime_error("The maker broke.");
    // Not reached, but the co_return makes this a coroutine, so the throw is held in the task and
    // comes out when it is awaited, not at the call.
    co_return fs::path();
}

concurrency::Task<fs::path> cancelledMaker()
{
    throw concurrency::CancellationError();
    co_return fs::path();
}

TEST_F(SaveMadeFileTest, SavesAMadeFileAndNotesItsUsage)
{
    const auto saved = wait(saveMadeFile(store, workspacePdf("made.pdf", 2), "Scan"));
    ASSERT_TRUE(saved.document) << saved.failure;
    EXPECT_EQ(saved.failure, "");
    EXPECT_EQ(saved.document->relativePath, "Scan.pdf");
    EXPECT_EQ(saved.document->pageCount, 2);
    EXPECT_TRUE(fs::exists(documents() / "Scan.pdf"));

    // The title is taken by the first save, so the store has to number this one.
    const auto made = wait(saveMadeFile(store, madeFile(workspacePdf("other.pdf")), "Scan"));
    ASSERT_TRUE(made.document) << made.failure;
    EXPECT_EQ(made.document->relativePath, "Scan 2.pdf");
    EXPECT_EQ(usageEvents(), (std::vector<record::RecordEvent>{record::RecordEvent::madeDocument(2, "document"),
                                                               record::RecordEvent::madeDocument(1, "document")}));
}

// Each failure comes back as the text a screen shows, and files nothing.
TEST_F(SaveMadeFileTest, FailuresComeBackAsTheirTexts)
{
    const auto gone = files.preparedWorkspace() / "gone.pdf";
    std::string storeText;
    // The expected text comes from importing the same missing file directly, so the test does not
    // depend on the store's wording.
    try {
        wait(store.importFile(gone, "Gone", true));
    } catch (const std::exception& error) {
        storeText = design::userMessage(error);
    }
    // Empty would mean the import did not throw, and the first case below would have nothing to
    // compare with.
    ASSERT_FALSE(storeText.empty());

    struct Case {
        const char* name;
        // The task is made inside the loop, as waiting consumes it.
        std::function<concurrency::Task<SavedFile>()> save;
        std::string want;
    };
    const Case cases[] = {
        {"the store's error", [&] { return saveMadeFile(store, gone, "Gone"); }, storeText},
        {"the maker's error", [&] { return saveMadeFile(store, failingMaker(), "Broken"); }, "The maker broke."},
        {"a cancelled maker", [&] { return saveMadeFile(store, cancelledMaker(), "Stopped"); }, "Cancelled."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto saved = wait(c.save());
        EXPECT_FALSE(saved.document);
        EXPECT_EQ(saved.failure, c.want);
    }
    EXPECT_TRUE(wait(store.allDocuments()).empty());
    EXPECT_TRUE(usageEvents().empty());
}

}  // namespace
}  // namespace quillo::storage
