/*
 * Brings the index up to date in two passes over the stale documents, each run being one
 * cancellable task. The first pass indexes without showing progress; what is still stale
 * afterwards goes through a second pass that drives the working flag and the counts. Each stored
 * entry raises the revision at once, while saving waits for the end of the run. The token is
 * checked around each document, because a cancelled run must leave the shared progress alone.
 */
#include "quillo/library/SearchIndexer.h"

#include "quillo/storage/DocumentIndex.h"

#include "platform/concurrency/Executor.h"

namespace quillo::storage {

SearchIndexer::SearchIndexer(DocumentIndex& index, QObject* parent) : QObject(parent), m_index(index) { }

SearchIndexer::~SearchIndexer() = default;

SearchIndexer& SearchIndexer::shared()
{
    static SearchIndexer indexer(DocumentIndex::shared());
    return indexer;
}

void SearchIndexer::setWorking(bool working)
{
    if (m_isWorking == working)
        return;
    m_isWorking = working;
    emit isWorkingChanged();
}

void SearchIndexer::setDone(qint64 done)
{
    if (m_done == done)
        return;
    m_done = done;
    emit doneChanged();
}

void SearchIndexer::setTotal(qint64 total)
{
    if (m_total == total)
        return;
    m_total = total;
    emit totalChanged();
}

void SearchIndexer::noteStored()
{
    ++m_revision;
    emit revisionChanged();
}

void SearchIndexer::start(std::vector<StoredDocument> documents)
{
    // As cancel(): a run that was superseded leaves the progress to the new
    // one, so its last document can neither count in the new pass nor end it.
    cancel();
    m_task = m_tasks.spawn(run(std::move(documents)), &concurrency::MainExecutor::shared());
}

void SearchIndexer::cancel()
{
    if (m_task)
        m_task->cancel();
    m_task.reset();
    // Lowered here because a cancelled run breaks off without touching the flag.
    setWorking(false);
}

concurrency::Task<void> SearchIndexer::run(std::vector<StoredDocument> documents)
{
    // Moves to the main executor before any member is touched, however the coroutine was started.
    co_await concurrency::on(concurrency::MainExecutor::shared());
    auto current = concurrency::currentCancellation();
    const concurrency::CancellationToken token = co_await current;
    bool stored = false;

    // Entries are saved in batches; one save at the end keeps what this run
    // stored, whichever way it ends.
    auto finish = [this](bool anyStored) -> concurrency::Task<void> {
        if (anyStored) {
            auto saving = m_index.save();
            co_await saving;
        }
    };

    {
        auto pruning = m_index.prune(documents);
        co_await pruning;
    }
    std::vector<StoredDocument> stale;
    {
        auto listing = m_index.staleDocuments(documents);
        stale = co_await listing;
    }

    for (const auto& document : stale) {
        if (token.isCancelled()) {
            auto ending = finish(stored);
            co_await ending;
            co_return;
        }
        auto indexing = m_index.index(document, false);
        // Only a stored entry raises the revision, so screens do not search again for a document
        // that gave nothing new.
        if (co_await indexing) {
            stored = true;
            noteStored();
        }
    }

    {
        // Asked again because the first pass has changed the answer: if 10 were stale and 7 are no
        // longer, the second pass runs over 3 and the total is 3.
        auto listing = m_index.staleDocuments(documents);
        stale = co_await listing;
    }
    if (stale.empty() || token.isCancelled()) {
        auto ending = finish(stored);
        co_await ending;
        co_return;
    }

    setWorking(true);
    // Reset before the total: after a pass that ended at 5 of 5, setting a new total of 3 first
    // would announce 5 of 3.
    setDone(0);
    setTotal(static_cast<qint64>(stale.size()));
    for (const auto& document : stale) {
        if (token.isCancelled())
            break;
        auto indexing = m_index.index(document, true);
        const bool storedNow = co_await indexing;
        if (storedNow) {
            stored = true;
            noteStored();
        }
        // Cancelled meanwhile: the progress belongs to cancel() or the next run.
        if (token.isCancelled())
            break;
        // Counts documents handled, stored or not, so a pass that is not cancelled ends with done
        // equal to total.
        setDone(m_done + 1);
    }
    // After a cancel the flag may already belong to a newer run, which this one must not switch
    // off.
    if (!token.isCancelled())
        setWorking(false);
    auto ending = finish(stored);
    co_await ending;
}

}  // namespace quillo::storage
