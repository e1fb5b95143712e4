#pragma once

#include "quillo/capture/ScanFilter.h"

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Task.h"
#include "platform/imaging/Image.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quillo::capture {

enum class ImagePipelineError { unreadableImage, renderFailed, encodeFailed };

std::string_view errorText(ImagePipelineError error);

// The failure of every image step of the capture engine.
struct ImagePipelineFailure : std::runtime_error {
    explicit ImagePipelineFailure(ImagePipelineError e) : std::runtime_error(std::string(errorText(e))), code(e) { }
    ImagePipelineError code;
};

struct ImageOutputFormat {
    enum class Kind { jpeg, png } kind = Kind::jpeg;
    double quality = 0.9;  // JPEG, 0 to 1

    static ImageOutputFormat jpeg(double quality) { return {Kind::jpeg, quality}; }
    static ImageOutputFormat png() { return {Kind::png, 1}; }
};

// Decodes a captured image, turns it upright, runs the filter and encodes the
// result. An actor: operations run one at a time on its own queue. The look of
// every filter is defined here and nowhere else.
class ImagePipeline {
public:
    ImagePipeline();
    static ImagePipeline& shared();

    // No format: PNG for black and white, JPEG of quality 0.9 otherwise.
    concurrency::Task<std::vector<std::uint8_t>> process(std::vector<std::uint8_t> data, ScanFilter filter,
                                                         std::optional<ImageOutputFormat> format = std::nullopt);
    // Reads the source, writes the result to `destination` (nothing written on a
    // processing failure) and returns the destination.
    concurrency::Task<std::filesystem::path> process(std::filesystem::path source, std::filesystem::path destination,
                                                     ScanFilter filter,
                                                     std::optional<ImageOutputFormat> format = std::nullopt);
    // One JPEG (quality 0.8) per filter, made from a copy no larger than maxDimension.
    concurrency::Task<std::vector<std::pair<ScanFilter, std::vector<std::uint8_t>>>>
    previews(std::vector<std::uint8_t> data, std::vector<ScanFilter> filters, double maxDimension);

    // The filter's chain on an upright picture.
    concurrency::Task<imaging::Image> applyFilter(ScanFilter filter, imaging::Image image);
    concurrency::Task<std::vector<std::uint8_t>> encode(imaging::Image image, ImageOutputFormat format);

    static std::int32_t orientation(std::span<const std::uint8_t> data);

private:
    concurrency::SerialExecutor m_executor{"ImagePipeline"};
};

}  // namespace quillo::capture
