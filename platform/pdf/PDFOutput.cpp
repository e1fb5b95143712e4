#include "platform/pdf/PDFOutput.h"

#include "platform/pdf/FileSource.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace quillo::pdfdoc {

namespace files = foundation::files;

PDFOutput::PDFOutput(const std::filesystem::path& destination, files::Durability durability)
    : Pipeline("checked output", nullptr), m_file(destination, files::FileProtection::complete, durability)
{
}

void PDFOutput::write(unsigned char const* data, size_t length)
{
    m_file.write(std::string_view(reinterpret_cast<const char*>(data), length));
}

void PDFOutput::commit(std::span<const std::string> passwords, std::optional<int> expectedPages)
{
    m_file.commit([&](const std::filesystem::path& written) {
        const auto pages = readablePageCount(written, passwords);
        if (!pages || (expectedPages && *pages != *expectedPages))
            throw files::FileError(files::FileOperation::write, std::make_error_code(std::errc::io_error), written);
    });
}

std::optional<int> readablePageCount(const std::filesystem::path& file, std::span<const std::string> passwords)
{
    // Read through our own source: qpdf's asks the system at every seek.
    auto count = [&](const char* password) -> std::optional<int> {
        const auto source = FileSource::open(file);
        if (!source)
            return std::nullopt;
        QPDF qpdf;
        qpdf.setSuppressWarnings(true);
        qpdf.processInputSource(source, password);
        return static_cast<int>(QPDFPageDocumentHelper(qpdf).getAllPages().size());
    };
    try {
        try {
            return count(nullptr);
        } catch (const QPDFExc& e) {
            if (e.getErrorCode() != qpdf_e_password)
                return std::nullopt;
        }
        for (const std::string& password : passwords) {
            try {
                return count(password.c_str());
            } catch (const QPDFExc& e) {
                if (e.getErrorCode() != qpdf_e_password)
                    return std::nullopt;
            }
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace quillo::pdfdoc
