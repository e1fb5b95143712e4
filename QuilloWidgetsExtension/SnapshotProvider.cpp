/*
 * Answers widget requests with snapshots stamped by an injected clock. Placeholders and gallery
 * previews get the fixed sample; other requests go through loadSnapshot, which asks snapshotURL
 * for a path, then reads and parses the file there. Completions run before the method returns, and
 * nothing read is kept between calls.
 */
#include "QuilloWidgetsExtension/SnapshotProvider.h"

#include "quillo/storage/WidgetShare.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"

namespace quillo::widgets {

namespace files = foundation::files;

namespace {

// The app writes a count and four short items; anything far larger is not
// its file.
constexpr std::uint64_t kMaxSnapshotBytes = 1u << 20;

}  // namespace

SnapshotProvider::SnapshotProvider(storage::FileStore store, Clock clock)
    : m_store(std::move(store)), m_clock(std::move(clock))
{
}

const WidgetSnapshot& SnapshotProvider::sample()
{
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const WidgetSnapshot sample{12,
                                       {{"1", "Rental Agreement", 6},
                                        {"2", "Boarding Pass", 1},
                                        {"3", "Invoice 0421", 2},
                                        {"4", "Meeting Notes", 3}}};
    return sample;
}

SnapshotEntry SnapshotProvider::placeholder(const TimelineContext&) const { return {m_clock(), sample()}; }

void SnapshotProvider::getSnapshot(const TimelineContext& context,
                                   const std::function<void(SnapshotEntry)>& completion) const
{
    WidgetSnapshot snapshot = context.isPreview ? sample() : loadSnapshot();
    completion(SnapshotEntry{m_clock(), std::move(snapshot)});
}

void SnapshotProvider::getTimeline(const TimelineContext&, const std::function<void(Timeline)>& completion) const
{
    // The context is ignored, so a timeline reads the file even when isPreview is set.
    WidgetSnapshot snapshot = loadSnapshot();
    completion(Timeline{{SnapshotEntry{m_clock(), std::move(snapshot)}}, ReloadPolicy::never});
}

std::optional<storage::Path> SnapshotProvider::snapshotURL() const
{
    // The container is the app's to make; the reading side never creates it.
    const storage::Path& container = m_store.appGroupContainerURL();
    // An existing folder with another name is refused too. The file itself is not checked here, so
    // a path can come back with nothing at its end; loadSnapshot deals with that.
    if (container.filename() != storage::WidgetShare::appGroupIdentifier || !files::isFolder(container))
        return std::nullopt;
    return container / storage::WidgetShare::fileName;
}

WidgetSnapshot SnapshotProvider::loadSnapshot() const
{
    const auto location = snapshotURL();
    if (!location)
        return WidgetSnapshot::empty;
    try {
        return WidgetSnapshot::fromJson(foundation::parseJson(files::readFile(*location, kMaxSnapshotBytes)));
    } catch (const std::exception&) {
        return WidgetSnapshot::empty;
    }
}

}  // namespace quillo::widgets
