#pragma once

#include "quillo/storage/FileStore.h"

#include "platform/concurrency/Spawn.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace quillo::concurrency {
class Clock;
}
namespace quillo::record {
class AchievementStoreModel;
}

namespace quillo::settings {

// The record screen: the headline, the stamp count and the export of the
// record sheet, drawn and written off the main thread from a copy of the
// record taken when Save is pressed. It never changes the record.
class RecordScreenModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* record READ recordObject CONSTANT)
    Q_PROPERTY(QString pagesLabel READ pagesLabel NOTIFY recordChanged)
    Q_PROPERTY(QString stampCountText READ stampCountText NOTIFY recordChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
    Q_PROPERTY(bool hasStamps READ hasStamps NOTIFY recordChanged)
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY stateChanged)
    Q_PROPERTY(QUrl exported READ exported NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)

public:
    using Launch = std::function<bool(const QString& program, const QStringList& arguments)>;

    RecordScreenModel(record::AchievementStoreModel& record, storage::FileStore files, concurrency::Clock& clock,
                      Launch launch = {}, QObject* parent = nullptr);
    ~RecordScreenModel() override;

    QObject* recordObject() const;
    QString pagesLabel() const;
    QString stampCountText() const;
    bool hasStamps() const;
    bool canSave() const { return hasStamps() && !m_isExporting; }
    bool isExporting() const { return m_isExporting; }
    QUrl exported() const { return m_exported; }
    QString errorMessage() const { return m_errorMessage; }

    // Save: one export at a time, and only with a stamp earned.
    Q_INVOKABLE void exportRecord();
    Q_INVOKABLE void closePreview();
    Q_INVOKABLE void clearError();
    // Share: this desktop has no share sheet, so the sheet's folder opens in
    // the file manager.
    Q_INVOKABLE void share();

    std::size_t runningTasks() const { return m_tasks.runningCount(); }

signals:
    void recordChanged();
    void stateChanged();

private:
    concurrency::Task<void> exporting();

    record::AchievementStoreModel& m_record;
    storage::FileStore m_files;
    concurrency::Clock& m_clock;
    Launch m_launch;
    bool m_isExporting = false;
    QUrl m_exported;
    QString m_errorMessage;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::settings
