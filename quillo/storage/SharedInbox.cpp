#include "quillo/storage/SharedInbox.h"

#include "quillo/storage/DocumentStore.h"

#include "platform/foundation/FaultPoint.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "quillo/design/ErrorText.h"
#include "quillo/storage/StorageError.h"

#include <algorithm>
#include <array>
#include <string>

namespace quillo::storage {

namespace files = foundation::files;
using concurrency::on;
using concurrency::Task;

namespace {

constexpr std::string_view kPdfSignature = "%PDF-";
constexpr std::string_view kClaimsFolder = ".inbox-claims";
constexpr std::string_view kSetAsideFolder = ".inbox-set-aside";

bool isHidden(const Path& path) { return path.filename().string().starts_with('.'); }

bool hasPdfExtension(const Path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension == ".pdf";
}

void reportLeftOut(const Path& file, std::string_view why)
{
    foundation::Logger("Inbox").warning("left out of the library: " + file.filename().string() + " " +
                                        std::string(why));
}

}  // namespace

SharedInbox::SharedInbox(DocumentStore& documents)
    : m_documents(documents), m_executor("com.orvik.quillo.inbox")
{
}

SharedInbox::~SharedInbox()
{
    if (m_running)
        m_running->wait();
}

std::optional<Path> SharedInbox::inboxURL() const
{
    const Path& container = m_documents.store().appGroupContainerURL();
    if (container.empty())
        return std::nullopt;
    return container / inboxFolderName;
}

std::optional<Path> SharedInbox::claimsURL() const
{
    const Path& container = m_documents.store().appGroupContainerURL();
    if (container.empty())
        return std::nullopt;
    return container / kClaimsFolder;
}

std::optional<Path> SharedInbox::setAsideURL() const
{
    const Path& container = m_documents.store().appGroupContainerURL();
    if (container.empty())
        return std::nullopt;
    return container / kSetAsideFolder;
}

Task<InboxDrain> SharedInbox::drain()
{
    co_await on(m_executor);
    // Overlapping callers (the launch, a return to the foreground, an inbox
    // link) share one pass over the folder.
    if (!m_running || m_running->isFinished())
        m_running = Drain::start(drainNow(), &m_executor);
    const std::shared_ptr<Drain> running = m_running;
    co_return co_await *running;
}

Task<InboxDrain> SharedInbox::drainNow()
{
    InboxDrain drain;
    const auto inbox = inboxURL();
    const auto claims = claimsURL();
    if (!inbox || !claims)
        co_return drain;
    // Claims an earlier drain left were never imported (an import consumes
    // its claim): they are finished first, in name order.
    if (files::isFolder(*claims)) {
        std::vector<files::ItemInfo> left;
        try {
            left = files::contentsByName(*claims);
        } catch (const files::FileError&) {
            // Looked at again by the next drain.
        }
        for (const auto& item : left) {
            if (item.kind == files::ItemKind::file && !isHidden(item.path))
                co_await importClaimed(item.path, *inbox, drain);
        }
    }
    // A link in the Inbox's place could lead anywhere: only a real folder is read.
    if (!files::isFolder(*inbox))
        co_return drain;
    std::vector<files::ItemInfo> items;
    try {
        items = files::contents(*inbox);
    } catch (const files::FileError&) {
        co_return drain;
    }
    std::erase_if(items, [](const files::ItemInfo& item) { return isHidden(item.path) || !hasPdfExtension(item.path); });
    // Name order first, so that files of the same date always go in one order.
    std::sort(items.begin(), items.end(),
              [](const files::ItemInfo& a, const files::ItemInfo& b) { return a.path.filename() < b.path.filename(); });
    std::stable_sort(items.begin(), items.end(),
                     [](const files::ItemInfo& a, const files::ItemInfo& b) { return a.modified < b.modified; });

    for (const auto& item : items) {
        if (item.kind != files::ItemKind::file) {
            reportLeftOut(item.path, "is not a regular file");
            continue;
        }
        foundation::faultPoint("inbox.claiming");
        if (const auto claimed = claim(item.path, *claims))
            co_await importClaimed(*claimed, *inbox, drain);
    }
    co_return drain;
}

std::optional<Path> SharedInbox::claim(const Path& file, const Path& claims) const
{
    // Read without following a link: what is checked is the file itself.
    try {
        files::ReadHandle source(file);
        std::array<char, kPdfSignature.size()> head{};
        const std::size_t filled = source.read(head);
        if (std::string_view(head.data(), filled) != kPdfSignature) {
            reportLeftOut(file, "is not a PDF");
            return std::nullopt;
        }
    } catch (const files::FileError& error) {
        if (error.code() == std::errc::too_many_symbolic_link_levels || error.code() == std::errc::invalid_argument)
            reportLeftOut(file, "is not a regular file");
        return std::nullopt;
    }
    try {
        if (!files::exists(claims)) {
            files::createFolder(claims);
            files::setProtection(claims, files::FileProtection::complete);
        }
        // A link in the folder's place could send the file anywhere.
        if (!files::isFolder(claims))
            return std::nullopt;
        const Path claimed = claims / file.filename();
        // Never over an earlier claim of the same name: this file then waits
        // in the Inbox until that one is imported.
        files::move(file, claimed);
        foundation::faultPoint("inbox.claimed");
        return claimed;
    } catch (const files::FileError&) {
        return std::nullopt;
    }
}

Task<void> SharedInbox::importClaimed(Path claimed, Path inbox, InboxDrain& drain)
{
    std::exception_ptr failure;
    try {
        drain.imported.push_back(co_await m_documents.importFile(claimed, claimed.stem().string(), false));
        foundation::faultPoint("inbox.imported");
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    foundation::Logger("Inbox").warning("not imported: " + claimed.filename().string());
    drain.failures.push_back({claimed.filename().string(), design::userMessage(failure)});
    if (isDamaged(failure) && setAside(claimed))
        co_return;
    try {
        files::move(claimed, inbox / claimed.filename());
    } catch (const files::FileError&) {
        // Stays claimed (or was placed after all): the next drain finishes
        // a claim, and a placed file has no claim left to import again.
    }
}

bool SharedInbox::isDamaged(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const StorageFailure& refused) {
        return refused.code() == StorageError::unreadableDocument;
    } catch (...) {
        return false;
    }
}

bool SharedInbox::setAside(const Path& claimed) const
{
    const auto aside = setAsideURL();
    if (!aside)
        return false;
    try {
        if (!files::exists(*aside)) {
            files::createFolder(*aside);
            files::setProtection(*aside, files::FileProtection::complete);
        }
        if (!files::isFolder(*aside))
            return false;
        // A name set aside before keeps its file: this one goes beside it.
        Path target = *aside / claimed.filename();
        for (int n = 2; files::exists(target); ++n)
            target = *aside / (claimed.stem().string() + " " + std::to_string(n) + claimed.extension().string());
        files::move(claimed, target);
        foundation::Logger("Inbox").warning("set aside: " + target.filename().string());
        return true;
    } catch (const files::FileError&) {
        return false;
    }
}

}  // namespace quillo::storage
