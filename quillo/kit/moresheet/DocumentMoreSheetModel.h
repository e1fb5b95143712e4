#pragma once

#include "quillo/kit/moresheet/MoreAction.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <vector>

namespace quillo::kit {

// What the more-sheet shows and reports: its sections derived from the
// presenter's actions, the header's page count, and one `selected` per tap on
// a tile or on the delete row, always before `dismissRequested`. The sheet
// performs no action itself; an action the presenter did not offer is never
// reported. Main thread only.
class DocumentMoreSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Raw values ("extractPages", "delete"); names of no action are dropped.
    Q_PROPERTY(QStringList actions READ actionNames WRITE setActionNames NOTIFY actionsChanged)
    Q_PROPERTY(qint64 pageCount READ pageCount WRITE setPageCount NOTIFY pageCountChanged)
    Q_PROPERTY(QString pageCountText READ pageCountText NOTIFY pageCountChanged)
    // [{ group, title, actions: [{ action, title, symbol, hue }] }], groups in
    // their fixed order.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY actionsChanged)
    Q_PROPERTY(bool showsDeleteRow READ showsDeleteRow NOTIFY actionsChanged)

public:
    explicit DocumentMoreSheetModel(QObject* parent = nullptr);

    const std::vector<MoreAction>& actions() const { return m_actions; }
    void setActions(std::vector<MoreAction> actions);
    QStringList actionNames() const;
    void setActionNames(const QStringList& names);
    qint64 pageCount() const { return m_pageCount; }
    void setPageCount(qint64 count);
    QString pageCountText() const;
    QVariantList sections() const;
    bool showsDeleteRow() const;

    // A tile: reports the action, then asks to be dismissed. This desktop
    // has no haptic engine, so no selection feedback plays.
    Q_INVOKABLE void select(const QString& action);
    // The "Delete this document" row: reports delete, then asks to be
    // dismissed.
    Q_INVOKABLE void selectDeleteRow();
    // The close button: dismissal only.
    Q_INVOKABLE void close();

signals:
    void actionsChanged();
    void pageCountChanged();
    // The raw value of the tapped action.
    void selected(const QString& action);
    void dismissRequested();

private:
    void report(MoreAction action);

    std::vector<MoreAction> m_actions;
    qint64 m_pageCount = 0;
};

}  // namespace quillo::kit
