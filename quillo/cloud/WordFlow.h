#pragma once

#include "quillo/cloud/CloudConvert.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Spawn.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillo::navigation {
class ToolRouter;
}
namespace quillo::kit {
class LibraryListing;
}
namespace quillo::pdf {
class PDFEngine;
}
namespace quillo::storage {
class DocumentStore;
}
namespace quillo::kit {
class AppLock;
}
namespace quillo::kit {
class ChosenDocument;
}
namespace quillo::record {
class RecordEvent;
}
namespace quillo::net {
class HttpClient;
}
namespace quillo::concurrency {
class Clock;
}

namespace quillo::cloud {

class OfficePreview;

// The office conversion flow: choose a library PDF, confirm, convert it
// through the conversion service (upload, poll, download) with the stepper,
// then the result with its preview. One conversion at a time; a run writes
// the flow's state only while it is the current run, so a cancelled run that
// is still ending never touches a newer one. The result stays in the
// workspace and is never imported. Main thread only.
class WordFlow final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The flow host makes the office conversion flow.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString formatTitle READ formatTitle CONSTANT)
    // The picker, the store's documents and the chosen one.
    Q_PROPERTY(QObject* document READ documentObject CONSTANT)
    Q_PROPERTY(Step step READ step NOTIFY stateChanged)
    Q_PROPERTY(QString pageCountText READ pageCountText NOTIFY stateChanged)
    Q_PROPERTY(QString convertTitle READ convertTitle CONSTANT)
    // {symbol, text} per row of the terms card.
    Q_PROPERTY(QVariantList terms READ terms CONSTANT)
    // The stepper: rows {title, symbol, state, detail, connectorDone} and the rest.
    Q_PROPERTY(QVariantList stepRows READ stepRows NOTIFY stageChanged)
    Q_PROPERTY(double barFraction READ barFraction NOTIFY stageChanged)
    Q_PROPERTY(QString caption READ caption NOTIFY stageChanged)
    Q_PROPERTY(QString percentage READ percentage NOTIFY stageChanged)
    Q_PROPERTY(bool isFinished READ isFinished NOTIFY stageChanged)
    Q_PROPERTY(bool spins READ spins NOTIFY stageChanged)
    Q_PROPERTY(double arcFraction READ arcFraction NOTIFY stageChanged)
    // Swipe-down dismissal is off while converting.
    Q_PROPERTY(bool blocksDismissal READ blocksDismissal NOTIFY stageChanged)
    Q_PROPERTY(QString outputPath READ outputPath NOTIFY stateChanged)
    // Where the save dialog proposes the result, and the folder of it.
    Q_PROPERTY(QUrl saveSuggestion READ saveSuggestion NOTIFY stateChanged)
    Q_PROPERTY(QUrl saveFolder READ saveFolder NOTIFY stateChanged)
    Q_PROPERTY(QString outputName READ outputName NOTIFY stateChanged)
    Q_PROPERTY(QString outputDetail READ outputDetail NOTIFY stateChanged)
    Q_PROPERTY(QString editingNote READ editingNote CONSTANT)
    Q_PROPERTY(QStringList previewNote READ previewNote CONSTANT)
    // The preview sheet's note, in English and in Arabic.
    Q_PROPERTY(QStringList sheetNote READ sheetNote CONSTANT)
    Q_PROPERTY(QObject* preview READ previewObject NOTIFY stateChanged)
    Q_PROPERTY(bool isPreviewing READ isPreviewing WRITE setPreviewing NOTIFY isPreviewingChanged)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)

