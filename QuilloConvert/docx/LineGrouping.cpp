#include "QuilloConvert/docx/LineGrouping.h"

#include "QuilloConvert/docx/WriterHelpers.h"
#include "QuilloConvert/layout/TextGrouping.h"
#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <cmath>
#include <optional>
#include <set>

namespace quillo::convert::DocxWriter {

namespace unicode = foundation::unicode;

std::optional<std::pair<TextLine, TextLine>> splitLabelValue(const TextLine& line)
{
    if (line.words.size() < 2)
        return std::nullopt;
    double widest = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i + 1 < line.words.size(); ++i) {
        const double gap = line.words[i + 1].box().minX() - line.words[i].box().maxX();
        if (gap > widest) {
            widest = gap;
            at = i;
        }
    }
    if (!(widest >= 24))
        return std::nullopt;
    const auto cut = line.words.begin() + static_cast<std::ptrdiff_t>(at + 1);
    return std::pair{TextLine{{line.words.begin(), cut}, line.colourHex}, TextLine{{cut, line.words.end()}, line.colourHex}};
}

std::vector<Run> pairRuns(std::span<const TextLine> lines)
{
    std::vector<Run> runs;
    std::vector<PairRow> pairs;
    std::vector<TextLine> prose;
    double valueX = 0;
    for (const TextLine& line : lines) {
        if (auto split = splitLabelValue(line)) {
            const double x = split->second.box().minX();
            const bool aligned = !pairs.empty() && std::abs(x - valueX) < 40;
            if (!aligned) {
                closePairRun(pairs, prose, runs);
                valueX = x;
            }
            pairs.push_back({{std::move(split->first)}, {std::move(split->second)}});
            continue;
        }
        const Rect box = line.box();
        const bool continues = !pairs.empty() && box.minX() > valueX - 15 && !pairs.back().values.empty() &&
                               pairs.back().values.back().box().minY() - box.maxY() < 1.5 * line.medianCharHeight();
        if (continues) {
            pairs.back().values.push_back(line);
        } else {
            closePairRun(pairs, prose, runs);
            prose.push_back(line);
        }
    }
    closePairRun(pairs, prose, runs);
    if (!prose.empty())
        runs.emplace_back(ProseRun{std::move(prose)});
    return runs;
}

namespace {

// Whether the word labels a list item: a bullet, or a number, a Roman
// numeral or a single letter followed by "." or ")".
bool isListLabel(const std::string& word)
{
    for (const std::string_view bullet : {"\u2022", "\u25E6", "\u2023", "\u00B7", "\u2013", "-"})
        if (word == bullet)
            return true;
    if (word.size() < 2 || (word.back() != '.' && word.back() != ')'))
        return false;
    const std::string_view body(word.data(), word.size() - 1);
    const bool number = body.size() <= 3 && std::all_of(body.begin(), body.end(), [](char c) { return c >= '0' && c <= '9'; });
    return number || TextGrouping::isRomanNumeral(body) || (body.size() == 1 && std::isalpha(static_cast<unsigned char>(body[0])));
}

// The box of the line's characters but those more than twice its median
// height (a dropped capital at its start); the whole box when none is left.
Rect bodyBox(const TextLine& line)
{
    const double h = line.medianCharHeight();
    std::optional<Rect> box;
    for (const TextWord& word : line.words)
        for (const ExtractedChar& c : word.chars)
            if (c.box.standardized().height <= 2 * h)
                box = box ? box->unionWith(c.box) : c.box.standardized();
    return box.value_or(line.box());
}

}  // namespace

