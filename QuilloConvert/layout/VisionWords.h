#pragma once

#include "QuilloConvert/layout/TextGrouping.h"

#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillo::imaging {
struct Image;
}
namespace quillo::pdfdoc {
class Page;
}
namespace quillo::vision {
struct TextObservation;
}

// A page's words as text recognition reads them from its rendering, in page
// space, and the file's own characters cut into words along them.
namespace quillo::convert::VisionWords {

struct Word {
    Rect box;  // page space, points
    std::string text;  // never holds white space
    float confidence = 0;  // shared by the words of one recognised line
    std::int64_t order = 0;  // 0, 1, 2, … in the order the words were emitted on the page
    friend bool operator==(const Word&, const Word&) = default;
};

// What reads the text of a bitmap: each observation one line, its string in
// logical order, its words with boxes as fractions of the image from the top
// left. Throws the platform's error when recognition cannot be performed.
class Recognizer {
public:
    virtual ~Recognizer() = default;
    virtual std::vector<vision::TextObservation> recognize(const imaging::Image& image,
                                                           const std::vector<std::string>& languages) const = 0;
};

// Tesseract through the platform's text recognition, language correction off,
// at the resolution of a rendering at `scale` (72 dpi per unit).
std::unique_ptr<Recognizer> systemRecognizer(double scale);

// The page's media box rendered at `scale` and recognised; no words for a
// page of at most 1 point on a side or a bitmap beyond 11999 pixels a side.
// Throws what the recogniser throws.
std::vector<Word> recognize(const pdfdoc::Page& page, const std::vector<std::string>& languages, double scale,
                            const Recognizer& recognizer);
std::vector<Word> recognize(const pdfdoc::Page& page, const std::vector<std::string>& languages, double scale);
// The words of a document's pages, each page recognised once for one
// conversion: the same page rendered the same way reads the same, so asking
// again costs nothing. A failure is passed on and not kept. Pages are told
// apart by their index, so one set serves one document; not for sharing
// between threads.
class PageWords final {
public:
    explicit PageWords(const Recognizer& recognizer) : m_recognizer(recognizer) { }

    const std::vector<Word>& recognize(const pdfdoc::Page& page, const std::vector<std::string>& languages,
                                       double scale);

private:
    struct Entry {
        int page = 0;
        std::vector<std::string> languages;
        double scale = 0;
        std::vector<Word> words;
    };
    const Recognizer& m_recognizer;
    std::deque<Entry> m_entries;  // a deque: the words handed out stay where they are
};

// The box of page space drawn at `scale` over opaque white, its lower left
// corner at the bitmap's lower left.
std::optional<imaging::Image> render(const pdfdoc::Page& page, const Rect& box, double scale);
// The words of recognised observations of a bitmap of the box.
std::vector<Word> words(std::span<const vision::TextObservation> observations, const Rect& box);

// The characters of one line cut into words along the recognised boxes they
// fall in; lines with Arabic letters and lines no box meets are cut by gaps.
std::vector<TextWord> words(std::span<const ExtractedChar> line, std::span<const Word> recognised);
// The page's lines, column by column, cut into words along the recognised
// words; the plain column lines when recognition fails or reads nothing.
std::vector<TextLine> lines(const pdfdoc::Page& page, const ExtractedPage& extracted, const Recognizer& recognizer);
std::vector<TextLine> lines(const pdfdoc::Page& page, const ExtractedPage& extracted);

// The languages and scale every caller recognises with.
inline const std::vector<std::string> kLanguages{"ar", "en-US"};
inline constexpr double kScale = 2;

}  // namespace quillo::convert::VisionWords
