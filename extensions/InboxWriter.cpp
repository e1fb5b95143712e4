#include "extensions/InboxWriter.h"

#include "platform/foundation/FileDescriptors.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Unicode.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillo::extensions {

namespace files = foundation::files;
namespace unicode = foundation::unicode;

namespace {

constexpr std::string_view kInboxFolder = "Inbox";
constexpr std::string_view kInboxPdfSignature = "%PDF-";
constexpr std::size_t kMaxNameCharacters = 120;
constexpr std::string_view kSeparators("/\\:*?\"<>|\0", 10);

// White space without line breaks: the space separators and the tab.
bool isSpaceOrTab(char32_t c) { return c == U'\t' || (unicode::isSeparator(c) && c != 0x2028 && c != 0x2029); }

std::string trimmingSpacesAndTabs(std::string_view text)
{
    std::u32string decoded = unicode::decodeUtf8(text);
    std::size_t begin = 0;
    std::size_t end = decoded.size();
    while (begin < end && isSpaceOrTab(decoded[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(decoded[end - 1]))
        --end;
    if (begin == 0 && end == decoded.size())
        return std::string(text);
    return unicode::encodeUtf8(std::u32string_view(decoded).substr(begin, end - begin));
}

// The longest prefix of whole user-perceived characters within `maxBytes`.
std::string cutToBytes(const std::string& name, std::size_t maxBytes)
{
    if (name.size() <= maxBytes)
        return name;
    std::size_t count = unicode::graphemeCount(name);
    std::string prefix;
    do
        prefix = unicode::graphemePrefix(name, --count);
    while (count > 0 && prefix.size() > maxBytes);
    return prefix;
}

std::error_code lastError() { return {errno, std::generic_category()}; }

bool startsAsPDF(int fd)
{
    std::array<char, kInboxPdfSignature.size()> head{};
    std::size_t filled = 0;
    while (filled < head.size()) {
        const ssize_t got = ::pread(fd, head.data() + filled, head.size() - filled, static_cast<off_t>(filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        filled += static_cast<std::size_t>(got);
    }
    return std::string_view(head.data(), head.size()) == kInboxPdfSignature;
}

// The item at `to` made from the one at `from` without replacing anything:
// a second link where the file system has links, else a rename that refuses
// to replace. Fails with EEXIST when `to` is taken, by anything.
int linkWithoutReplacing(const Path& from, const Path& to)
{
    if (::link(from.c_str(), to.c_str()) == 0)
        return 0;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOTSUP)
        return -1;
    try {
        files::move(from, to);
        return 0;
    } catch (const files::FileError& error) {
        errno = error.code().value();
        return -1;
    }
}

bool isLater(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// The drain takes the Inbox oldest first and routes the newest file, but two
// files written within one tick of the file system's clock carry the same
// date. The file behind `fd` is dated strictly after every other file in the
// Inbox, so the app sees the files in the order they were committed.
bool dateAfterEveryOther(int fd, const Path& inbox, const Path& self)
{
    struct stat own {};
    if (::fstat(fd, &own) != 0)
        return false;
    std::optional<timespec> newest;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(inbox, ec)) {
        struct stat other {};
        if (entry.path() == self || ::lstat(entry.path().c_str(), &other) != 0 || !S_ISREG(other.st_mode))
            continue;
        if (!newest || isLater(other.st_mtim, *newest))
            newest = other.st_mtim;
    }
    if (!newest || isLater(own.st_mtim, *newest))
        return true;
    timespec after = *newest;
    if (++after.tv_nsec == 1'000'000'000) {
        after.tv_nsec = 0;
        ++after.tv_sec;
    }
    const timespec times[2] = {{0, UTIME_OMIT}, after};
    return ::futimens(fd, times) == 0;
}

}  // namespace

std::string_view inboxFailureText(InboxFailure failure)
{
    switch (failure) {
    case InboxFailure::noContainer: return "There is no shared container for the app.";
    case InboxFailure::folder: return "The shared Inbox folder cannot be made.";
    case InboxFailure::notPDF: return "The file is not a PDF.";
    case InboxFailure::write: return "The file cannot be written into the shared Inbox.";
    }
    return {};
}

InboxError::InboxError(InboxFailure failure, Path location, std::error_code reason)
    : std::runtime_error(std::string(inboxFailureText(failure)) + " " + location.string()
                         + (reason ? ": " + reason.message() : std::string())),
      failure(failure),
      file(std::move(location)),
      code(reason)
{
}

Path InboxWriter::inboxDirectory(const storage::FileStore& store)
{
    const Path& container = store.appGroupContainerURL();
    if (container.empty())
        throw InboxError(InboxFailure::noContainer, container);
    const Path inbox = container / kInboxFolder;
    if (!files::exists(inbox)) {
        try {
            files::createFolder(inbox);
            files::setProtection(inbox, files::FileProtection::complete);
        } catch (const files::FileError&) {
            throw InboxError(InboxFailure::folder, inbox);
        }
    }
    // A link in the Inbox's place could send the files anywhere.
    if (!files::isFolder(inbox))
        throw InboxError(InboxFailure::folder, inbox);
    return inbox;
}

std::string InboxWriter::safeFileName(std::optional<std::string_view> suggested)
{
    std::string name = unicode::trimmingWhitespaceAndNewlines(suggested.value_or(std::string_view()));
    if (name.ends_with(".pdf"))
        name.resize(name.size() - 4);
    for (char& c : name)
        if (kSeparators.find(c) != std::string_view::npos)
            c = '-';
    name = trimmingSpacesAndTabs(name);
    name.erase(0, name.find_first_not_of('.'));
    if (name.empty())
        return std::string(fallbackName);
    return cutToBytes(unicode::graphemePrefix(name, kMaxNameCharacters), maxNameBytes);
}

PendingInboxFile::PendingInboxFile(const Path& inbox) : m_inbox(inbox)
{
    std::string pattern = (inbox / ".incoming-XXXXXX").string();
    // mkostemp makes the file exclusively, readable and writable by its owner only.
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw InboxError(InboxFailure::write, inbox, lastError());
    m_path = pattern;
}

PendingInboxFile::~PendingInboxFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed)
        ::unlink(m_path.c_str());
}

void PendingInboxFile::append(std::span<const char> bytes)
{
    if (!files::writeAll(m_fd, std::string_view(bytes.data(), bytes.size())))
        throw InboxError(InboxFailure::write, m_path, lastError());
}

Path PendingInboxFile::commit(std::string_view safeName)
{
    // Read through the path: a writer that opened it by path may have put a
    // new file in its place.
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        throw InboxError(InboxFailure::write, m_path, lastError());
    const bool pdf = startsAsPDF(fd);
    const bool synced = pdf && dateAfterEveryOther(fd, m_inbox, m_path) && ::fsync(fd) == 0;
    const std::error_code syncError = synced ? std::error_code() : lastError();
    ::close(fd);
    if (!pdf)
        throw InboxError(InboxFailure::notPDF, m_path);
    if (!synced)
        throw InboxError(InboxFailure::write, m_path, syncError);
    const std::string name(safeName);
    for (unsigned counter = 1;; ++counter) {
        const std::string candidate = counter == 1 ? name + ".pdf" : name + " " + std::to_string(counter) + ".pdf";
        const Path location = m_inbox / candidate;
        if (linkWithoutReplacing(m_path, location) == 0) {
            m_committed = true;
            ::unlink(m_path.c_str());  // gone already after a rename
            if (const int folder = ::open(m_inbox.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
                ::fsync(folder);  // best effort: the name survives a crash too
                ::close(folder);
            }
            return location;
        }
        if (errno != EEXIST)
            throw InboxError(InboxFailure::write, location, lastError());
    }
}

}  // namespace quillo::extensions
