// Password protection and removal, and the password queries.

#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/ProtectionConfig.h"
#include "quillo/record/RecordEvent.h"

#include "quillo/pdf/engine/TextHelpers.h"

#include "platform/crypto/SHA256.h"

#include <sys/random.h>

#include <array>

namespace quillo::pdf {

namespace {

// An owner password nobody knows: 32 bytes from the kernel's generator as
// hexadecimal. Used when the caller leaves the owner password blank, so that
// the user password never also lifts the document's restrictions.
std::string randomOwnerPassword()
{
    // getrandom may deliver fewer bytes than asked, so the loop continues after those already
    // filled. An error or a count of zero throws, rather than letting the remaining zero bytes
    // into the password.
    std::array<unsigned char, 32> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got <= 0)
            throw PDFEngineFailure(PDFEngineError::writeFailed, {});
        filled += static_cast<std::size_t>(got);
    }
    // Two digits per byte, so the password has 64 characters.
    return crypto::hexEncoded(bytes);
}

}  // namespace

// Writes a protected copy to a temporary location and returns its path. The password argument
// opens the source; the passwords in the config go into the copy.
Task<std::filesystem::path> PDFEngine::protect(std::filesystem::path file, ProtectionConfig config,
                                               std::string outputName, std::optional<std::string> password,
                                               ProgressHandler progress)
{
    co_await concurrency::on(m_executor);
    // Checked before the file is opened, so a missing user password fails without any work.
    if (config.userPassword.empty())
        throw PDFEngineFailure::noInputProvided();
    concurrency::report(progress, 0.1);
    const auto document = openDocument(file, password);
    concurrency::report(progress, 0.4);

    pdfdoc::WriteOptions options;
    options.userPassword = config.userPassword;
    // nilIfBlank only decides whether the owner password counts as given; the text itself is
    // written exactly as the caller supplied it.
    options.ownerPassword = config.ownerPassword && nilIfBlank(*config.ownerPassword) ? *config.ownerPassword
                                                                                     : randomOwnerPassword();
    options.accessPermissions = config.permissions.accessPermissions();
    const auto location = temporaryURL(outputName, "pdf");
    write(*document, location, options);
    concurrency::report(progress, 1.0);
    // Reached only after the write has succeeded, so failed attempts are not reported. The
    // callback is optional.
    if (m_usage)
        m_usage(record::RecordEvent::protected_());
    co_return location;
}

// Opens the source with its password and writes a new copy with no passwords in the options and
// clear set. The path of that copy is returned.
Task<std::filesystem::path> PDFEngine::removePassword(std::filesystem::path file, std::string password,
                                                      std::string outputName, ProgressHandler progress)
{
    co_await concurrency::on(m_executor);
    concurrency::report(progress, 0.1);
    const auto document = openDocument(file, password);
    concurrency::report(progress, 0.5);
    const auto location = temporaryURL(outputName, "pdf");
    pdfdoc::WriteOptions clear;
    clear.clear = true;
    write(*document, location, clear);
    concurrency::report(progress, 1.0);
    co_return location;
}

// False also covers a file that cannot be opened at all, so it does not prove that the file is a
// readable PDF.
bool PDFEngine::isPasswordProtected(const std::filesystem::path& file)
{
    const auto document = pdfdoc::Document::open(file);
    return document && document->isLocked();
}

// A document that is not locked accepts whatever password is given, because unlock() is then not
// called. The unlocked document is local and dropped on return, so later operations must be given
// the password again.
bool PDFEngine::checkPassword(const std::string& password, const std::filesystem::path& file)
{
    const auto document = pdfdoc::Document::open(file);
    if (!document)
        return false;
    return !document->isLocked() || document->unlock(password);
}

}  // namespace quillo::pdf
