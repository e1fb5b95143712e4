/*
 * Presents rows of plain values to QML as a flat list model. The role names given at construction
 * fix the columns, so position i in a row answers role Qt::UserRole + 1 + i in both data() and
 * roleNames().
 */
#include "quillo/share/ShareRows.h"

namespace quillo::share {

ShareRows::ShareRows(QByteArrayList roles, QObject* parent) : kit::KeyedListModel(parent), m_roles(std::move(roles)) { }

int ShareRows::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ShareRows::data(const QModelIndex& index, int role) const
{
    // Built-in roles such as Qt::DisplayRole give a negative column and so an empty value.
    const int column = role - (Qt::UserRole + 1);
    if (!index.isValid() || index.row() >= rowCount() || column < 0 || column >= m_roles.size())
        return {};
    const QVariantList& row = m_rows[static_cast<std::size_t>(index.row())];
    // A row may be shorter than the role list; its missing cells read as empty.
    return column < row.size() ? row[column] : QVariant();
}

QHash<int, QByteArray> ShareRows::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + 1 + i, m_roles[i]);
    return names;
}

void ShareRows::setRows(std::vector<QVariantList> rows)
{
    // The first cell, as text, is the key of a row; an empty row has an empty key.
    followRows(m_rows, std::move(rows), [](const QVariantList& row, std::size_t) {
        return row.isEmpty() ? std::string() : row.front().toString().toStdString();
    });
}

QVariant ShareRows::value(int row, const QByteArray& role) const
{
    // An unknown role gives -1, refused below.
    const int column = static_cast<int>(m_roles.indexOf(role));
    if (row < 0 || row >= rowCount() || column < 0)
        return {};
    const QVariantList& values = m_rows[static_cast<std::size_t>(row)];
    return column < values.size() ? values[column] : QVariant();
}

}  // namespace quillo::share