std::vector<std::vector<TextLine>> paragraphs(std::span<const TextLine> lines, const PageGlyphs& glyphs, double sizeTolerance)
{
    // Whether two lines are alike enough to be lines of one paragraph: one
    // below the other within 2.2 line heights, starting together (right to
    // left lines on the right, or set flush left, on the left), of one size
    // and colour.
    auto alike = [sizeTolerance](const TextLine& earlier, const TextLine& later, double& step) {
        const Rect a = bodyBox(earlier), b = bodyBox(later);
        const double h = std::max(1.0, earlier.medianCharHeight());
        step = a.minY() - b.minY();
        const bool rightToLeft = isRightToLeftText(earlier.text()) && isRightToLeftText(later.text());
        const double starts = std::min(std::abs(a.minX() - b.minX()),
                                       rightToLeft ? std::abs(a.maxX() - b.maxX()) : INFINITY);
        // A first line set in by up to four line heights, above lines set
        // flush, and running as far as they do (no list item, which ends
        // where it ends).
        const double indent = a.minX() - b.minX();
        const bool indented = !rightToLeft && indent > 0 && indent < 4 * h && a.maxX() > b.maxX() - 0.6 * h
                              && !earlier.words.empty() && !isListLabel(earlier.words.front().text());
        return step > 0 && step < 2.2 * h && (starts < 0.6 * h || indented)
            && std::abs(earlier.medianCharHeight() - later.medianCharHeight()) < sizeTolerance * h
            && earlier.colourHex == later.colourHex;
    };
    // The page's leading: the smallest step that alike neighbours keep at
    // least twice (to a tenth of a line height); a wider step is the space
    // after a paragraph or a heading.
    std::vector<double> steps;
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (double step = 0; alike(lines[i - 1], lines[i], step))
            steps.push_back(step / std::max(1.0, lines[i - 1].medianCharHeight()));
    std::sort(steps.begin(), steps.end());
    std::optional<double> leading;
    for (std::size_t i = 1; i < steps.size() && !leading; ++i)
        if (steps[i] - steps[i - 1] < 0.1)
            leading = steps[i - 1];

    // Whether each line may continue the one before it: not when the two
    // share no font.
    std::vector<std::set<std::string>> fonts;
    if (!glyphs.glyphs.empty())
        for (const TextLine& line : lines)
            fonts.push_back(lineFonts(line, glyphs));
    auto shareAFont = [&](std::size_t a, std::size_t b) {
        if (fonts.empty() || fonts[a].empty() || fonts[b].empty())
            return true;
        return std::any_of(fonts[a].begin(), fonts[a].end(), [&](const std::string& f) { return fonts[b].contains(f); });
    };
    std::vector<bool> continues(lines.size(), false);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        double step = 0;
        const double h = std::max(1.0, lines[i - 1].medianCharHeight());
        const bool item = !lines[i].words.empty() && isListLabel(lines[i].words.front().text());
        continues[i] = !item && alike(lines[i - 1], lines[i], step) && (!leading || step / h < *leading + 0.25)
                       && shareAFont(i - 1, i);
    }
    // A line that stops short of the edge of the lines it runs with (the
    // right edge, the left one for right-to-left lines), with room left for
    // the next line's first word and a space, was ended, not wrapped: the
    // next line starts a paragraph.
    for (std::size_t start = 0; start < lines.size();) {
        std::size_t end = start + 1;
        while (end < lines.size() && continues[end])
            ++end;
        double edge = -INFINITY, leftEdge = INFINITY;
        for (std::size_t i = start; i < end; ++i) {
            edge = std::max(edge, lines[i].box().maxX());
            leftEdge = std::min(leftEdge, lines[i].box().minX());
        }
        for (std::size_t i = start + 1; i < end; ++i) {
            const TextLine &earlier = lines[i - 1], &later = lines[i];
            if (later.words.empty())
                continue;
            // Right-to-left lines end on the left: the room is there, and the
            // next line's first word is its rightmost.
            const bool rightToLeft = isRightToLeftText(earlier.text()) && isRightToLeftText(later.text());
            if (!rightToLeft && (isRightToLeftText(earlier.text()) || isRightToLeftText(later.text())))
                continue;
            const double room = rightToLeft ? earlier.box().minX() - leftEdge : edge - earlier.box().maxX();
            const TextWord& first = rightToLeft ? *std::max_element(later.words.begin(), later.words.end(),
                                                                     [](const TextWord& a, const TextWord& b) {
                                                                         return a.box().maxX() < b.box().maxX();
                                                                     })
                                                : later.words.front();
            const double space = 0.5 * std::max(1.0, earlier.medianCharHeight());
            if (room > first.box().width + space)
                continues[i] = false;
        }
        start = end;
    }

    std::vector<std::vector<TextLine>> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0 && continues[i])
            out.back().push_back(lines[i]);
        else
            out.push_back({lines[i]});
    }
    joinHyphenatedLineEnds(out);
    return out;
}

