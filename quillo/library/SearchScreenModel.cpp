/*
 * Turns a query, a scope and the listed documents into file and tool results, and carries out what
 * is picked from them. appear() starts the listing, which fills m_documents and then starts the
 * indexer; query changes and new index revisions go through updateSearch() to the page-text
 * search, whose answer returns in setHits(). Results are not stored but worked out on each call
 * from the query, documents and hits, with resultsChanged as the sign to read again. Opening
 * something asks for dismissal first and leaves the navigation to a closure that runs afterwards.
 * disappear() stops the listing, the search and the indexer.
 */
#include "quillo/library/SearchScreenModel.h"

#include "quillo/design/Symbols.h"
#include "quillo/kit/DocumentListModel.h"
#include "quillo/library/LibraryEnvironment.h"
#include "quillo/kit/LibraryTexts.h"
#include "quillo/library/PageTextSearch.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/library/RecentSearches.h"
#include "quillo/library/SearchIndexer.h"

#include "platform/foundation/Localized.h"
#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <exception>

namespace quillo::library {

namespace {

using storage::SearchHit;
using storage::StoredDocument;
namespace unicode = foundation::unicode;

QString searchText(const std::string& value) { return QString::fromStdString(value); }

// Ignores case and accents, so "resume" finds "Résumé".
bool nameHolds(const StoredDocument& document, const std::string& trimmedQuery)
{
    return unicode::contains(document.name, trimmedQuery,
                             unicode::TextOptions::caseInsensitive | unicode::TextOptions::diacriticInsensitive);
}

}  // namespace

// Each view covers a whole string literal, which lets scopeName() and scopeRows() pass data() on
// as a null-terminated string. A view into part of a longer string would break both.
std::string_view rawValue(SearchScope scope)
{
    switch (scope) {
    case SearchScope::all:
        return "all";
    case SearchScope::files:
        return "files";
    case SearchScope::tools:
        return "tools";
    }
    return "all";
}

// Compares with rawValue() itself, so the two directions cannot drift apart. The match is exact:
// "files" is found, "Files" is not.
std::optional<SearchScope> searchScopeFromRawValue(std::string_view raw)
{
    for (SearchScope scope : kAllSearchScopes) {
        if (rawValue(scope) == raw)
            return scope;
    }
    return std::nullopt;
}

std::string title(SearchScope scope)
{
    switch (scope) {
    case SearchScope::all:
        return foundation::localized("search.scope.all", "All");
    case SearchScope::files:
        return foundation::localized("search.scope.files", "Files");
    case SearchScope::tools:
        return foundation::localized("search.scope.tools", "Tools");
    }
    return {};
}

// A document found by name opens without a page, even when it also has a hit. One found by text
// alone opens at its hit's page index, passed on unshifted: 3 stays 3.
std::optional<int> SearchResult::openingPage() const
{
    if (matchesName || !hit)
        return std::nullopt;
    return static_cast<int>(hit->pageIndex);
}

SearchScreenModel::SearchScreenModel(LibraryEnvironment& environment, std::string initialQuery, QObject* parent)
    : QObject(parent), m_environment(environment), m_initialQuery(std::move(initialQuery)),
      m_fileResultRows(new kit::DocumentListModel(this))
{
    // First of all, so that whoever hears of new results reads the rows as they are.
    connect(this, &SearchScreenModel::resultsChanged, this, &SearchScreenModel::updateFileRows);
    // The first callback copies m_documents only when the index is about to be asked, so a listing
    // that arrives during the pause is still used.
    m_search = std::make_unique<PageTextSearch>(
        m_environment.index(), m_environment.clock(), [this] { return m_documents; },
        [this](std::vector<SearchHit> hits) { setHits(std::move(hits)); });
    storage::SearchIndexer& indexer = m_environment.indexer();
    // A raised revision makes the same query count as new, so text indexed while the screen is up
    // can appear without further typing.
    connect(&indexer, &storage::SearchIndexer::revisionChanged, this, &SearchScreenModel::updateSearch);
    for (auto signal : {&storage::SearchIndexer::isWorkingChanged, &storage::SearchIndexer::doneChanged,
                        &storage::SearchIndexer::totalChanged})
        connect(&indexer, signal, this, &SearchScreenModel::progressChanged);
    // The note and the no-match state also follow the results.
    connect(this, &SearchScreenModel::resultsChanged, this, &SearchScreenModel::progressChanged);
    connect(&m_environment.recents(), &storage::RecentSearches::termsChanged, this,
            &SearchScreenModel::recentTermsChanged);
}

SearchScreenModel::~SearchScreenModel() = default;

void SearchScreenModel::setQuery(std::string query)
{
    if (m_query == query)
        return;
    m_query = std::move(query);
    emit queryChanged();
    // Sent before the index is asked, because name and tool matches depend on the query alone.
    // Until the new answer comes, m_hits still holds the hits of the earlier query.
    emit resultsChanged();
    updateSearch();
}

// Matching and recording use this form, while updateSearch() passes m_query as typed and leaves
// the trimming to the search.
std::string SearchScreenModel::trimmedQuery() const { return unicode::trimmingBlanks(m_query); }

void SearchScreenModel::setScope(SearchScope scope)
{
    if (m_scope == scope)
        return;
    m_scope = scope;
    emit scopeChanged();
    // The scope decides which results show, not which are found, so the signal is enough and the
    // index is not asked again.
    emit resultsChanged();
}

void SearchScreenModel::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    emit isFocusedChanged();
}

