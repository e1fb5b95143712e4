#pragma once

#include "quillo/kit/KeyedListModel.h"

#ifndef Q_MOC_RUN  // moc cannot read the standard library's concepts
#include "quillo/editor/EditorTypes.h"
#endif

#include <QStringList>

#include <vector>

namespace quillo::editor {

// The rows of the items sheet, known by their items' ids.
class ItemRowsModel final : public kit::KeyedListModel {
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, PageRole, TitleRole, ScopeRole, IsDestructiveRole, LockedRole };

    explicit ItemRowsModel(QObject* parent = nullptr) : kit::KeyedListModel(parent) { }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(std::vector<ItemRow> rows);
    const std::vector<ItemRow>& rows() const { return m_rows; }

private:
    std::vector<ItemRow> m_rows;
};

// The labels of the steps that undo can take back, oldest first.
class HistoryModel final : public kit::KeyedListModel {
    Q_OBJECT

public:
    enum Role { LabelRole = Qt::UserRole + 1 };

    explicit HistoryModel(QObject* parent = nullptr) : kit::KeyedListModel(parent) { }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setLabels(const std::vector<std::string>& labels);

private:
    std::vector<std::string> m_labels;
};

}  // namespace quillo::editor
