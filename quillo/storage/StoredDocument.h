#pragma once

#include "platform/foundation/Date.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillo::storage {

// One PDF of the library, as a listing saw it. Its identity is the relative
// path; equality covers every field, so a record of a file that changed since
// compares unequal to the old one.
struct StoredDocument {
    std::string relativePath;  // "Work/Scan 2.pdf", "/" between components
    std::string name;          // the file name without its last extension
    std::int64_t pageCount = 0;  // 0 when the file does not open as a PDF
    std::int64_t byteCount = 0;
    foundation::Date modified;

    const std::string& id() const { return relativePath; }
    // The file in FileStore::shared()'s documents folder. Services work on
    // their own FileStore and resolve the relative path through it.
    std::filesystem::path url() const;
    // The relative path without its last component ("" at the root).
    std::string folderPath() const;
    // In the vault: the relative path is "Locked" or starts with "Locked/".
    bool isInVault() const;
    // "05/03/2024 14:07  ·  1 page  ·  12 KB" in the user's locale, calendar
    // and time zone; without the pages when they could not be counted.
    std::string subtitle() const;

    friend bool operator==(const StoredDocument&, const StoredDocument&) = default;
};

// A sub-folder of the library.
struct Folder {
    std::string relativePath;  // no trailing "/"
    std::string name;          // the last path component
    bool isLocked = false;     // holds a ".locked" marker file directly
    std::int64_t documentCount = 0;  // direct entries named *.pdf in any case

    const std::string& id() const { return relativePath; }
    std::filesystem::path url() const;
    // The vault is the top-level folder "Locked", marker or not.
    bool isVault() const;
    // The vault's localised title, else the folder's name.
    std::string displayName() const;

    friend bool operator==(const Folder&, const Folder&) = default;
};

// Newest `modified` first; records with the same date keep their order.
void sortNewestFirst(std::vector<StoredDocument>& documents);

// The order a file browser shows names in: case-insensitive, runs of digits by
// their value ("Scan 2" before "Scan 10"); ties broken by the plain text so
// the order is total.
bool precedesInFileOrder(const std::string& a, const std::string& b);

}  // namespace quillo::storage

template <>
struct std::hash<quillo::storage::StoredDocument> {
    std::size_t operator()(const quillo::storage::StoredDocument& document) const noexcept;
};

template <>
struct std::hash<quillo::storage::Folder> {
    std::size_t operator()(const quillo::storage::Folder& folder) const noexcept;
};
