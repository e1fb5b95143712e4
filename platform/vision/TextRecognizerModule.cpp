/*
 * Finds the recogniser's module among the candidate paths and loads it on the first recognizer()
 * call. isPresent() only asks whether a file is there, so it can be true while recognizer() still
 * throws.
 */
#include "platform/vision/TextRecognizerModule.h"

#include "platform/vision/RectangleDetection.h"

#include "platform/foundation/Companions.h"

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
    // Beside the program, then where an install puts it (lib/quillo next to
    // bin), then where the build tree the program runs from made it.
    return foundation::companionCandidates(foundation::runningProgram(), QUILLO_TEXT_RECOGNIZER_FILE_NAME,
                                           fs::path("lib") / "quillo", QUILLO_TEXT_RECOGNIZER_BUILD_FOLDER);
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
    // Runs once even when several threads ask together; the others wait. When no candidate loads,
    // that result stays: m_recognizer remains null and later calls throw without trying again.
    std::call_once(m_loaded, [this] {
        if (const auto* found = foundation::loadModule<recognizer::Recognizer>(m_candidates, recognizer::kEntryPoint,
                                                                               recognizer::kInterfaceVersion, &m_loadedFrom))
            m_recognizer.store(found, std::memory_order_release);
    });
    const recognizer::Recognizer* const loaded = m_recognizer.load(std::memory_order_acquire);
    if (!loaded)
        throw VisionError("Text recognition is not available.");
    return *loaded;
}

fs::path TextRecognizerModule::loadedFrom() const
{
    // A non-null pointer read with acquire means that the write of m_loadedFrom, made before the
    // release store in recognizer(), is complete. Until then another thread may be writing the
    // path, so it is not read.
    return m_recognizer.load(std::memory_order_acquire) ? m_loadedFrom : fs::path();
}

}  // namespace quillo::vision
