#pragma once

#include "quillo/storage/DocumentIndex.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Spawn.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillo::concurrency {
class Clock;
}

namespace quillo::library {

// One document of a search's results: found by name, with its first hit
// when it has one, or by page text alone.
struct FoundDocument {
    const storage::StoredDocument* document = nullptr;
    const storage::SearchHit* hit = nullptr;
    bool matchesName = false;
};

// The documents whose names match, in list order, then the documents of the
// other hits, in hit order: a document is found at most once, and a hit
// whose document is not in the list is dropped. The results point into both
// lists.
std::vector<FoundDocument> nameThenPageTextMatches(
    const std::vector<storage::StoredDocument>& documents, const std::vector<storage::SearchHit>& hits,
    const std::function<bool(const storage::StoredDocument&)>& matchesName);

// The page-text search behind a search field. Each change of the query (as
// typed) or of the indexer's revision restarts it: the query is trimmed of
// spaces and tabs; under two characters the hits are emptied at once;
// otherwise, 140 ms later unless a newer change came first, the index is
// asked once with the trimmed query and the documents of that moment.
//
// Every run has a generation, and an answer is handed on only when no newer
// run has handed on its own: a slow answer of a superseded run never replaces
// a newer one's hits, whatever order the index answers in. A superseded run
// that already asked the index still hands on its answer when nothing newer
// has. Main thread only.
class PageTextSearch {
public:
    static constexpr auto pause = std::chrono::milliseconds(140);

    using Documents = std::function<std::vector<storage::StoredDocument>()>;
    using Answer = std::function<void(std::vector<storage::SearchHit>)>;

    // `index` and `clock` must outlive the search.
    PageTextSearch(storage::DocumentIndex& index, concurrency::Clock& clock, Documents documents, Answer answer);
    ~PageTextSearch();
    PageTextSearch(const PageTextSearch&) = delete;
    PageTextSearch& operator=(const PageTextSearch&) = delete;

    // Restarts the search when the query or the revision differs from the
    // last call's.
    void update(const std::string& query, std::int64_t revision);
    // Stops the run waiting, so the next update() starts afresh.
    void cancel();
    // How many times the index was asked.
    std::uint64_t indexSearches() const { return m_indexSearches; }
    // Whether the newest run is still waiting or searching.
    bool isSearching() const { return m_running && !m_running->isFinished(); }

private:
    concurrency::Task<void> run(std::string query, std::uint64_t generation);
    void deliver(std::uint64_t generation, std::vector<storage::SearchHit> hits);

    storage::DocumentIndex& m_index;
    concurrency::Clock& m_clock;
    Documents m_documents;
    Answer m_answer;
    std::optional<std::string> m_identity;
    std::optional<concurrency::TaskHandle> m_running;
    std::uint64_t m_started = 0;    // the generation of the newest run
    std::uint64_t m_delivered = 0;  // the generation whose answer was handed on last
    std::uint64_t m_indexSearches = 0;
    // Last: dropping it ends the runs before the state they touch goes.
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::library
