/*
 * Turns an image into recognised lines of text and tells which languages can be read. perform()
 * maps the requested tags to installed language data, converts the image to a grey picture, hands
 * both to the recogniser from TextRecognizerModule and scales the returned pixel boxes to
 * fractions of the image. The tag lookup, the fallback language and the order given to the engine
 * all rest on kLanguages. The data folder is searched for once per process, while the files inside
 * it are checked on every call.
 */
#include "platform/vision/TextRecognition.h"

#include "platform/imaging/Image.h"
#include "platform/vision/TextRecognizerModule.h"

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

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Splits at '-' and '_' alike and lowers each part: "zh-Hant_TW" gives zh, hant, tw. The last part
// is added after the loop, so the result has at least one entry; an empty tag gives one empty
// string.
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
    // With an error code, a folder that is missing or cannot be opened yields an empty range
    // instead of an exception, so the candidate is passed over.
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
    // An install folder counts only when it holds language data, so an empty one does not hide a
    // later one. The TESSDATA_PREFIX folder above is taken unchecked.
    for (const char* candidate : {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata",
                                  "/usr/share/tessdata", "/usr/local/share/tessdata"}) {
        if (hasTraineddata(candidate))
            return std::filesystem::path(candidate);
    }
    return std::nullopt;
}

const std::optional<std::filesystem::path>& cachedDataFolder()
{
    // Initialised once, even with several threads calling. An absent folder is remembered too: one
    // created later, or a later TESSDATA_PREFIX, is seen only after a restart.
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
        // Different tags can share one model: "en-US" and "en-GB" both become eng, which is listed
        // once.
        if (language && isInstalled(folder, *language)
            && std::find(chosen.begin(), chosen.end(), *language) == chosen.end())
            chosen.push_back(*language);
    }
    if (chosen.empty()) {
        // The table starts with eng, so English wins when present. Only languages in the table are
        // tried: a folder with nothing but other data ends in the exception below.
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
    // The factor is rounded up so that the reduced picture fits the budget. A 9921 x 7016 page has
    // 69.6 million pixels, 1.74 times the budget; the square root is 1.32, so the factor is 2 and
    // the picture 4960 x 3508, with the odd last column dropped.
    if (count > kMaximumPixels)
        grey.factor = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count) / kMaximumPixels)));
    const int f = grey.factor;
    grey.width = std::max(1, image.width / f);
    grey.height = std::max(1, image.height / f);
    grey.pixels.resize(static_cast<std::size_t>(grey.width) * static_cast<std::size_t>(grey.height));
    auto level = [&](std::uint32_t p) {
        // Premultiplied: a channel over white is c + (255 − alpha).
        const unsigned over = image.hasAlpha ? 255 - ((p >> 24) & 0xFF) : 0;
        // A half-transparent black pixel (alpha 128, channels 0) gets 127 in each channel. The cap
        // holds the sum at 255 when a channel exceeds its alpha, so the weighted grey below, whose
        // weights add up to 1000, fits a byte.
        const unsigned r = std::min(255u, ((p >> 16) & 0xFF) + over);
        const unsigned g = std::min(255u, ((p >> 8) & 0xFF) + over);
        const unsigned b = std::min(255u, (p & 0xFF) + over);
        return (r * 299 + g * 587 + b * 114) / 1000;
    };
    if (f == 1) {
        // Reads by flat index without a bounds check; perform() has made sure that there are width
        // x height pixels.
        for (std::size_t i = 0; i < grey.pixels.size(); ++i)
            grey.pixels[i] = static_cast<unsigned char>(level(image.pixels[i]));
        return grey;
    }
    for (int y = 0; y < grey.height; ++y) {
        for (int x = 0; x < grey.width; ++x) {
            unsigned sum = 0, n = 0;
            // The bounds tests matter only for a side shorter than the factor, where the single
            // block would reach past the edge.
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

}  // namespace

std::optional<std::string> tesseractLanguage(std::string_view tag)
{
    const auto parts = subtags(tag);
    if (parts.empty() || parts.front().empty())
        return std::nullopt;
    const std::string& primary = parts.front();
    // Chinese needs more than the primary subtag: "zh-TW" gives chi_tra, while "zh" and "zh-CN"
    // give chi_sim.
    if (primary == "zh") {
        for (std::size_t i = 1; i < parts.size(); ++i)
            if (parts[i] == "hant" || parts[i] == "tw" || parts[i] == "hk" || parts[i] == "mo")
                return std::string("chi_tra");
        return std::string("chi_sim");
    }
    // Only the primary subtag counts here, so "pt-PT" finds the entry for "pt-BR" and gives por.
    for (const auto& entry : kLanguages) {
        if (subtags(entry.tag).front() == primary)
            return std::string(entry.tesseract);
    }
    return std::nullopt;
}

std::vector<std::string> TextRecognitionRequest::supportedRecognitionLanguages()
{
    // Where the recogniser is, without loading it.
    if (!TextRecognizerModule::shared().isPresent())
        throw VisionError("Text recognition is not available.");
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
    const recognizer::Recognizer& recognizer = TextRecognizerModule::shared().recognizer();
    // Joined after the reordering: a request for English, Arabic and French, all installed,
    // reaches the engine as "ara+eng+fra".
    const recognizer::Setup setup{folder->string(), joined(languages), usesLanguageCorrection};
    // The picture only points at grey.pixels, so grey must outlive the recognize() call. Shrinking
    // lowers the resolution too: 300 per inch at factor 2 becomes 150. A known value stays at
    // least 1, because 0 tells the engine to estimate.
    const recognizer::Picture picture{grey.pixels.data(), grey.width, grey.height,
                                      resolution && *resolution > 0 ? std::max(1, *resolution / grey.factor) : 0};
    std::vector<recognizer::Line> read;
    switch (recognizer.recognize(setup, picture, read)) {
    case recognizer::Outcome::recognised:
        break;
    case recognizer::Outcome::languagesNotLoaded:
        throw VisionError("Text recognition could not load the languages " + setup.languages + ".");
    case recognizer::Outcome::failed:
        throw VisionError("Text recognition failed on the image.");
    }

    // The boxes are in pixels of the reduced picture, so its size is the divisor and the factor
    // needs no undoing: left 496 and right 992 in a width of 4960 give a left of 0.1 and a width
    // of 0.1.
    const double w = grey.width, h = grey.height;
    auto normalized = [&](const recognizer::PixelBox& box) {
        return NormalizedBox{box.left / w, box.top / h, (box.right - box.left) / w, (box.bottom - box.top) / h};
    };
    std::vector<TextObservation> lines;
    lines.reserve(read.size());
    for (auto& line : read) {
        TextObservation& observation = lines.emplace_back();
        observation.string = std::move(line.text);
        observation.confidence = std::clamp(line.confidence / 100.0f, 0.0f, 1.0f);
        observation.boundingBox = normalized(line.box);
        observation.words.reserve(line.words.size());
        for (auto& word : line.words)
            observation.words.push_back({std::move(word.text), normalized(word.box), word.rightToLeft});
    }
    return lines;
}

}  // namespace quillo::vision
