/*
 * Backs the record screen: texts are read live from the achievement store, while an export runs as
 * a task that starts on the main executor, writes the file on the thread pool and returns to the
 * main executor to publish the result. The exporting flag, the exported URL and the error message
 * are the state shared by these steps, and stateChanged announces them all.
 */
#include "quillo/settings/RecordScreenModel.h"

#include "quillo/design/ErrorText.h"
#include "quillo/record/Achievement.h"
#include "quillo/record/AchievementStoreModel.h"
#include "quillo/settings/RecordSheetFile.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/foundation/Localized.h"

#include <QProcess>

namespace quillo::settings {

RecordScreenModel::RecordScreenModel(record::AchievementStoreModel& record, storage::FileStore files,
                                     concurrency::Clock& clock, Launch launch, QObject* parent)
    : QObject(parent), m_record(record), m_files(std::move(files)), m_clock(clock), m_launch(std::move(launch))
{
    // share() calls the launcher without a check, so an empty one is replaced here.
    if (!m_launch)
        m_launch = [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        };
    // Both signals are needed: canSave depends on the stamps too, but is announced by
    // stateChanged.
    connect(&m_record, &record::AchievementStoreModel::snapshotChanged, this, [this] {
        emit recordChanged();
        emit stateChanged();
    });
}

RecordScreenModel::~RecordScreenModel() = default;

QObject* RecordScreenModel::recordObject() const { return &m_record; }

QString RecordScreenModel::pagesLabel() const
{
    return QString::fromStdString(m_record.pagesOffPaper() == 1
                                      ? foundation::localized("record.pagesOffPaper.one", "page kept off paper")
                                      : foundation::localized("record.pagesOffPaper.other", "pages kept off paper"));
}

QString RecordScreenModel::stampCountText() const
{
    return QString::fromStdString(foundation::format(foundation::localized("record.stamps.count", "%lld of %lld stamps"),
                                                     m_record.stampCount(), record::Achievements::all().size()));
}

bool RecordScreenModel::hasStamps() const { return m_record.stampCount() > 0; }

void RecordScreenModel::exportRecord()
{
    if (!canSave())
        return;
    // Raised before the task is spawned, so a second press is turned away by canSave().
    m_isExporting = true;
    emit stateChanged();
    m_tasks.spawn(exporting(), &concurrency::MainExecutor::shared());
}

concurrency::Task<void> RecordScreenModel::exporting()
{
    const record::RecordSnapshot snapshot = m_record.store().snapshot();
    const foundation::Date today = m_clock.now();
    // The pool's part reads only this frame: the screen may close meanwhile.
    const storage::FileStore files = m_files;
    std::filesystem::path file;
    // The exception is carried out of the handler because a coroutine may not co_await inside one,
    // and the way back to the main executor must be taken on failure too.
    std::exception_ptr failure;
    co_await concurrency::on(concurrency::ThreadPool::shared());
    try {
        file = writeRecordSheet(snapshot, files, today);
    } catch (...) {
        failure = std::current_exception();
    }
    // Members and signals are touched only after this hop.
    co_await concurrency::on(concurrency::MainExecutor::shared());
    if (failure)
        m_errorMessage = QString::fromStdString(design::userMessage(failure));
    else
        m_exported = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    m_isExporting = false;
    emit stateChanged();
}

void RecordScreenModel::closePreview()
{
    if (m_exported.isEmpty())
        return;
    // Only the URL is forgotten; the written file is left where it is.
    m_exported = QUrl();
    emit stateChanged();
}

void RecordScreenModel::clearError()
{
    if (m_errorMessage.isEmpty())
        return;
    m_errorMessage.clear();
    emit stateChanged();
}

void RecordScreenModel::share()
{
    // An empty URL is not a local file, so nothing opens before an export has succeeded.
    if (!m_exported.isLocalFile())
        return;
    m_launch(QStringLiteral("xdg-open"),
             {QString::fromStdString(std::filesystem::path(m_exported.toLocalFile().toStdString()).parent_path().string())});
}

}  // namespace quillo::settings
