/*
 * Keeps one ShareSelection for the whole chooser and shows it through a level object per folder. A
 * tap in a level goes to the picker, which changes the selection and emits selectionChanged() at
 * once, so that every level rebuilds its rows; a spawned task then reads the records of the new
 * choices from the store and emits again. load() must fill the list before the preselected paths
 * are applied, and sharing waits until no chosen document is left unread.
 */
#include "quillo/share/NetworkSharePicker.h"

#include "platform/foundation/Formatters.h"
#include "platform/foundation/Localized.h"
#include "quillo/design/QtStrings.h"
#include "quillo/storage/DocumentStore.h"

#include <algorithm>

namespace quillo::share {

using design::toQString;

// The preselected paths are only stored here; load() applies them once the library's list has come
// in.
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
    std::vector<std::string> all = co_await m_store.allDocumentPaths();
    // The vault is locked by its name as well as by its marker.
    const std::string vault(storage::DocumentStore::vaultFolderName);
    // The slash keeps the test to the folder itself: for a vault named V, "V/a.pdf" is dropped
    // while "V2/a.pdf" stays. PickerLevel::load() leaves the vault out of the folder rows as well.
    std::erase_if(all, [&](const std::string& path) { return path.starts_with(vault + '/'); });
    m_selection.setDocuments(std::move(all));
    // Copied rather than moved, so another load() starts from the same preselection again.
    m_selection.setPicked(m_preselected);
    // Both signals go out before the records are read, so marks and counts need not wait for the
    // store.
    emit documentsChanged();
    emit selectionChanged();
    co_await measureChoices();
}

concurrency::Task<void> NetworkSharePicker::measureChoices()
{
    // A local copy, because the selection may change during the read below; measure() needs the
    // paths that were really asked for beside their records.
    std::vector<std::string> asked = m_selection.unmeasuredPicks();
    // No signal is needed here, as the callers have already announced the change that led to this
    // call.
    if (asked.empty())
        co_return;
    std::vector<storage::StoredDocument> records = co_await m_store.documentsAt(asked);
    // The list may have been loaded again meanwhile; measure() ignores paths it no longer lists.
    m_selection.measure(asked, std::move(records));
    emit selectionChanged();
}

void NetworkSharePicker::appear() { m_tasks.spawn(load()); }

QObject* NetworkSharePicker::makeLevel(const QString& folderPath)
{
    // A reference to the map's slot: the first request for a folder inserts a null pointer, which
    // the assignment below then fills in place.
    PickerLevel*& level = m_levels[folderPath.toStdString()];
    // The picker is the parent, so Qt deletes the level with it and the pointers in m_levels need
    // no clean-up of their own.
    if (!level)
        level = new PickerLevel(*this, folderPath.toStdString(), this);
    return level;
}

void NetworkSharePicker::share() { m_tasks.spawn(shareWhenMeasured()); }

concurrency::Task<void> NetworkSharePicker::shareWhenMeasured()
{
    // Choices made while reading are read too, before anything is handed back.
    while (!m_selection.unmeasuredPicks().empty())
        co_await measureChoices();
    // An empty std::function would throw when called. The callback given by NetworkShareScreen
    // hides the picker, so this is the last step.
    if (m_onDone)
        m_onDone(m_selection.pickedDocuments());
}

void NetworkSharePicker::toggleDocument(const std::string& relativePath)
{
    m_selection.toggleDocument(relativePath);
    // Reaches the levels of the parent folders too, whose marks depend on documents chosen further
    // down.
    emit selectionChanged();
    // Also spawned when a document is unticked; measureChoices() then ends at once unless another
    // choice is still unread.
    m_tasks.spawn(measureChoices());
}

void NetworkSharePicker::toggleFolder(const std::string& folderPath)
{
    // The same condition as canToggle in refreshRows(): a folder with no listed documents, or any
    // folder before the list is loaded, does not react.
    if (m_selection.documentsUnder(folderPath) == 0)
        return;
    m_selection.toggleFolder(folderPath);
    emit selectionChanged();
    m_tasks.spawn(measureChoices());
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
    // A level may read its folder before the picker has the whole list, and its counts come from
    // that list; this rebuilds them when it arrives.
    connect(&picker, &NetworkSharePicker::documentsChanged, this, &PickerLevel::refreshRows);
}

PickerLevel::~PickerLevel() = default;

QString PickerLevel::folderPath() const { return toQString(m_folderPath); }

QString PickerLevel::title() const
{
    if (m_folderPath.empty())
        return m_picker.title();
    // "Work/2024" gives "2024"; a top-level "Work" has no slash and is used whole.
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
    // The rows are filled before contentsChanged(), so a view that reacts to hasFolders or
    // hasDocuments finds them in place.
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
        // Counted in the picker's list rather than in this folder's own listing; with 0 the row is
        // shown but cannot be toggled.
        const std::size_t under = selection.documentsUnder(folder.relativePath);
        const auto mark = selection.mark(folder.relativePath);
        const char* symbol = mark == ShareSelection::Mark::all    ? "checkmark.circle.fill"
                             : mark == ShareSelection::Mark::some ? "minus.circle.fill"
                                                                  : "circle";
        // The values follow the order of the names given to m_folderRows in the constructor; the
        // two lists must change together.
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
