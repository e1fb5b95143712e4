/*
 * Builds a page's text lines from the words recognised on its rendering, for pages whose text
 * layer is missing, doubtful or out of place. The layer is first scored by how many recognised
 * words it contains, and that score decides whether the lines take recognised text or the layer's
 * own. An absent result means the page is left to the other layouts, so the early returns are
 * ordinary outcomes rather than errors. Recognition is the costly step, and the cheap tests on the
 * characters come before it.
 */
#include "QuilloConvert/layout/TableText.h"

#include "QuilloConvert/bench/Scoring.h"
#include "QuilloConvert/extraction/Diagnostics.h"
#include "QuilloConvert/layout/ArabicText.h"
#include "QuilloConvert/layout/Characters.h"
#include "QuilloConvert/layout/Formatting.h"
#include "QuilloConvert/layout/Measures.h"

#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <unordered_set>

namespace quillo::convert::TableText {

namespace unicode = foundation::unicode;
using BilingualPage::ResolvedLine;
using BilingualPage::matchKey;
using Word = VisionWords::Word;

namespace {

// The recognised words touching the line's box grown by 2, in recognition order.
std::vector<Word> recognisedWords(const ResolvedLine& line, std::span<const std::vector<Word>> rows)
{
    const Rect g = layout::grown(line.box.standardized(), 2);
    std::vector<Word> out;
    for (const auto& row : rows) {
        if (std::none_of(row.begin(), row.end(), [&](const Word& w) { return w.box.standardized().intersects(g); }))
            continue;
        for (const Word& w : row)
            if (w.box.standardized().intersects(g))
                out.push_back(w);
    }
    // The words were gathered row by row, so the sort puts them back into reading order across
    // rows. Words of equal order stay as gathered.
    std::stable_sort(out.begin(), out.end(), [](const Word& a, const Word& b) { return a.order < b.order; });
    return out;
}

std::string recognisedText(std::span<const Word> words)
{
    std::string out;
    for (const Word& w : words)
        out += (out.empty() ? "" : " ") + w.text;
    return layout::trimmedSpaces(out);
}

std::optional<std::vector<Word>> recognise(const PageImage& image)
{
    try {
        return image.words();
    } catch (const std::exception&) {
        return std::nullopt;  // canvas mode is only ever an option
    }
}

}  // namespace

// Swaps the line's text for the recognised words when too few of its own words can be found among
// them, and keeps its box. The line comes back unchanged when either side has no key longer than
// two graphemes, since there is then nothing to compare.
ResolvedLine repairLine(const ResolvedLine& line, std::span<const std::vector<Word>> rows, std::size_t& repaired)
{
    const std::vector<Word> words = recognisedWords(line, rows);
    std::unordered_set<std::string> V;
    for (const Word& w : words)
        if (std::string key = matchKey(w.text); unicode::graphemeCount(key) > 2)
            V.insert(std::move(key));
    if (V.empty())
        return line;
    std::vector<std::string> fileKeys;
    for (const auto& piece : layout::spaceSeparatedWords(line.text))
        if (std::string key = matchKey(piece); unicode::graphemeCount(key) > 2)
            fileKeys.push_back(std::move(key));
    if (fileKeys.empty())
        return line;
    std::size_t supported = 0;
    for (const std::string& f : fileKeys) {
        // An exact match is looked up first, which spares the slower comparison with every
        // recognised key.
        if (V.contains(f)) {
            ++supported;
            continue;
        }
        const auto fc = layout::characters(f);
        for (const std::string& v : V) {
            const auto vc = layout::characters(v);
            const auto common = Scoring::lcsLength<std::string>(fc, vc);
            // Measured against the longer key, so a short key inside a long one does not pass: 4
            // shared characters of a 10-character key fall below 7. Keys of 8 and 7 characters
            // need 6 in common, as 0.7 * 8 = 5.6.
            if (static_cast<double>(common) >= 0.7 * static_cast<double>(std::max(fc.size(), vc.size()))) {
                ++supported;
                break;
            }
        }
    }
    if (diagnostics::isSet("QUILLO_REPAIR_DEBUG"))
        diagnostics::print("  [repair] " + std::to_string(supported) + "/" + std::to_string(fileKeys.size()) + " ink "
                           + std::to_string(V.size()) + " \u00AB" + unicode::graphemePrefix(line.text, 40) + "\u00BB\n");
    // With 5 keys, 4 supported ones keep the line (4 is not below 4), while 3 send it on to be
    // replaced.
    if (!(static_cast<double>(supported) < 0.8 * static_cast<double>(fileKeys.size())))
        return line;
    std::string text = recognisedText(words);
    if (text.empty())
        return line;
    // Counted only once there is text to put in, so the caller's total equals the number of lines
    // changed here.
    ++repaired;
    ResolvedLine out = line;
    out.text = std::move(text);
    out.usedVisionText = true;
    return out;
}

// Takes the recognised text without comparing it with the line's own, unlike repairLine. Absent
// when the words touching the line give no text.
std::optional<ResolvedLine> rereadLine(const ResolvedLine& line, std::span<const std::vector<Word>> rows)
{
    std::string text = recognisedText(recognisedWords(line, rows));
    if (text.empty())
        return std::nullopt;
    ResolvedLine out = line;
    out.text = std::move(text);
    out.usedVisionText = true;
    return out;
}

// The share of keys found whole inside a single file row. Letters stored in another order break
// the substring, so a scrambled layer scores low even when it holds the right letters.
double contiguity(std::span<const std::string> keys, std::span<const std::string> fileKeys)
{
    // No keys means no evidence against the layer, and it also avoids a division by zero.
    if (keys.empty())
        return 1;
    std::size_t found = 0;
    for (const std::string& key : keys)
        if (std::any_of(fileKeys.begin(), fileKeys.end(), [&](const std::string& f) { return f.find(key) != std::string::npos; }))
            ++found;
    return static_cast<double>(found) / static_cast<double>(keys.size());
}

namespace {

std::size_t arabicLetters(const ExtractedPage& page)
{
    return static_cast<std::size_t>(std::count_if(page.chars.begin(), page.chars.end(),
                                                  [](const ExtractedChar& c) { return TextGrouping::isArabicLetter(c.value); }));
}

// Whether recognition confirms the text layer, whatever the document's
// production: a layer it confirms is usable, and its text is kept.
bool confirms(std::span<const Word> words, std::span<const std::vector<ExtractedChar>> rows)
{
    std::vector<std::string> fileKeys;
    for (const auto& row : rows) {
        std::string text;
        for (const ExtractedChar& c : row)
            text += c.value;
        fileKeys.push_back(matchKey(text));
    }
    std::vector<std::string> keys, arabicKeys;
    for (const Word& w : words) {
        std::string key = matchKey(w.text);
        // Keys of four graphemes or fewer are passed over, as they could turn up inside a row by
        // chance.
        if (unicode::graphemeCount(key) <= 4)
            continue;
        // The Arabic sample fills on its own count, so a page that opens with 40 Latin words still
        // has its Arabic tested further down. The key is copied here because the overall sample
        // may move it away below.
        if (BilingualPage::containsArabicLetter(key) && arabicKeys.size() < 40)
            arabicKeys.push_back(key);
        if (keys.size() < 40)
            keys.push_back(std::move(key));
    }
    const double overall = contiguity(keys, fileKeys);
    const double arabic = contiguity(arabicKeys, fileKeys);
    if (diagnostics::isSet("QUILLO_CANVAS_DEBUG"))
        diagnostics::print("  [canvas] contiguity overall " + layout::fixed(overall, 2) + " arabic "
                           + layout::fixed(arabic, 2) + " over " + std::to_string(arabicKeys.size()) + "\n");
    // The Arabic score counts from 8 keys up: 4 found of 8 gives 0.5 and rejects the layer even at
    // an overall 0.9, while 4 of 7 is ignored. Setting QUILLO_FORCE_CANVAS makes every layer count
    // as unconfirmed.
    return !diagnostics::isSet("QUILLO_FORCE_CANVAS") && overall >= 0.7 && !(arabic < 0.65 && arabicKeys.size() > 7);
}

}  // namespace

// Answers for a page whether its layer is both well produced and confirmed, using the same test as
// canvasTable. Failed recognition gives false, since nothing has then confirmed the layer.
bool keepsItsLayer(const ExtractedPage& page, const PageImage& image, ProductionQuality quality)
{
    if (quality != ProductionQuality::good || arabicLetters(page) <= 20)
        return false;
    const auto recognised = recognise(image);
    if (!recognised)
        return false;
    return confirms(*recognised, TextGrouping::lines(ArabicText::normalisePage(page).chars));
}

std::optional<std::vector<ResolvedLine>> canvasTable(const ExtractedPage& page, const PageImage& image,
                                                     ProductionQuality quality)
{
    if (page.chars.empty() || arabicLetters(page) <= 20)
        return std::nullopt;
    const auto recognised = recognise(image);
    // With 20 recognised words or fewer there is too little to rebuild a page from.
    if (!recognised || recognised->size() <= 20)
        return std::nullopt;
    const std::vector<Word>& words = *recognised;

    const ExtractedPage normalised = ArabicText::normalisePage(page);
    auto rows = TextGrouping::lines(normalised.chars);
    // The rows must be scored before they are moved into the matcher below.
    const bool usable = confirms(words, rows);
    // A usable layer of a document that keeps its positions is left to the
    // other layouts; one whose positions are lost is placed from the
    // rendering with the layer's own text.
    if (usable && quality == ProductionQuality::good)
        return std::nullopt;
    const bool suspect = !usable;

    BilingualPage::FileTextMatcher matcher(std::move(rows));
    matcher.sideBound = true;
    const std::vector<ResolvedLine> lines = pageLines(words, page, normalised, matcher, {}, &image);
    if (lines.empty())
        return std::nullopt;
    // The counters are read after pageLines has worked with the matcher. 30 claimed and 70
    // fallback characters give 0.7 and end the attempt; 40 and 60 give exactly 0.6 and go on. The
    // test for at least 1 keeps the division from meeting zero.
    const std::size_t c = matcher.claimedCharacters, f = matcher.fallbackCharacters;
    if (c + f >= 1 && static_cast<double>(f) / static_cast<double>(c + f) > 0.6)
        return std::nullopt;

    const auto vrows = BilingualPage::rows(words);
    const bool debug = diagnostics::isSet("QUILLO_REPAIR_DEBUG");
    if (debug) {
        for (std::size_t i = 0; i < vrows.size(); ++i) {
            std::vector<Word> inOrder = vrows[i];
            std::stable_sort(inOrder.begin(), inOrder.end(), [](const Word& a, const Word& b) { return a.order < b.order; });
            std::string texts, confidences;
            for (const Word& w : inOrder)
                texts += (texts.empty() ? "" : " ") + w.text;
            // These follow the row's own order, not the recognition order of the text printed
            // before them, so the two lists need not line up.
            for (const Word& w : vrows[i])
                confidences += (confidences.empty() ? "" : ",") + layout::fixed(w.confidence, 1);
            diagnostics::print("  [vline " + std::to_string(i) + "] \u00AB" + unicode::graphemePrefix(texts, 60) + "\u00BB conf "
                               + unicode::graphemePrefix(confidences, 40) + "\n");
        }
    }
    std::size_t r = 0;
    std::vector<ResolvedLine> repaired;
    for (const ResolvedLine& line : lines)
        repaired.push_back(repairLine(line, vrows, r));
    const std::size_t n = lines.size();
    if (debug)
        diagnostics::print("  [canvas] repaired " + std::to_string(r) + "/" + std::to_string(std::max<std::size_t>(n, 1))
                           + " suspect " + (suspect ? "true" : "false") + "\n");
    // Past this point the layer is confirmed but the production quality is not good, because the
    // confirmed and good case has already returned.
    if (suspect)
        return repaired;
    // A layer recognition confirms keeps its own text: each line the
    // characters of the layer that lie in it, and only its place from the
    // rendering. A line the layer has nothing in is read from the rendering.
    std::vector<ResolvedLine> placed = lines;
    for (ResolvedLine& line : placed) {
        const Rect area = layout::grown(line.box, 2);
        std::vector<ExtractedChar> inside;
        // A character belongs by its centre, so one that hangs slightly over the line's edge is
        // still taken. The normalised characters are used, the same ones the matcher was built
        // from.
        for (const ExtractedChar& ch : normalised.chars)
            if (layout::holds(area, {ch.box.midX(), ch.box.midY()}))
                inside.push_back(ch);
        std::string text;
        // The area can cover more than one row of the layer, so the characters are grouped again
        // and the rows joined with one space. Blank rows are skipped and leave no double space.
        for (const auto& row : TextGrouping::lines(inside)) {
            std::string rowText;
            for (const ExtractedChar& ch : row)
                rowText += ch.value;
            rowText = unicode::trimmingWhitespaceAndNewlines(rowText);
            if (!rowText.empty())
                text += (text.empty() ? "" : " ") + rowText;
        }
        // A line without layer text keeps both the text and the flag that pageLines gave it.
        if (!text.empty()) {
            line.text = std::move(text);
            line.usedVisionText = false;
        }
    }
    return placed;
}

// Handles pages whose layer has nothing but whitespace, such as scans; one visible character is
// enough to decline. Each segment of a recognised row becomes a line of its own, so side-by-side
// columns are not run together.
std::optional<std::vector<ResolvedLine>> imagePageLines(const ExtractedPage& page, const PageImage& image)
{
    if (std::any_of(page.chars.begin(), page.chars.end(), [](const ExtractedChar& c) { return !TextGrouping::isWhitespace(c.value); }))
        return std::nullopt;
    const auto words = recognise(image);
    if (!words || words->size() < 8)
        return std::nullopt;
    std::vector<ResolvedLine> out;
    for (const auto& row : BilingualPage::rows(*words)) {
        for (auto& segment : segments(row)) {
            std::vector<Word> inOrder = segment;
            std::stable_sort(inOrder.begin(), inOrder.end(), [](const Word& a, const Word& b) { return a.order < b.order; });
            std::string text = recognisedText(inOrder);
            // This also guards the use of front() below, since a segment without words gives empty
            // text.
            if (text.empty())
                continue;
            Rect box = segment.front().box.standardized();
            std::vector<double> heights;
            for (const Word& w : segment) {
                box = box.unionWith(w.box);
                heights.push_back(layout::height(w.box));
            }
            std::sort(heights.begin(), heights.end());
            // The middle height stands for the line, so one tall word does not inflate it: 10, 11,
            // 12 and 30 give 12, the upper of the two middle values.
            out.push_back({std::move(text), box, true, std::nullopt, heights[heights.size() / 2], false, std::nullopt});
        }
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

}  // namespace quillo::convert::TableText
