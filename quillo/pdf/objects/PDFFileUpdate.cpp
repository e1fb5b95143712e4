/*
 * Carries one change to a PDF from reading to writing, along one of two paths. `open` reads a
 * plain file directly, and `commit` then appends to it in place. Otherwise `open` works on a clear
 * copy in a private folder, and `commit` updates that copy, protects it again if needed and
 * renames it over the original. `Impl` holds the state of both paths, and an empty `workFolder`
 * marks the direct one. An object is good for one commit, because the writer's offsets count from
 * the size at opening.
 */
#include "quillo/pdf/objects/PDFFileUpdate.h"

#include "platform/foundation/Files.h"
#include "quillo/pdf/objects/PDFFormWriter.h"
#include "quillo/pdf/objects/PDFResaver.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace quillo::pdf {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void updateUnsupported()
{
    throw PDFFormWriter::Failure::unsupportedLayout();
}

// A folder only we can enter (mode 0700), beside `file` so that the result
// can be renamed over it.
fs::path makePrivateFolder(const fs::path& file)
{
    // A bare file name has no parent path, so the current folder stands in. A rename works only
    // within one file system, hence a folder next to the file.
    const fs::path parent = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::string pattern = (parent / ".quillo-update-XXXXXX").string();
    // `mkdtemp` replaces the X's in the string itself, so afterwards `pattern` holds the real
    // name.
    if (!::mkdtemp(pattern.data()))
        throw fs::filesystem_error("cannot create a private folder for the update", parent,
            std::error_code(errno, std::generic_category()));
    return pattern;
}

}  // namespace

// The writer points into the source. Both are on the heap, so moving a PDFFileUpdate doesn't
// disturb that pointer, and the writer is declared last so that it goes first.
struct PDFFileUpdate::Impl {
    fs::path file;
    UpdateOptions options;
    bool encrypted = false;
    fs::path workFolder;  // empty unless the file was re-saved
    fs::path clearCopy;
    std::unique_ptr<PDFSource> source;
    std::unique_ptr<ObjectWriter> writer;

    // Also runs when `open` or `commit` throws, so the clear copy doesn't outlive the update. The
    // error code overload is used because a destructor must not throw.
    ~Impl()
    {
        if (!workFolder.empty()) {
            std::error_code ignored;
            fs::remove_all(workFolder, ignored);
        }
    }

    void openResaved()
    {
        if (!options.resaver)
            updateUnsupported();
        // Stored before the re-save starts, so that the destructor also removes a half-written
        // copy.
        workFolder = makePrivateFolder(file);
        clearCopy = workFolder / "clear.pdf";
        if (!options.resaver->resave({ file, clearCopy, options.password, std::nullopt }))
            updateUnsupported();
        try {
            source = std::make_unique<PDFSource>(PDFSource::open(clearCopy));
        } catch (const fs::filesystem_error&) {
            updateUnsupported();  // the re-saver said it wrote a file it did not write
        }
        if (source->trailer().encrypted)
            updateUnsupported();  // the re-save did not decrypt
        writer = std::make_unique<ObjectWriter>(*source);
    }
};

PDFFileUpdate::PDFFileUpdate(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

PDFFileUpdate::PDFFileUpdate(PDFFileUpdate&&) noexcept = default;
PDFFileUpdate& PDFFileUpdate::operator=(PDFFileUpdate&&) noexcept = default;
PDFFileUpdate::~PDFFileUpdate() = default;

// File system errors from the first read go straight to the caller; only a layout failure leads to
// the re-save.
PDFFileUpdate PDFFileUpdate::open(const fs::path& file, const UpdateOptions& options)
{
    auto impl = std::make_unique<Impl>();
    impl->file = file;
    impl->options = options;

    try {
        impl->source = std::make_unique<PDFSource>(PDFSource::open(file));
        // The check comes before the writer is made, because ObjectWriter's constructor throws for
        // an encrypted source.
        if (!impl->source->trailer().encrypted) {
            impl->writer = std::make_unique<ObjectWriter>(*impl->source);
            return PDFFileUpdate(std::move(impl));
        }
        impl->encrypted = true;
        impl->source.reset();
    } catch (const PDFFormWriter::Failure&) {
        // A file that cannot be read again is taken for encrypted: the safe side.
        try {
            // With no parsed trailer to ask, the raw bytes decide whether `commit` has to protect
            // the result again.
            impl->encrypted = PDFSource::mentionsEncryption(foundation::files::readFile(file));
        } catch (const std::exception&) {
            impl->encrypted = true;
        }
    }
    impl->openResaved();
    return PDFFileUpdate(std::move(impl));
}

const PDFSource& PDFFileUpdate::source() const
{
    return *m_impl->source;
}

ObjectWriter& PDFFileUpdate::writer()
{
    return *m_impl->writer;
}

bool PDFFileUpdate::resaved() const
{
    return !m_impl->workFolder.empty();
}

// `trailer` has to derive from `source()`: its /Prev offset must fit the file that is appended to,
// and after a re-save that is the clear copy, not the original.
void PDFFileUpdate::commit(const PDFSource::Trailer& trailer)
{
    Impl& d = *m_impl;
    // Leaves the original in place even if it was re-saved for opening.
    if (d.writer->empty())
        return;
    const std::string update = d.writer->finish(trailer);
    if (d.workFolder.empty()) {
        ObjectWriter::append(update, d.file, d.options.synced);
        return;
    }

    // Synced whatever `options.synced` says, since this copy or one made from it will replace the
    // original.
    ObjectWriter::append(update, d.clearCopy);
    fs::path result = d.clearCopy;
    if (d.encrypted) {
        result = d.workFolder / "protected.pdf";
        if (!d.options.resaver->resave({ d.clearCopy, result, d.options.password, d.file }))
            updateUnsupported();
        // Never let a clear copy take the place of a protected file.
        if (!PDFSource::mentionsEncryption(foundation::files::readFile(result)))
            updateUnsupported();
    }
    // Set before the rename, so that the file never appears under its own name with other
    // permissions. Up to the rename, a failure leaves the original as it was.
    fs::permissions(result, fs::status(d.file).permissions());
    fs::rename(result, d.file);
}

}  // namespace quillo::pdf
