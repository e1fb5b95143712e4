#pragma once

#include "quillo/kit/WorkOrder.h"
#include "quillo/navigation/ToolFlowKind.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Spawn.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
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
namespace quillo::kit {
class ArrivalScreen;
class MailHandoff;
}
namespace quillo::concurrency {
class Clock;
}
namespace quillo::pdf {
class PDFEngine;
}
namespace quillo::storage {
class DocumentStore;
class SignatureStore;
}
namespace quillo::kit {
class AppLock;
}
namespace quillo::record {
class RecordEvent;
}
namespace quillo::photos {
class PhotoLibrary;
}
namespace quillo::print {
class PrintServer;
}

namespace quillo::kit {
class DocumentPickerStep;
}

namespace quillo::kit {
class ChosenDocument;
}
namespace quillo::flows {


// The one frame most single-document tools run in: the picker until a
// document is chosen, then the tool's preview, settings and action; the run,
// the import of its first file into the library under the result name and
// the arrival screen. A tool hands it a configuration; everything the tools
// share lives here. A result made from a document in a locked folder goes
// into that folder, never into the open library. Main thread only.
class ToolFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString actionTitle READ actionTitle CONSTANT)
    Q_PROPERTY(bool hasPreview READ hasPreview CONSTANT)
    Q_PROPERTY(QObject* document READ documentObject CONSTANT)
    Q_PROPERTY(QString name READ nameText WRITE setNameText NOTIFY nameChanged)
    Q_PROPERTY(QString previewImage READ previewImage NOTIFY previewChanged)
    Q_PROPERTY(bool isPreviewing READ isPreviewing NOTIFY isPreviewingChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(bool showsNameField READ showsNameField NOTIFY resultsChanged)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    // The arrival screen of the saved result; null until one is saved.
    Q_PROPERTY(QObject* arrival READ arrivalObject NOTIFY savedChanged)

public:
    using MakePreview = std::function<concurrency::Task<std::optional<QByteArray>>(storage::StoredDocument)>;
    using Run =
        std::function<concurrency::Task<std::vector<std::filesystem::path>>(storage::StoredDocument, std::string)>;

    struct Configuration {
        navigation::ToolFlowKind kind = navigation::ToolFlowKind::watermark;
        std::string actionTitle;
        MakePreview makePreview;  // none: no preview region
        Run run;
        bool savesResult = false;
        bool namesResult = false;
    };
    struct Services {
        kit::LibraryListing& library;
        storage::DocumentStore& store;
        kit::AppLock& lock;
        pdf::PDFEngine& engine;
        navigation::ToolRouter* router = nullptr;
        kit::MailHandoff* mail = nullptr;
        concurrency::Clock* clock = nullptr;
        std::function<void()> requestReviewIfDue;
        std::function<void(const std::filesystem::path&)> showInFolder;
        // Closes the presentation that shows the flow.
        std::function<void()> dismiss;
        // Where pictures go, the printer and the saved signatures; none: the
        // app's shared ones.
        const photos::PhotoLibrary* photos = nullptr;
        const print::PrintServer* printer = nullptr;
        storage::SignatureStore* signatures = nullptr;
        // Where a flow's own usage events go; none: the shared usage record.
        std::function<void(const record::RecordEvent&)> usage = nullptr;
    };

    ToolFlow(Configuration configuration, Services services, QObject* parent = nullptr);
    ~ToolFlow() override;

    // The picker of a flow of `kind`: its title, subtitle and symbol, the
    // order and page given, and a scan that comes back to the flow.
    static kit::DocumentPickerStep* makePicker(navigation::ToolFlowKind kind, std::optional<kit::WorkOrder> order,
                                          kit::ResultPage page, const Services& services, std::function<void()> onImport,
                                          std::function<void(const storage::StoredDocument&)> onChoose,
                                          QObject* parent);
    // The arrival screen of a flow's saved result; leaving it leaves the flow.
    static kit::ArrivalScreen* makeArrival(storage::StoredDocument document, const Services& services,
                                               QObject* parent);

    navigation::ToolFlowKind kind() const { return m_configuration.kind; }
    // The picker, the library and the chosen document; each choice is named
    // "<name> — <title>".
    kit::ChosenDocument& document() const { return *m_document; }
    const std::string& name() const { return m_name; }
    void setName(std::string name);
    const std::vector<std::filesystem::path>& results() const { return m_results; }
    const std::optional<storage::StoredDocument>& saved() const { return m_saved; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    kit::ArrivalScreen* arrival() const { return m_arrival; }

    // Remakes the preview of the chosen document; the last one stays up
    // meanwhile. A preview that a newer one superseded is dropped.
    concurrency::Task<void> refreshPreview();
    // The tool's settings as one text: a change remakes the preview once the
    // settings have been left alone for kPreviewDelay, so a slider's drag
    // makes one preview, not one per step.
    void setPreviewKey(std::string key);
    const std::string& previewKey() const { return m_previewKey; }
    static constexpr std::chrono::milliseconds kPreviewDelay{300};
    // The tool's run on the chosen document, then the import of its first
    // file. Ignored while a run is working: a second tap would make a second
    // document.
    concurrency::Task<void> runTool();

    QString title() const;
    QString actionTitle() const;
    bool hasPreview() const { return static_cast<bool>(m_configuration.makePreview); }
    QObject* documentObject() const;
    QString nameText() const { return QString::fromStdString(m_name); }
    void setNameText(const QString& name) { setName(name.toStdString()); }
    QString previewImage() const;
    bool isPreviewing() const { return m_previewing; }
    bool isWorking() const { return m_working; }
    bool showsNameField() const;
    QString errorText() const;
    bool hasError() const { return m_errorMessage.has_value(); }
    QObject* arrivalObject() const;

    Q_INVOKABLE void updatePreview();
    Q_INVOKABLE void run();
    Q_INVOKABLE void clearError() { setErrorMessage(std::nullopt); }

signals:
    void nameChanged();
    void previewChanged();
    void isPreviewingChanged();
    void isWorkingChanged();
    void resultsChanged();
    void errorMessageChanged();
    void savedChanged();

private:
    void setWorking(bool working);
    void setPreviewing(bool previewing);
    void setErrorMessage(std::optional<std::string> message);
    void setResults(std::vector<std::filesystem::path> results);
    void setSaved(storage::StoredDocument document);
    concurrency::Task<void> previewAfterDelay();

    Configuration m_configuration;
    Services m_services;
    QPointer<navigation::ToolRouter> m_router;
    kit::ChosenDocument* m_document = nullptr;
    std::string m_name;
    std::optional<QByteArray> m_previewData;
    std::string m_previewKey;
    std::uint64_t m_previewGeneration = 0;
    bool m_previewing = false;
    bool m_working = false;
    std::optional<std::string> m_errorMessage;
    std::vector<std::filesystem::path> m_results;
    std::optional<storage::StoredDocument> m_saved;
    kit::ArrivalScreen* m_arrival = nullptr;
    concurrency::TaskHandle m_preview;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::flows
