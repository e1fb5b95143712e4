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
class ChosenDocument;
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
    // The picker, the library and the chosen document.
    Q_PROPERTY(QObject* document READ documentObject CONSTANT)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    // The translation of the chosen document; null until one is chosen.
    Q_PROPERTY(QObject* translation READ translationObject NOTIFY translationChanged)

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

    // The picker, the store's documents and the chosen one; nothing clears
    // the choice. Another document is another translation.
    kit::ChosenDocument& document() const { return *m_document; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }
    DocumentTranslation* translation() const { return m_translation; }

    QString title() const;
    QObject* documentObject() const;
    QObject* translationObject() const;
    QString errorText() const { return QString::fromStdString(m_errorMessage.value_or("")); }
    bool hasError() const { return m_errorMessage.has_value(); }

    Q_INVOKABLE void clearError() { setErrorMessage(std::nullopt); }

signals:
    void translationChanged();
    void errorMessageChanged();

private:
    void translate(const storage::StoredDocument& document);
    void setErrorMessage(std::optional<std::string> message);

    Services m_services;
    QPointer<navigation::ToolRouter> m_router;
    DocumentTranslation* m_translation = nullptr;
    std::optional<std::string> m_errorMessage;
    kit::ChosenDocument* m_document = nullptr;
};

}  // namespace quillo::translate
