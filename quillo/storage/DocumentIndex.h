#pragma once

#include "quillo/storage/FileStore.h"
#include "quillo/storage/PageRecognizing.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Unicode.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillo::storage {

// A document whose text holds a search query.
struct SearchHit {
    std::string relativePath;
    std::int64_t pageIndex = 0;  // the first page holding the query, from 0
    std::int64_t pageHits = 0;   // pages holding it at least once
    std::string snippet;         // the first match with some text around it, on one line
    std::string matched;         // the first match as the page spells it

    // "Work/Offer.pdf#2"
    std::string id() const;

    friend bool operator==(const SearchHit&, const SearchHit&) = default;
};

// The text of every page of the library's documents, for finding documents by
// what they say. Texts come from the pages' own text layer; a document with
// no page of more than 12 characters is recognised through PageRecognizing
// (the PDF engine, behind its other work). A serialised service: its
// operations run one at a time on its own executor, and `index` lets other
// calls in while the recogniser works.
//
// The content is a cache in one JSON file, "search-index.json" in the caches
// folder, read at the first operation that needs it; a file that does not
// read gives an empty index, and nothing is ever reported to callers.
//
// Not every stored entry rewrites the file: that would make indexing a
// library cost the square of its size. A stored entry is saved once the
// unsaved ones make up a quarter of the index (at once while it is small),
// so the bytes written grow in step with the library; a caller that ends a
// run of indexing calls save(). What a crash loses is only indexed again.
class DocumentIndex {
public:
    static constexpr std::string_view fileName = "search-index.json";
    // A document has text of its own when a page has more than this many
    // characters after trimming.
    static constexpr std::size_t textThreshold = 12;
    static constexpr double recognitionDPI = 200;

    // `recognizer` must outlive the index.
    DocumentIndex(FileStore store, PageRecognizing& recognizer);
    ~DocumentIndex();
    DocumentIndex(const DocumentIndex&) = delete;
    DocumentIndex& operator=(const DocumentIndex&) = delete;

    // The app's index over FileStore::shared() and the recogniser given to
    // setSharedRecognizer() before first use; without one, scans stay
    // unindexed.
    static DocumentIndex& shared();
    // Where its work runs, so that shutting down can wait for it.
    concurrency::SerialExecutor& executor() { return m_executor; }
    // `recognizer` must live for the process.
    static void setSharedRecognizer(PageRecognizing& recognizer);

    // The languages page recognition reads, in order.
    static const std::vector<std::string>& recognitionLanguages();

    // caches folder/"search-index.json"
    Path fileURL() const;

    // Brings the document's entry up to date; true when an entry was stored.
    // False when it was current already, is being indexed by another call,
    // does not open or is locked, has no text of its own while `recognise`
    // is false, or its recognition failed or was cancelled: such a document
    // stays stale, so it is tried again later.
    concurrency::Task<bool> index(StoredDocument document, bool recognise);
    // Whether the document has a current entry: the same byte count and a
    // modification date less than a second away.
    concurrency::Task<bool> isIndexed(StoredDocument document);
    // The documents of the list without a current entry, in list order.
    concurrency::Task<std::vector<StoredDocument>> staleDocuments(std::vector<StoredDocument> documents);
    concurrency::Task<std::int64_t> indexedCount();
    // At most one hit per listed document whose text holds the trimmed query
    // (two characters at least), ignoring case, diacritics and width; most
    // matching pages first, the list's order among equals.
    concurrency::Task<std::vector<SearchHit>> search(std::string query, std::vector<StoredDocument> documents);
    // Drops the entry and saves.
    concurrency::Task<void> remove(std::string relativePath);
    // Drops every entry not of one of the documents; saves when one went.
    concurrency::Task<void> prune(std::vector<StoredDocument> keeping);
    // Empties the index and deletes the file.
    concurrency::Task<void> reset();
    // Writes every entry to the file.
    concurrency::Task<void> save();

    struct Snippet {
        std::string snippet;
        std::string matched;
        friend bool operator==(const Snippet&, const Snippet&) = default;
    };
    // The match at `range` of a page text, and the page flattened to one line
    // around it: 55 characters before the match, 95 after, "…" where the page
    // goes on.
    static Snippet snippet(std::string_view text, foundation::unicode::TextRange range);

private:
    struct Entry {
        std::vector<std::string> pages;
        std::int64_t byteCount = 0;
        foundation::Date modified;
        bool wasRecognised = false;
    };

    void loadIfNeeded();
    bool isCurrent(const StoredDocument& document) const;
    void store(const StoredDocument& document, std::vector<std::string> pages, bool wasRecognised);
    void saveNow();

    FileStore m_store;
    PageRecognizing& m_recognizer;
    std::unordered_map<std::string, Entry> m_entries;
    bool m_isLoaded = false;
    std::unordered_set<std::string> m_inFlight;
    std::size_t m_unsaved = 0;  // entries stored since the last save
    // Last, so it is the first to go: its jobs finish while the rest is alive.
    concurrency::SerialExecutor m_executor;
};

}  // namespace quillo::storage

template <>
struct std::hash<quillo::storage::SearchHit> {
    std::size_t operator()(const quillo::storage::SearchHit& hit) const noexcept;
};
