/*
 * Holds the screen state behind the viewer of one document and carries out its actions. Short
 * actions flip a flag or set values on the router, while renaming, text extraction and deletion
 * are coroutines spawned into the model's task scope, which await a service and then report
 * through signals. A new record, from a rename here or from the editor, goes through setDocument,
 * so the row, title and URL refresh together. Renaming and deletion copy the record before they
 * await, because it may be replaced while they are suspended.
 */
#include "quillo/library/viewer/DocumentViewerModel.h"

#include "quillo/capture/PrintService.h"
#include "quillo/design/ErrorText.h"
#include "quillo/library/DocumentLibrary.h"
#include "quillo/kit/DocumentRows.h"
#include "quillo/kit/moresheet/MoreAction.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/storage/DocumentStore.h"

#include <QPointer>
#include <QUuid>

#include <array>
#include <cmath>

namespace quillo::viewer {

namespace {

using kit::MoreAction;
using navigation::ToolFlowKind;

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The viewer's more-sheet, in this order.
constexpr std::array<MoreAction, 10> kMoreActions{
    MoreAction::extractPages, MoreAction::reorder, MoreAction::toWord,  MoreAction::translate,
    MoreAction::fillForm,     MoreAction::wifi,    MoreAction::print,   MoreAction::compress,
    MoreAction::protect,      MoreAction::delete_,
};

}  // namespace

DocumentViewerModel::TextExtraction DocumentViewerModel::engineExtraction(pdf::PDFEngine& engine)
{
    // The engine is captured by reference, so it must outlive the returned function and the
    // extractions started through it.
    return [&engine](std::filesystem::path file, std::vector<std::string> languages) {
        return engine.extractText(std::move(file), std::move(languages), std::nullopt);
    };
}

// The router pointer is read from m_services after that member has taken over the argument, which
// relies on m_services being declared before m_router. Being a QPointer, m_router turns null if
// the router is destroyed, and the hand-offs test it for that.
DocumentViewerModel::DocumentViewerModel(storage::StoredDocument document, std::optional<int> openingPage,
                                         Services services, QObject* parent)
    : QObject(parent), m_document(std::move(document)), m_openingPage(openingPage), m_services(std::move(services)),
      m_router(m_services.router)
{
}

DocumentViewerModel::~DocumentViewerModel() = default;

std::filesystem::path DocumentViewerModel::documentFile() const
{
    return m_services.store.store().documentsURL() / m_document.relativePath;
}

QVariantMap DocumentViewerModel::documentRow() const { return kit::documentRow(m_document); }
QString DocumentViewerModel::title() const { return qt(m_document.name); }
// fromLocalFile takes the path literally, so a '#' or '%' in a file name stays part of the name
// instead of being parsed as URL syntax.
QUrl DocumentViewerModel::documentUrl() const { return QUrl::fromLocalFile(qt(documentFile().string())); }

QVariant DocumentViewerModel::openingPageValue() const
{
    // An invalid QVariant reaches QML as undefined, which keeps "no page given" distinct from page
    // 0.
    return m_openingPage ? QVariant(*m_openingPage) : QVariant();
}

void DocumentViewerModel::setDocument(storage::StoredDocument document)
{
    if (m_document == document)
        return;
    m_document = std::move(document);
    emit documentChanged();
}

void DocumentViewerModel::setEditing(bool editing)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    emit isEditingChanged();
    // Back from the editor, which may have rewritten the file in place: the
    // reader opens it again.
    if (!m_editing) {
        ++m_revision;
        emit revisionChanged();
    }
}

QString DocumentViewerModel::extractedTextId() const { return m_extracted ? m_extracted->id : QString(); }
QString DocumentViewerModel::extractedText() const { return m_extracted ? qt(m_extracted->value) : QString(); }
QString DocumentViewerModel::extractionError() const { return m_extracted ? qt(m_extracted->error) : QString(); }

void DocumentViewerModel::setName(const QString& name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
}

