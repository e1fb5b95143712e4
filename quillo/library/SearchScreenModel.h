#pragma once

#include "quillo/navigation/ToolCatalog.h"
#include "quillo/storage/DocumentIndex.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Spawn.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::kit {
class DocumentListModel;
}

namespace quillo::library {

class LibraryEnvironment;
class PageTextSearch;

// Which results the search screen lists.
enum class SearchScope { all, files, tools };
inline constexpr SearchScope kAllSearchScopes[] = {SearchScope::all, SearchScope::files, SearchScope::tools};
std::string_view rawValue(SearchScope scope);
// Exactly "all", "files" or "tools".
std::optional<SearchScope> searchScopeFromRawValue(std::string_view raw);
std::string title(SearchScope scope);

// One file result: a document found by name, by page text, or both.
struct SearchResult {
    storage::StoredDocument document;
    std::optional<storage::SearchHit> hit;
    bool matchesName = false;  // the document's name holds the trimmed query
    // The page a tap opens at: the hit's first page for a page-text-only match.
    std::optional<int> openingPage() const;
    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

// The full-screen search over the library's documents (by name and by page
// text) and the tool catalogue. It lists the documents itself on appearing
// (outside locked folders, newest first) and does not follow the library
// while shown. Every decision uses the query trimmed of spaces and tabs,
// except the clear button and the search task's identity, which use the
// query as typed. A choice dismisses the screen first and reaches the router
// 0.22 s later, from a task of the window's. Main thread only.
class SearchScreenModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ queryText WRITE setQueryText NOTIFY queryChanged)
    Q_PROPERTY(bool showsClear READ showsClear NOTIFY queryChanged)
    Q_PROPERTY(bool isIdle READ isIdle NOTIFY queryChanged)
    Q_PROPERTY(bool isFocused READ isFocused WRITE setFocused NOTIFY isFocusedChanged)
    Q_PROPERTY(QString scope READ scopeName WRITE setScopeName NOTIFY scopeChanged)
    // {raw, title} per chip, in order.
    Q_PROPERTY(QVariantList scopes READ scopeRows CONSTANT)
    Q_PROPERTY(QStringList recentTerms READ recentTerms NOTIFY recentTermsChanged)
    // {key, title, symbol, rank} per recommended tool.
    Q_PROPERTY(QVariantList recommended READ recommendedRows CONSTANT)
    // The file results as a DocumentListModel, each row with its "hit" (an
    // empty map for a name match), following the results row by row.
    Q_PROPERTY(QObject* fileResults READ fileResultsObject CONSTANT)
    // {key, title, groupTitle, symbol, isUnavailable} per tool.
    Q_PROPERTY(QVariantList toolResults READ toolResultRows NOTIFY resultsChanged)
    Q_PROPERTY(bool showsFiles READ showsFiles NOTIFY resultsChanged)
    Q_PROPERTY(bool showsTools READ showsTools NOTIFY resultsChanged)
    Q_PROPERTY(bool showsNoMatch READ showsNoMatch NOTIFY resultsChanged)
    Q_PROPERTY(QString filesHeading READ filesHeadingText NOTIFY resultsChanged)
    Q_PROPERTY(QString toolsHeading READ toolsHeadingText NOTIFY resultsChanged)
    Q_PROPERTY(QString noMatchTitle READ noMatchTitleText NOTIFY resultsChanged)
    // The indexer's state as the screen shows it.
    Q_PROPERTY(bool isReading READ isReading NOTIFY progressChanged)
    Q_PROPERTY(bool showsReadingNote READ showsReadingNote NOTIFY progressChanged)
    Q_PROPERTY(QString readingNote READ readingNoteText NOTIFY progressChanged)
    Q_PROPERTY(QString noMatchMessage READ noMatchMessageText NOTIFY progressChanged)
    Q_PROPERTY(QString noMatchSymbol READ noMatchSymbol NOTIFY progressChanged)
    Q_PROPERTY(QString bannerTitle READ bannerTitle NOTIFY progressChanged)
    Q_PROPERTY(QString bannerDetail READ bannerDetail NOTIFY progressChanged)
    Q_PROPERTY(QString bannerSymbol READ bannerSymbol NOTIFY progressChanged)

public:
    SearchScreenModel(LibraryEnvironment& environment, std::string initialQuery, QObject* parent = nullptr);
    ~SearchScreenModel() override;

