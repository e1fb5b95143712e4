/*
 * Supplies sample lines and builds pages without a PDF, for tests that need characters and
 * recognised words that agree. drawnLine() turns a string into placed characters and groups them
 * into words, add() appends both to a SyntheticPage, and sideBySidePage() repeats this for two
 * columns. One order counter is handed by reference through these calls, so words are numbered in
 * the sequence they were drawn.
 */
#pragma once

#include "QuilloConvert/layout/BilingualPage.h"
#include "QuilloConvert/layout/VisionWords.h"

#include "tests/QuilloConvert/layout/Characters.h"

#include <string>
#include <vector>

// Pages laid out in code together with the words a recogniser would read on
// them: each word's box the union of its characters', recognised in order.
namespace quillo::test::layout {

using quillo::convert::ExtractedPage;
using quillo::convert::VisionWords::Word;

// Takes the text first, whereas Word itself starts with the box.
inline Word recognisedWord(std::string text, graphics::Rect box, std::int64_t order = 0, float confidence = 0.9f)
{
    return {box, std::move(text), confidence, order};
}

inline std::vector<std::string> textsOf(const std::vector<quillo::convert::BilingualPage::ResolvedLine>& lines)
{
    std::vector<std::string> out;
    for (const auto& l : lines)
        out.push_back(l.text);
    return out;
}

// Each line starts with a lowercase ASCII letter, which capitalised() in the page tests depends
// on. There are twelve here and twelve Arabic ones, paired by index.
inline const std::vector<std::string> kLatinLines{
    "north river bank holds seven stones", "green field lies under quiet skies", "every morning brings fresh bread",
    "small boats drift along the coast", "old houses stand near the market", "bright lamps shine over the square",
    "cold winds blow from the mountain", "tall trees shade the long avenue", "children play beside the fountain",
    "farmers carry grain to the mill", "merchants count coins at dusk", "the bridge spans the wide canal",
};
// Stored in logical order, the order in which results are compared; drawing from right to left is
// left to drawnLine().
inline const std::vector<std::string> kArabicLines{
    "\u0643\u062A\u0627\u0628 \u0645\u062F\u064A\u0646\u0629 \u0628\u064A\u062A \u0634\u0645\u0633 \u0642\u0645\u0631 \u0646\u0647\u0631",
    "\u062C\u0628\u0644 \u0628\u062D\u0631 \u0634\u062C\u0631\u0629 \u0648\u0631\u062F\u0629 \u0633\u0645\u0627\u0621 \u0623\u0631\u0636",
    "\u0635\u0628\u0627\u062D \u062E\u0628\u0632 \u0637\u0627\u0632\u062C \u0644\u0643\u0644 \u064A\u0648\u0645 \u062C\u062F\u064A\u062F",
    "\u0642\u0648\u0627\u0631\u0628 \u0635\u063A\u064A\u0631\u0629 \u0639\u0644\u0649 \u0627\u0644\u0633\u0627\u062D\u0644 \u0647\u0627\u062F\u0626",
    "\u0628\u064A\u0648\u062A \u0642\u062F\u064A\u0645\u0629 \u0642\u0631\u0628 \u0627\u0644\u0633\u0648\u0642 \u0627\u0644\u0643\u0628\u064A\u0631",
    "\u0645\u0635\u0627\u0628\u064A\u062D \u062A\u0636\u064A\u0621 \u0627\u0644\u0633\u0627\u062D\u0629 \u0643\u0644 \u0644\u064A\u0644\u0629",
    "\u0631\u064A\u0627\u062D \u0628\u0627\u0631\u062F\u0629 \u0645\u0646 \u0627\u0644\u062C\u0628\u0644 \u0627\u0644\u0639\u0627\u0644\u064A",
    "\u0623\u0634\u062C\u0627\u0631 \u0637\u0648\u064A\u0644\u0629 \u0641\u064A \u0627\u0644\u0634\u0627\u0631\u0639 \u0627\u0644\u0637\u0648\u064A\u0644",
    "\u0623\u0637\u0641\u0627\u0644 \u064A\u0644\u0639\u0628\u0648\u0646 \u0642\u0631\u0628 \u0627\u0644\u0646\u0627\u0641\u0648\u0631\u0629",
    "\u0645\u0632\u0627\u0631\u0639\u0648\u0646 \u064A\u062D\u0645\u0644\u0648\u0646 \u0627\u0644\u0642\u0645\u062D \u0644\u0644\u0637\u0627\u062D\u0648\u0646\u0629",
    "\u062A\u062C\u0627\u0631 \u064A\u0639\u062F\u0648\u0646 \u0627\u0644\u0646\u0642\u0648\u062F \u0645\u0633\u0627\u0621",
    "\u0627\u0644\u062C\u0633\u0631 \u064A\u0639\u0628\u0631 \u0627\u0644\u0642\u0646\u0627\u0629 \u0627\u0644\u0648\u0627\u0633\u0639\u0629",
};

// One line of characters and its words: Latin drawn left to right from x,
// Arabic (in logical order) right to left from x.
struct DrawnLine {
    std::vector<ExtractedChar> chars;
    std::vector<Word> words;
};

// The caller's order counter goes up by one for each word and carries on into the next line.
inline DrawnLine drawnLine(const std::string& text, double x, double y, bool rightToLeft, std::int64_t& order,
                           double advance = 6, double height = 10)
{
    DrawnLine out;
    // A negative advance makes each character step to the left of x, while the text itself stays
    // in logical order.
    out.chars = row(text, x, y, rightToLeft ? -advance : advance, height);
    std::string current;
    graphics::Rect box;
    auto flush = [&] {
        // The check keeps leading, trailing or repeated spaces from producing empty words or using
        // up order numbers.
        if (!current.empty())
            out.words.push_back({box, current, 0.9f, order++});
        current.clear();
    };
    for (const auto& c : out.chars) {
        if (c.value == " ") {
            flush();
            continue;
        }
        // The first character of a word starts a fresh box, since the previous word's is still
        // held here. In "north river" the box grows over characters 0 to 4, restarts at 6 and ends
        // at 10.
        box = current.empty() ? c.box : box.unionWith(c.box);
        current += c.value;
    }
    // A line rarely ends in a space, so its last word is still pending here.
    flush();
    return out;
}

struct SyntheticPage {
    ExtractedPage page;
    std::vector<Word> words;
};

// Characters and words are added together, so the page and its recognition can't drift apart.
inline void add(SyntheticPage& p, const DrawnLine& line)
{
    p.page.chars.insert(p.page.chars.end(), line.chars.begin(), line.chars.end());
    p.words.insert(p.words.end(), line.words.begin(), line.words.end());
}

// A 600 × 800 page of `rows` Latin lines on the left (from x 60, 6 points a
// character) beside Arabic lines on the right (x 340 to 560), 30 points apart
// from y 700 down.
inline SyntheticPage sideBySidePage(std::size_t rows = 10)
{
    SyntheticPage p;
    p.page.size = {600, 800};
    std::int64_t order = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        // The default ten rows end at y 430. Up to 24 rows stay above zero, the last at 700 − 690
        // = 10; beyond twelve the sample lines repeat.
        const double y = 700 - 30.0 * static_cast<double>(i);
        const std::string& arabic = kArabicLines[i % kArabicLines.size()];
        add(p, drawnLine(kLatinLines[i % kLatinLines.size()], 60, y, false, order));
        // The advance is chosen to fill 220 points whatever the length: 22 graphemes would step 10
        // points each, from x 560 down to 340. Bytes would not do as a count, since Arabic letters
        // take two in UTF-8.
        add(p, drawnLine(arabic, 560, y, true, order, 220.0 / static_cast<double>(foundation::unicode::graphemeCount(arabic))));
    }
    return p;
}

}  // namespace quillo::test::layout
