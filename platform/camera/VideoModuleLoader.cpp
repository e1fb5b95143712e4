#include "platform/camera/VideoFrames.h"

#include "platform/foundation/Companions.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace quillo::cameradevice {

namespace {

std::atomic<bool> g_loaded{false};

// The module's interface, loaded on the first call and kept for the
// process (its readers' code lives in it); null when no candidate loads.
const video::Interface* videoModule()
{
    static const video::Interface* const interface = [] () -> const video::Interface* {
        for (const auto& candidate : foundation::companionCandidates(foundation::runningProgram(), QUILLO_VIDEO_MODULE_FILE_NAME,
                                                                        std::filesystem::path("lib") / "quillo", QUILLO_VIDEO_MODULE_BUILD_FOLDER)) {
            // Its libraries stay its own: none of them stands in for a
            // symbol of the program or of a later library.
            void* const handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle)
                continue;
            const auto entry = reinterpret_cast<video::EntryFunction>(::dlsym(handle, video::kEntryPoint));
            if (const video::Interface* found = entry ? entry(video::kInterfaceVersion) : nullptr) {
                g_loaded = true;
                return found;
            }
            ::dlclose(handle);
        }
        return nullptr;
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
