#pragma once

#include "quillo/storage/StoredDocument.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <vector>

namespace quillo::library {

// Library documents as rows with roles, kept in step with a list that is
// handed over whole: a document whose record changed updates its one row,
// one that came or went inserts or removes its row, one that moved is
// removed where it was and inserted where it is now, and a list handed over
// unchanged emits nothing. Rows are known by their relative paths, which the
// store keeps unique; never a reset. Main thread only.
class DocumentListModel final : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the document library")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // The fields of DocumentRows' row(), one role each, and the whole row as
    // "document" for the screens that hand it on.
    enum Role {
        relativePathRole = Qt::UserRole + 1,
        nameRole,
        subtitleRole,
        pageCountTextRole,
        continueMetaRole,
        pageCountRole,
        byteCountRole,
        modifiedRole,
        documentRole,
    };

    using QAbstractListModel::QAbstractListModel;

    const std::vector<storage::StoredDocument>& documents() const { return m_documents; }
    void setDocuments(const std::vector<storage::StoredDocument>& documents);
    int count() const { return static_cast<int>(m_documents.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<storage::StoredDocument> m_documents;
};

}  // namespace quillo::library
