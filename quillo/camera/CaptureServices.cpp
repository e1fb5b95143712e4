/*
 * Binds a capture session to the application's shared engines and supplies the default ways to
 * find the place name, report usage, read the clock and write a file, each behind a function that
 * a caller can replace.
 */
#include "quillo/camera/CaptureServices.h"

#include "platform/foundation/Files.h"
#include "quillo/capture/CardComposer.h"
#include "quillo/capture/DocumentDetector.h"
#include "quillo/capture/ImagePipeline.h"
#include "quillo/capture/ImageStitcher.h"
#include "quillo/capture/LocationProvider.h"
#include "quillo/capture/PortraitStudio.h"
#include "quillo/capture/SpreadSplitter.h"
#include "quillo/capture/TimestampStamper.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/record/AchievementStore.h"
#include "quillo/record/RecordEvent.h"
#include "quillo/storage/FileStore.h"

#include <chrono>
#include <string_view>

namespace quillo::camera {

CaptureServices CaptureServices::shared()
{
    // Aggregate initialisers go by position, so their order must follow the field order of the
    // struct. The engines are held by reference: copies of the result work with the same objects,
    // and none of them owns an engine.
    return CaptureServices{
        capture::ImagePipeline::shared(),
        capture::DocumentDetector::shared(),
        pdf::PDFEngine::shared(),
        storage::FileStore::shared(),
        capture::SpreadSplitter::shared(),
        capture::CardComposer::shared(),
        capture::PortraitStudio::shared(),
        capture::TimestampStamper::shared(),
        capture::ImageStitcher::shared(),
        [] { return capture::LocationProvider::shared().currentPlaceName(); },
        [](record::RecordEvent event) { record::AchievementStore::post(std::move(event)); },
        [] { return std::chrono::system_clock::now(); },
        &CaptureServices::writeBytes,
    };
}

void CaptureServices::writeBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    // The explicit length keeps zero bytes inside the image from ending the view early.
    foundation::files::writeFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace quillo::camera
