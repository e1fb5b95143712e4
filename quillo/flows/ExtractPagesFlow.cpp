/*
 * Lets the user pick a document, mark some of its pages and turn them into one new document or one
 * per page. Choosing, importing or taking over the router's document leads to loadPages, which
 * refills the page model; the model's signals then refresh the chips and the outcome text. Cells
 * ask for thumbnails as they appear, and a generation number keeps pictures from an earlier load
 * out of the grid. extract works on copies of the source and the selection, imports what the
 * engine makes and opens the arrival screen on the first result. The free functions at the top
 * hold the selection and wording rules without any flow state.
 */
#include "quillo/flows/ExtractPagesFlow.h"

#include "quillo/design/QtStrings.h"

#include "quillo/design/ErrorText.h"
#include "quillo/kit/DocumentPickerStep.h"
#include "quillo/kit/FlowFiles.h"
#include "quillo/flows/Previews.h"
#include "quillo/kit/LibraryListing.h"
#include "quillo/kit/arrival/ArrivalScreen.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/pdf/engine/PageEdits.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Localized.h"
#include "platform/pdf/Document.h"

#include <QPointer>
#include <QQmlEngine>
#include <QVariantMap>

#include <array>

namespace quillo::flows {

namespace {


// The names travel to the interface through chipRows and come back through chip, so both lookups
// share this one table. A chip without an entry gets an empty name and cannot be found again by
// pageChipFromRawValue.
constexpr std::array<std::pair<PageChip, std::string_view>, 6> kChipNames{{
    {PageChip::all, "all"},
    {PageChip::none, "none"},
    {PageChip::odd, "odd"},
    {PageChip::even, "even"},
    {PageChip::firstHalf, "firstHalf"},
    {PageChip::secondHalf, "secondHalf"},
}};

// The two limits differ so that a cut hides at least two runs: six runs are written in full, seven
// show five and drop two.
constexpr std::size_t kRunsShown = 5;
constexpr std::size_t kMostRunsInFull = 6;

}  // namespace

// Below three pages the halves add nothing. With two pages the first half is page 1, the same as
// odd, and the second half is page 2, the same as even; with one page the first half would be
// empty.
std::vector<PageChip> pageChips(int pageCount)
{
    std::vector<PageChip> chips{PageChip::all, PageChip::none, PageChip::odd, PageChip::even};
    if (pageCount >= 3) {
        chips.push_back(PageChip::firstHalf);
        chips.push_back(PageChip::secondHalf);
    }
    return chips;
}

std::string chipTitle(PageChip chip)
{
    switch (chip) {
    case PageChip::all: return foundation::localized("flow.extractPages.chip.all", "All");
    case PageChip::none: return foundation::localized("flow.extractPages.chip.none", "None");
    case PageChip::odd: return foundation::localized("flow.extractPages.chip.odd", "Odd");
    case PageChip::even: return foundation::localized("flow.extractPages.chip.even", "Even");
    case PageChip::firstHalf: return foundation::localized("flow.extractPages.chip.firstHalf", "First half");
    case PageChip::secondHalf: return foundation::localized("flow.extractPages.chip.secondHalf", "Second half");
    }
    return {};
}

std::string_view rawValue(PageChip chip)
{
    for (const auto& [value, name] : kChipNames)
        if (value == chip)
            return name;
    return {};
}

std::optional<PageChip> pageChipFromRawValue(std::string_view raw)
{
    for (const auto& [value, name] : kChipNames)
        if (name == raw)
            return value;
    return std::nullopt;
}

// For 5 pages half is 2, so firstHalf gives {0, 1} and secondHalf {2, 3, 4}, while odd gives {0,
// 2, 4} because index 0 is page 1. PageChip::none matches no condition and yields the empty set,
// as does a page count of zero or less.
std::set<int> chipSelection(PageChip chip, int pageCount)
{
    std::set<int> pages;
    const int half = pageCount / 2;
    for (int i = 0; i < pageCount; ++i) {
        const bool in = chip == PageChip::all || (chip == PageChip::odd && i % 2 == 0) ||
                        (chip == PageChip::even && i % 2 == 1) || (chip == PageChip::firstHalf && i < half) ||
                        (chip == PageChip::secondHalf && i >= half);
        if (in)
            pages.insert(pages.end(), i);
    }
    return pages;
}

// Relies on the set being sorted and free of duplicates, so one pass finds the runs: {0, 1, 2, 4}
// becomes "1–3" and "5", joined as "1–3, 5". Seven separate pages 1, 3, 5, 7, 9, 11, 13 come out
// as "1, 3, 5, 7, 9…".
std::string pageListText(const std::set<int>& selected)
{
    std::vector<std::string> runs;
    for (auto it = selected.begin(); it != selected.end();) {
        const int first = *it;
        int last = first;
        // Moves the outer loop's iterator too, which is why that loop has no step of its own; it
        // stops on the first page that does not follow on.
        for (++it; it != selected.end() && *it == last + 1; ++it)
            last = *it;
        runs.push_back(first == last ? std::to_string(first + 1)
                                     : std::to_string(first + 1) + "\u2013" + std::to_string(last + 1));
    }
    const bool cut = runs.size() > kMostRunsInFull;
    const std::size_t shown = cut ? kRunsShown : runs.size();
    std::string text;
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0)
            text += ", ";
        text += runs[i];
    }
    if (cut)
        text += "\u2026";
    return text;
}

