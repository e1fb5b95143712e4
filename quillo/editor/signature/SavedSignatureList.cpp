/*
 * Presents saved signatures as a flat list model and brings it in step with a new list through
 * assign, which prefers removing single rows to resetting the model.
 */
#include "quillo/editor/signature/SavedSignatureList.h"

#include <algorithm>

namespace quillo::signature {

int SavedSignatureList::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent reports none.
    return parent.isValid() ? 0 : count();
}

QVariant SavedSignatureList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const auto& signature = m_signatures[static_cast<std::size_t>(index.row())];
    switch (role) {
    case SignatureIdRole: return QString::fromStdString(signature.id.text());
    case ByteCountRole: return static_cast<qlonglong>(signature.data.size());
    default: return {};
    }
}

QHash<int, QByteArray> SavedSignatureList::roleNames() const
{
    return {{SignatureIdRole, "signatureId"}, {ByteCountRole, "byteCount"}};
}

const storage::StoredSignature* SavedSignatureList::find(const QString& id) const
{
    const auto uuid = foundation::Uuid::parse(id.toStdString());
    if (!uuid)
        return nullptr;
    const auto found = std::find_if(m_signatures.begin(), m_signatures.end(), [&](const auto& s) { return s.id == *uuid; });
    // Points into m_signatures, so it must not be kept across an assign that changes the list;
    // null means a malformed or unknown id.
    return found == m_signatures.end() ? nullptr : &*found;
}

void SavedSignatureList::assign(std::vector<storage::StoredSignature> signatures)
{
    if (signatures == m_signatures)
        return;
    const int before = count();
    // Remove, from the end, each row the new list no longer holds.
    for (int row = count() - 1; row >= 0; --row) {
        // Going backwards keeps the indexes still to be visited valid after an erase.
        const auto& id = m_signatures[static_cast<std::size_t>(row)].id;
        const bool kept = std::any_of(signatures.begin(), signatures.end(), [&](const auto& s) { return s.id == id; });
        if (!kept) {
            beginRemoveRows({}, row, row);
            m_signatures.erase(m_signatures.begin() + row);
            endRemoveRows();
        }
    }
    // From A, B, C to A, C the removal alone suffices and views keep their other rows. Additions,
    // reordering or changed contents still need the reset.
    if (signatures != m_signatures) {
        beginResetModel();
        m_signatures = std::move(signatures);
        endResetModel();
    }
    // Compared with the count at the start: replacing B by C in A, B removes a row and resets, yet
    // ends at 2 and signals nothing.
    if (count() != before)
        emit countChanged();
}

}  // namespace quillo::signature