void SearchScreenModel::setDocuments(std::vector<StoredDocument> documents)
{
    if (m_documents == documents)
        return;
    m_documents = std::move(documents);
    // Kept hits are matched by path against the new list when the results are next read.
    emit resultsChanged();
}

void SearchScreenModel::setHits(std::vector<SearchHit> hits)
{
    // A search repeated for a new revision often finds the same hits; returning here spares the
    // rows a rebuild.
    if (m_hits == hits)
        return;
    m_hits = std::move(hits);
    emit resultsChanged();
}

void SearchScreenModel::updateSearch() { m_search->update(m_query, m_environment.indexer().revision()); }

std::uint64_t SearchScreenModel::indexSearches() const { return m_search->indexSearches(); }

bool SearchScreenModel::isSearching() const { return m_search->isSearching(); }

// The counts outlast their pass: one cancelled at 2 of 5 leaves 3 here until the next pass resets
// them.
std::int64_t SearchScreenModel::scansRemaining() const
{
    const storage::SearchIndexer& indexer = m_environment.indexer();
    return std::max<std::int64_t>(0, indexer.total() - indexer.done());
}

std::vector<SearchResult> SearchScreenModel::fileResults() const
{
    const std::string trimmed = trimmedQuery();
    std::vector<SearchResult> results;
    // Blanks alone count as no query and give no results, whatever m_hits still holds.
    if (trimmed.empty())
        return results;
    for (const auto& found : nameThenPageTextMatches(m_documents, m_hits,
                                                     [&](const StoredDocument& d) { return nameHolds(d, trimmed); }))
        results.push_back({*found.document, found.hit ? std::optional(*found.hit) : std::nullopt, found.matchesName});
    return results;
}

std::vector<navigation::ToolItem> SearchScreenModel::toolResults() const
{
    const std::string trimmed = trimmedQuery();
    if (trimmed.empty())
        return {};
    return navigation::ToolCatalog::tools(trimmed);
}

// Works out the full list to learn whether it is empty, so the cheap scope test comes first.
bool SearchScreenModel::showsFiles() const { return m_scope != SearchScope::tools && !fileResults().empty(); }

bool SearchScreenModel::showsTools() const { return m_scope != SearchScope::files && !toolResults().empty(); }

concurrency::Task<void> SearchScreenModel::load()
{
    std::vector<StoredDocument> documents;
    try {
        documents = co_await m_environment.store().allDocuments();
    } catch (const std::exception&) {
        // Nothing listed: only tools can match.
    }
    // The list must be in place before the indexer starts, since each entry it stores sets off a
    // search over m_documents. The indexer then gets its own copy.
    setDocuments(std::move(documents));
    m_environment.indexer().start(m_documents);
}

