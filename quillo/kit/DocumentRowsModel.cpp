/*
 * Shows a vector of documents as a flat Qt list model. setDocuments() has followRows() edit the
 * vector in place and announce each step, and data() builds the row's map from the stored record
 * on each read, so there is no second copy of the texts to keep in step.
 */
#include "quillo/kit/DocumentRowsModel.h"

#include "quillo/kit/DocumentRows.h"

namespace quillo::kit {

void DocumentRowsModel::setDocuments(std::vector<storage::StoredDocument> documents)
{
    // Taken before followRows() changes m_documents. Swapping one document for another leaves the
    // count equal, so countChanged stays silent.
    const int before = count();
    followRows(m_documents, std::move(documents),
               [](const storage::StoredDocument& document, std::size_t) { return document.relativePath; });
    if (count() != before)
        emit countChanged();
}

int DocumentRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant DocumentRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const QVariantMap row = documentRow(m_documents[static_cast<std::size_t>(index.row())]);
    switch (role) {
    case nameRole: return row.value(QStringLiteral("name"));
    case relativePathRole: return row.value(QStringLiteral("relativePath"));
    case metaLineRole: return row.value(QStringLiteral("metaLine"));
    case documentRole: return row;
    default: return {};
    }
}

QHash<int, QByteArray> DocumentRowsModel::roleNames() const
{
    return {{nameRole, "name"}, {relativePathRole, "relativePath"}, {metaLineRole, "metaLine"}, {documentRole, "document"}};
}

}  // namespace quillo::kit
