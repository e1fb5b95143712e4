#pragma once

#include "quillo/navigation/ToolFlowKind.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"
#include "platform/print/PrintServer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillo::library {
class DocumentLibrary;
}
namespace quillo::navigation {
class ToolRouter;
}
namespace quillo::pdf {
class PDFEngine;
}
namespace quillo::storage {
class DocumentStore;
}

namespace quillo::viewer {

// The state and actions of the full-screen viewer of one library document:
// renaming, the editor's visits (each one raises the reader's revision),
// Wi-Fi sharing, text extraction, the more-sheet's actions and deletion.
// Every change goes through the store, the engine, the printer or the
// router; the model keeps only the screen's state and the results. Without
// a router the hand-offs do nothing. Main thread only.
class DocumentViewerModel final : public QObject {
    Q_OBJECT
    // The document as the library's rows show it (relativePath, name, ...).
    Q_PROPERTY(QVariantMap document READ documentRow NOTIFY documentChanged)
    Q_PROPERTY(QString title READ title NOTIFY documentChanged)
    Q_PROPERTY(QUrl documentUrl READ documentUrl NOTIFY documentChanged)
    // Zero-based; undefined for the first page.
    Q_PROPERTY(QVariant openingPage READ openingPageValue CONSTANT)
    Q_PROPERTY(qint64 revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(bool isEditing READ isEditing WRITE setEditing NOTIFY isEditingChanged)
    Q_PROPERTY(bool isExtracting READ isExtracting NOTIFY isExtractingChanged)
    // The extracted-text sheet: shown while hasExtractedText; each result
    // has a new id. A failed extraction carries its error's text.
    Q_PROPERTY(bool hasExtractedText READ hasExtractedText NOTIFY extractedTextChanged)
    Q_PROPERTY(QString extractedTextId READ extractedTextId NOTIFY extractedTextChanged)
    Q_PROPERTY(QString extractedText READ extractedText NOTIFY extractedTextChanged)
    Q_PROPERTY(QString extractionError READ extractionError NOTIFY extractedTextChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(bool showsRename READ showsRename WRITE setShowsRename NOTIFY showsRenameChanged)
    Q_PROPERTY(bool showsMore READ showsMore WRITE setShowsMore NOTIFY showsMoreChanged)
    Q_PROPERTY(bool confirmsDelete READ confirmsDelete WRITE setConfirmsDelete NOTIFY confirmsDeleteChanged)
    // The more-sheet's actions, raw values in their order.
    Q_PROPERTY(QStringList moreActions READ moreActions CONSTANT)

public:
    // Reads a document's text: its text layer, else what recognition in the
    // given languages reads on the page images.
    using TextExtraction =
        std::function<concurrency::Task<std::string>(std::filesystem::path file, std::vector<std::string> languages)>;
    // The engine's extraction, without a password or progress.
    static TextExtraction engineExtraction(pdf::PDFEngine& engine);

    struct Services {
        storage::DocumentStore& store;
        TextExtraction extractText;
        library::DocumentLibrary& library;
        navigation::ToolRouter* router = nullptr;  // none: the hand-offs do nothing
        // Drops a deleted document's cached thumbnails; none when nothing caches them.
        std::function<void(const storage::StoredDocument&)> invalidateThumbnail = {};
        // Share: this desktop has no share sheet, so the file is shown in its
        // folder for the user to hand on.
        std::function<void(const std::filesystem::path&)> showInFolder = {};
        print::PrintServer printer = print::PrintServer::system();
        // The editor over a document, a new one for each visit; the
        // composition root makes it, as the editor lies above this library.
        // The editor calls `renamed` with the document's new record when it
        // renames it. None: the editor's place shows a placeholder.
        using RenameHandler = std::function<void(const storage::StoredDocument&)>;
        std::function<QObject*(const storage::StoredDocument&, RenameHandler renamed)> makeEditor = {};
    };

    DocumentViewerModel(storage::StoredDocument document, std::optional<int> openingPage, Services services,
                        QObject* parent = nullptr);
    ~DocumentViewerModel() override;

    const storage::StoredDocument& document() const { return m_document; }
    // The document's file, computed afresh from the library root and the
    // document's relative path.
    std::filesystem::path documentFile() const;
    std::optional<int> openingPage() const { return m_openingPage; }

    // Awaitable forms of the actions below, for the screen's tasks and tests.
    concurrency::Task<void> commitRename();
    concurrency::Task<void> runExtraction();
    concurrency::Task<void> deleteDocument();

    QVariantMap documentRow() const;
    QString title() const;
    QUrl documentUrl() const;
    QVariant openingPageValue() const;
    qint64 revision() const { return m_revision; }
    bool isEditing() const { return m_editing; }
    // Going back from the editor (true to false) raises the revision.
    void setEditing(bool editing);
    bool isExtracting() const { return m_extracting; }
    bool hasExtractedText() const { return m_extracted.has_value(); }
    QString extractedTextId() const;
    QString extractedText() const;
    QString extractionError() const;
    QString name() const { return m_name; }
    void setName(const QString& name);
    bool showsRename() const { return m_showsRename; }
    void setShowsRename(bool shows);
    bool showsMore() const { return m_showsMore; }
    void setShowsMore(bool shows);
    bool confirmsDelete() const { return m_confirmsDelete; }
    void setConfirmsDelete(bool confirms);
    QStringList moreActions() const;

    // The field starts with the current name.
    Q_INVOKABLE void beginRename();
    // "Save": closes the alert and renames in a task.
    Q_INVOKABLE void saveRename();
    // "Add" and "Edit PDF": the editor is pushed.
    Q_INVOKABLE void openEditor();
    // The editor reported a new record of the document (a rename in it).
    Q_INVOKABLE void editorChangedDocument(const QVariantMap& row);
    // A new editor over the document, owned by the caller; null without one.
    Q_INVOKABLE QObject* makeEditor() const;
    Q_INVOKABLE void share();
    Q_INVOKABLE void shareOnWiFi();
    // One extraction at a time; a tap while one runs does nothing.
    Q_INVOKABLE void extractText();
    Q_INVOKABLE void dismissExtractedText();
    // The more-sheet's callback, with an action's raw value.
    Q_INVOKABLE void handle(const QString& action);
    // The delete question's answer: Delete removes the document, reloads
    // the library and closes; Cancel removes nothing.
    Q_INVOKABLE void confirmDelete();
    // A drag from the leading edge ended with this translation.
    Q_INVOKABLE void edgeSwipeEnded(qreal width, qreal height);

    // Whether an edge drag of this translation closes the viewer: more than
    // 60 points towards the trailing side and more sideways than down.
    static bool edgeSwipeDismisses(double width, double height);

signals:
    void documentChanged();
    void revisionChanged();
    void isEditingChanged();
    void isExtractingChanged();
    void extractedTextChanged();
    void nameChanged();
    void showsRenameChanged();
    void showsMoreChanged();
    void confirmsDeleteChanged();
    // The viewer leaves the navigation stack.
    void dismissRequested();

private:
    struct ExtractedText {
        QString id;
        std::string value;
        std::string error;  // why the extraction failed; empty on success
    };

    void setDocument(storage::StoredDocument document);
    void handOff(navigation::ToolFlowKind kind);

    storage::StoredDocument m_document;
    std::optional<int> m_openingPage;
    Services m_services;
    QPointer<navigation::ToolRouter> m_router;
    qint64 m_revision = 0;
    bool m_editing = false;
    bool m_extracting = false;
    std::optional<ExtractedText> m_extracted;
    QString m_name;
    bool m_showsRename = false;
    bool m_showsMore = false;
    bool m_confirmsDelete = false;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::viewer
