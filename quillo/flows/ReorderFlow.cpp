/*
 * Lets the user rearrange, turn and remove a document's pages and saves the outcome as a new
 * document. ReorderFlow picks the document once, then a detached load fills ReorderPageModel with
 * one entry per page and adds thumbnails as they arrive, while the user may already be editing.
 * The model changes its own list alone; the file is untouched until save turns the entries into a
 * plan for the engine and imports the result. Entries are tracked by id across waits and drags,
 * because their positions can change meanwhile.
 */
#include "quillo/flows/ReorderFlow.h"

#include "quillo/design/ErrorText.h"
#include "quillo/kit/DocumentPickerStep.h"
#include "quillo/kit/FlowFiles.h"
#include "quillo/kit/LibraryListing.h"
#include "quillo/kit/arrival/ArrivalScreen.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageEdits.h"

#include "platform/foundation/Localized.h"

#include <QPointer>
#include <QQmlEngine>

namespace quillo::flows {

ReorderPageModel::ReorderPageModel(QObject* parent) : QAbstractListModel(parent) { }

void ReorderPageModel::reset(int pageCount)
{
    beginResetModel();
    m_pages.clear();
    // m_nextId is not set back on a reset, so an id from an earlier fill matches no entry now and
    // a late thumbnail for it is dropped.
    for (int k = 0; k < pageCount; ++k)
        m_pages.push_back({m_nextId++, k, 0, std::nullopt});
    m_selected.reset();
    m_dragging.reset();
    endResetModel();
    emit countChanged();
    emit selectionChanged();
}

std::optional<int> ReorderPageModel::positionOf(std::uint64_t id) const
{
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].id == id)
            return static_cast<int>(i);
    return std::nullopt;
}

void ReorderPageModel::rowChanged(int position)
{
    const QModelIndex at = index(position);
    emit dataChanged(at, at);
}

void ReorderPageModel::setThumbnail(std::uint64_t id, QByteArray png)
{
    const auto position = positionOf(id);
    if (!position)
        return;
    m_pages[static_cast<std::size_t>(*position)].thumbnail = std::move(png);
    rowChanged(*position);
}

void ReorderPageModel::setSelected(std::optional<int> position)
{
    if (m_selected == position)
        return;
    const auto previous = m_selected;
    m_selected = position;
    // Both the old and the new row have to be announced, as each one's isSelected changes. The old
    // position is checked first because index() needs a row that exists.
    if (previous && *previous < count())
        rowChanged(*previous);
    if (position)
        rowChanged(*position);
    emit selectionChanged();
}

void ReorderPageModel::select(int position)
{
    if (position >= 0 && position < count())
        setSelected(position);
}

void ReorderPageModel::rotate(int position)
{
    if (position < 0 || position >= count())
        return;
    auto& page = m_pages[static_cast<std::size_t>(position)];
    // The remainder keeps the value in range: a fourth turn takes 270 to 360, which becomes 0.
    page.rotation = (page.rotation + 90) % 360;
    rowChanged(position);
}

void ReorderPageModel::remove(int position)
{
    if (position < 0 || position >= count())
        return;
    beginRemoveRows({}, position, position);
    // Read before the erase; afterwards this position holds the next page or nothing.
    const auto id = m_pages[static_cast<std::size_t>(position)].id;
    m_pages.erase(m_pages.begin() + position);
    endRemoveRows();
    if (m_dragging == id)
        m_dragging.reset();
    // The badges after it count one less.
    if (position < count())
        emit dataChanged(index(position), index(count() - 1));
    emit countChanged();
    // Dropped whichever page went, since a selection is a position and could now point at a
    // different page.
    if (m_selected) {
        m_selected.reset();
        emit selectionChanged();
    }
}

void ReorderPageModel::startDrag(quint64 id)
{
    const auto position = positionOf(id);
    if (!position || m_dragging == id)
        return;
    // Looked up before m_dragging is overwritten, so a drag that never got its endDrag still has
    // its old tile redrawn.
    const auto previous = m_dragging ? positionOf(*m_dragging) : std::nullopt;
    m_dragging = id;
    if (previous)
        rowChanged(*previous);
    rowChanged(*position);
}