void SearchScreenModel::openResult(const SearchResult& result)
{
    // Recorded while the query is still at hand. A query of one character opens the result but is
    // not kept.
    m_environment.recents().record(trimmedQuery());
    emit dismissRequested();
    // The route layer presents the document when openRequest is set and
    // reads openPage then, so the page goes first.
    m_environment.routeAfterDismissal(
        [router = m_environment.router(), document = result.document, page = result.openingPage()] {
            if (!router)
                return;
            router->setOpenPage(page);
            router->setOpenRequest(document);
        });
}

void SearchScreenModel::openTool(const navigation::ToolItem& tool)
{
    m_environment.recents().record(trimmedQuery());
    emit dismissRequested();
    m_environment.routeAfterDismissal(
        [environment = &m_environment, action = tool.action] { environment->perform(action); });
}

void SearchScreenModel::appear()
{
    if (m_shown)
        return;
    m_shown = true;
    // The initial query fills only an empty field: text typed before a disappear() survives the
    // return.
    if (m_query.empty() && !m_initialQuery.empty())
        setQuery(m_initialQuery);
    setFocused(true);
    // Does nothing when setQuery() has just started the same search. It matters on a return with
    // an unchanged query, whose search disappear() stopped.
    updateSearch();
    // The lambda captures nothing and takes the screen as a parameter: a parameter is copied into
    // the coroutine's frame, while a capture would die with the lambda when appear() returns.
    auto appearing = [](SearchScreenModel* screen) -> concurrency::Task<void> {
        auto loading = screen->load();
        co_await loading;
    };
    m_tasks.spawn(appearing(this));
}

void SearchScreenModel::disappear()
{
    m_shown = false;
    // A listing still under way would start the indexer after this.
    m_tasks.cancelAll();
    // Also forgets the last query, so the next appear() can run it again. The hits already found
    // stay.
    m_search->cancel();
    // The indexer belongs to the environment, so this stops the run under way whoever started it.
    m_environment.indexer().cancel();
}

// Only records the term; the search itself has followed the typing.
void SearchScreenModel::submit() { m_environment.recents().record(trimmedQuery()); }

void SearchScreenModel::pickRecent(const QString& term)
{
    // Takes the same path as typing, so the page-text hits come after the usual pause.
    setQuery(term.toStdString());
    setFocused(false);
}

void SearchScreenModel::forgetRecent(const QString& term)
{
    // The list on screen follows through termsChanged, connected in the constructor.
    m_environment.recents().remove(term.toStdString());
    m_environment.play(Haptic::selection);
}

void SearchScreenModel::clearRecents() { m_environment.recents().clear(); }

void SearchScreenModel::openFileResult(const QString& relativePath)
{
    const std::string path = relativePath.toStdString();
    // The results are worked out afresh, so a row whose document no longer matches opens nothing.
    for (const auto& result : fileResults()) {
        if (result.document.relativePath == path) {
            openResult(result);
            return;
        }
    }
}

void SearchScreenModel::openToolResult(const QString& key)
{
    // Looks in the whole catalogue, not in the current results; an unknown key does nothing.
    if (const auto tool = navigation::ToolCatalog::tool(key.toStdString()))
        openTool(*tool);
}

void SearchScreenModel::openRecommended(const QString& key)
{
    const auto tool = navigation::ToolCatalog::tool(key.toStdString());
    if (!tool)
        return;
    // Unlike openTool(), this records no term: a recommendation is not the outcome of a query.
    emit dismissRequested();
    m_environment.routeAfterDismissal(
        [environment = &m_environment, action = tool->action] { environment->perform(action); });
}

QString SearchScreenModel::scopeName() const { return QString::fromUtf8(rawValue(m_scope).data()); }

void SearchScreenModel::setScopeName(const QString& raw)
{
    const auto scope = searchScopeFromRawValue(raw.toStdString());
    if (!scope)
        return;
    // Plays for any known scope, even the one already set, for which setScope() then sends no
    // signal. An unknown name gives neither.
    m_environment.play(Haptic::selection);
    setScope(*scope);
}

