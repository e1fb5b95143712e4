#pragma once

#include "quillo/kit/KeyedListModel.h"

#include <QByteArrayList>
#include <QVariantList>

#include <vector>

namespace quillo::share {

// A list of the share screen's rows (offered documents, received files,
// waiting jobs, the chooser's folders and documents): each row a value per
// role, the first of them its identity. Replacing the rows tells the view
// only what changed: one changed row is one dataChanged.
class ShareRows final : public kit::KeyedListModel {
    Q_OBJECT

public:
    explicit ShareRows(QByteArrayList roles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<QVariantList>& rows() const { return m_rows; }
    void setRows(std::vector<QVariantList> rows);
    // The value of `role` in the row, or an invalid value.
    QVariant value(int row, const QByteArray& role) const;

private:
    QByteArrayList m_roles;
    std::vector<QVariantList> m_rows;
};

}  // namespace quillo::share