void ReorderPageModel::dragEntered(quint64 targetId)
{
    if (!m_dragging || *m_dragging == targetId)
        return;
    const auto from = positionOf(*m_dragging);
    const auto to = positionOf(targetId);
    // Either id may belong to an entry that has been removed. Equal positions must not get
    // further, as Qt refuses a move of a row onto itself.
    if (!from || !to || *from == *to)
        return;
    // The dragged entry takes the target's place; those between shift
    // towards where it came from.
    beginMoveRows({}, *from, *from, {}, *to > *from ? *to + 1 : *to);
    // Dragging B onto D in A B C D E has from 1 and to 3. Erasing B leaves A C D E, and inserting
    // at 3 gives A C D B E, so the target index needs no correction in either direction. Qt
    // instead counts the destination before the removal, which is why beginMoveRows gets 4 when
    // moving down.
    ReorderPage moving = std::move(m_pages[static_cast<std::size_t>(*from)]);
    m_pages.erase(m_pages.begin() + *from);
    m_pages.insert(m_pages.begin() + *to, std::move(moving));
    endMoveRows();
    // Badges and the selection are positions: every row between shows anew.
    emit dataChanged(index(std::min(*from, *to)), index(std::max(*from, *to)));
}

void ReorderPageModel::endDrag()
{
    if (!m_dragging)
        return;
    const auto position = positionOf(*m_dragging);
    m_dragging.reset();
    if (position)
        rowChanged(*position);
}

// A flat list: a valid parent is one of the rows, and rows have no children.
int ReorderPageModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant ReorderPageModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const auto& page = m_pages[static_cast<std::size_t>(index.row())];
    switch (role) {
    case idRole: return QVariant::fromValue<quint64>(page.id);
    case thumbnailRole:
        // The PNG travels inside the string as a data URL, so an image in the view can use it as
        // its source directly. An empty string means no thumbnail yet.
        return page.thumbnail ? QStringLiteral("data:image/png;base64,") + QString::fromLatin1(page.thumbnail->toBase64())
                              : QString();
    case rotationRole: return page.rotation;
    case badgeRole: return QString::number(index.row() + 1);
    // An empty optional equals no number, so with nothing selected this is false for every row.
    case selectedRole: return m_selected == index.row();
    case draggingRole: return m_dragging == page.id;
    default: return {};
    }
}

QHash<int, QByteArray> ReorderPageModel::roleNames() const
{
    return {{idRole, "entryId"},         {thumbnailRole, "thumbnail"}, {rotationRole, "rotation"},
            {badgeRole, "badge"},        {selectedRole, "isSelected"}, {draggingRole, "isDragging"}};
}

