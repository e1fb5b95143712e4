/*
 * Offers the ways to a document: recent files, the full list in a sheet, protected files, photos
 * made into a document, an import and a scan. The first four end in the setup's onChoose, while
 * import and scan only start something elsewhere. m_documents feeds the recent rows and the sheet,
 * and m_protected feeds its own rows through showProtected(), which follows the lock. Loading and
 * unlocking run as coroutines in the step's task scope, started by appear() and unlock().
 */
#include "quillo/kit/DocumentPickerStep.h"

#include "quillo/design/QtStrings.h"

#include "quillo/kit/LibraryListing.h"
#include "quillo/kit/LibraryTexts.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/design/ErrorText.h"
#include "quillo/kit/DocumentListModel.h"
#include "quillo/kit/FlowFiles.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/kit/AppLock.h"
#include "quillo/storage/DocumentStore.h"

#include "platform/foundation/Localized.h"

#include <QUrl>

#include <algorithm>
#include <fstream>

namespace quillo::kit {

std::vector<std::filesystem::path> localPaths(const QStringList& files)
{
    std::vector<std::filesystem::path> paths;
    for (const QString& file : files) {
        const QUrl url(file);
        paths.emplace_back((url.isLocalFile() ? url.toLocalFile() : file).toStdString());
    }
    return paths;
}

// The values are given by position, so their order has to follow the members of Setup.
DocumentPickerStep::Setup DocumentPickerStep::forFlow(navigation::ToolFlowKind kind, std::function<void()> onImport,
                                                      OnChoose onChoose, std::optional<WorkOrder> order,
                                                      ResultPage page)
{
    return {navigation::title(kind),
            navigation::subtitle(kind),
            std::string(navigation::symbol(kind)),
            std::move(order),
            std::move(page),
            navigation::ScanReturn::flow(kind),
            std::move(onImport),
            std::move(onChoose)};
}

// The setup parameter has been moved from by the time the work order is chosen, so the default is
// built from m_setup, which has to be declared before m_order to be ready.
DocumentPickerStep::DocumentPickerStep(Setup setup, Services services, QObject* parent)
    : QObject(parent), m_setup(std::move(setup)), m_services(services), m_router(services.router),
      m_order(m_setup.workOrder ? *m_setup.workOrder : defaultWorkOrder(m_setup.title, m_setup.subtitle)),
      m_unlockMethod(design::toQString(kit::unlockMethodName()))
{
    m_allDocuments = new AllDocumentsSheet(
        [this](const storage::StoredDocument& document) {
            // The sheet closes before the document is taken.
            setShowsAllFiles(false);
            if (m_setup.onChoose)
                m_setup.onChoose(document);
        },
        this);
    m_recentRows = new DocumentListModel(this);
    m_protectedRows = new DocumentListModel(this);
    // Runs for locking as well as unlocking, so the protected rows empty as soon as the vault
    // closes. With this step as the context object, the connection ends when the step is
    // destroyed.
    connect(&services.lock, &kit::AppLock::isUnlockedChanged, this, [this] {
        emit unlockedChanged();
        showProtected();
    });
}

DocumentPickerStep::~DocumentPickerStep() = default;

void DocumentPickerStep::setDocuments(std::vector<storage::StoredDocument> documents)
{
    if (m_documents == documents)
        return;
    m_documents = std::move(documents);
    // The sheet and the recent rows are brought up to date before documentsChanged goes out, so
    // its handlers find all three in step.
    m_allDocuments->setDocuments(m_documents);
    m_recentRows->setDocuments(recentDocuments());
    emit documentsChanged();
}

// The first three in the order handed in, with no sorting here; a list of two gives both and an
// empty one gives none.
std::vector<storage::StoredDocument> DocumentPickerStep::recentDocuments() const
{
    return {m_documents.begin(), m_documents.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(3, m_documents.size()))};
}

void DocumentPickerStep::setProtected(std::vector<storage::StoredDocument> documents)
{
    if (m_protected == documents)
        return;
    m_protected = std::move(documents);
    // Sent even while locked, because the count shown on the card comes from m_protected and not
    // from the visible rows.
    emit protectedChanged();
    showProtected();
}

// The one place that fills the protected rows. While locked, the model gets an empty list, so QML
// can't read names from it even though m_protected is filled.
void DocumentPickerStep::showProtected()
{
    m_protectedRows->setDocuments(isUnlocked() ? m_protected : std::vector<storage::StoredDocument>{});
}

void DocumentPickerStep::setShowsAllFiles(bool shows)
{
    if (m_showsAllFiles == shows)
        return;
    // The sheet's search starts empty each time it opens.
    if (shows)
        m_allDocuments->setQuery({});
    m_showsAllFiles = shows;
    emit showsAllFilesChanged();
}

void DocumentPickerStep::setBuilding(bool building)
{
    if (m_building == building)
        return;
    m_building = building;
    emit isBuildingChanged();
}

