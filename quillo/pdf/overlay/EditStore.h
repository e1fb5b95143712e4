#pragma once

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "quillo/pdf/overlay/DocumentEdit.h"
#include "quillo/storage/EditSidecars.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/StoredDocument.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::pdf {

// Why an edit could not be written (the sidecar reader reports with
// foundation::DecodingError, the file system with files::FileError).
enum class EditStoreError {
    numberNotFinite,  // an item holds an infinite or not-a-number value
};
std::string_view description(EditStoreError error);

class EditStoreFailure : public std::runtime_error {
public:
    EditStoreFailure(EditStoreError code, std::string member);
    EditStoreError code() const { return m_code; }
    const std::string& member() const { return m_member; }

private:
    EditStoreError m_code;
    std::string m_member;
};

// Keeps each library document's overlay items between editing sessions, in the
// library's hidden folder ".edits": one JSON sidecar per document, an untouched
// copy of the document in "originals" and the pictures of image items in
// "assets". A sidecar stays current while the library file keeps the byte
// size and modification date recorded at the editor's last save; when anything
// else changes the file, the next load starts again from it with no items.
//
// A sidecar is outside input (the documents folder also receives uploads): its
// original's name must be one plain file name and its asset names UUIDs, or the
// whole sidecar counts as unreadable; the store never follows a link out of
// ".edits" and never replaces or removes anything outside it.
//
// Sidecar names are unique per relative path: "a/b.pdf", "a_b.pdf" and
// "a.b.pdf" each get their own. A sidecar under the older shared name
// (slashes and dots both turned into "_") is still read, but adopted only by a
// document whose file it matches, so a neighbour's edits are never taken or
// thrown away.
//
// A serialised service: every operation starts on the store's executor and
// runs its file work there, one at a time.
class EditStore final : public storage::EditSidecars {
public:
    // --- the sidecar's JSON records ---
    struct StoredText {
        std::string string;
        double relativeSize = 0;
        std::uint32_t colorHex = 0;
        double opacity = 1;
        bool isBold = false;
        foundation::Json toJson() const;
        static StoredText fromJson(const foundation::Json& json);
    };
    struct StoredShape {
        std::string form;
        std::uint32_t colorHex = 0;
        double opacity = 1;
        double relativeLineWidth = 0;
        bool isFilled = false;
        foundation::Json toJson() const;
        static StoredShape fromJson(const foundation::Json& json);
    };
    struct StoredField {
        std::string shape;
        std::string name;
        std::string label;
        bool required = false;
        std::string defaultValue;
        std::vector<std::string> options;
        std::string exportValue;
        double fontSize = 0;
        bool isRTL = false;
        bool drawsBox = true;
        std::optional<std::int64_t> maxLength;
        foundation::Json toJson() const;
        static StoredField fromJson(const foundation::Json& json);
    };
    struct StoredItem {
        std::string id;
        std::string kind;  // "text", "tiled", "shape", "blur", "image", "field"
        double centerX = 0, centerY = 0, width = 0, height = 0, rotation = 0;
        std::optional<StoredText> text;
        std::optional<StoredShape> shape;
        std::optional<double> intensity;
        std::optional<double> spacing;
        std::optional<std::string> asset;  // "<UUID>.png" inside "assets"
        std::optional<StoredField> field;
        bool locked = false;
        bool isAnnotation = false;
        std::optional<std::string> annotationRole;
        foundation::Json toJson() const;
        static StoredItem fromJson(const foundation::Json& json);
    };
    struct FileStamp {
        std::int64_t size = 0;
        foundation::Date modified;
    };
    // The items a library file holds burnt in, with the file's stamp.
    struct StampedPages {
        std::map<std::string, std::vector<StoredItem>> pages;
        FileStamp stamp;
    };
    struct StoredEdit {
        std::string originalName;
        std::map<std::string, std::vector<StoredItem>> pages;
        std::optional<std::int64_t> fileSize;
        std::optional<foundation::Date> fileModified;
        // A save records its items before the library file is replaced; what
        // the file held until then stays here, so that a file still stamped
        // as before (the app stopped between the two steps) keeps its items.
        std::optional<StampedPages> previous;
        foundation::Json toJson() const;
        static StoredEdit fromJson(const foundation::Json& json);
    };

