/*
 * Finds or makes first-page pictures, trying memory, then a JPEG on disk, then the page renderer,
 * and filling the faster places on the way back. A request moves to the store's serial executor,
 * where it either joins the load already running for its key or starts one. The load outlives its
 * requesters, takes itself off the in-flight table when it ends, and the first one to finish also
 * queues a pruning of the disk folder. A mutex-guarded count of loads, separate from the executor,
 * lets the destructor wait for them.
 */
#include "quillo/storage/ThumbnailStore.h"


#include "platform/foundation/Files.h"
#include "platform/graphics/Canvas.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace quillo::storage {

namespace files = foundation::files;
using concurrency::on;
using concurrency::Task;

namespace {

// Our own files are at most 460 pixels a side; anything far larger in the
// folder is not ours and is not worth decoding.
constexpr std::uintmax_t kMaximumCachedFileBytes = 8u << 20;

// A cached file read back at no more than `side` pixels on its longer side.
std::optional<imaging::Image> readCached(const Path& file, int side)
{
    // Each failure from here on returns nothing, which makes render() draw the page again and
    // replace the file.
    const auto bytes = imaging::readFile(file, kMaximumCachedFileBytes);
    if (!bytes)
        return std::nullopt;
    auto image = imaging::decode(*bytes, imaging::DecodeLimits{.maxPixels = 16'000'000, .maxSide = 8'000});
    if (!image || image->isEmpty())
        return std::nullopt;
    const int longer = std::max(image->width, image->height);
    if (longer <= side)
        return image;
    const double scale = static_cast<double>(side) / longer;
    // Rounding can reach zero for very thin pictures: 460 by 1 at side 210 gives a height of 0.46,
    // which rounds to 0 and is raised to 1.
    const int width = std::max(1, static_cast<int>(std::lround(image->width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(image->height * scale)));
    graphics::BitmapContext bitmap(width, height);
    if (!bitmap.isValid())
        return std::nullopt;
    bitmap.canvas().drawImage(*image, graphics::Rect{0, 0, static_cast<double>(width), static_cast<double>(height)});
    return bitmap.image();
}

// "_", "-" and "%" of the path are escaped first, so that the "/" → "_" and
// " " → "-" replacements cannot make two paths meet.
std::string escapedPath(std::string_view relativePath)
{
    std::string out;
    out.reserve(relativePath.size());
    for (const char c : relativePath) {
        switch (c) {
        // "%" is escaped because it introduces the escapes. Without this, a path holding "a%5Fb"
        // would meet the escaped form of "a_b"; with it, the first becomes "a%255Fb".
        case '%': out += "%25"; break;
        case '_': out += "%5F"; break;
        case '-': out += "%2D"; break;
        case '/': out += '_'; break;
        case ' ': out += '-'; break;
        default: out += c; break;
        }
    }
    return out;
}

}  // namespace

// These words are part of the names of files on disk, so changing one leaves the existing pictures
// unfound until pruning removes them.
std::string_view ThumbnailStore::rawValue(Size size) { return size == Size::grid ? "grid" : "list"; }

std::optional<ThumbnailStore::Size> ThumbnailStore::sizeNamed(std::string_view rawValue)
{
    if (rawValue == "grid")
        return Size::grid;
    if (rawValue == "list")
        return Size::list;
    return std::nullopt;
}

// The pixel size is not part of the key. After a side is raised, smaller files already on disk are
// still served as they are, since readCached() only ever shrinks.
int ThumbnailStore::side(Size size) { return size == Size::grid ? 460 : 210; }

std::string ThumbnailStore::key(const StoredDocument& document, Size size)
{
    // The date makes stale pictures unreachable without deleting them: a file with a later
    // modification second gets a new key. Fractions of a second are dropped.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(document.modified.time_since_epoch()).count();
    return escapedPath(document.relativePath) + "-" + std::string(rawValue(size)) + "-" + std::to_string(seconds);
}

ThumbnailStore::ThumbnailStore(FileStore store, PageRendering& renderer)
    : m_store(std::move(store)), m_renderer(renderer), m_executor("com.orvik.quillo.thumbnails")
{
}

ThumbnailStore::~ThumbnailStore()
{
    // Runs before any member is destroyed, so running loads can still use the caches and the
    // executor. It must not be called from a job on m_executor, which the loads need in order to
    // finish.
    std::unique_lock lock(m_loadsMutex);
    m_loadsEnded.wait(lock, [this] { return m_loadsRunning == 0; });
}

namespace {

// Stands in until the app gives its renderer: no document renders.
class NoRenderer final : public PageRendering {
public:
    Task<std::vector<std::uint8_t>> renderPage(Path, int, double) override
    {
        throw std::runtime_error("no page renderer");
        // Never reached, but it makes the function a coroutine, so the exception travels in the
        // task and does not leave the call itself.
        co_return std::vector<std::uint8_t>{};
    }
};

std::atomic<PageRendering*>& sharedRenderer()
{
    static NoRenderer none;
    static std::atomic<PageRendering*> renderer{&none};
    return renderer;
}

// Forwards to the renderer set last, so a shared store made before
// setSharedRenderer() still uses it.
class SharedRenderer final : public PageRendering {
public:
    Task<std::vector<std::uint8_t>> renderPage(Path file, int pageIndex, double maxDimension) override
    {
        // The pointer is read at every call, so a renderer set later serves the following pages,
        // while a task already handed out stays with the one that made it.
        return sharedRenderer().load()->renderPage(std::move(file), pageIndex, maxDimension);
    }
};

}  // namespace

void ThumbnailStore::setSharedRenderer(PageRendering& renderer) { sharedRenderer() = &renderer; }

// The instance is never deleted, so the destructor's wait does not take place when the process
// exits.
ThumbnailStore& ThumbnailStore::shared()
{
    // Both live for the process.
    static ThumbnailStore* const instance = new ThumbnailStore(FileStore::shared(), *new SharedRenderer);
    return *instance;
}

Path ThumbnailStore::folderURL() const { return m_store.cachesURL() / folderName; }

// The key holds no "/", since escapedPath() replaces it, so every picture lies directly in the
// folder, where diskEntriesNow() lists it.
Path ThumbnailStore::fileURL(const std::string& key) const { return folderURL() / (key + ".jpg"); }

Task<std::optional<ThumbnailImage>> ThumbnailStore::thumbnail(StoredDocument document, Size size)
{
    // From here to the final await nothing suspends, so looking in memory, looking for a running
    // load and registering a new one form one step on the serial executor. Two requests for the
    // same key therefore cannot both start a load.
    co_await on(m_executor);
    std::string key = ThumbnailStore::key(document, size);
    if (auto image = m_memory.find(key))
        co_return image;
    std::shared_ptr<Load> running;
    if (const auto found = m_inFlight.find(key); found != m_inFlight.end()) {
        running = found->second;
    } else {
        // The load gets its own copy of the key before the next line moves the string into the
        // table.
        running = Load::start(load(LoadCount(*this), std::move(document), size, key), &m_executor);
        m_inFlight.emplace(std::move(key), running);
    }
    // The local pointer keeps the shared load alive after load() has erased its table entry.
    co_return co_await *running;
}

// A plain function, not a coroutine, so the count is taken during the call itself. Inside a
// coroutine it could wait until the body first runs, and the store might be gone by then.
Task<std::optional<ThumbnailImage>> ThumbnailStore::thumbnailAt(std::string relativePath, Size size)
{
    return thumbnailAt(LoadCount(*this), std::move(relativePath), size);
}

Task<std::optional<ThumbnailImage>> ThumbnailStore::thumbnailAt(LoadCount, std::string relativePath, Size size)
{
    // Resolved inside the library, never through a link.
    const Path path = m_store.resolve(relativePath);
    const auto values = files::info(path);
    if (!values || values->kind != files::ItemKind::file)
        co_return std::nullopt;
    // The page count stays 0 because finding it would mean opening the file, and the picture's key
    // needs only the path and the date.
    StoredDocument document;
    document.relativePath = std::move(relativePath);
    document.name = path.stem().string();
    document.byteCount = static_cast<std::int64_t>(values->size);
    document.modified = values->modified;
    co_return co_await thumbnail(std::move(document), size);
}

ThumbnailStore::LoadCount::LoadCount(ThumbnailStore& store) : m_store(&store)
{
    std::lock_guard lock(store.m_loadsMutex);
    ++store.m_loadsRunning;
}

ThumbnailStore::LoadCount::~LoadCount()
{
    // A moved-from count holds null and does nothing, so passing a count along into a coroutine
    // lowers the total once.
    if (!m_store)
        return;
    {
        std::lock_guard lock(m_store->m_loadsMutex);
        --m_store->m_loadsRunning;
    }
    m_store->m_loadsEnded.notify_all();
}

// The load itself, on its own chain: it ends the same way whether its
// requesters still wait or not.
Task<std::optional<ThumbnailImage>> ThumbnailStore::load(LoadCount, StoredDocument document, Size size,
                                                         std::string key)
{
    std::optional<ThumbnailImage> image;
    try {
        image = co_await render(std::move(document), size, key);
    } catch (...) {
        // Any failure becomes "no picture", so the erase below is always reached. A finished load
        // left in the table would answer every later request for its key, and a failed one would
        // never be tried again.
        image.reset();
    }
    m_inFlight.erase(key);
    // One pass per process, after the first load that had to start, off every
    // requester's path.
    if (!m_hasPruned) {
        // Set before posting, so later loads don't queue a second pass. The work is posted as a
        // separate job so that this load can return its picture first.
        m_hasPruned = true;
        m_executor.post([this] { pruneNow(); });
    }
    co_return image;
}

Task<std::optional<ThumbnailImage>> ThumbnailStore::render(StoredDocument document, Size size, std::string key)
{
    const int longer = side(size);
    // The file name carries the size and date through the key, so a file found here needs no
    // further check against the document.
    const Path file = fileURL(key);
    if (files::isRegularFile(file)) {
        if (auto cached = readCached(file, longer)) {
            ThumbnailImage image{std::make_shared<const imaging::Image>(std::move(*cached))};
            remember(image, key);
            co_return image;
        }
        // Unreadable: rendered again below and written over.
    }

    std::vector<std::uint8_t> png;
    try {
        // Resolved like every path from a record: never outside the library, never through a link.
        const Path source = m_store.resolve(document.relativePath);
        png = co_await m_renderer.renderPage(source, 0, longer);
    } catch (...) {
        co_return std::nullopt;
    }
    // The picture kept in memory is decoded from the renderer's own bytes; only the disk copy goes
    // through JPEG compression.
    auto decoded = imaging::decode(png);
    if (!decoded || decoded->isEmpty())
        co_return std::nullopt;
    ThumbnailImage image{std::make_shared<const imaging::Image>(std::move(*decoded))};
    // Done before the disk write, so a full or unwritable disk costs only the file. It also comes
    // before load() erases its table entry, so the picture is offered to memory before the load
    // stops being joinable.
    remember(image, key);

    if (const auto jpeg = imaging::encodeJPEG(*image.image, jpegQuality)) {
        try {
            // Needed before every write, because clear() removes the whole folder.
            FileStore::ensureDirectory(folderURL());
            files::writeFileAtomically(file, std::string_view(reinterpret_cast<const char*>(jpeg->data()), jpeg->size()));
        } catch (...) {
            // The picture stays in memory only.
        }
    }
    co_return image;
}

void ThumbnailStore::remember(const ThumbnailImage& image, const std::string& key)
{
    // The first factor is widened so that the product is computed in 64 bits. A 460 by 460 picture
    // costs 846,400 bytes, so 29 of them fit the memory limit.
    const std::int64_t cost = static_cast<std::int64_t>(image.image->width) * image.image->height * 4;
    m_memory.insert(key, image, cost);
}

Task<void> ThumbnailStore::invalidate(StoredDocument document)
{
    co_await on(m_executor);
    // The keys come from the date in the record passed in, so to drop the pictures of a file that
    // has since changed, pass the record from before the change.
    for (const Size size : {Size::list, Size::grid}) {
        const std::string key = ThumbnailStore::key(document, size);
        m_memory.erase(key);
        std::error_code ignored;
        // The error code form does not throw, and a size that was never written to disk is simply
        // passed over.
        std::filesystem::remove(fileURL(key), ignored);
    }
}

Task<void> ThumbnailStore::clear()
{
    co_await on(m_executor);
    // Memory goes first, so it is emptied even if the folder cannot be removed.
    m_memory.clear();
    try {
        files::removeIfPresent(folderURL());
    } catch (const files::FileError&) {
        // What is left is pruned or cleared later.
    }
}

Task<std::vector<ThumbnailStore::DiskEntry>> ThumbnailStore::diskEntries()
{
    co_await on(m_executor);
    co_return diskEntriesNow();
}

std::vector<ThumbnailStore::DiskEntry> ThumbnailStore::diskEntriesNow() const
{
    std::vector<files::ItemInfo> items;
    try {
        items = files::contentsByName(folderURL());
    } catch (const files::FileError&) {
        // A missing or unreadable folder counts as empty, so pruning then finds a total of 0 and
        // stops.
        return {};
    }
    std::vector<DiskEntry> entries;
    entries.reserve(items.size());
    for (const auto& item : items) {
        DiskEntry entry;
        entry.url = item.path;
        entry.byteCount = static_cast<std::int64_t>(item.size);
        // A default-constructed access date is taken as not known, and the modification date
        // stands in for it.
        entry.date = item.accessed != foundation::Date{} ? item.accessed : item.modified;
        entries.push_back(std::move(entry));
    }
    return entries;
}

Task<void> ThumbnailStore::prune()
{
    co_await on(m_executor);
    pruneNow();
}

// Expects to run on m_executor, which prune() and the job posted by load() both ensure.
void ThumbnailStore::pruneNow()
{
    auto entries = diskEntriesNow();
    std::int64_t total = 0;
    for (const auto& entry : entries)
        total += entry.byteCount;
    if (total <= diskBudget)
        return;
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DiskEntry& a, const DiskEntry& b) { return a.date < b.date; });
    // Oldest first, stopping as soon as the total fits. With 70 MiB in all and the oldest files at
    // 4, 5 and 3 MiB, the total goes to 66 and then 61, still above 60, and then to 58, where it
    // stops.
    for (const auto& entry : entries) {
        if (total <= diskBudget)
            break;
        std::error_code ignored;
        std::filesystem::remove(entry.url, ignored);
        total -= entry.byteCount;
    }
}

}  // namespace quillo::storage
