#include "quillo/storage/SharedInbox.h"

#include "quillo/storage/DocumentStore.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <array>
#include <string>

namespace quillo::storage {

namespace files = foundation::files;
using concurrency::on;
using concurrency::Task;

namespace {

constexpr std::string_view kPdfSignature = "%PDF-";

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

Task<std::vector<StoredDocument>> SharedInbox::drain()
{
    co_await on(m_executor);
    // Overlapping callers (the launch, a return to the foreground, an inbox
    // link) share one pass over the folder.
    if (!m_running || m_running->isFinished())
        m_running = Drain::start(drainNow(), &m_executor);
    const std::shared_ptr<Drain> running = m_running;
    co_return co_await *running;
}

Task<std::vector<StoredDocument>> SharedInbox::drainNow()
{
    std::vector<StoredDocument> imported;
    const auto inbox = inboxURL();
    // A link in the Inbox's place could lead anywhere: only a real folder is read.
    if (!inbox || !files::isFolder(*inbox))
        co_return imported;
    std::vector<files::ItemInfo> items;
    try {
        items = files::contents(*inbox);
    } catch (const files::FileError&) {
        co_return imported;
    }
    std::erase_if(items, [](const files::ItemInfo& item) {
        return item.path.filename().string().starts_with('.') || !hasPdfExtension(item.path);
    });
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
        const auto copy = workspaceCopy(item.path);
        if (!copy)
            continue;
        std::optional<StoredDocument> document;
        try {
            document = co_await m_documents.importFile(*copy, item.path.stem().string(), false);
        } catch (...) {
            // Stays in the Inbox for the next drain; the workspace copy goes
            // with the workspace's clean-up.
            continue;
        }
        imported.push_back(std::move(*document));
        try {
            files::remove(item.path);
        } catch (const files::FileError&) {
            // Imported again by the next drain; nothing is lost.
        }
    }
    co_return imported;
}

std::optional<Path> SharedInbox::workspaceCopy(const Path& file) const
{
    std::optional<files::ReadHandle> source;
    std::array<char, 64 * 1024> buffer{};
    std::size_t filled = 0;
    try {
        source.emplace(file);
        filled = source->read(buffer);
    } catch (const files::FileError& error) {
        if (error.code() == std::errc::too_many_symbolic_link_levels || error.code() == std::errc::invalid_argument)
            reportLeftOut(file, "is not a regular file");
        return std::nullopt;
    }
    if (std::string_view(buffer.data(), filled).substr(0, kPdfSignature.size()) != kPdfSignature) {
        reportLeftOut(file, "is not a PDF");
        return std::nullopt;
    }

    std::string extension = file.extension().string().substr(1);
    if (extension.empty())
        extension = "pdf";
    Path destination;
    try {
        destination = m_documents.store().temporaryURL(file.stem().string(), extension);
        files::AppendHandle out(destination);
        // A block at a time: an Inbox file may be larger than memory should hold.
        while (filled > 0) {
            out.append(std::string_view(buffer.data(), filled));
            filled = source->read(buffer);
        }
        out.synchronize();
        out.close();
    } catch (const std::exception&) {
        if (!destination.empty()) {
            std::error_code ignored;
            std::filesystem::remove(destination, ignored);
        }
        return std::nullopt;
    }
    return destination;
}

}  // namespace quillo::storage