    const std::string& query() const { return m_query; }
    void setQuery(std::string query);
    std::string trimmedQuery() const;
    SearchScope scope() const { return m_scope; }
    void setScope(SearchScope scope);
    bool isFocused() const { return m_focused; }
    void setFocused(bool focused);
    const std::vector<storage::StoredDocument>& documents() const { return m_documents; }
    const std::vector<storage::SearchHit>& hits() const { return m_hits; }
    // How many times the screen's search asked the index.
    std::uint64_t indexSearches() const;
    // Whether its newest search is still waiting or searching.
    bool isSearching() const;

    // Derived from the state at every call.
    std::vector<SearchResult> fileResults() const;
    std::vector<navigation::ToolItem> toolResults() const;
    bool showsFiles() const;
    bool showsTools() const;
    bool showsNoMatch() const { return !isIdle() && !showsFiles() && !showsTools(); }
    bool isIdle() const { return trimmedQuery().empty(); }
    bool showsClear() const { return !m_query.empty(); }

    // Lists the documents (awaited by appear()) and starts the indexer over them.
    concurrency::Task<void> load();
    void openResult(const SearchResult& result);
    void openTool(const navigation::ToolItem& tool);

    // What the view calls.
    // Takes the initial query when none is typed, focuses the field and
    // loads; once per appearance.
    Q_INVOKABLE void appear();
    // Stops the indexer and the search waiting.
    Q_INVOKABLE void disappear();
    Q_INVOKABLE void submit();
    Q_INVOKABLE void clearQuery() { setQuery({}); }
    Q_INVOKABLE void pickRecent(const QString& term);
    Q_INVOKABLE void forgetRecent(const QString& term);
    Q_INVOKABLE void clearRecents();
    Q_INVOKABLE void openFileResult(const QString& relativePath);
    Q_INVOKABLE void openToolResult(const QString& key);
    // A recommended tool: dismissed, then its action; nothing is recorded.
    Q_INVOKABLE void openRecommended(const QString& key);
    Q_INVOKABLE void cancel() { emit dismissRequested(); }

    QString queryText() const { return QString::fromStdString(m_query); }
    void setQueryText(const QString& query) { setQuery(query.toStdString()); }
    QString scopeName() const;
    void setScopeName(const QString& raw);
    QVariantList scopeRows() const;
    QStringList recentTerms() const;
    QVariantList recommendedRows() const;
    kit::DocumentListModel& fileResultRows() const { return *m_fileResultRows; }
    QObject* fileResultsObject() const;
    QVariantList toolResultRows() const;
    QString filesHeadingText() const;
    QString toolsHeadingText() const;
    QString noMatchTitleText() const;
    bool isReading() const;
    bool showsReadingNote() const { return isReading() && !isIdle() && !showsNoMatch(); }
    QString readingNoteText() const;
    QString noMatchMessageText() const;
    QString noMatchSymbol() const;
    QString bannerTitle() const;
    QString bannerDetail() const;
    QString bannerSymbol() const;

signals:
    void queryChanged();
    void scopeChanged();
    void isFocusedChanged();
    void recentTermsChanged();
    void resultsChanged();
    void progressChanged();
    // The screen asks its presenter to close it.
    void dismissRequested();

private:
    void setDocuments(std::vector<storage::StoredDocument> documents);
    void setHits(std::vector<storage::SearchHit> hits);
    void updateSearch();
    // Brings the file results' rows to the results as they are now.
    void updateFileRows();
    std::int64_t scansRemaining() const;

    LibraryEnvironment& m_environment;
    const std::string m_initialQuery;
    std::string m_query;
    SearchScope m_scope = SearchScope::all;
    bool m_focused = false;
    bool m_shown = false;
    std::vector<storage::StoredDocument> m_documents;
    std::vector<storage::SearchHit> m_hits;
    std::unique_ptr<PageTextSearch> m_search;
    kit::DocumentListModel* m_fileResultRows;  // a child of the screen
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::library