public:
    // Choosing a document, confirming it, the stepper (until the person goes
    // on from a finished one), the result.
    enum Step { Picker, Confirm, Converting, Result };
    Q_ENUM(Step)

    struct Services {
        kit::LibraryListing& library;
        storage::DocumentStore& store;
        kit::AppLock& lock;
        pdf::PDFEngine& engine;
        navigation::ToolRouter* router = nullptr;
        std::function<void()> dismiss;
        // The service's address and key, read when a conversion starts.
        std::function<CloudConvert::Configuration()> configuration;
        net::HttpClient* http = nullptr;  // none: the shared client
        concurrency::Clock* clock = nullptr;
        // Where bodies and results go; none: the app's private workspace.
        std::optional<std::filesystem::path> workspace;
        std::function<void(const record::RecordEvent&)> noteUsage;
        std::chrono::nanoseconds pollInterval = std::chrono::milliseconds(700);
        // Makes the preview of a result; none: no preview.
        std::function<OfficePreview*(const std::filesystem::path&, QObject*)> makePreview;
    };

    WordFlow(CloudConvert::Format format, Services services, QObject* parent = nullptr);
    // A job still on the service is given up.
    ~WordFlow() override;

    CloudConvert::Format format() const { return m_format; }
    kit::ChosenDocument& document() const { return *m_document; }
    const std::optional<CloudConvert::Stage>& stage() const { return m_stage; }
    const std::optional<std::filesystem::path>& ready() const { return m_ready; }
    const std::optional<std::filesystem::path>& output() const { return m_output; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    bool isRunning() const { return m_work.has_value() && !m_work->isFinished(); }
    void startConversion(const storage::StoredDocument& document);

    // A state drawn without a service (the screenshot fixtures): the stage,
    // or the finished stage with its result file.
    void showStage(const CloudConvert::Stage& stage) { setStage(stage); }
    void showFinished(const std::filesystem::path& result);

    QString title() const;
    QString formatTitle() const;
    QObject* documentObject() const;
    Step step() const;
    QString pageCountText() const;
    QString convertTitle() const;
    QVariantList terms() const;
    QVariantList stepRows() const;
    double barFraction() const;
    QString caption() const;
    QString percentage() const;
    bool isFinished() const;
    bool spins() const;
    double arcFraction() const;
    bool blocksDismissal() const;
    QString outputPath() const;
    QString outputName() const;
    QString outputDetail() const;
    QString editingNote() const;
    QStringList previewNote() const;
    QStringList sheetNote() const;
    // The person's documents folder (their home folder when it has none)
    // under the result's own name: never the app's private workspace, which
    // is emptied behind the person's back. Empty before a result shows.
    QUrl saveSuggestion() const;
    QUrl saveFolder() const;
    // Copies the result to where the user saved it; false when that failed.
    Q_INVOKABLE bool saveCopy(const QString& url);
    QObject* previewObject() const;
    bool isPreviewing() const { return m_previewing; }
    void setPreviewing(bool previewing);
    QString errorText() const { return QString::fromStdString(m_errorMessage.value_or("")); }
    bool hasError() const { return m_errorMessage.has_value(); }

    Q_INVOKABLE void convertChosen();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void showResult();
    Q_INVOKABLE void startOver();
    Q_INVOKABLE void done();
    Q_INVOKABLE void clearError() { setErrorMessage(std::nullopt); }

signals:
    void stateChanged();
    void stageChanged();
    void isPreviewingChanged();
    void errorMessageChanged();

private:
    concurrency::Task<void> run(std::filesystem::path file, std::string name, std::uint64_t runId);
    void apply(const CloudConvert::Stage& stage);
    void setStage(std::optional<CloudConvert::Stage> stage);
    void setErrorMessage(std::optional<std::string> message);
    void giveUp(const std::string& id);
    CloudConvert::Service service(const CloudConvert::Configuration& configuration) const;
    bool isCurrent(std::uint64_t runId) const { return runId == m_runId; }

    CloudConvert::Format m_format;
    Services m_services;
    QPointer<navigation::ToolRouter> m_router;
    std::optional<CloudConvert::Stage> m_stage;
    std::optional<concurrency::TaskHandle> m_work;
    std::uint64_t m_runId = 0;
    std::optional<std::string> m_pendingJob;  // uploaded, not yet downloaded or given up
    std::optional<CloudConvert::Service> m_pendingService;
    std::optional<std::filesystem::path> m_ready;
    std::optional<std::filesystem::path> m_output;
    OfficePreview* m_preview = nullptr;
    std::optional<std::string> m_errorMessage;
    bool m_previewing = false;
    concurrency::TaskScope m_tasks;
    kit::ChosenDocument* m_document = nullptr;
};

}  // namespace quillo::cloud
