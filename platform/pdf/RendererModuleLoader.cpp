/*
 * Loads the renderer module at most once with success or failure kept, and publishes its interface
 * through an atomic pointer.
 */
#include "platform/pdf/RendererModule.h"

#include "platform/foundation/Companions.h"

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
    const auto candidates = foundation::companionCandidates(foundation::runningProgram(), QUILLO_PDF_RENDERER_FILE_NAME,
                                                            std::filesystem::path("lib") / "quillo",
                                                            QUILLO_PDF_RENDERER_BUILD_FOLDER);
    // If no candidate loads, the pointer stays null and the once flag is spent, so later calls
    // return null without retrying.
    if (const Interface* found = foundation::loadModule<Interface>(candidates, kEntryPoint, kInterfaceVersion))
        g_interface.store(found, std::memory_order_release);
}

}  // namespace

const Interface* module()
{
    std::call_once(g_loading, load);
    return g_interface.load(std::memory_order_acquire);
}

void preload()
{
    // The flag is never cleared, so repeated calls start one thread at most.
    if (g_interface.load(std::memory_order_acquire) || g_preloading.exchange(true))
        return;
    std::thread([] { module(); }).detach();
}

// Never waits: false while a load is still running.
bool isLoaded() { return g_interface.load(std::memory_order_acquire) != nullptr; }

}  // namespace quillo::pdfdoc::renderer
