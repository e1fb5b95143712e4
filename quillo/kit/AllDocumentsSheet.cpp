/*
 * Keeps the full list and the query side by side and derives the visible rows from the two. Each
 * setter that finds a real change ends in refilter(), which hands the matches to the row model.
 * choose() and matching() read that model, so a row number counts among the matches: with five
 * documents and two matches, choose(2) does nothing.
 */
#include "quillo/kit/AllDocumentsSheet.h"

#include "quillo/kit/DocumentListModel.h"
#include "quillo/kit/FlowControls.h"

namespace quillo::kit {

AllDocumentsSheet::AllDocumentsSheet(OnChoose onChoose, QObject* parent)
    : QObject(parent), m_onChoose(std::move(onChoose)), m_rows(new DocumentListModel(this))
{
}

std::vector<storage::StoredDocument> AllDocumentsSheet::matching() const { return m_rows->documents(); }
QObject* AllDocumentsSheet::rowsObject() const { return m_rows; }

void AllDocumentsSheet::setDocuments(std::vector<storage::StoredDocument> documents)
{
    if (m_documents == documents)
        return;
    m_documents = std::move(documents);
    refilter();
}

void AllDocumentsSheet::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    m_query = query;
    // Sent before the rows are narrowed, so a handler of this signal still sees the matches of the
    // previous query.
    emit queryChanged();
    refilter();
}

void AllDocumentsSheet::refilter()
{
    m_rows->setDocuments(documentsMatching(m_documents, m_query.toStdString()));
}

void AllDocumentsSheet::choose(int row)
{
    const auto& rows = m_rows->rows();
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size() || !m_onChoose)
        return;
    // A copy: the callback may change the list under it.
    const storage::StoredDocument chosen = rows[static_cast<std::size_t>(row)].document;
    m_onChoose(chosen);
}

}  // namespace quillo::kit
