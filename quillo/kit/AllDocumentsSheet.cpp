#include "quillo/kit/AllDocumentsSheet.h"

#include "quillo/kit/DocumentRows.h"
#include "quillo/kit/FlowControls.h"

namespace quillo::kit {

AllDocumentsSheet::AllDocumentsSheet(OnChoose onChoose, QObject* parent)
    : QObject(parent), m_onChoose(std::move(onChoose))
{
}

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
    emit queryChanged();
    refilter();
}

void AllDocumentsSheet::refilter()
{
    auto matching = documentsMatching(m_documents, m_query.toStdString());
    if (matching == m_matching)
        return;
    m_matching = std::move(matching);
    emit rowsChanged();
}

QVariantList AllDocumentsSheet::rows() const { return documentRows(m_matching); }

void AllDocumentsSheet::choose(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_matching.size() || !m_onChoose)
        return;
    // A copy: the callback may change the list under it.
    const storage::StoredDocument chosen = m_matching[static_cast<std::size_t>(row)];
    m_onChoose(chosen);
}

}  // namespace quillo::kit
