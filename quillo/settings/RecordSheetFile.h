#pragma once

#include "quillo/record/RecordSnapshot.h"

#include "platform/foundation/Date.h"

#include <filesystem>

namespace quillo::storage {
class FileStore;
}

namespace quillo::settings {

// Writes the record sheet of `snapshot` as a one-page A4 PDF named "My Quillo
// Record" (then "My Quillo Record 2", ...) in the temporary workspace and
// stamps it with the app's name; the library never sees it. Throws the file
// system's error when the workspace cannot be made or the file not written,
// leaving no file behind. Blocks: run it off the main thread.
std::filesystem::path writeRecordSheet(const record::RecordSnapshot& snapshot, const storage::FileStore& files,
                                       foundation::Date today);

}  // namespace quillo::settings
