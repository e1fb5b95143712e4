#pragma once

#include "quillo/pdf/objects/PDFSource.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::pdf {

// Collects the object bodies of one change to a PDF and turns them into the
// bytes of an incremental update: the objects, a classic cross-reference
// section covering only them, and a trailer pointing back to the file's last
// section. A replaced object keeps the generation it has in the file, so that
// its "n g R" references still match; new objects get generation 0.
//
// An encrypted file is never updated: its new objects would be written in the
// clear. The constructor refuses it; PDFFileUpdate takes such files through a
// re-save instead.
class ObjectWriter {
public:
    // Throws PDFFormWriter::Failure::unsupportedLayout for an encrypted source.
    explicit ObjectWriter(const PDFSource& source);

    const PDFSource& source() const { return *m_source; }
    // The byte count of the file as read: the offset of the first appended byte.
    std::size_t startOffset() const { return m_startOffset; }
    bool empty() const { return m_pieces.empty(); }

    // The next number free for a new object; `takeNumber` hands it out and
    // moves on, so new objects are numbered consecutively above all in use.
    std::int64_t nextNumber() const { return m_nextNumber; }
    std::int64_t takeNumber() { return m_nextNumber++; }

    // Sets the body of an object: a number set before keeps its place in the
    // update and takes the new body; a new one goes last.
    void set(std::int64_t number, std::string body);
    // Replaces the body of a number set before; does nothing otherwise.
    void replace(std::int64_t number, std::string body);

    // The bytes of the update, for `trailer` (the source's, or a copy with
    // another /Info). Can be called more than once.
    std::string finish(const PDFSource::Trailer& trailer) const;

    // Appends `bytes` to the end of `file` and syncs it (unless `synced` is
    // false: the caller syncs the file itself); throws
    // std::filesystem::filesystem_error. Empty bytes leave the file alone,
    // whatever its state.
    static void append(std::string_view bytes, const std::filesystem::path& file, bool synced = true);

    // `dictionary` with `entry` added before its closing ">>"; unchanged when
    // the text holds no complete dictionary.
    static std::string addingEntry(std::string_view entry, std::string_view dictionary);
    // `dictionary` without `key` (no "/") and its value; white space around stays.
    static std::string removingKey(std::string_view key, std::string_view dictionary);

private:
    struct Piece {
        std::int64_t number;
        std::int64_t generation;
        std::string body;
    };

    const PDFSource* m_source;
    std::size_t m_startOffset;
    std::vector<Piece> m_pieces;
    std::int64_t m_nextNumber;
};

}  // namespace quillo::pdf
