#pragma once

#include "QuilloWidgetsExtension/WidgetFamily.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/WidgetSnapshot.h"

#include "platform/foundation/Date.h"

#include <functional>
#include <vector>

namespace quillo::widgets {

using storage::WidgetSnapshot;

// One entry of a widget's timeline: the snapshot as it was read, and when.
struct SnapshotEntry {
    foundation::Date date;
    WidgetSnapshot snapshot;

    friend bool operator==(const SnapshotEntry&, const SnapshotEntry&) = default;
};

struct TimelineContext {
    WidgetFamily family = WidgetFamily::systemMedium;
    bool isPreview = false;  // drawn in the widget gallery
};

enum class ReloadPolicy { never };

struct Timeline {
    std::vector<SnapshotEntry> entries;
    ReloadPolicy policy = ReloadPolicy::never;
};

// The widgets' one source of data: the snapshot the app publishes in its
// app-group container, read again on every request and never cached, so a
// widget changes only when the app has written a new file. Every failure to
// read reads as the empty snapshot; one bad item empties the whole read. No
// refresh is ever scheduled here.
class SnapshotProvider {
public:
    using Clock = std::function<foundation::Date()>;

    explicit SnapshotProvider(storage::FileStore store, Clock clock = [] { return std::chrono::system_clock::now(); });

    // The snapshot of the widget gallery and of placeholders: twelve
    // documents, four of them named.
    static const WidgetSnapshot& sample();

    SnapshotEntry placeholder(const TimelineContext& context) const;
    void getSnapshot(const TimelineContext& context, const std::function<void(SnapshotEntry)>& completion) const;
    void getTimeline(const TimelineContext& context, const std::function<void(Timeline)>& completion) const;

    // The file as it stands; the empty snapshot when there is no container,
    // no file, or anything but a whole snapshot in it.
    WidgetSnapshot loadSnapshot() const;
    // Where the file is looked for; none without a container.
    std::optional<storage::Path> snapshotURL() const;
    // The app-group container, whether or not it exists yet.
    const storage::Path& containerURL() const { return m_store.appGroupContainerURL(); }

private:
    storage::FileStore m_store;
    Clock m_clock;
};

}  // namespace quillo::widgets
