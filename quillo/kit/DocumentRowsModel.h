#pragma once

#include "quillo/kit/KeyedListModel.h"
#include "quillo/storage/StoredDocument.h"

#include <QByteArray>
#include <QHash>
#include <QVariant>

#include <vector>

namespace quillo::kit {

// A flow's list of documents as a list model that follows the list it is
// given row by row: rows are known by their relative paths, a document whose
// record changed updates its one row, and a list given unchanged tells
// nothing. Each row reads as documentRow() does (name, relativePath,
// metaLine), and whole as "document" for the views that hand it on. Main
// thread only.
class DocumentRowsModel final : public kit::KeyedListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { nameRole = Qt::UserRole + 1, relativePathRole, metaLineRole, documentRole };

    using kit::KeyedListModel::KeyedListModel;

    const std::vector<storage::StoredDocument>& documents() const { return m_documents; }
    void setDocuments(std::vector<storage::StoredDocument> documents);
    int count() const { return static_cast<int>(m_documents.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<storage::StoredDocument> m_documents;
};

}  // namespace quillo::kit
