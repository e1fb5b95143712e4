#pragma once

#ifndef Q_MOC_RUN  // moc cannot read the standard library's concepts
#include "quillo/editor/EditorTypes.h"
#endif

#include <QAbstractListModel>
#include <QStringList>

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
