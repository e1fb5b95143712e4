#include "platform/pdf/RendererModule.h"

#include "platform/foundation/Companions.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace quillo::pdfdoc::renderer {

namespace {

std::once_flag g_loading;
std::atomic<const Interface*> g_interface{nullptr};
std::atomic<bool> g_preloading{false};

void load()
{
    for (const auto& candidate : foundation::companionCandidates(foundation::runningProgram(), QUILLO_PDF_RENDERER_FILE_NAME,
                                                                    std::filesystem::path("lib") / "quillo",
                                                                    QUILLO_PDF_RENDERER_BUILD_FOLDER)) {
        // Its libraries stay its own: none of them stands in for a symbol of
        // the program or of a later library.
        void* const handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            continue;
        const auto entry = reinterpret_cast<EntryFunction>(::dlsym(handle, kEntryPoint));
        if (const Interface* found = entry ? entry(kInterfaceVersion) : nullptr) {
            g_interface.store(found, std::memory_order_release);
            return;
        }
        ::dlclose(handle);
    }
}

}  // namespace

const Interface* module()
{
    std::call_once(g_loading, load);
    return g_interface.load(std::memory_order_acquire);
}

void preload()
{
    if (g_interface.load(std::memory_order_acquire) || g_preloading.exchange(true))
        return;
    std::thread([] { module(); }).detach();
}

bool isLoaded() { return g_interface.load(std::memory_order_acquire) != nullptr; }

}  // namespace quillo::pdfdoc::renderer
