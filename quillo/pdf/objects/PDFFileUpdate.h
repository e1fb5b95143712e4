#pragma once

#include "quillo/pdf/objects/ObjectWriter.h"
#include "quillo/pdf/objects/PDFSource.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quillo::pdf {

class PDFResaver;

struct UpdateOptions {
    // Re-saves files the object layer cannot update itself; without one such
    // files fail to open.
    PDFResaver* resaver = nullptr;
    // The document's password, for encrypted files.
    std::optional<std::string> password;
    // False when the caller syncs the updated file itself, with others it
    // wrote (a re-saved file is synced either way).
    bool synced = true;
};

// One change to a PDF file, from opening to writing. A plain file is read,
// updated by appending objects and left as it was when nothing is set. A file
// the reader cannot open (cross-reference streams, hybrids, a last
// "startxref" that misses its table) is re-saved into a private folder first,
// and an encrypted file is re-saved in the clear there and protected again
// after the change, so nothing is ever written unencrypted into it; either
// way the result replaces the file in one rename, keeping its permissions,
// and a failure leaves the file untouched.
class PDFFileUpdate {
public:
    // Throws PDFFormWriter::Failure::unsupportedLayout when the file cannot be
    // brought into a form that can be updated, and the file system's error
    // when it cannot be read.
    static PDFFileUpdate open(const std::filesystem::path& file, const UpdateOptions& options = {});

    PDFFileUpdate(PDFFileUpdate&&) noexcept;
    PDFFileUpdate& operator=(PDFFileUpdate&&) noexcept;
    ~PDFFileUpdate();

    const PDFSource& source() const;
    ObjectWriter& writer();
    // True when the file had to be re-saved before it could be updated.
    bool resaved() const;

    // Writes the objects set in the writer, with `trailer` (the source's or a
    // copy of it); nothing set leaves the file as it was. Throws the file
    // system's error, or unsupportedLayout when the protection cannot be put
    // back (the file then stays as it was).
    void commit(const PDFSource::Trailer& trailer);

private:
    struct Impl;
    explicit PDFFileUpdate(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace quillo::pdf
