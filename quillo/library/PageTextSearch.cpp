/*
 * Merges name matches with page-text hits, and runs the delayed index search that produces those
 * hits. update() gives each new query or revision a generation, cancels the run before it and
 * spawns run(), which waits, asks the index and ends in deliver(). Since a cancelled run may
 * already be waiting on the index, deliver() compares generations to decide whose hits reach the
 * answer callback.
 */
#include "quillo/library/PageTextSearch.h"

#include "platform/concurrency/Clock.h"
#include "platform/foundation/Unicode.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quillo::library {

std::vector<FoundDocument> nameThenPageTextMatches(
    const std::vector<storage::StoredDocument>& documents, const std::vector<storage::SearchHit>& hits,
    const std::function<bool(const storage::StoredDocument&)>& matchesName)
{
    // emplace() keeps the first entry of a path, so a document with several hits found by name is
    // paired with the earliest in hit order.
    std::unordered_map<std::string_view, const storage::SearchHit*> firstHit;
    for (const auto& hit : hits)
        firstHit.emplace(hit.relativePath, &hit);
    std::vector<FoundDocument> found;
    std::unordered_set<std::string_view> named;
    for (const auto& document : documents) {
        if (!matchesName(document))
            continue;
        const auto it = firstHit.find(document.relativePath);
        found.push_back({&document, it != firstHit.end() ? it->second : nullptr, true});
        named.insert(document.relativePath);
    }
    if (hits.empty())
        return found;
    std::unordered_map<std::string_view, const storage::StoredDocument*> byPath;
    for (const auto& document : documents)
        byPath.emplace(document.relativePath, &document);
    for (const auto& hit : hits) {
        if (named.contains(hit.relativePath))
            continue;
        if (const auto it = byPath.find(hit.relativePath); it != byPath.end())
            found.push_back({it->second, &hit, false});
    }
    return found;
}

PageTextSearch::PageTextSearch(storage::DocumentIndex& index, concurrency::Clock& clock, Documents documents,
                               Answer answer)
    : m_index(index), m_clock(clock), m_documents(std::move(documents)), m_answer(std::move(answer))
{
}

PageTextSearch::~PageTextSearch() = default;

void PageTextSearch::update(const std::string& query, std::int64_t revision)
{
    // The revision is part of the identity, so a newly stored entry reruns an unchanged query:
    // "tax|4" and then "tax|5" differ, while a second "tax|4" returns below and leaves the run
    // alone.
    std::string identity = query + "|" + std::to_string(revision);
    if (m_identity == identity)
        return;
    m_identity = std::move(identity);
    if (m_running)
        m_running->cancel();
    m_running = m_tasks.spawn(run(query, ++m_started));
}

void PageTextSearch::cancel()
{
    if (m_running)
        m_running->cancel();
    m_running.reset();
    // Without this, an update() with the same query and revision would return early and start
    // nothing.
    m_identity.reset();
}

concurrency::Task<void> PageTextSearch::run(std::string query, std::uint64_t generation)
{
    const std::string trimmed = foundation::unicode::trimmingBlanks(query);
    if (foundation::unicode::graphemeCount(trimmed) < 2) {
        // Delivering the empty answer also raises m_delivered, so a late answer for an earlier,
        // longer query cannot bring its hits back.
        deliver(generation, {});
        co_return;
    }
    try {
        auto waiting = m_clock.sleep(pause);
        co_await waiting;
    } catch (const concurrency::CancellationError&) {
        co_return;
    }
    auto current = concurrency::currentCancellation();
    const concurrency::CancellationToken token = co_await current;
    // Catches a cancel that did not come out of the sleep as an exception; past this point the run
    // asks the index.
    if (token.isCancelled())
        co_return;
    ++m_indexSearches;
    auto searching = m_index.search(trimmed, m_documents());
    deliver(generation, co_await searching);
}

void PageTextSearch::deliver(std::uint64_t generation, std::vector<storage::SearchHit> hits)
{
    // With runs 3 and 4 both at the index, 4 answering first sets m_delivered to 4 and 3 is
    // dropped; if 3 answers first, it is shown until 4 replaces it.
    if (generation <= m_delivered)
        return;
    m_delivered = generation;
    m_answer(std::move(hits));
}

}  // namespace quillo::library
