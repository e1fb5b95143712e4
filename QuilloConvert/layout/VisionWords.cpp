/*
 * Cuts one line of extracted characters into words along the boxes of recognised words. Each
 * character that is not white space goes to the first overlapping word box that holds its centre,
 * and runs of characters no box claims are cut by the gap rules of TextGrouping. Both kinds are
 * then merged in line order. Lines with an Arabic letter, and lines no box touches or claims from,
 * go to TextGrouping whole.
 */
#include "QuilloConvert/layout/VisionWords.h"

#include "QuilloConvert/layout/Measures.h"

#include <algorithm>

namespace quillo::convert::VisionWords {

namespace {

struct Keyed {
    // Index in the line of the first character of the word, or of the leftover run it was cut
    // from.
    std::size_t key = 0;
    TextWord word;
};

}  // namespace

std::vector<TextWord> words(std::span<const ExtractedChar> line, std::span<const Word> recognised)
{
    if (std::any_of(line.begin(), line.end(), [](const ExtractedChar& c) { return TextGrouping::isArabicLetter(c.value); }))
        return TextGrouping::words(line);
    std::vector<Rect> boxes;
    boxes.reserve(line.size());
    for (const auto& c : line)
        boxes.push_back(c.box);
    const Rect lineBox = TextGrouping::unionBox(boxes);
    std::vector<const Word*> candidates;
    for (const Word& w : recognised)
        if (w.box.standardized().intersects(lineBox))
            candidates.push_back(&w);
    if (candidates.empty())
        return TextGrouping::words(line);

    constexpr long kWhitespace = -2, kLeftover = -1;
    // Values from 0 up are indices into `candidates`. White space has its own mark so that it ends
    // a leftover run instead of joining it.
    std::vector<long> owner(line.size(), kLeftover);
    std::vector<std::vector<ExtractedChar>> groups(candidates.size());
    std::vector<std::size_t> firstIndex(candidates.size(), 0);
    bool anyTaken = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (TextGrouping::isWhitespace(line[i].value)) {
            owner[i] = kWhitespace;
            continue;
        }
        const Point centre = layout::centre(line[i].box);
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            if (!layout::holds(layout::grown(candidates[k]->box, 1.5), centre))
                continue;
            if (groups[k].empty())
                firstIndex[k] = i;
            groups[k].push_back(line[i]);
            owner[i] = static_cast<long>(k);
            anyTaken = true;
            break;
        }
    }
    if (!anyTaken)
        return TextGrouping::words(line);

    std::vector<Keyed> keyed;
    for (std::size_t k = 0; k < groups.size(); ++k)
        if (!groups[k].empty())
            keyed.push_back({firstIndex[k], TextWord{std::move(groups[k])}});
    for (std::size_t i = 0; i < line.size();) {
        if (owner[i] != kLeftover) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && owner[end] == kLeftover)
            ++end;
        // Words cut from one run share its start as their key, and the stable sort below keeps
        // them in order. If a box claims characters 0 to 3 and 5 to 8 are left over after a space,
        // the keys are 0 and 5.
        for (auto& word : TextGrouping::words(line.subspan(i, end - i)))
            keyed.push_back({i, std::move(word)});
        i = end;
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    std::vector<TextWord> out;
    out.reserve(keyed.size());
    for (auto& k : keyed)
        out.push_back(std::move(k.word));
    return out;
}

}  // namespace quillo::convert::VisionWords
