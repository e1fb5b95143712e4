#include "platform/camera/VideoFrames.h"

#include "platform/foundation/Companions.h"

#include <atomic>
#include <mutex>

namespace quillo::cameradevice {

namespace {

std::atomic<bool> g_loaded{false};

// The module's interface, loaded on the first call and kept for the
// process (its readers' code lives in it); null when no candidate loads.
const video::Interface* videoModule()
{
    static const video::Interface* const interface = [] {
        const auto* found = foundation::loadModule<video::Interface>(
            foundation::companionCandidates(foundation::runningProgram(), QUILLO_VIDEO_MODULE_FILE_NAME,
                                            std::filesystem::path("lib") / "quillo", QUILLO_VIDEO_MODULE_BUILD_FOLDER),
            video::kEntryPoint, video::kInterfaceVersion);
        g_loaded = found != nullptr;
        return found;
    }();
    return interface;
}

}  // namespace

std::unique_ptr<VideoFrames> openVideoFile(const std::string& path)
{
    const video::Interface* module = videoModule();
    return module ? module->openFile(path) : nullptr;
}

std::unique_ptr<VideoFrames> openWebcam(int index)
{
    const video::Interface* module = videoModule();
    return module ? module->openWebcam(index) : nullptr;
}

bool videoModuleLoaded() { return g_loaded; }

}  // namespace quillo::cameradevice
