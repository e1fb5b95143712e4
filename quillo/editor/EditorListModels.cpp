/*
 * Presents the items and the undo labels as flat list models for QML. setRows and setLabels hand
 * new contents to followRows with a function that gives each row its key, and the views then read
 * single values through data() by role. Both models check the index before they touch their
 * vector.
 */
#include "quillo/editor/EditorListModels.h"

#include <string>

namespace quillo::editor {

int ItemRowsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows have no children. The range check in data() relies on the
    // default parent, which gives the full count.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ItemRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const ItemRow& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IdRole: return QString::fromStdString(row.id.text());
    case PageRole: return static_cast<qlonglong>(row.page);
    // The display role gives the title too, but roleNames() leaves it out, so QML delegates know
    // it only as "title".
    case Qt::DisplayRole:
    case TitleRole: return QString::fromStdString(row.title);
    case ScopeRole: return QString::fromStdString(row.scope);
    case IsDestructiveRole: return row.isDestructive;
    case LockedRole: return row.locked;
    default: return {};
    }
}

QHash<int, QByteArray> ItemRowsModel::roleNames() const
{
    return {{IdRole, "id"},       {PageRole, "page"},           {TitleRole, "title"},
            {ScopeRole, "scope"}, {IsDestructiveRole, "isDestructive"}, {LockedRole, "locked"}};
}

void ItemRowsModel::setRows(std::vector<ItemRow> rows)
{
    // The key is the id alone, so a row whose title or lock changed still counts as the same row.
    followRows(m_rows, std::move(rows), [](const ItemRow& row, std::size_t) { return row.id.text(); });
}

int HistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_labels.size());
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    if (role != LabelRole && role != Qt::DisplayRole)
        return {};
    return QString::fromStdString(m_labels[static_cast<std::size_t>(index.row())]);
}

QHash<int, QByteArray> HistoryModel::roleNames() const { return {{LabelRole, "label"}}; }

void HistoryModel::setLabels(const std::vector<std::string>& labels)
{
    // Steps are only pushed and popped: a label is known by its place.
    followRows(m_labels, labels, [](const std::string&, std::size_t step) { return std::to_string(step); });
}

}  // namespace quillo::editor
