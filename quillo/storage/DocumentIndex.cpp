#include "quillo/storage/DocumentIndex.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/JsonMembers.h"
#include "platform/foundation/ReplacingWriter.h"
#include "platform/foundation/TextFinder.h"
#include "platform/pdf/Document.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <unordered_set>

namespace quillo::storage {

namespace files = foundation::files;
namespace unicode = foundation::unicode;
using foundation::Json;
using unicode::TextOptions;

namespace {

// A bound on what is read back: far above any real library's text, low
// enough that a damaged file cannot exhaust memory.
constexpr std::uint64_t kFileLimit = 1ull << 30;

constexpr std::size_t kSnippetBefore = 55;
constexpr std::size_t kSnippetAfter = 95;
constexpr std::size_t kSnippetUnmatched = 140;

constexpr TextOptions kSearchOptions
    = TextOptions::caseInsensitive | TextOptions::diacriticInsensitive | TextOptions::widthInsensitive;
// The snippet looks the match up again in the flattened page, where widths
// are compared as they are.
constexpr TextOptions kSnippetOptions = TextOptions::caseInsensitive | TextOptions::diacriticInsensitive;

// What a regular expression's \s matches: tab, line feed, form feed,
// carriage return and the separators.
bool isPatternSpace(char32_t c)
{
    return c == U'\t' || c == U'\n' || c == U'\f' || c == U'\r' || unicode::isSeparator(c);
}

// The page on one line: every line feed becomes a space, then every run of
// two or more white-space characters one space.
std::string flattened(std::string_view text)
{
    std::u32string in = unicode::decodeUtf8(text);
    std::replace(in.begin(), in.end(), U'\n', U' ');
    std::u32string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        std::size_t run = i;
        while (run < in.size() && isPatternSpace(in[run]))
            ++run;
        if (run - i >= 2) {
            out.push_back(U' ');
            i = run;
        } else {
            out.push_back(in[i]);
            ++i;
        }
    }
    return unicode::encodeUtf8(out);
}

// Each page's own text, trimmed; absent when the file does not open as a PDF
// or is locked.
std::optional<std::vector<std::string>> pageTexts(const Path& location)
{
    try {
        const auto document = pdfdoc::Document::open(location);
        if (!document || document->isLocked())
            return std::nullopt;
        std::vector<std::string> texts;
        const int count = document->pageCount();
        texts.reserve(static_cast<std::size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i) {
            const auto page = document->page(i);
            texts.push_back(page ? unicode::trimmingWhitespaceAndNewlines(page->text()) : std::string());
        }
        return texts;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool hasText(const std::vector<std::string>& texts)
{
    return std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
        // Cheap first: a text of few bytes has few characters.
        return text.size() > DocumentIndex::textThreshold
            && unicode::graphemeCount(text) > DocumentIndex::textThreshold;
    });
}

}  // namespace

std::string SearchHit::id() const { return relativePath + "#" + std::to_string(pageIndex); }

DocumentIndex::DocumentIndex(FileStore store, PageRecognizing& recognizer)
    : m_store(std::move(store)), m_recognizer(recognizer), m_executor("com.orvik.quillo.index")
{
}

DocumentIndex::~DocumentIndex() = default;

namespace {

// Stands in until the app gives its recogniser: every recognition fails, so
// scans stay stale and are tried again.
class NoRecognizer final : public PageRecognizing {
public:
    concurrency::Task<std::vector<RecognizedPageText>> recognizePageTexts(Path, std::vector<std::string>,
                                                                          double) override
    {
        throw std::runtime_error("no page recogniser");
        co_return std::vector<RecognizedPageText>{};
    }
};

std::atomic<PageRecognizing*>& sharedRecognizer()
{
    static NoRecognizer none;
    static std::atomic<PageRecognizing*> recognizer{&none};
    return recognizer;
}

// Forwards to the recogniser set last, so the shared index made before
// setSharedRecognizer() still uses it.
class SharedRecognizer final : public PageRecognizing {
public:
    concurrency::Task<std::vector<RecognizedPageText>> recognizePageTexts(Path file, std::vector<std::string> languages,
                                                                          double dpi) override
    {
        return sharedRecognizer().load()->recognizePageTexts(std::move(file), std::move(languages), dpi);
    }
};

}  // namespace

void DocumentIndex::setSharedRecognizer(PageRecognizing& recognizer) { sharedRecognizer() = &recognizer; }

DocumentIndex& DocumentIndex::shared()
{
    static SharedRecognizer recognizer;
    static DocumentIndex index(FileStore::shared(), recognizer);
    return index;
}

const std::vector<std::string>& DocumentIndex::recognitionLanguages()
{
    static const std::vector<std::string> languages{"en-US", "ar-SA"};
    return languages;
}

Path DocumentIndex::fileURL() const { return m_store.cachesURL() / fileName; }

