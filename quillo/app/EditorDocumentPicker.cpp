/*
 * Backs the screen on which the user chooses the document an editor tool opens. Both ways of
 * choosing, a row of the listed library and files imported from outside, end in the same pick
 * callback. Listing and importing run as tasks in the model's own scope, and the setters signal
 * the view only when a value really changes.
 */
#include "quillo/app/EditorDocumentPicker.h"

#include "quillo/design/ErrorText.h"
#include "quillo/design/QtStrings.h"
#include "quillo/storage/DocumentStore.h"

#include <QUrl>

namespace quillo::app {

EditorDocumentPicker::EditorDocumentPicker(navigation::EditorTool tool, storage::DocumentStore& store, OnPick onPick,
                                           QObject* parent)
    : QObject(parent), m_tool(tool), m_store(store), m_onPick(std::move(onPick))
{
}

EditorDocumentPicker::~EditorDocumentPicker() = default;

void EditorDocumentPicker::setDocuments(std::vector<storage::StoredDocument> documents)
{
    if (m_documents == documents)
        return;
    m_documents = std::move(documents);
    emit documentsChanged();
}

void EditorDocumentPicker::setErrorMessage(std::optional<std::string> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void EditorDocumentPicker::setImporting(bool importing)
{
    if (m_importing == importing)
        return;
    m_importing = importing;
    emit isImportingChanged();
}

concurrency::Task<void> EditorDocumentPicker::loadDocuments()
{
    // Every document outside the vault and the locked folders, newest first.
    try {
        // If listing throws, the setter is not reached and the list stays as it was.
        setDocuments(co_await m_store.allDocuments());
    } catch (const std::exception&) {
        // An unreadable library lists nothing; there is no error to show.
    }
}

concurrency::Task<void> EditorDocumentPicker::importPicked(std::vector<std::filesystem::path> locations)
{
    std::optional<storage::StoredDocument> last;
    for (const auto& location : locations) {
        try {
            last = co_await m_store.importExternalFile(location);
        } catch (const std::exception& error) {
            // Returning here skips the reload and the pick, even when earlier files of the batch
            // were imported.
            setErrorMessage(design::userMessage(error));
            co_return;
        }
    }
    // Handles its own failure, so the last import is still picked when the list cannot be read. An
    // empty batch reloads the list and picks nothing.
    co_await loadDocuments();
    if (last && m_onPick)
        m_onPick(*last);
}

QString EditorDocumentPicker::toolName() const { return design::toQString(rawValue(m_tool)); }
QString EditorDocumentPicker::title() const { return QString::fromStdString(navigation::title(m_tool)); }
QString EditorDocumentPicker::subtitle() const { return QString::fromStdString(navigation::subtitle(m_tool)); }
QString EditorDocumentPicker::symbolName() const { return design::toQString(symbol(m_tool)); }

QString EditorDocumentPicker::errorText() const
{
    return m_errorMessage ? QString::fromStdString(*m_errorMessage) : QString();
}

void EditorDocumentPicker::appear() { m_tasks.spawn(loadDocuments()); }

void EditorDocumentPicker::choose(int row)
{
    // The row comes from the view, so one outside the current list is ignored.
    if (row < 0 || static_cast<std::size_t>(row) >= m_documents.size() || !m_onPick)
        return;
    m_onPick(m_documents[static_cast<std::size_t>(row)]);
}

void EditorDocumentPicker::importFileUrls(const QStringList& files)
{
    setImporting(false);
    std::vector<std::filesystem::path> locations;
    for (const QString& file : files) {
        const QUrl url(file);
        locations.emplace_back((url.isLocalFile() ? url.toLocalFile() : file).toStdString());
    }
    // Bound to the model: a batch whose picker is gone stops at its next
    // file instead of touching a destroyed screen; each file's import into
    // the store itself is never cut short.
    m_tasks.spawn(importPicked(std::move(locations)));
}

}  // namespace quillo::app
