#pragma once

#include "quillo/storage/SignatureStore.h"

#include <QAbstractListModel>

#include <vector>

namespace quillo::signature {

// The strip of saved signatures, in the store's order (most recently used
// first). Roles: `signatureId` (the UUID's text) and `byteCount`.
class SavedSignatureList final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { SignatureIdRole = Qt::UserRole + 1, ByteCountRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_signatures.size()); }
    const std::vector<storage::StoredSignature>& signatures() const { return m_signatures; }
    const storage::StoredSignature* find(const QString& id) const;

    // Takes the store's new list: rows that went are removed one by one, and
    // the list is reset only when rows came or moved.
    void assign(std::vector<storage::StoredSignature> signatures);

signals:
    void countChanged();

private:
    std::vector<storage::StoredSignature> m_signatures;
};

}  // namespace quillo::signature
