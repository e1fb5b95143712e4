/*
 * Keeps a chooser's picks and its per-folder counts in step, so that asking for a count or a mark
 * is one lookup. setDocuments() builds the folder index; from then on each toggle changes m_picked
 * first and then has adjust() move the counts of the folders above that document and the byte
 * total. Replacing the list or the whole picked set goes through recount() instead. Sizes arrive
 * later through measure(), which corrects the byte total for documents already picked. Documents
 * are held as indexes into m_paths, valid until the next setDocuments().
 */
#include "quillo/share/ShareSelection.h"

#include "platform/foundation/Localized.h"

namespace quillo::share {

namespace {

// Every folder the document lies under, the root "" first.
template <class Visit>
void forEachFolder(const std::string& relativePath, Visit visit)
{
    // "a/b/c.pdf" visits "", "a" and "a/b". The file name is not visited, since no slash follows
    // it.
    visit(std::string());
    for (std::size_t slash = relativePath.find('/'); slash != std::string::npos;
         slash = relativePath.find('/', slash + 1))
        visit(relativePath.substr(0, slash));
}

}  // namespace

void ShareSelection::setDocuments(std::vector<std::string> relativePaths)
{
    m_paths = std::move(relativePaths);
    // The maps below hold positions in the old m_paths, so none of them may outlive it.
    m_indexByPath.clear();
    m_measured.clear();
    m_folders.clear();
    m_indexByPath.reserve(m_paths.size());
    // The documents of one folder count in the same folders: find those once a
    // folder (the map's elements stay where they are as it grows).
    std::unordered_map<std::string_view, std::vector<Counts*>> foldersOfParent;
    for (std::size_t i = 0; i < m_paths.size(); ++i) {
        const std::string& path = m_paths[i];
        if (!m_indexByPath.emplace(path, i).second)
            continue;  // a second listing of one path counts once
        // A path without a slash has the empty parent, whose chain is the root alone. The view
        // points into m_paths, which must not change while foldersOfParent is in use.
        const std::size_t slash = path.rfind('/');
        const std::string_view parent(path.data(), slash == std::string::npos ? 0 : slash);
        const auto [entry, isNew] = foldersOfParent.try_emplace(parent);
        // A reference of its own for the lambda: clang 14 captures no structured binding.
        std::vector<Counts*>& chain = entry->second;
        if (isNew)
            forEachFolder(path, [&](const std::string& folder) { chain.push_back(&m_folders[folder]); });
        for (Counts* counts : chain)
            counts->documents.push_back(i);
    }
    // The folders were made anew with picked at 0 while m_picked survived, so its counts are put
    // back here. The byte total becomes 0, as nothing is measured yet.
    recount();
}

void ShareSelection::measure(const std::vector<std::string>& asked, std::vector<storage::StoredDocument> records)
{
    // The keys and pointers refer into `records`, so it must stay untouched until the loop below
    // has copied what it needs. Of two records for one path the first is used.
    std::unordered_map<std::string_view, const storage::StoredDocument*> found;
    for (const auto& record : records)
        found.emplace(record.relativePath, &record);
    for (const std::string& path : asked) {
        const auto listed = m_indexByPath.find(path);
        if (listed == m_indexByPath.end())
            continue;
        const std::size_t index = listed->second;
        const bool picked = m_picked.contains(path);
        // The old size leaves the total before the record changes and the new one joins it after.
        // A picked document remeasured from 100 to 250 bytes thus moves the total by 150, and
        // asking twice for one path adds nothing twice.
        if (picked)
            m_pickedBytes -= bytesOf(index);
        // This makes the entry even when no record was found; its presence is what keeps
        // unmeasuredPicks() from naming the document again.
        auto& measured = m_measured[index];
        if (const auto record = found.find(path); record != found.end())
            measured = *record->second;
        else
            measured.reset();
        if (picked)
            m_pickedBytes += bytesOf(index);
    }
}

std::vector<std::string> ShareSelection::unmeasuredPicks() const
{
    std::vector<std::string> out;
    // The root's list has each distinct path once, in list order. There is no root entry when no
    // documents were set.
    const auto all = m_folders.find(std::string());
    if (all == m_folders.end())
        return out;
    for (const std::size_t index : all->second.documents)
        if (!m_measured.contains(index) && m_picked.contains(m_paths[index]))
            out.push_back(m_paths[index]);
    return out;
}

std::int64_t ShareSelection::bytesOf(std::size_t index) const
{
    const auto measured = m_measured.find(index);
    // A document not measured yet and one measured as gone both weigh 0.
    return measured != m_measured.end() && measured->second ? measured->second->byteCount : 0;
}

void ShareSelection::setPicked(std::set<std::string> relativePaths)
{
    m_picked = std::move(relativePaths);
    recount();
}

void ShareSelection::recount()
{
    // Counts start from zero because adjust() only adds or takes away one step.
    for (auto& [path, counts] : m_folders)
        counts.picked = 0;
    m_pickedBytes = 0;
    for (const std::string& path : m_picked)
        if (const auto found = m_indexByPath.find(path); found != m_indexByPath.end())
            adjust(found->second, true);
}

// Must run exactly once for each real change of a listed path in m_picked: a second removal would
// wrap the unsigned count below zero. The bytes taken away match those added because measure()
// corrects the total whenever a picked document's size changes.
void ShareSelection::adjust(std::size_t index, bool picked)
{
    forEachFolder(m_paths[index], [&](const std::string& folder) {
        auto& counts = m_folders[folder];
        counts.picked = picked ? counts.picked + 1 : counts.picked - 1;
    });
    m_pickedBytes += picked ? bytesOf(index) : -bytesOf(index);
}

void ShareSelection::toggleDocument(const std::string& relativePath)
{
    const auto found = m_indexByPath.find(relativePath);
    const bool listed = found != m_indexByPath.end();
    if (m_picked.erase(relativePath) > 0) {
        // A path that is not listed has no index, so only the set changes.
        if (listed)
            adjust(found->second, false);
        return;
    }
    m_picked.insert(relativePath);
    if (listed)
        adjust(found->second, true);
}

void ShareSelection::toggleFolder(const std::string& folderPath)
{
    const auto found = m_folders.find(folderPath);
    if (found == m_folders.end())
        return;
    // Decided once before the loop, which changes the counts it rests on. With 1 of 3 documents
    // picked the mark is `some`, so the other two are added; the next toggle finds `all` and
    // clears the three.
    const bool clear = mark(folderPath) == Mark::all;
    // adjust() reaches the folders through operator[]: walk a copy of the list.
    const std::vector<std::size_t> under = found->second.documents;
    for (const std::size_t index : under) {
        const std::string& path = m_paths[index];
        // Only a path that really entered or left the set reaches adjust(), so one already picked
        // is not counted twice.
        if (clear ? m_picked.erase(path) > 0 : m_picked.insert(path).second)
            adjust(index, !clear);
    }
}

std::size_t ShareSelection::documentsUnder(const std::string& folderPath) const
{
    const auto found = m_folders.find(folderPath);
    return found == m_folders.end() ? 0 : found->second.documents.size();
}

std::size_t ShareSelection::pickedUnder(const std::string& folderPath) const
{
    const auto found = m_folders.find(folderPath);
    return found == m_folders.end() ? 0 : found->second.picked;
}

ShareSelection::Mark ShareSelection::mark(const std::string& folderPath) const
{
    const std::size_t under = documentsUnder(folderPath);
    const std::size_t picked = pickedUnder(folderPath);
    // Without the test for `under`, an unknown folder would compare 0 with 0 and show as fully
    // picked.
    if (under > 0 && picked == under)
        return Mark::all;
    return picked > 0 ? Mark::some : Mark::none;
}

std::vector<storage::StoredDocument> ShareSelection::pickedDocuments() const
{
    std::vector<storage::StoredDocument> out;
    out.reserve(pickedCount());
    const auto all = m_folders.find(std::string());
    if (all == m_folders.end())
        return out;
    for (const std::size_t index : all->second.documents) {
        const auto measured = m_measured.find(index);
        // Picks not measured yet, or measured as gone, have no record to hand back and are passed
        // over.
        if (measured != m_measured.end() && measured->second && m_picked.contains(m_paths[index]))
            out.push_back(*measured->second);
    }
    storage::sortNewestFirst(out);
    return out;
}

std::string chosenCountText(std::size_t count)
{
    if (count == 0)
        return foundation::localized("networkShare.nothingChosen", "Nothing chosen");
    if (count == 1)
        return foundation::localized("networkShare.oneDocument", "1 document");
    return foundation::localizedFormat("networkShare.documentsCountFormat", "%lld documents", count);
}

std::string folderCountText(std::size_t count)
{
    if (count == 0)
        return foundation::localized("networkShare.folderEmpty", "Empty");
    // Only the text for zero differs from the chooser's own count.
    return chosenCountText(count);
}

std::string sharePagesText(std::int64_t pageCount)
{
    if (pageCount == 1)
        return foundation::localized("networkShare.onePage", "1 page");
    return foundation::localizedFormat("networkShare.pagesCountFormat", "%lld pages", pageCount);
}

}  // namespace quillo::share
