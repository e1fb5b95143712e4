#pragma once

#include "quillo/record/RecordEvent.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Executor.h"

#include <string>
#include <vector>

namespace quillo::navigation::test {

// A library record with only what the shell looks at filled in.
inline storage::StoredDocument document(const std::string& relativePath, int minute = 0)
{
    storage::StoredDocument made;
    made.relativePath = relativePath;
    made.name = relativePath.substr(relativePath.rfind('/') + 1);
    made.pageCount = 1;
    made.byteCount = 100;
    made.modified = foundation::Date(std::chrono::minutes(minute));
    return made;
}

// Usage events as the router and the root send them.
struct UsageLog {
    std::vector<record::RecordEvent> events;
    auto sink()
    {
        return [this](const record::RecordEvent& event) { events.push_back(event); };
    }
};

inline void runMain() { concurrency::MainExecutor::shared().runUntilIdle(); }

}  // namespace quillo::navigation::test