void DocumentPickerStep::setErrorMessage(std::optional<std::string> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

concurrency::Task<void> DocumentPickerStep::loadProtected()
{
    // Listed while locked too, so the card can give the count; the rows
    // stay hidden until the owner has authenticated.
    std::vector<storage::StoredDocument> found;
    try {
        found = co_await m_services.library.lockedDocuments();
    } catch (const concurrency::CancellationError&) {
        throw;
    } catch (const std::exception&) {
        found.clear();
    }
    setProtected(std::move(found));
}

concurrency::Task<void> DocumentPickerStep::unlockProtected()
{
    const bool unlocked = co_await m_services.lock.unlock(
        foundation::localized("flow.common.unlockProtectedReason", "Show your protected documents"));
    if (!unlocked)
        co_return;
    // The lock's signal has already shown the rows known so far. Listing again brings in what
    // changed since the step appeared, and also runs when the vault was open already.
    co_await loadProtected();
}

concurrency::Task<void> DocumentPickerStep::importPhotos(std::vector<std::filesystem::path> images)
{
    if (images.empty())
        co_return;
    setBuilding(true);
    std::optional<storage::StoredDocument> made;
    try {
        made = co_await photosDocument(m_services.store, m_services.engine, std::move(images));
    } catch (const concurrency::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        setErrorMessage(design::userMessage(error));
    }
    // After a failure, made is still empty, so the message is set and the flow isn't called. On
    // success the flow's callback runs while isBuilding is still true.
    if (made && m_setup.onChoose)
        m_setup.onChoose(*made);
    setBuilding(false);
}

QString DocumentPickerStep::title() const { return design::toQString(m_setup.title); }
QString DocumentPickerStep::subtitle() const { return design::toQString(m_setup.subtitle); }
QString DocumentPickerStep::symbol() const { return design::toQString(m_setup.symbol); }

QVariantMap DocumentPickerStep::workOrderMap() const
{
    return {{QStringLiteral("title"), design::toQString(m_order.title)},
            {QStringLiteral("description"), design::toQString(m_order.description)},
            {QStringLiteral("input"), design::toQString(m_order.input)},
            {QStringLiteral("output"), design::toQString(m_order.output)}};
}

QString DocumentPickerStep::resultPageName() const
{
    // The raw name comes with its own length, which is passed on so that nothing depends on a
    // terminating zero.
    const auto raw = rawValue(m_setup.resultPage.kind);
    return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

QString DocumentPickerStep::resultPageText() const { return design::toQString(m_setup.resultPage.officeText); }

QObject* DocumentPickerStep::recentObject() const { return m_recentRows; }
QObject* DocumentPickerStep::protectedObject() const { return m_protectedRows; }

bool DocumentPickerStep::isUnlocked() const { return m_services.lock.isUnlocked(); }

QString DocumentPickerStep::protectedCountText() const
{
    // Only exactly one takes the singular; an empty list reads "0 documents".
    return design::toQString(m_protected.size() == 1 ? foundation::localized("flow.common.documentCount.one", "1 document")
                                      : foundation::localizedFormat("flow.common.documentCount.other",
                                                                    "%lld documents", m_protected.size()));
}

QString DocumentPickerStep::errorText() const { return m_errorMessage ? design::toQString(*m_errorMessage) : QString(); }

void DocumentPickerStep::appear() { m_tasks.spawn(loadProtected()); }

void DocumentPickerStep::chooseRecent(int row)
{
    // Cut from m_documents in the same way as the visible rows, so row 3 is refused even when the
    // full list is longer.
    const auto recent = recentDocuments();
    if (row < 0 || static_cast<std::size_t>(row) >= recent.size() || !m_setup.onChoose)
        return;
    m_setup.onChoose(recent[static_cast<std::size_t>(row)]);
}

void DocumentPickerStep::chooseProtected(int row)
{
    // Never a vault document while the vault is locked.
    if (!isUnlocked() || row < 0 || static_cast<std::size_t>(row) >= m_protected.size() || !m_setup.onChoose)
        return;
    // Copied first, since the callback may lead to setProtected() replacing the vector that a
    // reference would point into.
    const storage::StoredDocument chosen = m_protected[static_cast<std::size_t>(row)];
    m_setup.onChoose(chosen);
}

void DocumentPickerStep::unlock() { m_tasks.spawn(unlockProtected()); }

void DocumentPickerStep::startImport()
{
    if (m_setup.onImport)
        m_setup.onImport();
}

void DocumentPickerStep::startScan()
{
    if (!m_router)
        return;
    // A setup from forFlow() names its flow here, so the scan can come back to it. A setup without
    // a return opens the camera in scan mode as a plain tool action.
    if (m_setup.scanReturn)
        m_router->scan(*m_setup.scanReturn);
    else
        m_router->perform(navigation::ToolAction::camera(capture::CaptureMode::scan));
}

// The URLs become paths before the coroutine starts, so it owns its list and doesn't depend on the
// caller's. An empty choice ends there without showing the building state.
void DocumentPickerStep::importPhotoUrls(const QStringList& files) { m_tasks.spawn(importPhotos(localPaths(files))); }

}  // namespace quillo::kit
