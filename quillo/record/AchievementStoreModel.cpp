/*
 * Makes the usage record bindable from Qt. Getters read the store when called and keep no copy,
 * and the store's change reports become signals that make bindings read again. Strings, dates and
 * achievements are converted to Qt values on the way out; a dismissal goes into the store and
 * comes back as a signal. The store is held by reference, so it must outlive the model.
 */
#include "quillo/record/AchievementStoreModel.h"

#include "quillo/record/Record.h"
#include "quillo/record/StampAnnouncement.h"
#include "quillo/record/StampTilt.h"

#include "platform/concurrency/Clock.h"
#include "platform/foundation/Formatters.h"

#include <chrono>

namespace quillo::record {

AchievementStoreModel::AchievementStoreModel(QObject* parent) : AchievementStoreModel(AchievementStore::shared(), parent)
{
}

AchievementStoreModel::AchievementStoreModel(AchievementStore& store, QObject* parent)
    : QObject(parent), m_store(store)
{
    // The callback uses `this`, so its handle is a member and the observation ends with the model.
    m_observation = m_store.observe([this](AchievementStore::Change change) {
        switch (change) {
        case AchievementStore::Change::snapshot:
            emit snapshotChanged();
            break;
        case AchievementStore::Change::justEarned:
            emit justEarnedChanged();
            break;
        case AchievementStore::Change::isLoaded:
            emit isLoadedChanged();
            break;
        }
    });
}

QStringList AchievementStoreModel::tools() const
{
    QStringList list;
    for (const std::string& tool : m_store.snapshot().tools)
        list.append(QString::fromStdString(tool));
    return list;
}

QString AchievementStoreModel::timeSaved() const
{
    return QString::fromStdString(Record::timeSaved(m_store.snapshot().minutesSaved));
}

QVariantMap AchievementStoreModel::toMap(const Achievement& achievement)
{
    // Screens look these keys up by name. A string view promises no terminator, so the length of
    // `kind` is passed explicitly.
    return {
        {QStringLiteral("id"), QString::fromStdString(achievement.id)},
        {QStringLiteral("title"), QString::fromStdString(achievement.title)},
        {QStringLiteral("detail"), QString::fromStdString(achievement.detail)},
        {QStringLiteral("symbol"), QString::fromStdString(achievement.symbol)},
        {QStringLiteral("kind"), QString::fromUtf8(rawValue(achievement.kind).data(),
                                                   static_cast<qsizetype>(rawValue(achievement.kind).size()))},
        {QStringLiteral("isMajor"), achievement.isMajor},
    };
}

QVariantMap AchievementStoreModel::justEarned() const
{
    const auto& waiting = m_store.justEarned();
    return waiting ? toMap(*waiting) : QVariantMap();
}

QDateTime AchievementStoreModel::earnedDate(const QString& id) const
{
    const auto date = m_store.snapshot().earnedDate(id.toStdString());
    if (!date)
        return {};
    // Parts finer than a millisecond are cut off. The count has to start at the Unix epoch, as
    // QDateTime expects, and the result is in UTC.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date->time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

bool AchievementStoreModel::hasEarned(const QString& id) const { return m_store.snapshot().hasEarned(id.toStdString()); }

void AchievementStoreModel::clearJustEarned() { m_store.setJustEarned(std::nullopt); }

QObject* AchievementStoreModel::makeAnnouncement()
{
    // No parent is passed. QML takes ownership of a parentless object returned by an invokable; a
    // C++ caller has to delete it.
    return new StampAnnouncement(*this, concurrency::Clock::system());
}

QVariantList AchievementStoreModel::stamps() const
{
    const auto dates = foundation::DateFormatter::withTemplate("dMMM");
    QVariantList list;
    for (const Achievement& entry : Achievements::all()) {
        QVariantMap map = toMap(entry);
        // Unearned entries stay in the list with an empty date text, so its order and length do
        // not depend on the record.
        const auto date = m_store.snapshot().earnedDate(entry.id);
        map.insert(QStringLiteral("earned"), date.has_value());
        map.insert(QStringLiteral("dateText"), date ? QString::fromStdString(dates.format(*date)) : QString());
        map.insert(QStringLiteral("tilt"), stampTilt(entry.id));
        list.append(map);
    }
    return list;
}

int AchievementStoreModel::tilt(const QString& id) const { return stampTilt(id.toStdString()); }

}  // namespace quillo::record
