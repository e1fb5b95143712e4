#include "platform/vision/TextRecognition.h"

#include "platform/imaging/Image.h"

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/publictypes.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace quillo::vision {

namespace {

struct Language {
    std::string_view tag;        // what supportedRecognitionLanguages() reports
    std::string_view tesseract;  // the traineddata name
    std::string_view script;     // as the script detector names it
};

// The languages the app can ask for, in the order they are offered.
constexpr std::array<Language, 15> kLanguages{{
    {"en-US", "eng", "Latin"}, {"fr-FR", "fra", "Latin"}, {"it-IT", "ita", "Latin"}, {"de-DE", "deu", "Latin"},
    {"es-ES", "spa", "Latin"}, {"pt-BR", "por", "Latin"}, {"zh-Hans", "chi_sim", "Han"}, {"zh-Hant", "chi_tra", "Han"},
    {"ko-KR", "kor", "Hangul"}, {"ja-JP", "jpn", "Japanese"}, {"ru-RU", "rus", "Cyrillic"}, {"uk-UA", "ukr", "Cyrillic"},
    {"th-TH", "tha", "Thai"}, {"vi-VN", "vie", "Latin"}, {"ar-SA", "ara", "Arabic"},
}};

std::string_view scriptOf(std::string_view language)
{
    for (const auto& entry : kLanguages)
        if (entry.tesseract == language)
            return entry.script;
    return {};
}

// Images beyond this are recognised at a reduced size: more pixels only cost
// time and memory (a 600 dpi A3 page is about 70 million).
constexpr std::size_t kMaximumPixels = 40'000'000;
// Language sets a thread keeps loaded.
constexpr std::size_t kEnginesPerThread = 2;

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::vector<std::string> subtags(std::string_view tag)
{
    std::vector<std::string> parts;
    std::string current;
    for (const char c : tag) {
        if (c == '-' || c == '_') {
            parts.push_back(lowered(current));
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(lowered(current));
    return parts;
}

bool hasTraineddata(const std::filesystem::path& folder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".traineddata")
            return true;
    return false;
}

// The folder of language data: the one Tesseract itself reads when
// TESSDATA_PREFIX is set, otherwise where the distribution installs it.
std::optional<std::filesystem::path> dataFolder()
{
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix)
        return std::filesystem::path(prefix);
    for (const char* candidate : {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata",
                                  "/usr/share/tessdata", "/usr/local/share/tessdata"}) {
        if (hasTraineddata(candidate))
            return std::filesystem::path(candidate);
    }
    return std::nullopt;
}

const std::optional<std::filesystem::path>& cachedDataFolder()
{
    static const std::optional<std::filesystem::path> folder = dataFolder();
    return folder;
}

bool isInstalled(const std::filesystem::path& folder, std::string_view language)
{
    std::error_code error;
    return std::filesystem::is_regular_file(folder / (std::string(language) + ".traineddata"), error);
}

// The installed languages of the tags, duplicates dropped, in the order
// asked; English (or the first installed language) when none is.
std::vector<std::string> installedLanguages(const std::vector<std::string>& tags, const std::filesystem::path& folder)
{
    std::vector<std::string> chosen;
    for (const auto& tag : tags) {
        const auto language = tesseractLanguage(tag);
        if (language && isInstalled(folder, *language)
            && std::find(chosen.begin(), chosen.end(), *language) == chosen.end())
            chosen.push_back(*language);
    }
    if (chosen.empty()) {
        for (const auto& entry : kLanguages) {
            if (isInstalled(folder, entry.tesseract)) {
                chosen.emplace_back(entry.tesseract);
                break;
            }
        }
    }
    if (chosen.empty())
        throw VisionError("No text recognition language is installed.");
    return chosen;
}

std::string joined(const std::vector<std::string>& languages)
{
    std::string out;
    for (const auto& language : languages)
        out += (out.empty() ? "" : "+") + language;
    return out;
}

struct LoadedEngine {
    std::string languages;
    bool correction = true;
    std::unique_ptr<tesseract::TessBaseAPI> api;
};

// The thread's engine for a language set, loaded on first use and kept;
// the least recently used one goes when a thread asks for a third set.
tesseract::TessBaseAPI& engineFor(const std::string& languages, bool correction, const std::filesystem::path& folder)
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
    const auto found = std::find_if(engines.begin(), engines.end(),
                                    [&](const LoadedEngine& e) {
                                        return e.languages == languages && e.correction == correction;
                                    });
    if (found != engines.end()) {
        std::rotate(engines.begin(), found, found + 1);
        return *engines.front().api;
    }
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // The engine writes its warnings (guessed resolutions, empty pages) to a
    // debug file; nobody reads them.
    api->SetVariable("debug_file", "/dev/null");
    // The word lists are read while the engine loads, so turning them off
    // is a setting of the load, and an engine without them is a set of its own.
    std::vector<std::string> names, values;
    if (!correction) {
        names = {"load_system_dawg", "load_freq_dawg"};
        values = {"0", "0"};
    }
    if (api->Init(folder.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0)
        throw VisionError("Text recognition could not load the languages " + languages + ".");
    api->SetVariable("debug_file", "/dev/null");
    api->SetPageSegMode(tesseract::PSM_AUTO);
    if (engines.size() >= kEnginesPerThread)
        engines.pop_back();
    engines.insert(engines.begin(), LoadedEngine{languages, correction, std::move(api)});
    return *engines.front().api;
}

// Eight-bit grey over white, reduced by whole factors to the pixel budget.
struct GreyImage {
    int width = 0;
    int height = 0;
    int factor = 1;
    std::vector<unsigned char> pixels;
};

GreyImage greyOf(const imaging::Image& image)
{
    GreyImage grey;
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (count > kMaximumPixels)
        grey.factor = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count) / kMaximumPixels)));
    const int f = grey.factor;
    grey.width = std::max(1, image.width / f);
    grey.height = std::max(1, image.height / f);
    grey.pixels.resize(static_cast<std::size_t>(grey.width) * static_cast<std::size_t>(grey.height));
    auto level = [&](std::uint32_t p) {
        // Premultiplied: a channel over white is c + (255 − alpha).
        const unsigned over = image.hasAlpha ? 255 - ((p >> 24) & 0xFF) : 0;
        const unsigned r = std::min(255u, ((p >> 16) & 0xFF) + over);
        const unsigned g = std::min(255u, ((p >> 8) & 0xFF) + over);
        const unsigned b = std::min(255u, (p & 0xFF) + over);
        return (r * 299 + g * 587 + b * 114) / 1000;
    };
    if (f == 1) {
        for (std::size_t i = 0; i < grey.pixels.size(); ++i)
            grey.pixels[i] = static_cast<unsigned char>(level(image.pixels[i]));
        return grey;
    }
    for (int y = 0; y < grey.height; ++y) {
        for (int x = 0; x < grey.width; ++x) {
            unsigned sum = 0, n = 0;
            for (int dy = 0; dy < f && y * f + dy < image.height; ++dy) {
                for (int dx = 0; dx < f && x * f + dx < image.width; ++dx) {
                    sum += level(image.at(x * f + dx, y * f + dy));
                    ++n;
                }
            }
            grey.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(grey.width) + static_cast<std::size_t>(x)] =
                static_cast<unsigned char>(n ? sum / n : 255);
        }
    }
    return grey;
}

