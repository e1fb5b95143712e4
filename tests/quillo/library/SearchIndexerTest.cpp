/*
 * Runs the indexer over small PDFs on the shared main-thread executor and checks what it stores in
 * the index and what it announces on the way. A run stores documents with text first and then goes
 * through those left for recognition, counting the latter in total and done; the revision rises
 * when a document is stored. The fixture logs the state at each signal, and the tests wait on a
 * copied task handle before they query the index or reopen it from disk.
 */
#include "quillo/library/SearchIndexer.h"

#include "quillo/storage/DocumentIndex.h"

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"
#include "tests/quillo/storage/IndexFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

namespace quillo::storage::test {
namespace {

namespace files = foundation::files;
using concurrency::syncWait;
using namespace std::chrono_literals;

class SearchIndexerTest : public IndexTest {
protected:
    SearchIndexerTest()
    {
        // Every change, in order, with the state it left.
        for (auto signal : {&SearchIndexer::isWorkingChanged, &SearchIndexer::doneChanged,
                            &SearchIndexer::totalChanged, &SearchIndexer::revisionChanged}) {
            // Reads all four values, not just the one that changed, so the log shows in which
            // order the indexer updates them.
            QObject::connect(&indexer, signal, [this] {
                std::ostringstream line;
                line << "working " << indexer.isWorking() << " done " << indexer.done() << " total "
                     << indexer.total() << " revision " << indexer.revision();
                changes.push_back(line.str());
            });
        }
    }

    // Starts a run and lets the main thread work until it is over.
    void runToEnd(const std::vector<StoredDocument>& documents)
    {
        indexer.start(documents);
        waitForTask();
    }
    void waitForTask()
    {
        ASSERT_TRUE(indexer.task());
        // A copy of the handle stays with this run, even if the indexer drops or replaces its task
        // while the main thread works.
        const auto handle = *indexer.task();
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return handle.isFinished(); }, 120s));
    }

    SearchIndexer indexer{index};
    std::vector<std::string> changes;
};

TEST_F(SearchIndexerTest, ReadsTextAtOnceThenRecognisesScansWithProgress)
{
    const auto invoice = textDocument("Invoice.pdf", {"Invoice for the garden furniture", "Payment due in May"});
    const auto letter = textDocument("Letters/Café.pdf", {"Réunion au café", "Ordre du jour"});
    const auto scan = scannedDocument("Scans/Permit.pdf", {"Parking permit"});
    const std::vector<StoredDocument> library{invoice, scan, letter};

    runToEnd(library);
    // The scan stands second in the list but is read last: the two text documents raise the
    // revision to 2 before working turns on, then total becomes 1 for the one scan, and its text
    // is stored (revision 3) before it counts as done.
    EXPECT_EQ(changes, (std::vector<std::string>{
                           "working 0 done 0 total 0 revision 1",
                           "working 0 done 0 total 0 revision 2",
                           "working 1 done 0 total 0 revision 2",
                           "working 1 done 0 total 1 revision 2",
                           "working 1 done 0 total 1 revision 3",
                           "working 1 done 1 total 1 revision 3",
                           "working 0 done 1 total 1 revision 3",
                       }));

    // Every word of the library is found, whatever its case and accents.
    const struct {
        const char* query;
        const StoredDocument* in;
    } words[] = {{"INVOICE", &invoice}, {"garden", &invoice}, {"Furniture", &invoice}, {"payment", &invoice},
                 {"MAY", &invoice},     {"reunion", &letter}, {"CAFE", &letter},       {"ordre", &letter},
                 {"JOUR", &letter},     {"parking", &scan},   {"PERMIT", &scan}};
    for (const auto& word : words) {
        SCOPED_TRACE(word.query);
        const auto hits = syncWait(index.search(word.query, library));
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].relativePath, word.in->relativePath);
    }

    // What the run stored was saved: a fresh index reads all three.
    DocumentIndex reopened(store, engine);
    // An empty list of stale documents means that all three entries came back from the file.
    EXPECT_EQ(syncWait(reopened.staleDocuments(library)), std::vector<StoredDocument>{});
    EXPECT_EQ(syncWait(reopened.search("cafe", library)).size(), 1u);
}

