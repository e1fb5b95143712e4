#pragma once

#include "quillo/storage/StoredDocument.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillo::share {

// Which library documents the share chooser has picked, with what its rows
// and bar show: the documents under each folder, how many of them are picked,
// the picked count and size. The documents are listed by path alone; their
// records (size, date, pages) are measured later, for picked ones only, so a
// large library costs no file read to open the chooser. The folder index is
// built once when the documents are set, and every toggle updates the counts
// of the document's folders, so no row or redraw walks the list again.
//
// Picked paths that name no listed document stay in the set but count
// nowhere and are never handed back.
class ShareSelection {
public:
    enum class Mark { none, some, all };

    // Every document the chooser may offer, by relative path; the picked set
    // stays, and every record measured before is dropped.
    void setDocuments(std::vector<std::string> relativePaths);
    std::size_t documentCount() const { return m_paths.size(); }
    // Takes the records found for the `asked` paths. An asked listed path
    // without a record is measured as gone: it stays listed and counted but
    // adds no size and is never handed back.
    void measure(const std::vector<std::string>& asked, std::vector<storage::StoredDocument> records);
    // The picked listed documents not measured yet, in list order.
    std::vector<std::string> unmeasuredPicks() const;

    // Replaces the whole picked set.
    void setPicked(std::set<std::string> relativePaths);
    const std::set<std::string>& picked() const { return m_picked; }

    bool isPicked(const std::string& relativePath) const { return m_picked.contains(relativePath); }
    void toggleDocument(const std::string& relativePath);
    // Clears every document under the folder when all of them are picked,
    // else picks them all.
    void toggleFolder(const std::string& folderPath);

    // Listed documents at any depth below the folder ("" is the root).
    std::size_t documentsUnder(const std::string& folderPath) const;
    Mark mark(const std::string& folderPath) const;

    std::size_t pickedCount() const { return pickedUnder(""); }
    // The size of the picked documents measured so far.
    std::int64_t pickedBytes() const { return m_pickedBytes; }
    // The measured picked documents, newest first, in list order among equal
    // dates; measure the picks first for all of them.
    std::vector<storage::StoredDocument> pickedDocuments() const;

private:
    struct Counts {
        std::vector<std::size_t> documents;  // indexes into m_paths
        std::size_t picked = 0;
    };
    std::size_t pickedUnder(const std::string& folderPath) const;
    std::int64_t bytesOf(std::size_t index) const;
    void recount();
    void adjust(std::size_t index, bool picked);

    std::vector<std::string> m_paths;
    std::unordered_map<std::string, std::size_t> m_indexByPath;
    // By index into m_paths, once measured: the record, or none when it was gone.
    std::unordered_map<std::size_t, std::optional<storage::StoredDocument>> m_measured;
    // Per folder path (and "" for the whole list): its documents and how many are picked.
    std::unordered_map<std::string, Counts> m_folders;
    std::set<std::string> m_picked;
    std::int64_t m_pickedBytes = 0;
};

// The chooser's texts: "Nothing chosen", "1 document", "%lld documents".
std::string chosenCountText(std::size_t count);
// A folder row's count: "Empty", "1 document", "%lld documents".
std::string folderCountText(std::size_t count);
// "1 page" for one page, "%lld pages" otherwise (0 included).
std::string sharePagesText(std::int64_t pageCount);

}  // namespace quillo::share