void DocumentViewerModel::setShowsRename(bool shows)
{
    if (m_showsRename == shows)
        return;
    m_showsRename = shows;
    emit showsRenameChanged();
}

void DocumentViewerModel::setShowsMore(bool shows)
{
    if (m_showsMore == shows)
        return;
    m_showsMore = shows;
    emit showsMoreChanged();
}

void DocumentViewerModel::setConfirmsDelete(bool confirms)
{
    if (m_confirmsDelete == confirms)
        return;
    m_confirmsDelete = confirms;
    emit confirmsDeleteChanged();
}

QStringList DocumentViewerModel::moreActions() const
{
    QStringList names;
    // The size is passed along because a raw value's data need not end in a null character.
    for (const MoreAction action : kMoreActions)
        names.append(QString::fromUtf8(rawValue(action).data(), static_cast<qsizetype>(rawValue(action).size())));
    return names;
}

void DocumentViewerModel::beginRename()
{
    // The name is set before the alert shows, so text left from an earlier, abandoned rename is
    // replaced by the current title.
    setName(title());
    setShowsRename(true);
}

void DocumentViewerModel::saveRename()
{
    setShowsRename(false);
    m_tasks.spawn(commitRename());
}

concurrency::Task<void> DocumentViewerModel::commitRename()
{
    // White space and line breaks around the name are not part of it.
    const QString trimmed = m_name.trimmed();
    // With the title "Report", an empty field or " Report " ends here without touching the store
    // or reloading, while "report" goes on to be renamed.
    if (trimmed.isEmpty())
        co_return;
    // Canonically equivalent spellings are the same name; letter case counts.
    if (trimmed.normalized(QString::NormalizationForm_C) == title().normalized(QString::NormalizationForm_C))
        co_return;
    const storage::StoredDocument before = m_document;
    try {
        // If the rename throws, setDocument is not reached and the model keeps its record.
        setDocument(co_await m_services.store.rename(before, trimmed.toStdString()));
    } catch (const concurrency::CancellationError&) {
        // Cancellation leaves at once and skips the reload; other standard exceptions fall through
        // to it.
        throw;
    } catch (const std::exception&) {
        // The old name stays; nothing is shown.
    }
    co_await m_services.library.reload();
}

void DocumentViewerModel::openEditor() { setEditing(true); }

QObject* DocumentViewerModel::makeEditor() const
{
    // Without a parent, the editor returned to QML belongs to the view that asked.
    if (!m_services.makeEditor)
        return nullptr;
    // The editor may outlive the viewer, so its callback holds a guarded pointer and does nothing
    // once the viewer is gone. The const_cast is needed because this method is const but the
    // callback changes the record.
    QPointer<DocumentViewerModel> viewer(const_cast<DocumentViewerModel*>(this));
    return m_services.makeEditor(m_document, [viewer](const storage::StoredDocument& renamed) {
        if (viewer)
            viewer->setDocument(renamed);
    });
}

void DocumentViewerModel::editorChangedDocument(const QVariantMap& row)
{
    setDocument(kit::documentFromRow(row));
}

void DocumentViewerModel::share()
{
    if (m_services.showInFolder)
        m_services.showInFolder(documentFile());
}

void DocumentViewerModel::shareOnWiFi()
{
    if (!m_router)
        return;
    // The documents are set before the sheet is shown, so whatever reacts to the flag already
    // finds them.
    m_router->setNetworkShareDocuments({m_document});
    m_router->setShowsNetworkShare(true);
}

void DocumentViewerModel::extractText() { m_tasks.spawn(runExtraction()); }

