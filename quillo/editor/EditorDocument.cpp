/*
 * Saves an editing session and carries out its whole-document changes. Drawn items and form fields
 * are written into a new file made from the untouched copy, which then replaces the library file.
 * Page changes run an engine operation on the untouched copy, put the result in its place, move
 * the items of the current pages and of the undo history to match, and then save. Page sizes must
 * be read before the operation, because replacing the copy loads them anew while the items are
 * still expressed against the old ones.
 */
#include "quillo/editor/EditorDocument.h"

#include "quillo/editor/EditorSession.h"

#include "platform/foundation/FaultPoint.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Formatters.h"
#include "platform/foundation/Localized.h"
#include "quillo/design/ErrorText.h"
#include "quillo/pdf/engine/Compression.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageEdits.h"
#include "quillo/pdf/engine/PaperFit.h"
#include "quillo/pdf/engine/PaperSize.h"
#include "quillo/pdf/overlay/EditStore.h"
#include "quillo/pdf/overlay/OverlayItem.h"
#include "quillo/record/RecordEvent.h"
#include "quillo/storage/DocumentStore.h"

#include <algorithm>
#include <cmath>

namespace quillo::editor {

using foundation::localized;
using foundation::localizedFormat;
using Path = std::filesystem::path;

namespace {

// A page missing from the map is taken as 595 by 842, so its items can still be mapped.
graphics::Size sizeOf(const std::map<std::int64_t, graphics::Size>& sizes, std::int64_t page)
{
    const auto found = sizes.find(page);
    return found == sizes.end() ? graphics::Size{595, 842} : found->second;
}

// Brings an angle into the range above -180 up to and including 180: 270 becomes -90, and -180
// becomes 180. std::fmod keeps the sign of its input, hence the two branches.
double normalizedDegrees(double degrees)
{
    double r = std::fmod(degrees, 360.0);
    if (r > 180)
        r -= 360;
    else if (r <= -180)
        r += 360;
    return r;
}

// The turn a page takes when the engine adds `degrees` to its rotation: the
// sum is brought down to a multiple of 90.
int effectiveTurn(int degrees)
{
    // The remainder of a negative number is negative in C++, so 360 is added before the second
    // remainder: -90 gives 270. The division then drops what lies past a quarter turn, so 100
    // gives 90.
    const int normalized = ((degrees % 360) + 360) % 360;
    return normalized / 90 * 90;
}

}  // namespace

// Centres and sizes are fractions of the page, so a quarter turn, which swaps the page's sides,
// changes the fractions even where the size in points stays the same.
std::vector<OverlayItem> turnedItems(const std::vector<OverlayItem>& items, int degrees, graphics::Size before)
{
    const int q = effectiveTurn(degrees) / 90;
    // The negated comparisons also catch NaN, which would otherwise reach the divisions below.
    if (q == 0 || !(before.width > 0) || !(before.height > 0))
        return items;
    const graphics::Size after = q % 2 ? graphics::Size{before.height, before.width} : before;
    std::vector<OverlayItem> out = items;
    for (auto& item : out) {
        const auto [x, y] = item.center;
        // With y running downwards, a clockwise quarter turn takes the centre (0.2, 0.1) to (0.9,
        // 0.2), a half turn to (0.8, 0.9) and three quarters to (0.1, 0.8).
        switch (q) {
        case 1: item.center = {1 - y, x}; break;
        case 2: item.center = {1 - x, 1 - y}; break;
        default: item.center = {y, 1 - x}; break;
        }
        if (item.isBlur()) {
            // A blur is cut from the page along its unturned box: it keeps
            // its rotation and takes the turned box, the same region.
            if (q % 2)
                item.size = {item.size.height, item.size.width};
        } else {
            // Goes through points and back: on a 600 by 800 page a width of 0.5 is 300 points,
            // which is 0.375 of the turned page's width of 800.
            item.size = {item.size.width * before.width / after.width, item.size.height * before.height / after.height};
            // The turn is added to the item's own angle and wrapped: 170 plus 90 is 260, stored as
            // -100.
            item.rotation = normalizedDegrees(item.rotation + 90.0 * q);
        }
    }
    return out;
}

std::vector<OverlayItem> refittedItems(const std::vector<OverlayItem>& items, graphics::Size before,
                                       pdf::PaperSize size, pdf::PaperFit fit)
{
    if (!(before.width > 0) || !(before.height > 0))
        return items;
    // The last argument, 0, must match the one changePaperSize passes to fitToPaper, or the items
    // would be placed for a different layout than the one drawn.
    const auto [sheet, content] = pdf::PDFEngine::paperPlacement(before, size, fit, 0);
    // The page is scaled evenly, so the width alone gives the scale. A 600 by 800 page drawn 300
    // by 400 on a 400 by 500 sheet has scale 0.5 and a side ratio of 0.5 * 600 / 400 = 0.75.
    const double scale = content.width / before.width;
    // Text sizes and line widths are fractions of the shorter side.
    const double sideRatio =
        scale * std::min(before.width, before.height) / std::min(sheet.width, sheet.height);
    std::vector<OverlayItem> out = items;
    for (auto& item : out) {
        // Maps the fraction into the content box, then back to a fraction of the sheet: with the
        // content 300 wide at x 50 on a sheet 400 wide, 0.1 becomes (50 + 30) / 400 = 0.2.
        item.center = {(content.x + item.center.x * content.width) / sheet.width,
                       (content.y + item.center.y * content.height) / sheet.height};
        item.size = {item.size.width * content.width / sheet.width, item.size.height * content.height / sheet.height};
        // Only these three kinds have a relative measure adjusted here; the others change just
        // their centre and size.
        if (auto* text = std::get_if<OverlayItem::Text>(&item.kind))
            text->style.relativeSize *= sideRatio;
        else if (auto* tiled = std::get_if<OverlayItem::TiledText>(&item.kind))
            tiled->style.relativeSize *= sideRatio;
        else if (auto* shape = std::get_if<OverlayItem::Shape>(&item.kind))
            shape->style.relativeLineWidth *= sideRatio;
    }
    return out;
}

void EditorDocument::remapAllPages(const PageRemap& remap)
{
    // Snapshots share their page lists: a list met again on the same page is
    // mapped once, and the copies stay shared.
    std::map<std::pair<const void*, std::int64_t>, std::pair<std::int64_t, ItemList>> done;
    auto mapAll = [&](const EditorPages& pages) {
        EditorPages out;
        for (const auto& [page, list] : pages) {
            // The page is part of the key because the same list may be mapped differently on
            // another page.
            const auto key = std::make_pair(static_cast<const void*>(&list.items()), page);
            auto found = done.find(key);
            if (found == done.end())
                found = done.emplace(key, remap(page, list)).first;
            out.insert_or_assign(found->second.first, found->second.second);
        }
        return out;
    };
    // The current pages and the history go through the same lambda and so the same table, which
    // keeps lists shared between them shared afterwards.
    m_session.setPages(mapAll(m_session.pages()));
    m_session.m_editHistory.remapPages(mapAll);
    m_session.notify(EditorProperty::undoStack);
    m_session.notify(EditorProperty::redoStack);
}

concurrency::Task<void> EditorDocument::save()
{
    if (!m_session.m_edit || !m_session.originalURL()) {
        // Without an edit nothing could be saved and kept editable; say so
        // rather than leave the user thinking the work is safe.
        if (!m_session.m_edit)
            m_session.setErrorMessage(design::userMessage(EditorError::editsUnavailable));
        co_return;
    }
    // Text editing ends before the snapshot is taken, so what that leaves in the pages is part of
    // the save.
    m_session.endTextEditing();
    const EditorPages snapshot = m_session.pages();
    // Read together with the snapshot, before the first suspension, so the comparison at the end
    // can tell whether the pages changed meanwhile.
    const std::uint64_t revision = m_session.m_revision;
    m_session.m_edit = pdf::DocumentEdit{m_session.m_edit->originalName, overlayPages(snapshot)};
    m_session.notify(EditorProperty::edit);
    const pdf::DocumentEdit edit = *m_session.m_edit;
    const Path original = *m_session.originalURL();
    const std::string name = m_session.name();
    const storage::StoredDocument document = m_session.stored();
    m_session.setWorking(true);

    std::exception_ptr failure;
    try {
        // Fields are left out of the burn and added afterwards as form fields. A page holding only
        // fields gets no entry here.
        pdf::OverlayPages burn;
        bool anyItem = false;
        for (const auto& [page, list] : snapshot) {
            anyItem = anyItem || !list.empty();
            std::vector<OverlayItem> drawn;
            for (const auto& item : list)
                if (!item.isField())
                    drawn.push_back(item);
            if (!drawn.empty())
                burn.emplace(page, std::move(drawn));
        }
        // The path is handed from step to step: drawn items are rendered first, then the fields
        // are added to that result rather than to the original.
        Path source = original;
        bool made = false;
        if (anyItem && !burn.empty()) {
            source = co_await m_session.services().engine.renderOverlays(std::move(burn), source, std::nullopt, name);
            made = true;
        }
        // The fields of the snapshot, not of the pages as they are now: what
        // the sidecar records is what the file holds.
        auto snapshotFields = EditorSession::fields(snapshot);
        if (anyItem && !snapshotFields.empty()) {
            source = co_await m_session.services().engine.addFormFields(std::move(snapshotFields), source,
                                                                        std::nullopt, name);
            made = true;
            if (m_session.services().usage)
                m_session.services().usage(record::RecordEvent::createdForm());
        }
        // With nothing to draw and no fields, for example after a page turn in a document without
        // items, a copy stands in for the made file, so the steps below are never handed the
        // untouched original itself.
        if (!made) {
            const Path copy = m_session.services().files.temporaryURL(name, "pdf");
            foundation::files::copy(original, copy);
            source = copy;
        }
        foundation::faultPoint("editor.written");
        // The record first, then the file: stopped between the two, the
        // library still holds the old file, which the record's previous
        // items describe, and the original stays the untouched one.
        co_await m_session.services().edits.saveReplacing(edit, document, source);
        foundation::faultPoint("editor.recorded");
        co_await m_session.services().documents.replaceContents(document, source);
        foundation::faultPoint("editor.replaced");
        if (anyItem && m_session.services().usage)
            m_session.services().usage(record::RecordEvent::edited());
    } catch (...) {
        failure = std::current_exception();
    }
    // Returning here skips the clearing of the unsaved mark below.
    if (failure) {
        m_session.fail(failure);
        co_return;
    }
    // Edits made while the save ran are not in the file: they stay unsaved.
    if (m_session.m_revision == revision)
        m_session.assign(m_session.m_hasUnsavedChanges, false, EditorProperty::hasUnsavedChanges);
    m_session.setSelection(std::nullopt);
    m_session.play(EditorHaptic::success);
    m_session.setWorking(false);
}

// Swaps the file in first, then refreshes what the session derives from it: page count, pictures,
// page sizes and the visible page.
concurrency::Task<void> EditorDocument::replaceOriginal(Path file)
{
    if (!m_session.originalURL())
        co_return;
    storage::FileStore::replaceItem(*m_session.originalURL(), file);
    try {
        const std::int64_t count =
            co_await m_session.services().engine.pageCount(*m_session.originalURL(), std::nullopt);
        m_session.assign(m_session.m_pageCount, count, EditorProperty::pageCount);
    } catch (const std::exception&) {
        // The count stays as it was.
    }
    // The held pictures show the old pages, so they are dropped before the visible page is
    // rendered again.
    m_session.m_pictures.clear();
    co_await m_session.loadPageSizes();
    co_await m_session.render(m_session.visiblePage());
    // The library file does not hold the new pages yet; callers follow with a save, which clears
    // this mark.
    m_session.markChanged();
}

// Both callables are taken by value, so they live in the coroutine's frame across its suspensions,
// together with all they captured.
concurrency::Task<bool> EditorDocument::transform(Operation operation, PageRemap remap)
{
    if (!m_session.originalURL())
        co_return false;
    m_session.setWorking(true);
    std::exception_ptr failure;
    try {
        const Path result = co_await operation(*m_session.originalURL(), m_session.name());
        co_await replaceOriginal(result);
    } catch (...) {
        failure = std::current_exception();
    }
    // Leaves before the remap, so a failed operation does not move the items.
    if (failure) {
        m_session.fail(failure);
        co_return false;
    }
    // Without a remap the items keep their page index and their place, which suits operations that
    // leave existing pages where they are.
    if (remap)
        remapAllPages(remap);
    m_session.setWorking(false);
    co_await save();
    // A save that fails reports that itself; the result here speaks only for the page change.
    co_return true;
}

// Does not go through transform, because it needs the byte counts for its message and must skip
// both replacement and save when the engine kept the original.
concurrency::Task<void> EditorDocument::compress()
{
    if (!m_session.originalURL())
        co_return;
    m_session.setWorking(true);
    std::exception_ptr failure;
    pdf::CompressionResult result;
    try {
        result = co_await m_session.services().engine.compress(
            *m_session.originalURL(), pdf::CompressionLevel::balanced, m_session.name(), std::nullopt);
        if (!result.keptOriginal)
            co_await replaceOriginal(result.url);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        m_session.fail(failure);
        co_return;
    }
    if (result.keptOriginal) {
        m_session.setWorking(false);
        m_session.setStatusMessage(
            localized("editor.status.alreadySmall", "Already as small as it gets — nothing to save."));
        co_return;
    }
    m_session.setWorking(false);
    co_await save();
    // Whole percent, rounded down: 1000 bytes brought to 640 gives 360 * 100 / 1000 = 36. A file
    // that grew counts as 0, and an original of zero bytes avoids the division.
    const std::int64_t saved = result.originalByteCount >= 1
        ? std::max<std::int64_t>(result.originalByteCount - result.compressedByteCount, 0) * 100 /
            result.originalByteCount
        : 0;
    m_session.setStatusMessage(localizedFormat("editor.status.compressionResult", "%@ → %@, %lld%% smaller.",
                                     foundation::formatByteCount(result.originalByteCount),
                                     foundation::formatByteCount(result.compressedByteCount), saved));
}

concurrency::Task<void> EditorDocument::changePaperSize(pdf::PaperSize size, pdf::PaperFit fit)
{
    auto& engine = m_session.services().engine;
    // Copied before the operation, since the remap runs after the session has loaded the new
    // sizes.
    const auto sizes = m_session.pointSizes();
    Operation operation = [&engine, size, fit](Path original, std::string name) {
        return engine.fitToPaper(std::move(original), size, fit, 0, std::move(name), std::nullopt);
    };
    PageRemap remap = [sizes, size, fit](std::int64_t page, const ItemList& list) {
        return std::pair(page, ItemList(refittedItems(list.items(), sizeOf(sizes, page), size, fit)));
    };
    const bool done = co_await transform(std::move(operation), std::move(remap));
    if (done)
        m_session.setStatusMessage(localizedFormat("editor.status.resizedTo", "Every page is now %@ (%@).",
                                                   pdf::title(size), pdf::dimensionLabel(size)));
}

concurrency::Task<void> EditorDocument::rotatePage(std::int64_t page, int degrees)
{
    pdf::PageEditPlan plan;
    // The plan names every page in its present order, with a turn of 0 for those that stay as they
    // are.
    for (std::int64_t i = 0; i < m_session.pageCount(); ++i)
        plan.placements.push_back({static_cast<int>(i), i == page ? degrees : 0});
    auto& engine = m_session.services().engine;
    const auto sizes = m_session.pointSizes();
    Operation operation = [&engine, plan](Path original, std::string name) {
        return engine.applyEditPlan(std::move(original), plan, std::move(name), std::nullopt);
    };
    PageRemap remap = [sizes, page, degrees](std::int64_t index, const ItemList& list) {
        // Other pages hand back their list untouched.
        if (index != page)
            return std::pair(index, list);
        return std::pair(index, ItemList(turnedItems(list.items(), degrees, sizeOf(sizes, index))));
    };
    co_await transform(std::move(operation), std::move(remap));
}

concurrency::Task<void> EditorDocument::rotateAllPages(int degrees)
{
    pdf::PageEditPlan plan;
    for (std::int64_t i = 0; i < m_session.pageCount(); ++i)
        plan.placements.push_back({static_cast<int>(i), degrees});
    auto& engine = m_session.services().engine;
    const auto sizes = m_session.pointSizes();
    Operation operation = [&engine, plan](Path original, std::string name) {
        return engine.applyEditPlan(std::move(original), plan, std::move(name), std::nullopt);
    };
    PageRemap remap = [sizes, degrees](std::int64_t page, const ItemList& list) {
        // Each page is turned against its own size, so documents with mixed page sizes keep their
        // items in place.
        return std::pair(page, ItemList(turnedItems(list.items(), degrees, sizeOf(sizes, page))));
    };
    co_await transform(std::move(operation), std::move(remap));
}

concurrency::Task<void> EditorDocument::makeSearchable()
{
    auto& engine = m_session.services().engine;
    Operation operation = [&engine](Path original, std::string name) {
        return engine.makeSearchable(std::move(original), std::move(name), std::nullopt);
    };
    co_await transform(std::move(operation));
}

concurrency::Task<void> EditorDocument::insertBlankPage()
{
    auto& engine = m_session.services().engine;
    // The new page follows the visible one: on the last of three pages, index 2, it goes in at 3,
    // the end. The inner maximum keeps the upper bound from falling below 0, which std::clamp
    // requires.
    const std::int64_t at =
        std::clamp<std::int64_t>(m_session.visiblePage() + 1, 0, std::max<std::int64_t>(m_session.pageCount(), 0));
    Operation operation = [&engine, at](Path original, std::string name) {
        return engine.insertBlankPage(std::move(original), static_cast<int>(at), std::nullopt, std::move(name));
    };
    // The pages after the new one keep their items: they move up one index.
    PageRemap remap = [at](std::int64_t page, const ItemList& list) {
        return std::pair(page >= at ? page + 1 : page, list);
    };
    co_await transform(std::move(operation), std::move(remap));
}

concurrency::Task<void> EditorDocument::addImagePages(std::vector<std::vector<std::uint8_t>> images)
{
    // No images means no replacement and no save.
    if (images.empty())
        co_return;
    auto& engine = m_session.services().engine;
    Operation operation = [&engine, images = std::move(images)](Path original, std::string name) {
        return engine.appendImages(images, std::move(original), std::nullopt, std::move(name));
    };
    // No remap is passed, so items stay on their present page indices.
    co_await transform(std::move(operation));
}

concurrency::Task<void> EditorDocument::rename(std::string newName)
{
    std::exception_ptr failure;
    std::optional<storage::StoredDocument> renamed;
    try {
        renamed = co_await m_session.services().documents.rename(m_session.stored(), std::move(newName));
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed rename only shows its message; the stored document and the name stay as they were.
    if (failure) {
        m_session.setErrorMessage(design::userMessage(failure));
        co_return;
    }
    // Later saves pass the stored document to the library, so it must be the renamed one.
    m_session.assign(m_session.m_stored, *renamed, EditorProperty::stored);
    m_session.assign(m_session.m_name, renamed->name, EditorProperty::name);
}

}  // namespace quillo::editor
