#pragma once

#include "quillo/navigation/EditorTool.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Spawn.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace quillo::storage {
class DocumentStore;
}

namespace quillo::app {

// The logic of the screen that asks which document an editor tool opens: the
// library as listed (newest first, the vault left out), imports from the file
// chooser, and the one failure alert. A new model per presentation, so
// nothing survives from one to the next. Main thread only.
class EditorDocumentPicker final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString tool READ toolName CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString symbol READ symbolName CONSTANT)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    // The flows' document picker step it shows, fed with the library as listed.
    Q_PROPERTY(QObject* step READ step CONSTANT)
    Q_PROPERTY(bool isImporting READ isImporting WRITE setImporting NOTIFY isImportingChanged)

public:
    using OnPick = std::function<void(const storage::StoredDocument&)>;

    EditorDocumentPicker(navigation::EditorTool tool, storage::DocumentStore& store, OnPick onPick, QObject* parent = nullptr);
    ~EditorDocumentPicker() override;

    navigation::EditorTool tool() const { return m_tool; }
    const std::vector<storage::StoredDocument>& documents() const { return m_documents; }
    const std::optional<std::string>& errorMessage() const { return m_errorMessage; }

    // Lists the library again.
    concurrency::Task<void> loadDocuments();
    // Imports the chosen files in order; the first failure shows its text and
    // ends the batch (files imported before it stay). After a batch without
    // failure the list is reloaded and the last imported document is picked.
    concurrency::Task<void> importPicked(std::vector<std::filesystem::path> locations);

    QString toolName() const;
    QString title() const;
    QString subtitle() const;
    QString symbolName() const;
    QString errorText() const;
    bool hasError() const { return m_errorMessage.has_value(); }
    QObject* step() const { return m_step; }
    // Set once, by whoever builds the picker, before a view sees it.
    void setStep(QObject* step) { m_step = step; }
    bool isImporting() const { return m_importing; }
    void setImporting(bool importing);

    Q_INVOKABLE void appear();
    Q_INVOKABLE void choose(int row);
    Q_INVOKABLE void importFileUrls(const QStringList& files);
    Q_INVOKABLE void clearError() { setErrorMessage(std::nullopt); }

signals:
    void documentsChanged();
    void errorMessageChanged();
    void isImportingChanged();

private:
    void setDocuments(std::vector<storage::StoredDocument> documents);
    void setErrorMessage(std::optional<std::string> message);

    navigation::EditorTool m_tool;
    storage::DocumentStore& m_store;
    OnPick m_onPick;
    std::vector<storage::StoredDocument> m_documents;
    std::optional<std::string> m_errorMessage;
    QObject* m_step = nullptr;
    bool m_importing = false;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::app
