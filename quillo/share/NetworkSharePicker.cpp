#include "quillo/share/NetworkSharePicker.h"

#include "platform/foundation/Formatters.h"
#include "platform/foundation/Localized.h"
#include "quillo/navigation/QtStrings.h"
#include "quillo/storage/DocumentStore.h"

#include <algorithm>

namespace quillo::share {

using navigation::toQString;

NetworkSharePicker::NetworkSharePicker(storage::DocumentStore& store, std::set<std::string> preselected, Done onDone,
                                       QObject* parent)
    : QObject(parent), m_store(store), m_preselected(std::move(preselected)), m_onDone(std::move(onDone))
{
}

NetworkSharePicker::~NetworkSharePicker() = default;

QString NetworkSharePicker::title() const
{
    return toQString(foundation::localized("networkShare.chooseWhatToShare", "Choose what to share"));
}

QString NetworkSharePicker::countText() const { return toQString(chosenCountText(m_selection.pickedCount())); }

QString NetworkSharePicker::sizeText() const
{
    if (m_selection.pickedCount() == 0)
        return QString();
    return toQString(foundation::formatByteCount(m_selection.pickedBytes()));
}

concurrency::Task<void> NetworkSharePicker::load()
{
    std::vector<storage::StoredDocument> all = co_await m_store.allDocuments();
    // The vault is locked by its name as well as by its marker.
    std::erase_if(all, [](const storage::StoredDocument& document) { return document.isInVault(); });
    m_selection.setDocuments(std::move(all));
    m_selection.setPicked(m_preselected);
    emit documentsChanged();
    emit selectionChanged();
}

void NetworkSharePicker::appear() { m_tasks.spawn(load()); }

QObject* NetworkSharePicker::makeLevel(const QString& folderPath)
{
    PickerLevel*& level = m_levels[folderPath.toStdString()];
    if (!level)
        level = new PickerLevel(*this, folderPath.toStdString(), this);
    return level;
}

void NetworkSharePicker::share()
{
    if (m_onDone)
        m_onDone(m_selection.pickedDocuments());
}

void NetworkSharePicker::toggleDocument(const std::string& relativePath)
{
    m_selection.toggleDocument(relativePath);
    emit selectionChanged();
}

void NetworkSharePicker::toggleFolder(const std::string& folderPath)
{
    if (m_selection.documentsUnder(folderPath) == 0)
        return;
    m_selection.toggleFolder(folderPath);
    emit selectionChanged();
}

// ---- one level ----

PickerLevel::PickerLevel(NetworkSharePicker& picker, std::string folderPath, QObject* parent)
    : QObject(parent),
      m_picker(picker),
      m_folderPath(std::move(folderPath)),
      m_folderRows({"path", "name", "countText", "markSymbol", "markOn", "canToggle"}),
      m_documentRows({"path", "name", "pagesText", "chosen"})
{
    connect(&picker, &NetworkSharePicker::selectionChanged, this, &PickerLevel::refreshRows);
    connect(&picker, &NetworkSharePicker::documentsChanged, this, &PickerLevel::refreshRows);
}

PickerLevel::~PickerLevel() = default;

QString PickerLevel::folderPath() const { return toQString(m_folderPath); }

QString PickerLevel::title() const
{
    if (m_folderPath.empty())
        return m_picker.title();
    const std::size_t slash = m_folderPath.rfind('/');
    return toQString(slash == std::string::npos ? m_folderPath : m_folderPath.substr(slash + 1));
}

concurrency::Task<void> PickerLevel::load()
{
    storage::FolderContents contents;
    try {
        contents = co_await m_picker.store().contents(m_folderPath);
    } catch (const std::exception&) {
        // An unreadable level shows as empty and stays usable.
    }
    std::erase_if(contents.folders, [](const storage::Folder& folder) { return folder.isLocked || folder.isVault(); });
    m_folders = std::move(contents.folders);
    m_documents = std::move(contents.documents);
    refreshRows();
    emit contentsChanged();
}

void PickerLevel::appear() { m_tasks.spawn(load()); }

void PickerLevel::toggleDocument(const QString& relativePath) { m_picker.toggleDocument(relativePath.toStdString()); }

void PickerLevel::toggleFolder(const QString& folderPath) { m_picker.toggleFolder(folderPath.toStdString()); }

void PickerLevel::refreshRows()
{
    const ShareSelection& selection = m_picker.selection();
    std::vector<QVariantList> folders;
    folders.reserve(m_folders.size());
    for (const auto& folder : m_folders) {
        const std::size_t under = selection.documentsUnder(folder.relativePath);
        const auto mark = selection.mark(folder.relativePath);
        const char* symbol = mark == ShareSelection::Mark::all    ? "checkmark.circle.fill"
                             : mark == ShareSelection::Mark::some ? "minus.circle.fill"
                                                                  : "circle";
        folders.push_back({toQString(folder.relativePath), toQString(folder.name), toQString(folderCountText(under)),
                           QString::fromLatin1(symbol), mark != ShareSelection::Mark::none, under > 0});
    }
    m_folderRows.setRows(std::move(folders));
    std::vector<QVariantList> documents;
    documents.reserve(m_documents.size());
    for (const auto& document : m_documents)
        documents.push_back({toQString(document.relativePath), toQString(document.name),
                             toQString(sharePagesText(document.pageCount)),
                             selection.isPicked(document.relativePath)});
    m_documentRows.setRows(std::move(documents));
}

}  // namespace quillo::share
