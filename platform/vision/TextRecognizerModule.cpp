#include "platform/vision/TextRecognizerModule.h"

#include "platform/foundation/ModulePaths.h"
#include "platform/vision/RectangleDetection.h"

#include <dlfcn.h>

#include <system_error>
#include <utility>

namespace quillo::vision {

namespace fs = std::filesystem;

TextRecognizerModule::TextRecognizerModule(std::vector<fs::path> candidates) : m_candidates(std::move(candidates)) {}

TextRecognizerModule& TextRecognizerModule::shared()
{
    static TextRecognizerModule module(defaultCandidates());
    return module;
}

std::vector<fs::path> TextRecognizerModule::defaultCandidates()
{
    return foundation::moduleCandidates(QUILLO_TEXT_RECOGNIZER_FILE_NAME, QUILLO_TEXT_RECOGNIZER_BUILT_AT);
}

bool TextRecognizerModule::isPresent() const
{
    for (const auto& candidate : m_candidates) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error))
            return true;
    }
    return false;
}

const recognizer::Recognizer& TextRecognizerModule::recognizer()
{
    std::call_once(m_loaded, [this] {
        for (const auto& candidate : m_candidates) {
            // Its own symbols stay its own: the recogniser's libraries never
            // stand in for a symbol of the program or of a later library.
            void* const handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle)
                continue;
            const auto entry =
                reinterpret_cast<recognizer::EntryFunction>(::dlsym(handle, recognizer::kEntryPoint));
            if (const recognizer::Recognizer* found = entry ? entry(recognizer::kInterfaceVersion) : nullptr) {
                m_loadedFrom = candidate;
                m_recognizer.store(found, std::memory_order_release);
                return;
            }
            ::dlclose(handle);
        }
    });
    const recognizer::Recognizer* const loaded = m_recognizer.load(std::memory_order_acquire);
    if (!loaded)
        throw VisionError("Text recognition is not available.");
    return *loaded;
}

fs::path TextRecognizerModule::loadedFrom() const
{
    return m_recognizer.load(std::memory_order_acquire) ? m_loadedFrom : fs::path();
}

}  // namespace quillo::vision
