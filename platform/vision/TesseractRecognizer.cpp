// The text recognition module: Tesseract behind the plain values of
// TextRecognizer.h. It is loaded with dlopen and links nothing of ours.

#include "platform/vision/TextRecognizer.h"

#include "platform/foundation/Unicode.h"

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/publictypes.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <type_traits>

namespace quillo::vision::recognizer {

namespace {

// Language sets a thread keeps loaded.
constexpr std::size_t kEnginesPerThread = 2;

struct LoadedEngine {
    std::string dataFolder;
    std::string languages;
    bool correction = true;
    std::unique_ptr<tesseract::TessBaseAPI> api;
};

// The thread's engine for a language set, loaded on first use and kept;
// the least recently used one goes when a thread asks for a third set.
// Null when the languages cannot be loaded.
tesseract::TessBaseAPI* engineFor(const Setup& setup)
{
    thread_local std::vector<LoadedEngine> engines;
    // The engine splits its work over teams of OpenMP threads. Pages are
    // already recognised on several threads at once, and on a busy machine the
    // teams' spinning threads slow recognition down many times over, so every
    // team this thread starts has one thread (the setting is the thread's own).
    thread_local const bool singleThreadedTeams = [] {
        omp_set_max_active_levels(0);
        return true;
    }();
    (void)singleThreadedTeams;
    const auto found = std::find_if(engines.begin(), engines.end(), [&](const LoadedEngine& e) {
        return e.dataFolder == setup.dataFolder && e.languages == setup.languages
               && e.correction == setup.languageCorrection;
    });
    if (found != engines.end()) {
        std::rotate(engines.begin(), found, found + 1);
        return engines.front().api.get();
    }
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // The engine writes its warnings (guessed resolutions, empty pages) to a
    // debug file; nobody reads them.
    api->SetVariable("debug_file", "/dev/null");
    // The word lists are read while the engine loads, so turning them off
    // is a setting of the load, and an engine without them is a set of its own.
    std::vector<std::string> names, values;
    if (!setup.languageCorrection) {
        names = {"load_system_dawg", "load_freq_dawg"};
        values = {"0", "0"};
    }
    if (api->Init(setup.dataFolder.c_str(), setup.languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names,
                  &values, false)
        != 0)
        return nullptr;
    api->SetVariable("debug_file", "/dev/null");
    api->SetPageSegMode(tesseract::PSM_AUTO);
    if (engines.size() >= kEnginesPerThread)
        engines.pop_back();
    engines.insert(engines.begin(),
                   LoadedEngine{setup.dataFolder, setup.languages, setup.languageCorrection, std::move(api)});
    return engines.front().api.get();
}

std::string trimmed(const char* text)
{
    return std::string(foundation::unicode::trimmingAsciiSpaces(text ? text : ""));
}

struct TextDeleter {
    void operator()(char* text) const { delete[] text; }
};

std::optional<PixelBox> boxOf(tesseract::ResultIterator& it, tesseract::PageIteratorLevel level)
{
    PixelBox box;
    if (!it.BoundingBox(level, &box.left, &box.top, &box.right, &box.bottom))
        return std::nullopt;
    return box;
}

Outcome read(const Setup& setup, const Picture& picture, std::vector<Line>& lines)
{
    tesseract::TessBaseAPI* const api = engineFor(setup);
    if (!api)
        return Outcome::languagesNotLoaded;
    api->SetImage(picture.pixels, picture.width, picture.height, 1, picture.width);
    if (picture.pixelsPerInch > 0)
        api->SetSourceResolution(picture.pixelsPerInch);
    // The engine keeps the picture and its results until the next image;
    // drop them on every way out so that an idle thread holds only the models.
    struct Cleared {
        tesseract::TessBaseAPI& api;
        ~Cleared() { api.Clear(); }
    } cleared{*api};
    if (api->Recognize(nullptr) != 0)
        return Outcome::failed;

    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (!it)
        return Outcome::recognised;
    bool started = false;
    bool keepLine = false;  // whether the line being read has any text
    do {
        if (it->Empty(tesseract::RIL_WORD))
            continue;
        if (!started || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
            started = true;
            const std::unique_ptr<char[], TextDeleter> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            std::string string = trimmed(text.get());
            const auto lineBox = boxOf(*it, tesseract::RIL_TEXTLINE);
            keepLine = !string.empty() && lineBox.has_value();
            if (keepLine)
                lines.push_back({std::move(string), it->Confidence(tesseract::RIL_TEXTLINE), *lineBox, {}});
        }
        if (!keepLine)
            continue;
        const std::unique_ptr<char[], TextDeleter> word(it->GetUTF8Text(tesseract::RIL_WORD));
        std::string string = trimmed(word.get());
        const auto wordBox = boxOf(*it, tesseract::RIL_WORD);
        if (!string.empty() && wordBox)
            lines.back().words.push_back(
                {std::move(string), *wordBox, it->WordDirection() == tesseract::DIR_RIGHT_TO_LEFT});
    } while (it->Next(tesseract::RIL_WORD));
    return Outcome::recognised;
}

class TesseractRecognizer final : public Recognizer {
public:
    Outcome recognize(const Setup& setup, const Picture& picture, std::vector<Line>& lines) const override
    {
        lines.clear();
        // Nothing may unwind into the program that loaded us.
        try {
            return read(setup, picture, lines);
        } catch (...) {
            lines.clear();
            return Outcome::failed;
        }
    }
};

}  // namespace

}  // namespace quillo::vision::recognizer

extern "C" __attribute__((visibility("default"))) const quillo::vision::recognizer::Recognizer*
quillo_text_recognizer(int interfaceVersion)
{
    static const quillo::vision::recognizer::TesseractRecognizer recognizer;
    return interfaceVersion == quillo::vision::recognizer::kInterfaceVersion ? &recognizer : nullptr;
}
static_assert(std::is_same_v<decltype(&quillo_text_recognizer), quillo::vision::recognizer::EntryFunction>);