namespace {

// The length of the hyphen the text ends with ("-", U+2010 or a soft
// hyphen); 0 without one.
std::size_t endingHyphen(std::string_view text)
{
    for (const std::string_view hyphen : {"-", "\u2010", "\u00AD"})
        if (text.size() > hyphen.size() && text.ends_with(hyphen))
            return hyphen.size();
    return 0;
}

bool startsLowercase(std::string_view text)
{
    const auto first = unicode::firstCodePoint(text);
    return first && unicode::isLowercase(*first);
}

}  // namespace

void joinHyphenatedLineEnds(std::vector<std::vector<TextLine>>& paragraphs)
{
    // Words of the page written with a hyphen inside, lowercased: a
    // compound broken at its own hyphen keeps it.
    std::set<std::string> hyphenated;
    for (const auto& paragraph : paragraphs)
        for (const TextLine& line : paragraph)
            for (const TextWord& word : line.words) {
                const std::string text = unicode::lowercased(word.text());
                const auto at = text.find('-');
                if (at != std::string::npos && at > 0 && at + 1 < text.size())
                    hyphenated.insert(text);
            }
    for (auto& paragraph : paragraphs) {
        double edge = -INFINITY;
        for (const TextLine& line : paragraph)
            edge = std::max(edge, line.box().maxX());
        for (std::size_t i = 0; i + 1 < paragraph.size(); ++i) {
            TextLine &line = paragraph[i], &next = paragraph[i + 1];
            if (line.words.empty() || next.words.empty() || isRightToLeftText(line.text()))
                continue;
            TextWord& last = line.words.back();
            const std::string text = last.text();
            const std::size_t hyphen = endingHyphen(text);
            const std::string piece = next.words.front().text();
            // A word broken at the right edge, its second part in lowercase,
            // the part before the hyphen ending in a letter.
            const double h = std::max(1.0, line.medianCharHeight());
            if (hyphen == 0 || last.chars.size() < 3 || !startsLowercase(piece) || edge - line.box().maxX() > 0.5 * h)
                continue;
            const std::string before = text.substr(0, text.size() - hyphen);
            const auto end = unicode::graphemes(before);
            if (end.empty() || !unicode::isLetterOrMark(unicode::firstCodePoint(end.back()).value_or(0)))
                continue;
            const bool compound = hyphen == 1 && hyphenated.contains(unicode::lowercased(text + piece));
            // The hyphen's bytes off the word's end, whatever characters hold them.
            for (std::size_t left = compound ? 0 : hyphen; left > 0 && !last.chars.empty();) {
                std::string& value = last.chars.back().value;
                const std::size_t cut = std::min(left, value.size());
                value.resize(value.size() - cut);
                left -= cut;
                if (value.empty())
                    last.chars.pop_back();
            }
            TextWord& second = next.words.front();
            last.chars.insert(last.chars.end(), second.chars.begin(), second.chars.end());
            next.words.erase(next.words.begin());
        }
        std::erase_if(paragraph, [](const TextLine& line) { return line.words.empty(); });
    }
}

}  // namespace quillo::convert::DocxWriter
