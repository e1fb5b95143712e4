#pragma once

#include "platform/concurrency/Task.h"
#include "platform/foundation/Date.h"
#include "quillo/record/RecordEvent.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace quillo::capture {
class CardComposer;
class DocumentDetector;
class ImagePipeline;
class ImageStitcher;
class PortraitStudio;
class SpreadSplitter;
class TimestampStamper;
}
namespace quillo::pdf {
class PDFEngine;
}
namespace quillo::storage {
class FileStore;
}

namespace quillo::camera {

// The engines a capture session and its screens work with (the library's
// store comes from the app, beside these). shared() gives the app's; tests
// build their own over a private home.
struct CaptureServices {
    capture::ImagePipeline& pipeline;
    capture::DocumentDetector& detector;
    pdf::PDFEngine& engine;
    const storage::FileStore& files;
    capture::SpreadSplitter& splitter;
    capture::CardComposer& composer;
    capture::PortraitStudio& studio;
    capture::TimestampStamper& stamper;
    capture::ImageStitcher& stitcher;
    // The name of the place the device is at, for a time stamp; none when unknown.
    std::function<concurrency::Task<std::optional<std::string>>()> placeName;
    // Where the usage events of finished captures go.
    std::function<void(record::RecordEvent)> usage;
    std::function<foundation::Date()> now;
    // Writes one finished image into the workspace (the workspace is ours, so
    // a plain write; a failure throws).
    std::function<void(const std::filesystem::path&, std::span<const std::uint8_t>)> writeImage;

    static CaptureServices shared();
    // Writes the bytes to `path`; throws foundation::files::FileError.
    static void writeBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
};

}  // namespace quillo::camera
