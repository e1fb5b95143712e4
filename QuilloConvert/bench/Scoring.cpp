/*
 * Measures how much of a known text a conversion recovered. score() flattens both sides into
 * composed words, takes longest common subsequences over words and then over characters, and
 * compares whole lines by position. similarity() and census() compare lists as they are given,
 * byte for byte, so normalisedWords() or normalisedCharacters() should prepare both sides when
 * compatibility forms are to count as equal. linesOfText() turns printed text into the Lines that
 * the other functions take.
 */
#include "QuilloConvert/bench/Scoring.h"

#include "platform/foundation/Unicode.h"

#include <map>
#include <sstream>

namespace quillo::convert::Scoring {

namespace unicode = foundation::unicode;

namespace {

// Canonically equivalent texts have one composed form.
std::vector<std::string> composed(std::span<const std::string> texts)
{
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (const auto& t : texts)
        out.push_back(unicode::composedNFC(t));
    return out;
}

// Line breaks are dropped here, so a word that lands on another line still counts in the word
// score if the order holds. Composing first lets the plain == of the template serve as canonical
// equivalence.
std::vector<std::string> flattened(const Lines& lines)
{
    std::vector<std::string> out;
    for (const auto& line : lines)
        for (const auto& word : line)
            out.push_back(unicode::composedNFC(word));
    return out;
}

// The words are joined before they are split into graphemes, so word boundaries leave no trace:
// "ab" and "c" give the same characters as "abc". A wrongly placed gap costs word accuracy but not
// character accuracy.
std::vector<std::string> characters(std::span<const std::string> words)
{
    std::string joined;
    for (const auto& w : words)
        joined += w;
    std::vector<std::string> out;
    for (const auto g : unicode::graphemes(joined))
        out.emplace_back(g);
    return out;
}

std::string joinedWords(const std::vector<std::string>& words)
{
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i)
        out += (i ? "|" : "") + words[i];
    return out;
}

// Takes lines as they came, without composing them first, since the comparison itself allows for
// canonical equivalence.
bool sameLine(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!unicode::canonicallyEquivalent(a[i], b[i]))
            return false;
    return true;
}

double ratio(std::size_t part, std::size_t whole)
{
    return whole == 0 ? 1.0 : static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace

std::size_t lcsLength(std::span<const std::string> a, std::span<const std::string> b)
{
    const auto ca = composed(a), cb = composed(b);
    // The explicit <std::string> picks the template. Without it the call would resolve to this
    // very overload and recurse without end.
    return lcsLength<std::string>(std::span<const std::string>(ca), std::span<const std::string>(cb));
}

Result score(const Lines& produced, const Lines& expected, std::string name)
{
    Result result;
    result.name = std::move(name);
    const auto e = flattened(expected), p = flattened(produced);
    result.expectedWords = e.size();
    result.producedWords = p.size();
    // Divided by the expected count alone: 3 of 4 expected words found in order give 0.75, and
    // surplus produced words do not lower it. They show in producedWords.
    result.wordAccuracy = ratio(lcsLength<std::string>(std::span<const std::string>(p), std::span<const std::string>(e)),
                                e.size());

    std::size_t matched = 0;
    // Lines are paired by index, so one extra line near the top shifts all later lines against
    // their partners.
    for (std::size_t k = 0; k < expected.size(); ++k)
        if (k < produced.size() && sameLine(produced[k], expected[k]))
            ++matched;
    result.lineAccuracy = ratio(matched, expected.size());

    const auto ce = characters(e), cp = characters(p);
    result.charAccuracy = ratio(lcsLength<std::string>(std::span<const std::string>(cp), std::span<const std::string>(ce)),
                                ce.size());

    static const std::vector<std::string> kNone;
    // Each differing line adds two texts, so the size goes 0, 2, 4 and the loop stops after two
    // lines. An expected line beyond the produced ones is compared with an empty line and shown
    // with nothing after "got : ".
    for (std::size_t k = 0; k < expected.size() && result.examples.size() <= 2; ++k) {
        const auto& got = k < produced.size() ? produced[k] : kNone;
        if (!sameLine(got, expected[k])) {
            result.examples.push_back("want: " + joinedWords(expected[k]));
            result.examples.push_back("got : " + joinedWords(got));
        }
    }
    return result;
}

Lines linesOfText(const std::string& text)
{
    Lines out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> words;
        // Format characters go before the split, so a line holding nothing but direction marks
        // yields no words and is dropped.
        std::istringstream w(unicode::removingControlAndFormat(line));
        for (std::string word; w >> word;)
            words.push_back(word);
        if (!words.empty())
            out.push_back(std::move(words));
    }
    return out;
}

// If one side alone is empty the result is 0, and the early return keeps 0 / 0 away. Lists of 4
// and 5 with 3 in common give 2 * 3 / 9, about 0.67.
double similarity(std::span<const std::string> a, std::span<const std::string> b)
{
    if (a.empty() && b.empty())
        return 1.0;
    return 2.0 * static_cast<double>(lcsLength<std::string>(a, b)) / static_cast<double>(a.size() + b.size());
}

// NFKC goes further than the NFC used by score(): the ligature "ﬁ" becomes "fi" here and would
// stay one character there.
std::vector<std::string> normalisedWords(const Lines& lines)
{
    std::vector<std::string> out;
    for (const auto& line : lines)
        for (const auto& word : line)
            out.push_back(unicode::composedNFKC(word));
    return out;
}

// Graphemes are found within each word, unlike in characters(), so a combining mark that opens a
// word does not attach to the word before.
std::vector<std::string> normalisedCharacters(const Lines& lines)
{
    std::vector<std::string> out;
    for (const auto& word : normalisedWords(lines))
        for (const auto g : unicode::graphemes(word))
            out.emplace_back(g);
    return out;
}

CharacterCensus census(std::span<const std::string> produced, std::span<const std::string> expected)
{
    // Holds produced minus expected per character. The keys are views into the callers' strings,
    // which outlive the map.
    std::map<std::string_view, std::ptrdiff_t> balance;
    for (const auto& c : produced)
        ++balance[c];
    for (const auto& c : expected)
        --balance[c];
    CharacterCensus out;
    // The sign picks the counter: produced a, a, b against expected a, b, c leaves a at 1, b at 0
    // and c at -1, so one is doubled and one lost.
    for (const auto& [c, n] : balance)
        (n < 0 ? out.lost : out.doubled) += static_cast<std::size_t>(n < 0 ? -n : n);
    return out;
}

}  // namespace quillo::convert::Scoring