std::string trimmed(const char* text)
{
    std::string out = text ? text : "";
    const auto first = out.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = out.find_last_not_of(" \t\r\n");
    return out.substr(first, last - first + 1);
}

struct TextDeleter {
    void operator()(char* text) const { delete[] text; }
};

}  // namespace

std::optional<std::string> tesseractLanguage(std::string_view tag)
{
    const auto parts = subtags(tag);
    if (parts.empty() || parts.front().empty())
        return std::nullopt;
    const std::string& primary = parts.front();
    if (primary == "zh") {
        for (std::size_t i = 1; i < parts.size(); ++i)
            if (parts[i] == "hant" || parts[i] == "tw" || parts[i] == "hk" || parts[i] == "mo")
                return std::string("chi_tra");
        return std::string("chi_sim");
    }
    for (const auto& entry : kLanguages) {
        if (subtags(entry.tag).front() == primary)
            return std::string(entry.tesseract);
    }
    return std::nullopt;
}

std::vector<std::string> TextRecognitionRequest::supportedRecognitionLanguages()
{
    const auto& folder = cachedDataFolder();
    if (!folder)
        throw VisionError("The text recognition language data could not be found.");
    std::vector<std::string> tags;
    for (const auto& entry : kLanguages)
        if (isInstalled(*folder, entry.tesseract))
            tags.emplace_back(entry.tag);
    return tags;
}

