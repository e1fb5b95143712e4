#pragma once

#include "quillo/record/AchievementStore.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace quillo::record {

// The usage record as screens bind to it: a thin main-thread face of an
// AchievementStore that relays the store's own change reports, so a signal
// means a real change. All logic stays in the store.
class AchievementStoreModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 pagesOffPaper READ pagesOffPaper NOTIFY snapshotChanged)
    Q_PROPERTY(qint64 minutesSaved READ minutesSaved NOTIFY snapshotChanged)
    Q_PROPERTY(qint64 documents READ documents NOTIFY snapshotChanged)
    Q_PROPERTY(int stampCount READ stampCount NOTIFY snapshotChanged)
    Q_PROPERTY(QStringList tools READ tools NOTIFY snapshotChanged)
    Q_PROPERTY(QString timeSaved READ timeSaved NOTIFY snapshotChanged)
    Q_PROPERTY(QVariantMap justEarned READ justEarned NOTIFY justEarnedChanged)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY isLoadedChanged)

public:
    // Over the app's shared store.
    explicit AchievementStoreModel(QObject* parent = nullptr);
    explicit AchievementStoreModel(AchievementStore& store, QObject* parent = nullptr);

    AchievementStore& store() const { return m_store; }

    qint64 pagesOffPaper() const { return m_store.snapshot().pagesOffPaper; }
    qint64 minutesSaved() const { return m_store.snapshot().minutesSaved; }
    qint64 documents() const { return m_store.snapshot().documents; }
    int stampCount() const { return static_cast<int>(m_store.snapshot().stampCount()); }
    QStringList tools() const;
    QString timeSaved() const;
    // The achievement waiting to be announced: "id", "title", "detail",
    // "symbol", "kind" and "isMajor"; an empty map when none waits.
    QVariantMap justEarned() const;
    bool isLoaded() const { return m_store.isLoaded(); }

    // When the achievement was earned; an invalid date when it was not.
    Q_INVOKABLE QDateTime earnedDate(const QString& id) const;
    Q_INVOKABLE bool hasEarned(const QString& id) const;
    // The stamp banner's dismissal.
    Q_INVOKABLE void clearJustEarned();
    // The life of a banner now showing, on the system clock; owned by the caller.
    Q_INVOKABLE QObject* makeAnnouncement();
    // The whole catalogue as the stamp grid shows it: each entry's map (see
    // toMap) with "earned", "dateText" (day and short month) and "tilt".
    Q_INVOKABLE QVariantList stamps() const;
    // An achievement's lean in degrees (see stampTilt).
    Q_INVOKABLE int tilt(const QString& id) const;

    static QVariantMap toMap(const Achievement& achievement);

signals:
    void snapshotChanged();
    void justEarnedChanged();
    void isLoadedChanged();

private:
    AchievementStore& m_store;
    std::shared_ptr<const AchievementStore::Observer> m_observation;
};

}  // namespace quillo::record