QVariantList SearchScreenModel::scopeRows() const
{
    QVariantList rows;
    for (SearchScope scope : kAllSearchScopes)
        rows.append(QVariantMap{{QStringLiteral("raw"), QString::fromUtf8(rawValue(scope).data())},
                                {QStringLiteral("title"), searchText(title(scope))}});
    return rows;
}

QStringList SearchScreenModel::recentTerms() const { return m_environment.recents().termsList(); }

QVariantList SearchScreenModel::recommendedRows() const
{
    QVariantList rows;
    int rank = 0;
    for (const auto& tool : navigation::ToolCatalog::featured())
        rows.append(QVariantMap{{QStringLiteral("key"), searchText(tool.key)},
                                {QStringLiteral("title"), searchText(tool.title)},
                                {QStringLiteral("symbol"), searchText(design::drawableSymbol(tool.symbol))},
                                {QStringLiteral("rank"), ++rank}});
    return rows;
}

void SearchScreenModel::updateFileRows()
{
    std::vector<kit::ListedDocument> rows;
    for (const auto& result : fileResults())
        rows.push_back(kit::ListedDocument{result.document, false, {},
                                           result.matchesName ? std::nullopt : result.hit});
    m_fileResultRows->setRows(rows);
}

QObject* SearchScreenModel::fileResultsObject() const { return m_fileResultRows; }

// "key" is what openToolResult() takes back. Unavailable tools are listed too, marked by their own
// flag.
QVariantList SearchScreenModel::toolResultRows() const
{
    QVariantList rows;
    for (const auto& tool : toolResults())
        rows.append(QVariantMap{{QStringLiteral("key"), searchText(tool.key)},
                                {QStringLiteral("title"), searchText(tool.title)},
                                {QStringLiteral("groupTitle"), searchText(navigation::ToolCatalog::title(tool.groupKey))},
                                {QStringLiteral("symbol"), searchText(design::drawableSymbol(tool.symbol))},
                                {QStringLiteral("isUnavailable"), tool.isUnavailable}});
    return rows;
}

QString SearchScreenModel::filesHeadingText() const
{
    // Counts the matches whatever the scope; showsFiles() is what takes the scope into account.
    return searchText(kit::filesHeading(static_cast<std::int64_t>(fileResults().size())));
}

QString SearchScreenModel::toolsHeadingText() const
{
    return searchText(kit::toolsHeading(static_cast<std::int64_t>(toolResults().size())));
}

QString SearchScreenModel::noMatchTitleText() const { return searchText(kit::noMatchTitle(trimmedQuery())); }

// True only in the indexer's second pass: the first one leaves the flag down, so no reading note
// is due for it.
bool SearchScreenModel::isReading() const { return m_environment.indexer().isWorking(); }

QString SearchScreenModel::readingNoteText() const { return searchText(kit::readingNote(scansRemaining())); }

QString SearchScreenModel::noMatchMessageText() const { return searchText(kit::noMatchMessage(isReading(), scansRemaining())); }

QString SearchScreenModel::noMatchSymbol() const
{
    // Tests the same flag as noMatchMessageText(), so symbol and message change together.
    return isReading() ? QStringLiteral("text.viewfinder") : QStringLiteral("magnifyingglass");
}

QString SearchScreenModel::bannerTitle() const
{
    const storage::SearchIndexer& indexer = m_environment.indexer();
    // Takes both counts rather than the remaining number, and they keep their values after the
    // pass ends.
    return searchText(kit::indexingBannerTitle(indexer.isWorking(), indexer.done(), indexer.total()));
}

QString SearchScreenModel::bannerDetail() const { return searchText(kit::indexingBannerDetail(isReading())); }

// Switches with bannerDetail() on the same flag; only the idle symbol differs from that of the
// no-match state.
QString SearchScreenModel::bannerSymbol() const
{
    return isReading() ? QStringLiteral("text.viewfinder") : QStringLiteral("doc.text.magnifyingglass");
}

}  // namespace quillo::library