TEST_F(SearchIndexerTest, ACurrentLibraryChangesNothing)
{
    const auto a = textDocument("a.pdf", {"Minutes of the annual meeting"});
    const auto b = textDocument("b.pdf", {"Budget for the coming year"});
    runToEnd({a, b});
    changes.clear();
    const auto savedAt = files::info(index.fileURL());
    ASSERT_TRUE(savedAt);

    runToEnd({a, b});
    EXPECT_TRUE(changes.empty());
    // An unchanged modification time shows that a run with nothing new leaves the index file
    // alone.
    EXPECT_EQ(files::info(index.fileURL())->modified, savedAt->modified);

    // Pruning is the one write: b left the library.
    runToEnd({a});
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(syncWait(index.isIndexed(b)));
}

TEST_F(SearchIndexerTest, ALockedDocumentStaysStaleAndCountsInEveryRecognitionPass)
{
    const auto locked = lockedDocument("Locked salary.pdf");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        changes.clear();
        runToEnd({locked});
        EXPECT_EQ(indexer.total(), 1);
        EXPECT_EQ(indexer.done(), 1);
        // Nothing was stored, so the revision stays at 0, and the second run counts the document
        // again from the start.
        EXPECT_EQ(indexer.revision(), 0);
        EXPECT_FALSE(indexer.isWorking());
    }
    EXPECT_EQ(syncWait(index.indexedCount()), 0);
}

TEST_F(SearchIndexerTest, StartingAgainStopsTheRunBefore)
{
    const auto first = textDocument("First.pdf", {"Only the first run lists this document"});
    const auto second = textDocument("Second.pdf", {"Only the second run lists this document"});
    indexer.start({first});
    // Copied before the second start replaces the task, so the cancelled run can still be
    // observed.
    const auto superseded = *indexer.task();
    indexer.start({second});
    EXPECT_TRUE(superseded.isCancelled());
    waitForTask();
    // Cancelling is a request; the first run still has to wind down before its document's absence
    // from the index means anything.
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return superseded.isFinished(); }, 60s));
    EXPECT_FALSE(syncWait(index.isIndexed(first)));
    EXPECT_TRUE(syncWait(index.isIndexed(second)));
    EXPECT_EQ(indexer.revision(), 1);
}

TEST_F(SearchIndexerTest, CancellingTheRecognitionPassStopsItAtOnce)
{
    const auto one = scannedDocument("One.pdf", {"Boarding pass"});
    const auto two = scannedDocument("Two.pdf", {"Library card"});
    // Cancels from inside the signal for the first finished scan, so the second is not recorded.
    // The fixture's slot was connected earlier and has logged the change by then.
    QObject::connect(&indexer, &SearchIndexer::doneChanged, [this] {
        if (indexer.done() == 1)
            indexer.cancel();
    });
    indexer.start({one, two});
    // Taken before the run, because the indexer holds no task once the cancelled one has ended.
    const auto handle = *indexer.task();
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return handle.isFinished(); }, 120s));

    EXPECT_FALSE(indexer.task());
    EXPECT_FALSE(indexer.isWorking());
    EXPECT_EQ(indexer.done(), 1);
    EXPECT_EQ(indexer.total(), 2);
    EXPECT_EQ(changes.back(), "working 0 done 1 total 2 revision 1");
    EXPECT_EQ(syncWait(index.staleDocuments({one, two})), std::vector<StoredDocument>{two});
    // What the cancelled run stored was saved.
    DocumentIndex reopened(store, engine);
    EXPECT_TRUE(syncWait(reopened.isIndexed(one)));
}

}  // namespace
}  // namespace quillo::storage::test
