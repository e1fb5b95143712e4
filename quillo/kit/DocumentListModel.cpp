/*
 * Turns listed documents into rows for QML. A new list goes through setRows(), which compares it
 * with the current rows by relative path and changes only what differs; setDocuments() is the same
 * path with the marks left blank. Reading a role builds the row's whole field map and picks one
 * entry from it.
 */
#include "quillo/kit/DocumentListModel.h"

#include "quillo/kit/DocumentRows.h"

#include <QVariantMap>

namespace quillo::kit {

namespace {

QVariantMap markedRow(const ListedDocument& listed)
{
    QVariantMap fields = documentRow(listed.document);
    fields.insert(QStringLiteral("isSelected"), listed.isSelected);
    fields.insert(QStringLiteral("metaOverride"), QString::fromStdString(listed.metaOverride));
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
    for (const auto& document : documents)
        rows.push_back(ListedDocument{document, false, {}, std::nullopt});
    setRows(rows);
}

void DocumentListModel::setRows(const std::vector<ListedDocument>& rows)
{
    const int countBefore = count();
    // The relative path is the row's identity, so a renamed path counts as one row gone and
    // another come, while other changes update the row in place.
    followRows(m_rows, rows, [](const ListedDocument& listed, std::size_t) { return listed.document.relativePath; });
    // Going from a, b, c to a, c, d removes one row and inserts one, but the count stays 3 and
    // countChanged isn't sent.
    if (count() != countBefore)
        emit countChanged();
}

// A flat list: a valid parent is itself a row and has no children.
int DocumentListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant DocumentListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= count())
        return {};
    const QVariantMap fields = markedRow(m_rows[static_cast<std::size_t>(index.row())]);
    if (role == documentRole)
        return fields;
    // Role names double as keys of the field map, so a name in roleNames() has to match its key
    // exactly. A role without a name, such as Qt::DisplayRole, gives an invalid QVariant.
    const auto name = roleNames().value(role);
    return name.isEmpty() ? QVariant() : fields.value(QString::fromLatin1(name));
}

QHash<int, QByteArray> DocumentListModel::roleNames() const
{
    return {
        {relativePathRole, "relativePath"}, {nameRole, "name"},
        {subtitleRole, "subtitle"},         {pageCountTextRole, "pageCountText"},
        {continueMetaRole, "continueMeta"}, {metaLineRole, "metaLine"},
        {pageCountRole, "pageCount"},       {byteCountRole, "byteCount"},
        {modifiedRole, "modified"},         {isSelectedRole, "isSelected"},
        {metaOverrideRole, "metaOverride"}, {hitRole, "hit"},
        {documentRole, "document"},
    };
}

}  // namespace quillo::kit