// One page and several pages have separate strings because the wording changes with the number.
// The arguments must stay in the order of the placeholders, and the count is a long long to fit
// %lld.
std::string outcomeText(const std::set<int>& selected, bool splitsApart)
{
    if (selected.empty())
        return foundation::localized("flow.extractPages.outcome.empty", "Tap the pages you want.");
    const std::string list = pageListText(selected);
    const auto count = static_cast<long long>(selected.size());
    if (splitsApart)
        return count == 1 ? foundation::localizedFormat("flow.extractPages.outcome.splitOne",
                                                        "Makes 1 document, from page %@.", list)
                          : foundation::localizedFormat("flow.extractPages.outcome.splitMany",
                                                        "Makes %lld documents, one for each of pages %@.", count,
                                                        list);
    return count == 1 ? foundation::localizedFormat("flow.extractPages.outcome.singleOne",
                                                    "Makes 1 document containing page %@.", list)
                      : foundation::localizedFormat("flow.extractPages.outcome.singleMany",
                                                    "Makes 1 document containing %lld pages: %@.", count, list);
}

// MARK: the page model

ExtractPageModel::ExtractPageModel(QObject* parent) : QAbstractListModel(parent) { }

// The count, thumbnails and selection change together inside the reset bracket, so a view never
// reads marks or pictures of the old pages against the new count. The signals follow endResetModel
// because their listeners read the model again at once.
void ExtractPageModel::reset(int count)
{
    const bool countChanges = count != m_count;
    beginResetModel();
    m_count = std::max(0, count);
    m_thumbnails.clear();
    m_selected.clear();
    endResetModel();
    if (countChanges)
        emit countChanged();
    emit selectionChanged();
}

// A page outside the current count is dropped, since it has no row to announce.
void ExtractPageModel::setThumbnail(int page, QByteArray png)
{
    if (page < 0 || page >= m_count)
        return;
    m_thumbnails.insert_or_assign(page, std::move(png));
    rowChanged(page, thumbnailRole);
}

// Takes the whole new selection rather than a change to it. Pages outside the document are removed
// first, so a stray index neither enters the set nor counts as a difference; an equal selection
// emits nothing.
void ExtractPageModel::setSelected(std::set<int> selected)
{
    std::erase_if(selected, [this](int page) { return page < 0 || page >= m_count; });
    if (selected == m_selected)
        return;
    // After the swap the parameter holds the old selection, which the loop compares with the new
    // one.
    std::swap(m_selected, selected);
    // Only the rows whose mark changed.
    for (int page = 0; page < m_count; ++page)
        if (m_selected.contains(page) != selected.contains(page))
            rowChanged(page, selectedRole);
    emit selectionChanged();
}

// Naming the one role that changed matters for cost: data encodes the picture as base64 on every
// read, and a change of mark alone should not ask for that again.
void ExtractPageModel::rowChanged(int page, int role)
{
    const QModelIndex at = index(page);
    emit dataChanged(at, at, {role});
}