void DocumentIndex::loadIfNeeded()
{
    if (m_isLoaded)
        return;
    m_isLoaded = true;
    try {
        // Read entry by entry: the file's whole text and tree are never held
        // beside the entries made from them.
        const auto size = files::fileSize(fileURL());
        if (!size || *size > kFileLimit)
            return;
        std::ifstream in(fileURL(), std::ios::binary);
        if (!in)
            return;
        std::unordered_map<std::string, Entry> entries;
        foundation::parseJsonMembers(in, [&](std::string key, Json value) {
            foundation::requireObject(value);
            entries.insert_or_assign(std::move(key),
                                     Entry{foundation::required<std::vector<std::string>>(value, "pages"),
                                           foundation::required<std::int64_t>(value, "byteCount"),
                                           foundation::required<foundation::Date>(value, "modified"),
                                           foundation::required<bool>(value, "wasRecognised")});
        });
        m_entries = std::move(entries);
    } catch (const std::exception&) {
        // Missing or damaged: the index starts from what it has, and the next
        // save replaces the file.
    }
}

bool DocumentIndex::isCurrent(const StoredDocument& document) const
{
    const auto it = m_entries.find(document.relativePath);
    if (it == m_entries.end() || it->second.byteCount != document.byteCount)
        return false;
    const auto apart = it->second.modified > document.modified ? it->second.modified - document.modified
                                                                 : document.modified - it->second.modified;
    return apart < std::chrono::seconds(1);
}

void DocumentIndex::store(const StoredDocument& document, std::vector<std::string> pages, bool wasRecognised)
{
    m_entries.insert_or_assign(document.relativePath,
                               Entry{std::move(pages), document.byteCount, document.modified, wasRecognised});
    ++m_unsaved;
    if (m_unsaved * 4 >= m_entries.size())
        saveNow();
}

void DocumentIndex::saveNow()
{
    m_unsaved = 0;
    try {
        // One entry's text at a time: the file is written as it is made,
        // never built whole in memory.
        FileStore::ensureDirectory(m_store.cachesURL());
        files::ReplacingWriter out(fileURL());
        out.write("{");
        bool first = true;
        for (const auto& [key, entry] : m_entries) {
            Json value = Json::object();
            foundation::setMember(value, "pages", entry.pages);
            foundation::setMember(value, "byteCount", entry.byteCount);
            foundation::setMember(value, "modified", entry.modified);
            foundation::setMember(value, "wasRecognised", entry.wasRecognised);
            out.write(first ? "" : ",");
            out.write(foundation::encodeJson(Json(key)));
            out.write(":");
            out.write(foundation::encodeJson(value));
            first = false;
        }
        out.write("}");
        out.commit();
    } catch (const std::exception&) {
        // A cache: the entries stay in memory for this run.
    }
}

concurrency::Task<bool> DocumentIndex::index(StoredDocument document, bool recognise)
{
    co_await concurrency::on(m_executor);
    loadIfNeeded();
    if (isCurrent(document))
        co_return false;
    if (!m_inFlight.insert(document.relativePath).second)
        co_return false;
    // Leaves the in-flight set on every way out, also when the awaiting chain
    // is dropped while the page recogniser works.
    struct InFlight {
        std::unordered_set<std::string>& set;
        std::string key;
        ~InFlight() { set.erase(key); }
    } const inFlight{m_inFlight, document.relativePath};

    Path location;
    try {
        location = m_store.resolve(document.relativePath);
    } catch (const std::exception&) {
        co_return false;
    }
    auto texts = pageTexts(location);
    if (!texts)
        co_return false;
    if (hasText(*texts)) {
        store(document, std::move(*texts), false);
        co_return true;
    }
    if (!recognise)
        co_return false;

    // A recognition that fails or is cancelled stores nothing: an entry of
    // empty pages would count as current and keep the scan unsearchable
    // until its file changes. The document stays stale and is tried again.
    std::vector<RecognizedPageText> recognised;
    bool failed = false;
    try {
        auto recognition = m_recognizer.recognizePageTexts(location, recognitionLanguages(), recognitionDPI);
        recognised = co_await recognition;
    } catch (...) {
        failed = true;
    }
    if (failed)
        co_return false;
    for (const auto& page : recognised) {
        if (page.pageIndex >= 0 && static_cast<std::size_t>(page.pageIndex) < texts->size())
            (*texts)[static_cast<std::size_t>(page.pageIndex)] = page.text;
    }
    store(document, std::move(*texts), true);
    co_return true;
}

concurrency::Task<bool> DocumentIndex::isIndexed(StoredDocument document)
{
    co_await concurrency::on(m_executor);
    loadIfNeeded();
    co_return isCurrent(document);
}

concurrency::Task<std::vector<StoredDocument>> DocumentIndex::staleDocuments(std::vector<StoredDocument> documents)
{
    co_await concurrency::on(m_executor);
    loadIfNeeded();
    std::erase_if(documents, [this](const StoredDocument& document) { return isCurrent(document); });
    co_return documents;
}