std::vector<TextObservation> TextRecognitionRequest::perform(const imaging::Image& image) const
{
    if (image.isEmpty() || image.pixels.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        throw VisionError("The image to recognise has no pixels.");
    const auto& folder = cachedDataFolder();
    if (!folder)
        throw VisionError("The text recognition language data could not be found.");
    std::vector<std::string> languages = installedLanguages(recognitionLanguages, *folder);
    const GreyImage grey = greyOf(image);
    // The engine reads every word in its first language and turns to the
    // others only for words it reads badly. A Latin model reads other scripts
    // as confident nonsense, while the other models give Latin words up to the
    // next language; so the languages of other scripts go first.
    std::stable_partition(languages.begin(), languages.end(),
                          [](const std::string& language) { return scriptOf(language) != "Latin"; });
    tesseract::TessBaseAPI& api = engineFor(joined(languages), usesLanguageCorrection, *folder);

    api.SetImage(grey.pixels.data(), grey.width, grey.height, 1, grey.width);
    if (resolution && *resolution > 0)
        api.SetSourceResolution(std::max(1, *resolution / grey.factor));
    // The engine keeps the picture and its results until the next image;
    // drop them on every way out so that an idle thread holds only the models.
    struct Cleared {
        tesseract::TessBaseAPI& api;
        ~Cleared() { api.Clear(); }
    } cleared{api};
    if (api.Recognize(nullptr) != 0)
        throw VisionError("Text recognition failed on the image.");

    const double w = grey.width, h = grey.height;
    auto box = [&](tesseract::ResultIterator& it, tesseract::PageIteratorLevel level) -> std::optional<NormalizedBox> {
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!it.BoundingBox(level, &left, &top, &right, &bottom))
            return std::nullopt;
        return NormalizedBox{left / w, top / h, (right - left) / w, (bottom - top) / h};
    };

    std::vector<TextObservation> lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return lines;
    bool started = false;
    bool keepLine = false;  // whether the line being read has any text
    do {
        if (it->Empty(tesseract::RIL_WORD))
            continue;
        if (!started || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
            started = true;
            const std::unique_ptr<char[], TextDeleter> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            std::string string = trimmed(text.get());
            const auto lineBox = box(*it, tesseract::RIL_TEXTLINE);
            keepLine = !string.empty() && lineBox.has_value();
            if (keepLine) {
                const float confidence = std::clamp(it->Confidence(tesseract::RIL_TEXTLINE) / 100.0f, 0.0f, 1.0f);
                lines.push_back({std::move(string), confidence, *lineBox, {}});
            }
        }
        if (!keepLine)
            continue;
        const std::unique_ptr<char[], TextDeleter> word(it->GetUTF8Text(tesseract::RIL_WORD));
        std::string string = trimmed(word.get());
        const auto wordBox = box(*it, tesseract::RIL_WORD);
        if (!string.empty() && wordBox)
            lines.back().words.push_back({std::move(string), *wordBox, it->WordDirection() == tesseract::DIR_RIGHT_TO_LEFT});
    } while (it->Next(tesseract::RIL_WORD));
    return lines;
}

}  // namespace quillo::vision