// The list is flat, so a valid parent, meaning a row, has no children.
int ExtractPageModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_count; }

QVariant ExtractPageModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_count)
        return {};
    const int page = index.row();
    switch (role) {
    case numberRole: return QString::number(page + 1);
    // The picture goes out as a data URL, which an image element can show without a file or an
    // image provider. Until the thumbnail is made the role is an empty string.
    case thumbnailRole: {
        const auto found = m_thumbnails.find(page);
        return found == m_thumbnails.end()
                   ? QString()
                   : QStringLiteral("data:image/png;base64,") + QString::fromLatin1(found->second.toBase64());
    }
    case selectedRole: return m_selected.contains(page);
    default: return {};
    }
}

QHash<int, QByteArray> ExtractPageModel::roleNames() const
{
    return {{numberRole, "pageNumber"}, {thumbnailRole, "thumbnail"}, {selectedRole, "isSelected"}};
}

// MARK: the flow

struct ExtractPagesFlow::OpenDocument {
    std::filesystem::path file;
    // Set before the first attempt to open, so a file that fails is not opened again for each
    // further page.
    bool tried = false;
    std::unique_ptr<pdfdoc::Document> document;  // none: it does not open
};

ExtractPagesFlow::ExtractPagesFlow(ToolFlow::Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_pages(new ExtractPageModel(this))
{
    // The generic result page, and no work order of its own.
    m_picker = ToolFlow::makePicker(
        navigation::ToolFlowKind::split, std::nullopt, kit::ResultPage{}, m_services, [this] { setImporting(true); },
        [this](const storage::StoredDocument& document) { choose(document); }, this);
    // The flow owns the model as its QObject parent; this keeps the QML engine's garbage collector
    // from deleting it as well.
    QQmlEngine::setObjectOwnership(m_pages, QQmlEngine::CppOwnership);
    // The picker's protected documents are read when a result is imported, not here, so the
    // importer sees the state of that moment.
    m_import = [this](std::filesystem::path file, std::string name, storage::StoredDocument source) {
        return kit::importResult(m_services.store, std::move(file), std::move(name), std::move(source),
                            m_picker->protectedDocuments());
    };
    // These two connections are how every selection change reaches outcomeText and canExtract, and
    // how a new page count reaches the chips.
    connect(m_pages, &ExtractPageModel::selectionChanged, this, &ExtractPagesFlow::outcomeChanged);
    connect(m_pages, &ExtractPageModel::countChanged, this, &ExtractPagesFlow::chipsChanged);
}

ExtractPagesFlow::~ExtractPagesFlow() = default;

void ExtractPagesFlow::setWorking(bool working)
{
    if (m_working == working)
        return;
    m_working = working;
    emit isWorkingChanged();
    // canExtract depends on m_working but is announced through outcomeChanged, so this signal is
    // needed besides isWorkingChanged.
    emit outcomeChanged();
}

void ExtractPagesFlow::setImporting(bool importing)
{
    if (m_importing == importing)
        return;
    m_importing = importing;
    emit isImportingChanged();
}

void ExtractPagesFlow::setErrorMessage(std::optional<std::string> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void ExtractPagesFlow::setSplitsApart(bool splits)
{
    if (m_splitsApart == splits)
        return;
    m_splitsApart = splits;
    emit splitsApartChanged();
    emit outcomeChanged();
}

// The earlier arrival screen goes through deleteLater because the interface may still be using it
// during this call. savedChanged comes last, since it also announces the arrival property and must
// find the new screen in place.
void ExtractPagesFlow::setSaved(storage::StoredDocument document)
{
    m_saved = document;
    if (m_arrival)
        m_arrival->deleteLater();
    m_arrival = ToolFlow::makeArrival(std::move(document), m_services, this);
    emit savedChanged();
}

// The library is reloaded first so the picker has its list whether or not a document was handed
// over.
concurrency::Task<void> ExtractPagesFlow::prepare()
{
    co_await m_services.library.reload();
    m_documents = m_services.library.documents();
    m_picker->setDocuments(m_documents);
    auto* router = m_services.router;
    if (!m_chosen && router && router->flowDocument()) {
        // Copied before the router's slot is emptied on the next line; the document is thereby
        // taken once and not offered again.
        storage::StoredDocument handed = *router->flowDocument();
        router->setFlowDocument(std::nullopt);
        m_chosen = handed;
        emit chosenChanged();
        co_await loadPages(std::move(handed));
    }
}

void ExtractPagesFlow::choose(const storage::StoredDocument& document)
{
    if (m_chosen)
        return;
    m_chosen = document;
    emit chosenChanged();
    // loadPages takes its document by value, so the task does not depend on the caller's reference
    // staying alive.
    m_tasks.spawn(loadPages(document));
}

concurrency::Task<void> ExtractPagesFlow::loadPages(storage::StoredDocument document)
{
    int count = 0;
    try {
        count = co_await m_services.engine.pageCount(kit::documentFile(m_services.store, document), std::nullopt);
    } catch (const concurrency::CancellationError&) {
        // A cancelled load must not look like a damaged file: rethrowing leaves the pages as they
        // were instead of resetting them to none.
        throw;
    } catch (const std::exception&) {
        count = 0;  // damaged, locked or empty: no pages and no message
    }
    // There is no suspension from here to the end, so the switch to the new pages happens in one
    // go. The model is reset last because its signals can make cells ask for thumbnails, and those
    // requests must already find the new m_open, the new generation and no old tasks.
    for (auto& [page, task] : m_thumbnailTasks)
        task.cancel();
    m_thumbnailTasks.clear();
    ++m_pagesGeneration;
    m_open = std::make_shared<OpenDocument>();
    m_open->file = kit::documentFile(m_services.store, document);
    m_pages->reset(count);
}

// The imported document goes to the front of the picker's list. It is also chosen, unless a choice
// was made while the import ran; then it just joins the list.
concurrency::Task<void> ExtractPagesFlow::importPicked(std::filesystem::path location)
{
    try {
        auto imported = co_await m_services.store.importExternalFile(location);
        m_documents.insert(m_documents.begin(), imported);
        m_picker->setDocuments(m_documents);
        if (!m_chosen) {
            m_chosen = imported;
            emit chosenChanged();
            co_await loadPages(std::move(imported));
        }
    } catch (const concurrency::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        setErrorMessage(design::userMessage(error));
    }
}

concurrency::Task<void> ExtractPagesFlow::loadThumbnail(int page)
{
    if (!m_chosen || m_pages->hasThumbnail(page) || page < 0 || page >= m_pages->count())
        co_return;
    // Both are taken before leaving the main thread. The shared pointer keeps this document alive
    // if loadPages replaces m_open meanwhile, and the generation tells afterwards whether that
    // happened.
    const std::uint64_t generation = m_pagesGeneration;
    const std::shared_ptr<OpenDocument> open = m_open;
    if (!open)
        co_return;
    // On the engine's executor, with every other engine call: the document is
    // opened once for all the pages rather than once a page.
    co_await concurrency::on(m_services.engine.executor());
    if (!open->tried) {
        open->tried = true;
        open->document = openOrNothing(open->file);
    }
    std::optional<std::vector<std::uint8_t>> png;
    if (open->document)
        if (const auto found = open->document->page(page))
            png = pdf::PDFEngine::thumbnailData(*found, kThumbnailSize);
    // Back to the main thread before touching the task map and the model, which belong to it.
    co_await concurrency::on(concurrency::MainExecutor::shared());
    m_thumbnailTasks.erase(page);
    // Pages counted again meanwhile: this picture belongs to no cell. A
    // failure leaves the cell's spinner.
    if (generation != m_pagesGeneration || !png)
        co_return;
    m_pages->setThumbnail(page,
                          QByteArray(reinterpret_cast<const char*>(png->data()), static_cast<qsizetype>(png->size())));
}

// erase returns 0 when the page was not selected, and only then is it inserted. A page outside the
// document is filtered out by setSelected.
void ExtractPagesFlow::toggle(int page)
{
    auto selected = m_pages->selected();
    if (!selected.erase(page))
        selected.insert(page);
    m_pages->setSelected(std::move(selected));
}

void ExtractPagesFlow::applyChip(PageChip chip) { m_pages->setSelected(chipSelection(chip, m_pages->count())); }

concurrency::Task<void> ExtractPagesFlow::extract()
{
    if (!m_chosen || selected().empty() || m_working)
        co_return;
    setWorking(true);
    // Copies, because the user can change the selection while the engine works; the result follows
    // what was selected at the start.
    const storage::StoredDocument source = *m_chosen;
    const std::set<int> pages = selected();
    const std::string name = foundation::localizedFormat("flow.extractPages.resultName", "%@ \u2014 Pages", source.name);
    const auto file = kit::documentFile(m_services.store, source);
    std::optional<storage::StoredDocument> first;
    try {
        if (m_splitsApart) {
            // Each page becomes a range from itself to itself, so pages {0, 4} give the ranges {0,
            // 0} and {4, 4}. The set's order makes the parts follow the source's page order.
            std::vector<pdf::PageRange> ranges;
            for (const int page : pages)
                ranges.push_back({page, page});
            const auto parts =
                co_await m_services.engine.split(file, pdf::SplitMode::ranges(std::move(ranges)), name, std::nullopt);
            for (const auto& part : parts) {
                // Each part takes its name from its file, while the single document below uses the
                // common name. The first import is kept for the arrival screen; the others simply
                // go into the library.
                auto imported = co_await m_import(part, part.stem().string(), source);
                if (!first)
                    first = std::move(imported);
            }
        } else {
            pdf::PageEditPlan plan;
            for (const int page : pages)
                plan.placements.push_back({page, 0});
            const auto made = co_await m_services.engine.applyEditPlan(file, std::move(plan), name, std::nullopt);
            first = co_await m_import(made, name, source);
        }
    } catch (const concurrency::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        // What came in before the failure stays in the library.
        setErrorMessage(design::userMessage(error));
        setWorking(false);
        co_return;
    }
    if (first)
        setSaved(std::move(*first));
    setWorking(false);
}

QString ExtractPagesFlow::title() const { return design::toQString(navigation::title(navigation::ToolFlowKind::split)); }
QObject* ExtractPagesFlow::pickerObject() const { return m_picker; }
QObject* ExtractPagesFlow::arrivalObject() const { return m_arrival; }

QVariantList ExtractPagesFlow::chipRows() const
{
    QVariantList rows;
    for (const PageChip chip : pageChips(m_pages->count()))
        rows.append(QVariantMap{{QStringLiteral("value"), design::toQString(rawValue(chip))},
                                {QStringLiteral("title"), design::toQString(chipTitle(chip))}});
    return rows;
}

QString ExtractPagesFlow::outcome() const { return design::toQString(outcomeText(selected(), m_splitsApart)); }

void ExtractPagesFlow::appear() { m_tasks.spawn(prepare()); }

void ExtractPagesFlow::chip(const QString& value)
{
    // A name that matches no chip leaves the selection alone.
    if (const auto chip = pageChipFromRawValue(value.toStdString()))
        applyChip(*chip);
}

// The entry in the task map stops a cell that reappears from starting a second task for the same
// page. loadThumbnail removes it when done, so after a failure the next showing asks again.
void ExtractPagesFlow::cellShown(int page)
{
    if (m_pages->hasThumbnail(page) || m_thumbnailTasks.contains(page))
        return;
    m_thumbnailTasks.emplace(page, m_tasks.spawn(loadThumbnail(page)));
}

void ExtractPagesFlow::cellHidden(int page)
{
    // Not made yet: nobody is waiting for it now.
    const auto found = m_thumbnailTasks.find(page);
    if (found == m_thumbnailTasks.end())
        return;
    found->second.cancel();
    m_thumbnailTasks.erase(found);
}

void ExtractPagesFlow::importFileUrls(const QStringList& files)
{
    // Closes the import state even when no usable file came back. Of several files the first is
    // imported.
    setImporting(false);
    const auto paths = kit::localPaths(files);
    if (paths.empty())
        return;
    m_tasks.spawn(importPicked(paths.front()));
}

void ExtractPagesFlow::startExtract()
{
    // Checked before spawning to avoid a pointless task; extract checks again because it can also
    // be called directly.
    if (!canExtract())
        return;
    m_tasks.spawn(extract());
}

}  // namespace quillo::flows
