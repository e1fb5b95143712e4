#pragma once

#include "quillo/kit/KeyedListModel.h"
#include "quillo/storage/DocumentIndex.h"
#include "quillo/storage/StoredDocument.h"

#include <QByteArray>
#include <QHash>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>
#include <string>
#include <vector>

namespace quillo::kit {

// A document as a list shows it: its record and the marks a screen puts on
// it (whether it is selected, the meta line in place of its subtitle, the
// page-text hit it was found by).
struct ListedDocument {
    storage::StoredDocument document;
    bool isSelected = false;
    std::string metaOverride;  // "" for the document's own subtitle
    std::optional<storage::SearchHit> hit;

    friend bool operator==(const ListedDocument&, const ListedDocument&) = default;
};

// Documents as rows with roles, the one list model of documents of the
// library screens and the flows alike, kept in step with a list that is
// handed over whole: a document whose record or marks changed updates its
// one row, one that came or went inserts or removes its row, one that moved
// is removed where it was and inserted where it is now, and a list handed
// over unchanged emits nothing. Rows are known by their relative paths,
// which the store keeps unique; never a reset. Main thread only.
class DocumentListModel final : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screens and flows that list documents")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // The fields of documentRow(), one role each, the marks
    // "isSelected", "metaOverride" and "hit" (hitRow(), an empty map for
    // none), and the whole row with its marks as "document" for the screens
    // that hand it on.
    enum Role {
        relativePathRole = Qt::UserRole + 1,
        nameRole,
        subtitleRole,
        pageCountTextRole,
        continueMetaRole,
        metaLineRole,
        pageCountRole,
        byteCountRole,
        modifiedRole,
        isSelectedRole,
        metaOverrideRole,
        hitRole,
        documentRole,
    };

    using KeyedListModel::KeyedListModel;

    const std::vector<ListedDocument>& rows() const { return m_rows; }
    // The records of the rows, in order.
    std::vector<storage::StoredDocument> documents() const;
    // Unmarked rows of the documents.
    void setDocuments(const std::vector<storage::StoredDocument>& documents);
    void setRows(const std::vector<ListedDocument>& rows);
    int count() const { return static_cast<int>(m_rows.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<ListedDocument> m_rows;
};

}  // namespace quillo::kit
