/*
 * Stands between the QML sheet and the action tables: it stores the offered actions and the page
 * count, and computes the rest from them at each read. Taps arrive as raw names, are checked
 * against the stored list and leave through report as signals for the presenter to act on.
 */
#include "quillo/kit/moresheet/DocumentMoreSheetModel.h"

#include "quillo/design/QtStrings.h"

#include <QVariantMap>

#include <algorithm>

namespace quillo::kit {

DocumentMoreSheetModel::DocumentMoreSheetModel(QObject* parent) : QObject(parent) { }

void DocumentMoreSheetModel::setActions(std::vector<MoreAction> actions)
{
    // Order counts in this comparison: the same actions in another order are a change, while an
    // equal list does not make the views rebuild their tiles.
    if (m_actions == actions)
        return;
    m_actions = std::move(actions);
    emit actionsChanged();
}

QStringList DocumentMoreSheetModel::actionNames() const
{
    QStringList names;
    for (const MoreAction action : m_actions)
        names.append(design::toQString(rawValue(action)));
    return names;
}

void DocumentMoreSheetModel::setActionNames(const QStringList& names)
{
    // Order and duplicates survive, unknown names do not: {"print", "Print"} is stored as print
    // alone and reads back as {"print"}.
    std::vector<MoreAction> actions;
    for (const QString& name : names)
        if (const auto action = moreActionFromRawValue(name.toStdString()))
            actions.push_back(*action);
    setActions(std::move(actions));
}

void DocumentMoreSheetModel::setPageCount(qint64 count)
{
    if (m_pageCount == count)
        return;
    m_pageCount = count;
    emit pageCountChanged();
}

// The kit:: is needed because the member of the same name hides the free function.
QString DocumentMoreSheetModel::pageCountText() const { return QString::fromStdString(kit::pageCountText(m_pageCount)); }

QVariantList DocumentMoreSheetModel::sections() const
{
    QVariantList list;
    for (const MoreSection& section : moreSections(m_actions)) {
        QVariantList tiles;
        // The map keys are what QML reads by name, so renaming one here must be matched there. The
        // "action" value is the raw name that select accepts back.
        for (const MoreAction action : section.actions)
            tiles.append(QVariantMap{{"action", design::toQString(rawValue(action))},
                                     {"title", QString::fromStdString(title(action))},
                                     {"symbol", design::toQString(symbol(action))},
                                     {"hue", design::toQString(design::Palette::rawValue(hue(action)))}});
        list.append(QVariantMap{{"group", design::toQString(rawValue(section.group))},
                                {"title", QString::fromStdString(section.title)},
                                {"actions", tiles}});
    }
    return list;
}

bool DocumentMoreSheetModel::showsDeleteRow() const { return kit::showsDeleteRow(m_actions); }

void DocumentMoreSheetModel::select(const QString& name)
{
    const auto action = moreActionFromRawValue(name.toStdString());
    // A name that is unknown, or known but not offered, ends here without a signal, so the sheet
    // also stays open.
    if (!action || std::ranges::find(m_actions, *action) == m_actions.end())
        return;
    report(*action);
}

void DocumentMoreSheetModel::selectDeleteRow()
{
    if (!showsDeleteRow())
        return;
    report(MoreAction::delete_);
}

void DocumentMoreSheetModel::close() { emit dismissRequested(); }

// The tiles and the delete row share this, which keeps their signal order the same. With direct
// connections, the handlers of selected have finished before dismissal is requested.
void DocumentMoreSheetModel::report(MoreAction action)
{
    emit selected(design::toQString(rawValue(action)));
    emit dismissRequested();
}

}  // namespace quillo::kit
