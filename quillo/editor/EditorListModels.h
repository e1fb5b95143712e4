#pragma once

#ifndef Q_MOC_RUN  // moc cannot read the standard library's concepts
#include "quillo/editor/EditorTypes.h"
#endif

#include <QAbstractListModel>
#include <QStringList>

#include <algorithm>

#include <vector>

namespace quillo::editor {

// A list whose rows change by the smallest splice: a changed row is told as
// changed, a different set of rows as the removal and insertion of the span
// between the common head and tail; never a reset.
class RowListModel : public QAbstractListModel {
protected:
    using QAbstractListModel::QAbstractListModel;
    template <class T, class Same>
    void replaceRows(std::vector<T>& current, std::vector<T> wanted, Same sameRow);
};

// Rows compare by `sameRow` (identity) and `==` (content).
template <class T, class Same>
void RowListModel::replaceRows(std::vector<T>& current, std::vector<T> wanted, Same sameRow)
{
    if (current == wanted)
        return;
    const bool sameIdentities = current.size() == wanted.size() &&
        std::equal(current.begin(), current.end(), wanted.begin(), sameRow);
    if (sameIdentities) {
        for (std::size_t i = 0; i < current.size(); ++i) {
            if (current[i] == wanted[i])
                continue;
            current[i] = wanted[i];
            const auto changed = index(static_cast<int>(i));
            emit dataChanged(changed, changed);
        }
        return;
    }
    std::size_t head = 0;
    while (head < current.size() && head < wanted.size() && current[head] == wanted[head])
        ++head;
    std::size_t tail = 0;
    while (tail < current.size() - head && tail < wanted.size() - head &&
           current[current.size() - 1 - tail] == wanted[wanted.size() - 1 - tail])
        ++tail;
    const auto removed = current.size() - head - tail;
    const auto inserted = wanted.size() - head - tail;
    if (removed > 0) {
        beginRemoveRows({}, static_cast<int>(head), static_cast<int>(head + removed - 1));
        current.erase(current.begin() + static_cast<std::ptrdiff_t>(head),
                      current.begin() + static_cast<std::ptrdiff_t>(head + removed));
        endRemoveRows();
    }
    if (inserted > 0) {
        beginInsertRows({}, static_cast<int>(head), static_cast<int>(head + inserted - 1));
        current.insert(current.begin() + static_cast<std::ptrdiff_t>(head),
                       wanted.begin() + static_cast<std::ptrdiff_t>(head),
                       wanted.begin() + static_cast<std::ptrdiff_t>(head + inserted));
        endInsertRows();
    }
}

// The rows of the items sheet.
class ItemRowsModel final : public RowListModel {
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, PageRole, TitleRole, ScopeRole, IsDestructiveRole, LockedRole };

    explicit ItemRowsModel(QObject* parent = nullptr) : RowListModel(parent) { }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(std::vector<ItemRow> rows);
    const std::vector<ItemRow>& rows() const { return m_rows; }

private:
    std::vector<ItemRow> m_rows;
};

// The labels of the steps that undo can take back, oldest first.
class HistoryModel final : public RowListModel {
    Q_OBJECT

public:
    enum Role { LabelRole = Qt::UserRole + 1 };

    explicit HistoryModel(QObject* parent = nullptr) : RowListModel(parent) { }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setLabels(const std::vector<std::string>& labels);

private:
    std::vector<std::string> m_labels;
};

}  // namespace quillo::editor