concurrency::Task<void> DocumentViewerModel::runExtraction()
{
    // Tested and set before the first suspension: two taps run one extraction.
    if (m_extracting)
        co_return;
    m_extracting = true;
    emit isExtractingChanged();
    // Each run gets a fresh id, so two extractions with identical text still count as separate
    // results.
    ExtractedText result{QUuid::createUuid().toString(QUuid::WithoutBraces), {}, {}};
    std::vector<std::string> languages{"en-US"};
    try {
        result.value = co_await m_services.extractText(documentFile(), std::move(languages));
    } catch (const concurrency::CancellationError&) {
        // The flag must be cleared on this path too, or the test at the top would turn away later
        // extractions. An earlier result stays in place.
        m_extracting = false;
        emit isExtractingChanged();
        throw;
    } catch (...) {
        // A locked or damaged file is not a file without words: its error
        // is shown instead of the empty result.
        result.error = design::userMessage(std::current_exception());
    }
    // The result is published before the flag drops, so a handler of isExtractingChanged already
    // sees the new text or error.
    m_extracted = std::move(result);
    emit extractedTextChanged();
    m_extracting = false;
    emit isExtractingChanged();
}

void DocumentViewerModel::dismissExtractedText()
{
    if (!m_extracted)
        return;
    m_extracted.reset();
    emit extractedTextChanged();
}

void DocumentViewerModel::handOff(ToolFlowKind kind)
{
    if (!m_router)
        return;
    // The document first: the shell presents the flow as soon as `flow` is set.
    m_router->setFlowDocument(m_document);
    m_router->setFlow(kind);
}

void DocumentViewerModel::handle(const QString& name)
{
    // A name that matches no action gives an empty optional and is ignored.
    const auto action = kit::moreActionFromRawValue(name.toStdString());
    if (!action)
        return;
    switch (*action) {
    case MoreAction::extractPages: handOff(ToolFlowKind::split); break;
    case MoreAction::reorder: handOff(ToolFlowKind::reorder); break;
    case MoreAction::toWord: handOff(ToolFlowKind::toWord); break;
    case MoreAction::translate: handOff(ToolFlowKind::translate); break;
    case MoreAction::fillForm: handOff(ToolFlowKind::fillForm); break;
    case MoreAction::compress: handOff(ToolFlowKind::compress); break;
    case MoreAction::protect: handOff(ToolFlowKind::password); break;
    case MoreAction::wifi: shareOnWiFi(); break;
    case MoreAction::print:
        // Printing unavailable shows nothing; the result is not used.
        capture::PrintService::print({documentFile()}, "Quillo", m_services.printer);
        break;
    // Asked once before the file goes: one tap must not delete with no way back.
    case MoreAction::delete_: setConfirmsDelete(true); break;
    // Never offered here.
    case MoreAction::preview:
    case MoreAction::allPages:
    case MoreAction::paperSize:
    case MoreAction::rotateAll:
    case MoreAction::searchable: break;
    }
}

void DocumentViewerModel::confirmDelete()
{
    // Clearing the flag below makes a second confirmation return here, so one question starts at
    // most one deletion.
    if (!m_confirmsDelete)
        return;
    setConfirmsDelete(false);
    m_tasks.spawn(deleteDocument());
}

concurrency::Task<void> DocumentViewerModel::deleteDocument()
{
    // The copy keeps the thumbnail call on the record that was handed to the store, even if
    // m_document changes during the await.
    const storage::StoredDocument document = m_document;
    // The store discards the document's edits along with its file; a file
    // that cannot be removed shows up again after the reload.
    try {
        co_await m_services.store.deleteDocument(document);
    } catch (const concurrency::CancellationError&) {
        throw;
    } catch (const std::exception&) {
    }
    if (m_services.invalidateThumbnail)
        m_services.invalidateThumbnail(document);
    // The reload is awaited before the viewer asks to close, so the library has been read again by
    // then. An ordinary deletion failure also passes through here and closes the viewer.
    co_await m_services.library.reload();
    emit dismissRequested();
}

bool DocumentViewerModel::edgeSwipeDismisses(double width, double height)
{
    // A drag of (80, -30) closes the viewer. (80, 90) is more vertical than sideways, (60, 0) is
    // not past the limit, and a negative width fails the first test.
    return width > 60 && std::abs(width) > std::abs(height);
}

void DocumentViewerModel::edgeSwipeEnded(qreal width, qreal height)
{
    if (edgeSwipeDismisses(width, height))
        emit dismissRequested();
}

}  // namespace quillo::viewer
