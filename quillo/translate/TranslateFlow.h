#pragma once

#include "platform/concurrency/Spawn.h"
#include "quillo/storage/StoredDocument.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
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
class PageTextLines;
}
namespace quillo::storage {
class DocumentStore;
}
namespace quillo::kit {
class AppLock;
}
namespace quillo::kit {
class DocumentPickerStep;
}
namespace quillo::foundation {
class UserDefaults;
}
namespace quillo::kit {
class MailHandoff;
}
namespace quillo::concurrency {
class Clock;
}
namespace quillo::record {
class RecordEvent;
}

namespace quillo::translate {

class DocumentTranslation;
class TranslationCatalogue;

// The tool flow of document translation: the picker (a library document, a
// PDF imported through the file chooser, or a scan) until a document is
// chosen, then the translation screen for it; nothing clears the choice.
// Main thread only.
class TranslateFlow final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The flow host makes the translate flow.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QObject* picker READ pickerObject CONSTANT)
    Q_PROPERTY(bool isChosen READ isChosen NOTIFY chosenChanged)
    Q_PROPERTY(QString chosenName READ chosenName NOTIFY chosenChanged)
    Q_PROPERTY(bool isImporting READ isImporting WRITE setImporting NOTIFY isImportingChanged)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    // The translation of the chosen document; null until one is chosen.
    Q_PROPERTY(QObject* translation READ translationObject NOTIFY chosenChanged)

public:
    struct Services {
        kit::LibraryListing& library;
        storage::DocumentStore& store;
        kit::AppLock& lock;
        pdf::PDFEngine& engine;
        navigation::ToolRouter* router = nullptr;
        // The arrival screen's and the translation's; the app's own where
        // none is given.
        kit::MailHandoff* mail = nullptr;
        concurrency::Clock* clock = nullptr;
        std::function<void()> requestReviewIfDue;
        std::function<void(const std::filesystem::path&)> showInFolder;
        std::function<void()> dismiss;  // closes the presentation that shows the flow
        pdf::PageTextLines* finder = nullptr;
        TranslationCatalogue* catalogue = nullptr;
        foundation::UserDefaults* defaults = nullptr;
        std::function<void(const record::RecordEvent&)> noteUsage;
    };

    explicit TranslateFlow(Services services, QObject* parent = nullptr);
    ~TranslateFlow() override;

    const std::vector<storage::StoredDocument>& documents() const { return m_documents; }
    const std::optional<storage::StoredDocument>& chosen() const { return m_chosen; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    kit::DocumentPickerStep& picker() const { return *m_picker; }
    DocumentTranslation* translation() const { return m_translation; }

    // The library (outside locked folders, newest first), then a document
    // the router holds for the flow, taken once while nothing is chosen.
    concurrency::Task<void> loadLibrary();
    void choose(const storage::StoredDocument& document);
    // The file comes into the library and is chosen. The import is not tied
    // to the flow: ending after the flow is gone, it keeps its document and
    // writes nothing here.
    concurrency::TaskHandle importFile(std::filesystem::path location);

    QString title() const;
    QObject* pickerObject() const;
    QObject* translationObject() const;
    bool isChosen() const { return m_chosen.has_value(); }
    QString chosenName() const;
    bool isImporting() const { return m_importing; }
    void setImporting(bool importing);
    QString errorText() const { return QString::fromStdString(m_errorMessage.value_or("")); }
    bool hasError() const { return m_errorMessage.has_value(); }

    Q_INVOKABLE void appear();
    // The file chooser's answer: nothing for none (cancelled or failed).
    Q_INVOKABLE void importFileUrls(const QStringList& files);
    Q_INVOKABLE void clearError() { setErrorMessage(std::nullopt); }

signals:
    void chosenChanged();
    void isImportingChanged();
    void errorMessageChanged();

private:
    void setDocuments(std::vector<storage::StoredDocument> documents);
    void setErrorMessage(std::optional<std::string> message);

    Services m_services;
    QPointer<navigation::ToolRouter> m_router;
    kit::DocumentPickerStep* m_picker = nullptr;
    DocumentTranslation* m_translation = nullptr;
    std::vector<storage::StoredDocument> m_documents;
    std::optional<storage::StoredDocument> m_chosen;
    bool m_importing = false;
    std::optional<std::string> m_errorMessage;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::translate