ReorderFlow::ReorderFlow(ToolFlow::Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_pages(new ReorderPageModel(this))
{
    m_picker = ToolFlow::makePicker(navigation::ToolFlowKind::reorder, std::nullopt, kit::ResultPage{}, m_services, [] {},
                                    [this](const storage::StoredDocument& document) { choose(document); }, this);
    QQmlEngine::setObjectOwnership(m_pages, QQmlEngine::CppOwnership);
    // saveTitle is worked out from the page count, so the count's signal serves as its own.
    connect(m_pages, &ReorderPageModel::countChanged, this, &ReorderFlow::saveTitleChanged);
}

ReorderFlow::~ReorderFlow() = default;

void ReorderFlow::setName(std::string name)
{
    if (m_name == name)
        return;
    m_name = std::move(name);
    emit nameChanged();
}

void ReorderFlow::setWorking(bool working)
{
    if (m_working == working)
        return;
    m_working = working;
    emit isWorkingChanged();
}

void ReorderFlow::setErrorMessage(std::optional<std::string> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

concurrency::Task<void> ReorderFlow::loadDocuments()
{
    co_await m_services.library.reload();
    m_picker->setDocuments(m_services.library.documents());
}

void ReorderFlow::choose(const storage::StoredDocument& document)
{
    if (m_chosen)
        return;  // nothing leads back to the picker
    m_chosen = document;
    setName(document.name + " \u2014 reordered");
    emit chosenChanged();
    // Not tied to the screen: it runs to its end, filling only entries that
    // are still there.
    concurrency::detach(loadPages(document));
}

concurrency::Task<void> ReorderFlow::loadPages(storage::StoredDocument document)
{
    // What it needs of the flow is taken now, at the call: a detached load
    // starts later, when the flow may already be gone.
    return loadPagesOf(this, m_services.engine, kit::documentFile(m_services.store, document));
}

// The engine comes by reference and is used after the flow may have gone, so it has to outlive the
// load. The file path is held by value for the same reason.
concurrency::Task<void> ReorderFlow::loadPagesOf(QPointer<ReorderFlow> self, pdf::PDFEngine& engine,
                                                 std::filesystem::path file)
{
    // The flow may close while this runs: after every wait it looks again.
    if (!self)
        co_return;
    int count = 0;
    try {
        count = co_await engine.pageCount(file, std::nullopt);
    } catch (const std::exception&) {
        count = 0;  // unreadable, damaged, locked or empty: no pages, no message
    }
    if (!self)
        co_return;
    self->m_pages->reset(count);
    // Copied out first: the user can move or remove entries during the waits below, which would
    // invalidate a loop running over the model's own vector.
    std::vector<std::pair<std::uint64_t, int>> wanted;  // id, source page
    for (const auto& page : self->m_pages->pages())
        wanted.emplace_back(page.id, page.sourceIndex);
    // One thumbnail at a time, in page order. A page removed meanwhile is still rendered, and
    // setThumbnail then finds no entry for it.
    for (const auto& [id, sourceIndex] : wanted) {
        std::optional<std::vector<std::uint8_t>> png;
        try {
            png = co_await engine.thumbnail(file, sourceIndex, std::nullopt, kThumbnailSize);
        } catch (const std::exception&) {
            png.reset();  // its tile keeps spinning; the page still counts
        }
        if (!self)
            co_return;
        if (png)
            self->m_pages->setThumbnail(id, QByteArray(reinterpret_cast<const char*>(png->data()),
                                                       static_cast<qsizetype>(png->size())));
    }
}

concurrency::Task<void> ReorderFlow::save()
{
    if (m_working || !m_chosen || m_pages->count() == 0)
        co_return;
    const storage::StoredDocument source = *m_chosen;
    // The plan is complete before the first wait, so edits made while the save works do not enter
    // it. Source page 2 turned once, followed by page 0, becomes the placements {2, 90} and {0,
    // 0}.
    pdf::PageEditPlan plan;
    for (const auto& page : m_pages->pages())
        plan.placements.push_back({page.sourceIndex, page.rotation});
    setWorking(true);
    // Gets a value when both the edit and the import succeed; after an error the earlier m_saved
    // and m_arrival stay as they were.
    std::optional<storage::StoredDocument> imported;
    try {
        const auto file =
            co_await m_services.engine.applyEditPlan(kit::documentFile(m_services.store, source), plan, m_name, std::nullopt);
        imported = co_await kit::importResult(m_services.store, file, m_name, source, m_picker->protectedDocuments());
    } catch (const std::exception& error) {
        setErrorMessage(design::userMessage(error));
    }
    if (imported) {
        m_saved = *imported;
        // deleteLater keeps the old screen alive until control returns to the event loop, so a
        // view bound to it can switch on savedChanged first.
        if (m_arrival)
            m_arrival->deleteLater();
        m_arrival = ToolFlow::makeArrival(*imported, m_services, this);
        emit savedChanged();
    }
    setWorking(false);
}

QString ReorderFlow::title() const { return QString::fromStdString(foundation::localized("Reorder Pages", "Reorder Pages")); }
QObject* ReorderFlow::pickerObject() const { return m_picker; }

QString ReorderFlow::saveTitle() const
{
    // One page has its own text; every other count, zero included, uses the plural, whose %lld
    // needs the cast to long long.
    const int n = m_pages->count();
    return QString::fromStdString(n == 1 ? foundation::localized("flow.reorder.save.one", "Save 1 page")
                                         : foundation::localizedFormat("flow.reorder.save.other", "Save %lld pages",
                                                                       static_cast<long long>(n)));
}

QObject* ReorderFlow::arrivalObject() const { return m_arrival; }

void ReorderFlow::appear() { m_tasks.spawn(loadDocuments()); }

void ReorderFlow::saveResult()
{
    // save makes the same check when it runs; this one avoids spawning a task that would end at
    // once.
    if (m_working)
        return;
    m_tasks.spawn(save());
}

}  // namespace quillo::flows
