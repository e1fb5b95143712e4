/*
 * Finds word boundaries by running text recognition on a picture of the page, then applies them to
 * the characters extracted from the file. A page is rendered to a bitmap, the recogniser returns
 * observations, and their words are mapped back from fractions of the image to page coordinates.
 * The final lines take their text from the extracted characters, with recognition deciding only
 * where words begin and end. When recognition throws a standard exception or finds nothing, the
 * lines come from the extracted page alone.
 */
#include "QuilloConvert/layout/VisionWords.h"

#include "QuilloConvert/layout/ArabicText.h"
#include "QuilloConvert/layout/Columns.h"
#include "QuilloConvert/layout/Measures.h"

#include "platform/foundation/Unicode.h"
#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"
#include "platform/vision/TextRecognition.h"

#include <cmath>

namespace quillo::convert::VisionWords {

namespace unicode = foundation::unicode;

namespace {

constexpr double kLeastSide = 1;     // points
constexpr double kMostPixels = 11999;  // a side of the bitmap

class SystemRecognizer final : public Recognizer {
public:
    // A page has 72 points to the inch, so a scale of 2 pixels per point is a resolution of 144. A
    // result of zero or less is not passed on, and the request keeps its own setting.
    explicit SystemRecognizer(double scale) : m_resolution(static_cast<int>(std::lround(72 * scale))) { }

    std::vector<vision::TextObservation> recognize(const imaging::Image& image,
                                                   const std::vector<std::string>& languages) const override
    {
        vision::TextRecognitionRequest request;
        request.recognitionLanguages = languages;
        request.usesLanguageCorrection = false;
        if (m_resolution > 0)
            request.resolution = m_resolution;
        return request.perform(image);
    }

private:
    int m_resolution;
};

// Maximal runs of characters that are not white space.
std::vector<std::string> tokens(std::string_view text)
{
    std::vector<std::string> out;
    std::string current;
    for (const std::string_view c : unicode::graphemes(text)) {
        if (TextGrouping::isWhitespace(c)) {
            if (!current.empty())
                out.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        out.push_back(std::move(current));
    return out;
}

}  // namespace

std::unique_ptr<Recognizer> systemRecognizer(double scale)
{
    return std::make_unique<SystemRecognizer>(scale);
}

std::optional<imaging::Image> render(const pdfdoc::Page& page, const Rect& box, double scale)
{
    const Rect b = box.standardized();
    // Cutting to whole pixels first and deriving the region from them keeps the scale exact: 612.5
    // points at 1.5 are 918.75 pixels, cut to 918, which cover 612 points. The fraction lost lies
    // at the right and top edges.
    const double w = std::trunc(scale * b.width), h = std::trunc(scale * b.height);
    // Written as a negated range so that a NaN size is refused too.
    if (!(w >= 1 && w <= kMostPixels && h >= 1 && h <= kMostPixels))
        return std::nullopt;
    // Exactly `scale`: the bitmap ends where its whole pixels do.
    return page.renderRegion({b.minX(), b.minY(), w / scale, h / scale}, static_cast<int>(w), static_cast<int>(h));
}

std::vector<Word> words(std::span<const vision::TextObservation> observations, const Rect& box)
{
    const Rect b = box.standardized();
    std::vector<Word> out;
    for (const vision::TextObservation& observation : observations) {
        // A token's box is that of the recognised word it spells, taken in
        // order; a token no word spells has no box and is left out.
        std::vector<bool> used(observation.words.size(), false);
        // The search starts after the last match and then wraps to earlier unused words, so
        // repeated tokens get their own boxes: in "the cat the" the second "the" takes the third
        // word, not the first again.
        std::size_t next = 0;
        for (std::string& token : tokens(observation.string)) {
            auto spells = [&](std::size_t j) { return !used[j] && observation.words[j].string == token; };
            std::optional<std::size_t> found;
            for (std::size_t j = next; j < used.size() && !found; ++j)
                if (spells(j))
                    found = j;
            for (std::size_t j = 0; j < next && !found; ++j)
                if (spells(j))
                    found = j;
            if (!found)
                continue;
            used[*found] = true;
            next = *found + 1;
            const Rect n = observation.words[*found].boundingBox.standardized();  // from the top left
            // The recogniser's y runs down from the top and the page's runs up, so the lower edge
            // comes from maxY. In a box at the origin 800 high, a word from 0.25 to 0.30 gets y =
            // 560 and height 40.
            const Rect pageBox{b.minX() + n.minX() * b.width, b.minY() + (1 - n.maxY()) * b.height, n.width * b.width,
                               n.height * b.height};
            // The confidence is that of the whole observation, shared by its tokens; the last
            // value numbers the words on across observations.
            out.push_back({pageBox, std::move(token), observation.confidence, static_cast<std::int64_t>(out.size())});
        }
    }
    return out;
}

std::vector<Word> recognize(const pdfdoc::Page& page, const std::vector<std::string>& languages, double scale,
                            const Recognizer& recognizer)
{
    const Rect bounds = page.bounds(pdfdoc::Box::media).standardized();
    if (!(bounds.width > kLeastSide) || !(bounds.height > kLeastSide))
        return {};
    const auto image = render(page, bounds, scale);
    if (!image)
        return {};
    const auto observations = recognizer.recognize(*image, languages);
    return words(observations, bounds);
}

std::vector<Word> recognize(const pdfdoc::Page& page, const std::vector<std::string>& languages, double scale)
{
    return recognize(page, languages, scale, *systemRecognizer(scale));
}

const std::vector<Word>& PageWords::recognize(const pdfdoc::Page& page, const std::vector<std::string>& languages,
                                              double scale)
{
    // The key is the page's index, the languages in their order and the exact scale. An index
    // tells pages apart only within one document, so one object serves one document. An empty
    // result is stored as well, while a recognition that throws stores nothing and runs again on
    // the next call.
    const int index = page.index();
    for (const Entry& entry : m_entries)
        if (entry.page == index && entry.languages == languages && entry.scale == scale)
            return entry.words;
    auto words = VisionWords::recognize(page, languages, scale, m_recognizer);
    return m_entries.emplace_back(Entry{index, languages, scale, std::move(words)}).words;
}

std::vector<TextLine> lines(const pdfdoc::Page& page, const ExtractedPage& extracted, const Recognizer& recognizer)
{
    std::vector<Word> recognised;
    try {
        recognised = recognize(page, kLanguages, kScale, recognizer);
    } catch (const std::exception&) {
        // Recognition that cannot run leaves the file's own lines.
    }
    if (recognised.empty())
        return Columns::lines(extracted, true);
    const ExtractedPage normalised = ArabicText::normalisePage(extracted);
    std::vector<TextLine> out;
    // Each column is finished before the next, so characters at the same height in two columns
    // never share a line.
    for (const auto& column : Columns::split(normalised.chars, normalised.size.width)) {
        for (const auto& line : TextGrouping::lines(column)) {
            auto cut = words(line, recognised);
            if (!cut.empty())
                out.push_back({std::move(cut), std::nullopt});
        }
    }
    return out;
}

std::vector<TextLine> lines(const pdfdoc::Page& page, const ExtractedPage& extracted)
{
    // The recogniser must be built with the scale the page is rendered at, as its resolution is
    // derived from it.
    return lines(page, extracted, *systemRecognizer(kScale));
}

}  // namespace quillo::convert::VisionWords