concurrency::Task<std::int64_t> DocumentIndex::indexedCount()
{
    co_await concurrency::on(m_executor);
    loadIfNeeded();
    co_return static_cast<std::int64_t>(m_entries.size());
}

concurrency::Task<std::vector<SearchHit>> DocumentIndex::search(std::string query,
                                                                std::vector<StoredDocument> documents)
{
    co_await concurrency::on(m_executor);
    loadIfNeeded();
    const std::string needle = unicode::trimmingWhitespaceAndNewlines(query);
    std::vector<SearchHit> hits;
    if (unicode::graphemeCount(needle) < 2)
        co_return hits;
    // The pages are searched as they are stored, folded as the search goes,
    // so the library's text is held once, not beside a folded copy.
    unicode::TextFinder finder(needle, kSearchOptions);
    if (finder.foldedNeedle().empty())  // only marks that the comparison ignores: nothing matches
        co_return hits;
    for (const auto& document : documents) {
        const auto it = m_entries.find(document.relativePath);
        if (it == m_entries.end())
            continue;
        const auto& pages = it->second.pages;
        std::int64_t pageHits = 0;
        std::size_t firstPage = 0;
        unicode::TextRange firstRange;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const auto range = finder.find(pages[i]);
            if (!range)
                continue;
            if (pageHits++ == 0) {
                firstPage = i;
                firstRange = *range;
            }
        }
        if (pageHits == 0)
            continue;
        Snippet made = snippet(pages[firstPage], firstRange);
        hits.push_back({document.relativePath, static_cast<std::int64_t>(firstPage), pageHits,
                        std::move(made.snippet), std::move(made.matched)});
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const SearchHit& a, const SearchHit& b) { return a.pageHits > b.pageHits; });
    co_return hits;
}

concurrency::Task<void> DocumentIndex::remove(std::string relativePath)
{
    co_await concurrency::on(m_executor);
    loadIfNeeded();
    m_entries.erase(relativePath);
    saveNow();
}

concurrency::Task<void> DocumentIndex::prune(std::vector<StoredDocument> keeping)
{
    co_await concurrency::on(m_executor);
    loadIfNeeded();
    std::unordered_set<std::string> kept;
    for (const auto& document : keeping)
        kept.insert(document.relativePath);
    const std::size_t dropped
        = std::erase_if(m_entries, [&](const auto& item) { return !kept.contains(item.first); });
    if (dropped > 0)
        saveNow();
}

concurrency::Task<void> DocumentIndex::reset()
{
    co_await concurrency::on(m_executor);
    m_entries.clear();
    m_isLoaded = true;
    m_unsaved = 0;
    try {
        files::removeIfPresent(fileURL());
    } catch (const std::exception&) {
        // Nothing to do about it: the next save replaces the file.
    }
}

concurrency::Task<void> DocumentIndex::save()
{
    co_await concurrency::on(m_executor);
    saveNow();
}

DocumentIndex::Snippet DocumentIndex::snippet(std::string_view text, unicode::TextRange range)
{
    range.end = std::min(range.end, text.size());
    range.begin = std::min(range.begin, range.end);
    Snippet out;
    out.matched = std::string(text.substr(range.begin, range.end - range.begin));
    const std::string flat = flattened(text);
    const auto found = unicode::find(flat, out.matched, kSnippetOptions);
    if (!found) {
        // The match spanned a line break or a run of spaces that flattening
        // changed: the page's start stands in.
        out.snippet = unicode::graphemePrefix(flat, kSnippetUnmatched);
        return out;
    }
    const std::string_view whole(flat);
    const std::string_view before = whole.substr(0, found->begin);
    const std::size_t charactersBefore = unicode::graphemeCount(before);
    const std::size_t start = charactersBefore > kSnippetBefore
        ? unicode::graphemePrefix(before, charactersBefore - kSnippetBefore).size()
        : 0;
    const std::size_t end = found->end + unicode::graphemePrefix(whole.substr(found->end), kSnippetAfter).size();
    out.snippet = unicode::trimmingBlanks(whole.substr(start, end - start));
    if (start > 0)
        out.snippet.insert(0, "…");
    if (end < whole.size())
        out.snippet += "…";
    return out;
}

}  // namespace quillo::storage

std::size_t std::hash<quillo::storage::SearchHit>::operator()(const quillo::storage::SearchHit& hit) const noexcept
{
    std::size_t seed = std::hash<std::string>{}(hit.relativePath);
    for (std::size_t v : {std::hash<std::int64_t>{}(hit.pageIndex), std::hash<std::int64_t>{}(hit.pageHits),
                          std::hash<std::string>{}(hit.snippet), std::hash<std::string>{}(hit.matched)})
        seed ^= v + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
    return seed;
}