    explicit EditStore(storage::FileStore store);
    ~EditStore() override;
    EditStore(const EditStore&) = delete;
    EditStore& operator=(const EditStore&) = delete;

    // The app-wide store over FileStore::shared(), made on first use.
    static EditStore& shared();

    concurrency::SerialExecutor& executor() { return m_executor; }

    // --- operations (on the store's executor) ---

    // The document's items and the name of its original copy. Starts afresh
    // (a new copy of the library file, a sidecar without items) when there is
    // no current sidecar. File-system errors pass on.
    concurrency::Task<DocumentEdit> load(storage::StoredDocument document);
    // Records the items, stamped with the library file's current size and date.
    concurrency::Task<void> save(DocumentEdit edit, storage::StoredDocument document);
    // Records the items of a file about to replace the library file, stamped
    // with that file's size and date, and keeps the items the library file
    // holds now as the previous record: whether the replacement then happens
    // or not, the next load finds the record of the file that is there.
    concurrency::Task<void> saveReplacing(DocumentEdit edit, storage::StoredDocument document,
                                          std::filesystem::path replacement);
    // Never fail.
    concurrency::Task<void> discardEdits(storage::StoredDocument document) override;
    concurrency::Task<void> moveEdits(storage::StoredDocument from, storage::StoredDocument to) override;

    // --- the steps, synchronous; call them on the executor ---

    // Where a copy of that name lies inside "originals"; neither tested nor created.
    std::filesystem::path originalURL(std::string_view name) const;
    void ensureFolders() const;
    std::optional<FileStamp> fileStamp(const storage::StoredDocument& document) const;
    bool matchesFile(const StoredEdit& edit, const storage::StoredDocument& document) const;
    // The items the library file holds: the record's own, or its previous
    // ones when the file is still the one before the last save.
    std::optional<std::map<std::string, std::vector<StoredItem>>>
    pagesOfFile(const StoredEdit& edit, const storage::StoredDocument& document) const;
    std::map<std::string, std::vector<StoredItem>> storedPages(const OverlayPages& pages) const;
    OverlayPages overlayPages(const std::map<std::string, std::vector<StoredItem>>& pages) const;
    StoredItem storedItem(const OverlayItem& item) const;
    std::optional<OverlayItem> overlayItem(const StoredItem& item) const;

    // --- names ---

    std::filesystem::path editsFolder() const;
    // The document's sidecar, and the one the older naming gave it.
    std::filesystem::path sidecarURL(std::string_view relativePath) const;
    std::filesystem::path legacySidecarURL(std::string_view relativePath) const;
    // The injective stem: "%" "/" "." written as "%25" "%2F" "%2E"; a stem longer
    // than fits a file name is cut and ends in "%H" and a hash of the whole path.
    static std::string stem(std::string_view relativePath);
    // The older stem: "/" and then "." replaced by "_".
    static std::string legacyStem(std::string_view relativePath);
    // One file-name component that stays in its folder: not empty, not "." or
    // "..", no "/" or NUL, at most 255 bytes.
    static bool isPlainFileName(std::string_view name);

private:
    std::optional<StoredEdit> readSidecar(const std::filesystem::path& file) const;
    void writeSidecar(const StoredEdit& edit, const std::filesystem::path& file) const;
    bool foldersAreSafe() const;
    DocumentEdit startAfresh(const storage::StoredDocument& document) const;
    void saveNow(const DocumentEdit& edit, const storage::StoredDocument& document) const;
    void discardNow(const storage::StoredDocument& document) const;
    void moveNow(const storage::StoredDocument& from, const storage::StoredDocument& to) const;

    storage::FileStore m_store;
    concurrency::SerialExecutor m_executor;
};

}  // namespace quillo::pdf
