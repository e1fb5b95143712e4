/*
 * Shows documents as list rows and applies a new list as single removals, insertions and changes.
 * setDocuments() wraps plain documents in unmarked rows for setRows(), which lets followRows()
 * compare the relative paths and call back to edit m_rows. data() builds a row's field map and
 * picks one field by its role name.
 */
#include "quillo/library/DocumentListModel.h"

#include "quillo/library/DocumentRows.h"

#include <QVariantMap>

namespace quillo::library {

namespace {

std::vector<std::string> keys(const std::vector<ListedDocument>& rows)
{
    std::vector<std::string> out;
    out.reserve(rows.size());
    for (const auto& listed : rows)
        out.push_back(listed.document.relativePath);
    return out;
}

QVariantMap markedRow(const ListedDocument& listed)
{
    QVariantMap fields = row(listed.document);
    fields.insert(QStringLiteral("isSelected"), listed.isSelected);
    fields.insert(QStringLiteral("metaOverride"), QString::fromStdString(listed.metaOverride));
    // Without a hit the field is an empty map, so the key is present in each row.
    fields.insert(QStringLiteral("hit"), listed.hit ? hitRow(*listed.hit) : QVariantMap());
    return fields;
}

}  // namespace

std::vector<storage::StoredDocument> DocumentListModel::documents() const
{
    std::vector<storage::StoredDocument> out;
    out.reserve(m_rows.size());
    for (const auto& listed : m_rows)
        out.push_back(listed.document);
    return out;
}

void DocumentListModel::setDocuments(const std::vector<storage::StoredDocument>& documents)
{
    std::vector<ListedDocument> rows;
    rows.reserve(documents.size());
    // Rows set this way carry no selection, meta override or hit; marks from an earlier setRows()
    // are replaced.
    for (const auto& document : documents)
        rows.push_back(ListedDocument{document, false, {}, std::nullopt});
    setRows(rows);
}

void DocumentListModel::setRows(const std::vector<ListedDocument>& rows)
{
    const int countBefore = count();
    // Going from A, B, C to C, A, B, the longest run that keeps its order is A, B. So C is taken
    // from row 2 and put back at row 0, then A and B are checked for changed content.
    followRows(keys(m_rows), keys(rows),
               {.take =
                    [&](std::size_t first, std::size_t end) {
                        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(first),
                                     m_rows.begin() + static_cast<std::ptrdiff_t>(end));
                    },
                .put =
                    [&](std::size_t first, std::size_t end) {
                        // One index serves both lists because rows go in from the top down: by
                        // then m_rows matches `rows` above `first`.
                        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(first),
                                      rows.begin() + static_cast<std::ptrdiff_t>(first),
                                      rows.begin() + static_cast<std::ptrdiff_t>(end));
                    },
                .update =
                    [&](std::size_t at) {
                        // The answer decides whether followRows() emits dataChanged, so an equal
                        // row stays silent.
                        if (m_rows[at] == rows[at])
                            return false;
                        m_rows[at] = rows[at];
                        return true;
                    }});
    // Swapping one document for another removes and inserts a row but leaves the count, and thus
    // this signal, alone.
    if (count() != countBefore)
        emit countChanged();
}

int DocumentListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent, being a row, has no children.
    return parent.isValid() ? 0 : count();
}

QVariant DocumentListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= count())
        return {};
    const QVariantMap fields = markedRow(m_rows[static_cast<std::size_t>(index.row())]);
    if (role == documentRole)
        return fields;
    // An unknown role has no name and yields an invalid QVariant.
    const auto name = roleNames().value(role);
    return name.isEmpty() ? QVariant() : fields.value(QString::fromLatin1(name));
}

QHash<int, QByteArray> DocumentListModel::roleNames() const
{
    // Apart from "document", these names are also the keys data() looks up in the field map; a
    // name changed on one side only would make that role read as invalid.
    return {
        {relativePathRole, "relativePath"}, {nameRole, "name"},
        {subtitleRole, "subtitle"},         {pageCountTextRole, "pageCountText"},
        {continueMetaRole, "continueMeta"}, {pageCountRole, "pageCount"},
        {byteCountRole, "byteCount"},       {modifiedRole, "modified"},
        {isSelectedRole, "isSelected"},     {metaOverrideRole, "metaOverride"},
        {hitRole, "hit"},                   {documentRole, "document"},
    };
}

}  // namespace quillo::library
