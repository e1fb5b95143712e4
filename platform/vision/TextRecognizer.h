#pragma once

// What passes between text recognition and the engine that reads the pixels.
// The engine lives in a module of its own (libquillo_text_recognizer.so),
// loaded on first use, so that a program which never recognises text does not
// map the recogniser and the libraries only it needs. Only plain values cross:
// the module links none of our libraries, so no global of ours exists twice.

#include <string>
#include <vector>

namespace quillo::vision::recognizer {

// Raised whenever a value below changes shape; a module built against
// another layout offers no recogniser for this one.
inline constexpr int kInterfaceVersion = 1;

// The module's one exported function, as dlsym finds it.
inline constexpr const char* kEntryPoint = "quillo_text_recognizer";

// Pixel edges in the picture, origin at the top left: right and bottom are
// one past the last column and row.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct Word {
    std::string text;  // UTF-8, trimmed, logical order
    PixelBox box;
    bool rightToLeft = false;
};

struct Line {
    std::string text;         // UTF-8, trimmed, logical order
    float confidence = 0;     // the engine's own figure, 0 to 100
    PixelBox box;
    std::vector<Word> words;  // logical order
};

// Eight-bit grey, one byte per pixel, rows top down with no padding.
struct Picture {
    const unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pixelsPerInch = 0;  // 0 when not known: the engine estimates it
};

struct Setup {
    std::string dataFolder;  // where the .traineddata files are
    std::string languages;   // the engine's names joined by '+', first tried first
    bool languageCorrection = true;
};

enum class Outcome {
    recognised,
    languagesNotLoaded,  // the engine could not load the languages of the set-up
    failed,              // the engine gave up on the picture
};

// Reads pictures. Safe to call from several threads at once: each thread
// keeps engines of its own and reuses them.
class Recognizer {
public:
    // Fills `lines` (emptied first) in reading order. Never throws.
    virtual Outcome recognize(const Setup& setup, const Picture& picture, std::vector<Line>& lines) const = 0;

protected:
    ~Recognizer() = default;
};

// The type of kEntryPoint: the module's recogniser for that interface
// version, or null when it was built for another.
using EntryFunction = const Recognizer* (*)(int interfaceVersion);

}  // namespace quillo::vision::recognizer
