/*
 * Brings the shown day sections in line with a new listing by comparing ids instead of starting
 * over. setGroups hands the old and new id lists to followRows with three callbacks that edit
 * m_groups, and each section's nested model takes its documents through setRows. The remaining
 * methods only read m_groups, so they see whatever the callbacks have done so far.
 */
#include "quillo/library/DayGroupListModel.h"

namespace quillo::library {

void DayGroupListModel::setGroups(const std::vector<ListedDayGroup>& groups)
{
    const int countBefore = count();
    // The ids are copied out because the callbacks change m_groups while followRows works from
    // these lists.
    std::vector<std::string> shown;
    for (const auto& group : m_groups)
        shown.push_back(group.id);
    std::vector<std::string> wanted;
    for (const auto& group : groups)
        wanted.push_back(group.id);
    followRows(shown, wanted,
               {.take =
                    [&](std::size_t first, std::size_t end) {
                        // The views may still hold the documents until they
                        // drop the section's delegate.
                        for (std::size_t i = first; i < end; ++i)
                            m_groups[i].documents->deleteLater();
                        // Drops only the pointers; the models themselves live on until the event
                        // loop carries out their deferred deletion.
                        m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(first),
                                       m_groups.begin() + static_cast<std::ptrdiff_t>(end));
                    },
                .put =
                    [&](std::size_t first, std::size_t end) {
                        // The same positions index both lists: for first 1 and end 3, groups[1]
                        // and groups[2] become m_groups[1] and m_groups[2]. This holds only if the
                        // rows before first already match the new listing.
                        std::vector<Group> added;
                        for (std::size_t i = first; i < end; ++i) {
                            auto* documents = new kit::DocumentListModel(this);
                            // Filled before the section is inserted, so a view that reads the new
                            // row finds its documents in place.
                            documents->setRows(groups[i].documents);
                            added.push_back(Group{groups[i].id, groups[i].title, documents});
                        }
                        m_groups.insert(m_groups.begin() + static_cast<std::ptrdiff_t>(first), added.begin(),
                                        added.end());
                    },
                .update =
                    [&](std::size_t at) {
                        // The documents tell their own changes.
                        m_groups[at].documents->setRows(groups[at].documents);
                        // The id matched and the documents pointer stays the same, so the title is
                        // the one role that can differ. The result tells whether the row itself
                        // changed.
                        if (m_groups[at].title == groups[at].title)
                            return false;
                        m_groups[at].title = groups[at].title;
                        return true;
                    }});
    // Compares sizes only: replacing one section by another leaves the count alone and emits
    // nothing.
    if (count() != countBefore)
        emit countChanged();
}

kit::DocumentListModel* DayGroupListModel::documentsAt(int row) const
{
    return row >= 0 && row < count() ? m_groups[static_cast<std::size_t>(row)].documents : nullptr;
}

int DayGroupListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant DayGroupListModel::data(const QModelIndex& index, int role) const
{
    // A valid index has no negative row, so only the upper bound is left to check.
    if (!index.isValid() || index.parent().isValid() || index.row() >= count())
        return {};
    const Group& group = m_groups[static_cast<std::size_t>(index.row())];
    switch (role) {
    case groupIdRole:
        return QString::fromStdString(group.id);
    case titleRole:
        return QString::fromStdString(group.title);
    case documentsRole:
        // Handed out as a plain QObject pointer that this model still owns, so it can go away once
        // its section is removed.
        return QVariant::fromValue<QObject*>(group.documents);
    default:
        return {};
    }
}

QHash<int, QByteArray> DayGroupListModel::roleNames() const
{
    // Delegates bind to these names, so they must change together with the QML that uses them.
    return {{groupIdRole, "groupId"}, {titleRole, "title"}, {documentsRole, "documents"}};
}

}  // namespace quillo::library
