#include "quillo/pdf/objects/PDFMetadataWriter.h"

#include "quillo/Version.h"
#include "quillo/pdf/objects/PDFFormWriter.h"

#include <system_error>

namespace quillo::pdf::PDFMetadataWriter {

namespace {

// Gives `key` the value `token` when it is absent or has no value; with
// `replace`, an existing value is overwritten too.
std::string withEntry(std::string body, std::string_view key, const std::string& token, bool replace)
{
    const auto entry = PDFSource::value(key, body);
    if (!entry || entry->value.kind == PDFSource::Value::Kind::none)
        return ObjectWriter::addingEntry("/" + std::string(key) + " " + token, body);
    if (replace)
        body.replace(entry->begin, entry->end - entry->begin, token);
    return body;
}

}  // namespace

std::string producer()
{
    const std::string version = kVersion;
    return version.empty() ? "Quillo" : "Quillo " + version;
}

void stamp(const std::filesystem::path& file, const std::optional<std::string>& creator, const UpdateOptions& options)
{
    try {
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        if (error || size <= 32)
            return;

        PDFFileUpdate update = PDFFileUpdate::open(file, options);
        const PDFSource& source = update.source();
        ObjectWriter& writer = update.writer();
        const std::string producerToken = PDFFormWriter::textString(producer());
        PDFSource::Trailer trailer = source.trailer();

        const auto info = trailer.info ? source.body(*trailer.info) : std::nullopt;
        if (info) {
            std::string body = withEntry(std::string(*info), "Producer", producerToken, true);
            if (creator)
                body = withEntry(std::move(body), "Creator", PDFFormWriter::textString(*creator), false);
            if (body == *info)
                return;
            writer.set(trailer.info->number, std::move(body));
        } else {
            std::string body = "<< /Producer " + producerToken;
            if (creator)
                body += " /Creator " + PDFFormWriter::textString(*creator);
            body += " >>";
            const std::int64_t number = writer.takeNumber();
            writer.set(number, std::move(body));
            trailer.info = ObjectRef { number, 0 };
        }
        update.commit(trailer);
    } catch (...) {
        // Best effort by design: the caller's file is already complete.
    }
}

}  // namespace quillo::pdf::PDFMetadataWriter
