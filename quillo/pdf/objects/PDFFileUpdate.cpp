#include "quillo/pdf/objects/PDFFileUpdate.h"

#include "quillo/pdf/objects/PDFFormWriter.h"
#include "quillo/pdf/objects/PDFResaver.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace quillo::pdf {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void unsupported()
{
    throw PDFFormWriter::Failure::unsupportedLayout();
}

// A folder only we can enter (mode 0700), beside `file` so that the result
// can be renamed over it.
fs::path makePrivateFolder(const fs::path& file)
{
    const fs::path parent = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::string pattern = (parent / ".quillo-update-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw fs::filesystem_error("cannot create a private folder for the update", parent,
            std::error_code(errno, std::generic_category()));
    return pattern;
}

}  // namespace

std::optional<std::string> readWholeFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::error_code error;
    const auto size = fs::file_size(file, error);
    std::string bytes;
    if (!error)
        bytes.reserve(static_cast<std::size_t>(size));
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

struct PDFFileUpdate::Impl {
    fs::path file;
    UpdateOptions options;
    bool encrypted = false;
    fs::path workFolder;  // empty unless the file was re-saved
    fs::path clearCopy;
    std::unique_ptr<PDFSource> source;
    std::unique_ptr<ObjectWriter> writer;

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
            unsupported();
        workFolder = makePrivateFolder(file);
        clearCopy = workFolder / "clear.pdf";
        if (!options.resaver->resave({ file, clearCopy, options.password, std::nullopt }))
            unsupported();
        auto bytes = readWholeFile(clearCopy);
        if (!bytes)
            unsupported();
        source = std::make_unique<PDFSource>(std::move(*bytes));
        if (source->trailer().encrypted)
            unsupported();  // the re-save did not decrypt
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

PDFFileUpdate PDFFileUpdate::open(const fs::path& file, const UpdateOptions& options)
{
    auto impl = std::make_unique<Impl>();
    impl->file = file;
    impl->options = options;

    auto bytes = readWholeFile(file);
    if (!bytes)
        throw fs::filesystem_error("cannot read the file", file, std::make_error_code(std::errc::io_error));
    try {
        impl->source = std::make_unique<PDFSource>(std::move(*bytes));
        if (!impl->source->trailer().encrypted) {
            impl->writer = std::make_unique<ObjectWriter>(*impl->source);
            return PDFFileUpdate(std::move(impl));
        }
        impl->encrypted = true;
        impl->source.reset();
    } catch (const PDFFormWriter::Failure&) {
        // The bytes went into the failed source; a second read is cheaper
        // than holding them twice on the common path.
        const auto again = readWholeFile(file);
        impl->encrypted = !again || PDFSource::mentionsEncryption(*again);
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

void PDFFileUpdate::commit(const PDFSource::Trailer& trailer)
{
    Impl& d = *m_impl;
    if (d.writer->empty())
        return;
    const std::string update = d.writer->finish(trailer);
    if (d.workFolder.empty()) {
        ObjectWriter::append(update, d.file);
        return;
    }

    ObjectWriter::append(update, d.clearCopy);
    fs::path result = d.clearCopy;
    if (d.encrypted) {
        result = d.workFolder / "protected.pdf";
        if (!d.options.resaver->resave({ d.clearCopy, result, d.options.password, d.file }))
            unsupported();
        // Never let a clear copy take the place of a protected file.
        const auto written = readWholeFile(result);
        if (!written || !PDFSource::mentionsEncryption(*written))
            unsupported();
    }
    fs::permissions(result, fs::status(d.file).permissions());
    fs::rename(result, d.file);
}

}  // namespace quillo::pdf
