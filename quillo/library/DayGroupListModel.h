#pragma once

#include "quillo/kit/KeyedListModel.h"
#include "quillo/kit/DocumentListModel.h"

#include <QByteArray>
#include <QHash>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <string>
#include <vector>

namespace quillo::library {

// One day section as a listing screen shows it.
struct ListedDayGroup {
    std::string id;     // DayGroup's id, unique in a list
    std::string title;  // "" for the untitled section
    std::vector<kit::ListedDocument> documents;

    friend bool operator==(const ListedDayGroup&, const ListedDayGroup&) = default;
};

// The day sections of a listing as rows, each carrying its documents as a
// DocumentListModel of its own: a section that stays keeps its document
// model, which follows the new documents row by row; a section that came,
// went or moved among the others is inserted or removed, and one whose title
// changed is told as changed. Never a reset. Main thread only.
class DayGroupListModel final : public kit::KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the library screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        groupIdRole = Qt::UserRole + 1,
        titleRole,
        documentsRole,  // the section's DocumentListModel
    };

    using kit::KeyedListModel::KeyedListModel;

    void setGroups(const std::vector<ListedDayGroup>& groups);
    int count() const { return static_cast<int>(m_groups.size()); }
    // The document model of the section at `row`; none outside the list.
    kit::DocumentListModel* documentsAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    struct Group {
        std::string id;
        std::string title;
        kit::DocumentListModel* documents;  // a child of this model
    };

    std::vector<Group> m_groups;
};

}  // namespace quillo::library
