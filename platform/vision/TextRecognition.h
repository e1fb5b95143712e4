#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/vision/RectangleDetection.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::imaging {
struct Image;
}

namespace quillo::vision {

// A box as fractions of the image, origin at the top left, y growing down.
using NormalizedBox = graphics::Rect;

// One word of a recognised line. Right-to-left words (Arabic) keep their
// characters in logical order; the flag says how they run on the image.
struct RecognizedWord {
    std::string string;
    NormalizedBox boundingBox;
    bool rightToLeft = false;
};

// One recognised line: its best reading (UTF-8, logical order), the
// recogniser's confidence in it from 0 to 1, its box, and its words in
// logical order.
struct TextObservation {
    std::string string;
    float confidence = 0;
    NormalizedBox boundingBox;
    std::vector<RecognizedWord> words;

    // Whether the reading can stand for the line. A line in a script none of
    // the languages read (Arabic before an English model) still comes out,
    // as Latin letters the engine scores well under this; a line read by its
    // own script's model scores well over it, blurred or noisy as a photo is.
    static constexpr float trustworthyConfidence = 0.7f;
    bool isTrustworthy() const { return confidence >= trustworthyConfidence; }
};

// Accurate text recognition on Tesseract's neural engine, with language
// correction (the recogniser's word lists) unless it is turned off. Languages are BCP-47 tags
// ("en-US", "ar-SA"); a tag with no installed data is skipped, and when none
// is left the recogniser falls back to English (or, without English, the first
// installed language), as a request without languages does.
//
// A Tesseract instance is not thread-safe and is slow to load, so each thread
// keeps the instances it has loaded (a couple of language sets) and reuses
// them; no instance is ever used by two threads.
class TextRecognitionRequest {
public:
    std::vector<std::string> recognitionLanguages;
    // Pixels per inch of the image when known (page renders); photos leave it
    // absent and the recogniser estimates it.
    std::optional<int> resolution;
    // Off: every word is read as the model sees it, without the dictionaries
    // that pull uncertain readings towards known words.
    bool usesLanguageCorrection = true;

    // The lines in reading order. Throws VisionError when recognition cannot
    // run (no language data installed, an empty image, an engine failure, the
    // recogniser's module missing). The first call loads that module.
    std::vector<TextObservation> perform(const imaging::Image& image) const;

    // The tags of the languages whose data is installed, in a stable order.
    // Throws VisionError when the language data folder or the recogniser's
    // module cannot be found; loads neither.
    static std::vector<std::string> supportedRecognitionLanguages();
};

// Tesseract's name for the language of a BCP-47 tag ("en-GB" → "eng",
// "zh-Hant" → "chi_tra"); absent for a language it has no model for.
std::optional<std::string> tesseractLanguage(std::string_view tag);

}  // namespace quillo::vision
