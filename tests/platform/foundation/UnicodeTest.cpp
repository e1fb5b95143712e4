/*
 * Checks the Unicode helpers: splitting into user-perceived characters, properties, normalization,
 * case mapping, cleaning, searching, comparing, UTF-8 conversion and script ranges. Most tests
 * walk a table of cases and name the current row in the trace. Texts are UTF-8 and search results
 * are byte ranges. The search is checked twice, once against ranges written by hand and once
 * against a slow search that follows the definition literally, which also shows whether a reused
 * TextFinder gives the same answers as a fresh search.
 */
#include "platform/foundation/Unicode.h"
#include "platform/foundation/ScriptBlocks.h"
#include "platform/foundation/TextFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace quillo::foundation;
using namespace quillo::foundation::unicode;

namespace {

std::string repeat(std::string_view piece, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// In UTF-8 this takes 18 bytes: three emoji of four bytes each and two joiners of three.
constexpr const char* kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one character, five code points

}  // namespace

TEST(Graphemes, CountAndCutByUserPerceivedCharacters)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t count;
        std::size_t cut;
        std::string prefix;
    };
    // The four flag code points pair up from the left, so they make two characters and a cut at
    // one keeps the first pair. In the last row the literal is split because b is a hex digit and
    // would otherwise be read as part of the \xff escape.
    const Case cases[] = {
        {"empty", "", 0, 3, ""},
        {"ASCII", "abcdef", 6, 3, "abc"},
        {"combining accent stays with its letter", "e\u0301x", 2, 1, "e\u0301"},
        {"emoji family is one character", std::string(kFamily) + "b", 2, 1, kFamily},
        {"two flags", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 2, 1, "\U0001F1E9\U0001F1EA"},
        {"CR LF is one character", "a\r\nb", 3, 2, "a\r\n"},
        {"cut beyond the end keeps all", "ab", 2, 10, "ab"},
        {"cut to zero", "ab", 2, 0, ""},
        {"120 emoji keep all 120", repeat("\U0001F600", 120), 120, 120, repeat("\U0001F600", 120)},
        {"200 letters keep 120", repeat("a", 200), 200, 120, repeat("a", 120)},
        {"malformed byte counts once", "a\xff" "b", 3, 2, "a\xff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(graphemeCount(c.text), c.count);
        EXPECT_EQ(graphemePrefix(c.text, c.cut), c.prefix);
        // The pieces are the characters counted, and join back into the text.
        const auto pieces = graphemes(c.text);
        EXPECT_EQ(pieces.size(), c.count);
        // Comparing the joined pieces with the text catches a byte that was dropped, repeated or
        // replaced, which the count alone would miss.
        std::string joined;
        for (const auto piece : pieces)
            joined += piece;
        EXPECT_EQ(joined, c.text);
    }
}

TEST(Graphemes, AsciiTextBreaksAsTheFullRulesBreakIt)
{
    // Text of ASCII alone takes a short way; behind a letter from outside
    // ASCII (which breaks from whatever follows it) the same bytes go
    // through the full rules. Every pair of ASCII bytes, controls included,
    // must break alike both ways.
    const std::string lead = "\u00E9";
    for (int a = 0; a < 0x80; ++a) {
        for (int b = 0; b < 0x80; ++b) {
            // The braces build a string of exactly these two bytes, so a NUL in either place is
            // kept as well.
            const std::string ascii{static_cast<char>(a), static_cast<char>(b)};
            const auto shortWay = graphemes(ascii);
            const std::string led = lead + ascii;
            auto fullRules = graphemes(led);
            ASSERT_FALSE(fullRules.empty());
            ASSERT_EQ(fullRules.front(), lead);
            // With the lead removed, the remaining pieces line up with those of the short way,
            // index by index.
            fullRules.erase(fullRules.begin());
            // For 13 and 10 both ways must give one piece, CR LF; for 10 and 13 they must give
            // two. The sizes are asserted first because the loop below indexes both lists.
            ASSERT_EQ(shortWay.size(), fullRules.size()) << a << " " << b;
            for (std::size_t i = 0; i < shortWay.size(); ++i)
                ASSERT_EQ(shortWay[i], fullRules[i]) << a << " " << b;
            ASSERT_EQ(graphemeCount(ascii), shortWay.size());
        }
    }
    // The Arabic letter behind the ASCII byte makes the text as a whole non-ASCII, yet the first
    // code point must still be the plain byte, NUL included.
    for (int c = 0; c < 0x80; ++c)
        EXPECT_EQ(firstCodePoint(std::string(1, static_cast<char>(c)) + "\u0628"), char32_t(c));
}

TEST(Graphemes, PrefixWithinBytesCutsAtACharacterBoundary)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t maxBytes;
        std::string prefix;
    };
    // The limit counts bytes but the cut falls between characters, so the result may be shorter
    // than allowed. For 255 bytes, 63 emoji take 252 and a 64th would need 256; for 200 bytes, 66
    // kana take 198. In the accent row the letter e alone would fit into two bytes, but with its
    // accent it needs three, so only the a remains.
    const Case cases[] = {
        {"fits whole", "abc", 3, "abc"},
        {"ASCII cut at the limit", repeat("a", 300), 200, repeat("a", 200)},
        {"a 4-byte emoji is never split", repeat("\U0001F600", 74), 255, repeat("\U0001F600", 63)},
        {"a 3-byte kana is never split", repeat("\u30AB", 99), 200, repeat("\u30AB", 66)},
        {"a family stays whole or goes", std::string("a") + kFamily, 10, "a"},
        {"an accent stays with its letter", "ae\u0301", 2, "a"},
        {"nothing fits", "\U0001F600", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(graphemePrefixWithinBytes(c.text, c.maxBytes), c.prefix);
    }
}

TEST(Properties, AlphabeticWhiteSpaceAndComposition)
{
    struct Case {
        char32_t c;
        bool alphabetic;
        bool whiteSpace;
    };
    // Some rows go against intuition: the Arabic mark U+064B counts as alphabetic, the Arabic
    // digit U+0661 does not, and the zero-width space U+200B is not white space.
    const Case cases[] = {
        {U'a', true, false}, {0x0628, true, false}, {0x0661, false, false}, {U' ', false, true},
        {0x00A0, false, true}, {U'\t', false, true}, {0x200B, false, false}, {0x064B, true, false},
    };
    for (const Case& c : cases) {
        // The cast makes the trace show the code point as a number.
        SCOPED_TRACE(static_cast<std::uint32_t>(c.c));
        EXPECT_EQ(isAlphabetic(c.c), c.alphabetic);
        EXPECT_EQ(isWhiteSpace(c.c), c.whiteSpace);
    }
    // A and the combining ring have a single composed code point, so composition joins them.
    EXPECT_EQ(composedNFC("A\u030A"), "\u00C5");
    EXPECT_EQ(composedNFC("S\u030A"), "S\u030A");  // no precomposed S with ring
    EXPECT_EQ(firstCodePoint("\u0628x"), char32_t(0x0628));
    // An empty text has no first code point and gives nullopt, whereas a malformed byte gives the
    // replacement character U+FFFD. Callers can tell the two apart.
    EXPECT_EQ(firstCodePoint(""), std::nullopt);
    EXPECT_EQ(firstCodePoint("\xff"), char32_t(0xFFFD));
}

TEST(Properties, MarksPunctuationAndCase)
{
    struct Case {
        char32_t c;
        bool nonspacingMark;
        bool punctuation;
        bool upper;
        bool lower;
        bool cased;
    };
    // Cased is wider than upper or lower: the title case letter U+01C5 is cased but neither of the
    // two. The ordinal sign U+00AA counts as lower case although it has no upper case partner. The
    // dollar sign is a symbol, not punctuation.
    const Case cases[] = {
        {U'A', false, false, true, false, true},     {U'a', false, false, false, true, true},
        {0x064E, true, false, false, false, false},  {0x0301, true, false, false, false, false},
        {0x0903, false, false, false, false, false},  // a spacing mark (Mc)
        {U'-', false, true, false, false, false},    {0x00AB, false, true, false, false, false},
        {0x060C, false, true, false, false, false},  {U'$', false, false, false, false, false},
        {0x0628, false, false, false, false, false}, {0x01C5, false, false, false, false, true},  // title case Dž
        {0x00AA, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c.c));
        EXPECT_EQ(isNonspacingMark(c.c), c.nonspacingMark);
        EXPECT_EQ(isPunctuation(c.c), c.punctuation);
        EXPECT_EQ(isUppercase(c.c), c.upper);
        EXPECT_EQ(isLowercase(c.c), c.lower);
        EXPECT_EQ(isCased(c.c), c.cased);
    }
    // The ideographic space belongs to the space separators (Zs), while a tab is a control
    // character, even though both count as white space.
    EXPECT_TRUE(isSpaceSeparator(0x3000));
    EXPECT_FALSE(isSpaceSeparator(U'\t'));
}

TEST(Normalization, CompatibilityFormsAndCanonicalEquivalence)
{
    // The compatibility form takes ligatures apart, here lam with alef and then fi, but still
    // composes a letter with its accent, as the third line shows.
    EXPECT_EQ(composedNFKC("\uFEFB"), "\u0644\u0627");
    EXPECT_EQ(composedNFKC("\uFB01"), "fi");
    EXPECT_EQ(composedNFKC("e\u0301"), "\u00E9");
    EXPECT_TRUE(canonicallyEquivalent("\u00E9", "e\u0301"));
    // Both sides decompose to d, dot below, dot above. Canonical ordering puts the dot below
    // first, whichever dot was written or precomposed first.
    EXPECT_TRUE(canonicallyEquivalent("\u1E0B\u0323", "\u1E0D\u0307"));  // marks in either order
    EXPECT_FALSE(canonicallyEquivalent("\uFB01", "fi"));  // compatibility only
    EXPECT_FALSE(canonicallyEquivalent("e", "\u00E9"));
}

TEST(CaseMapping, FullMappingInTheRootLocale)
{
    struct Case {
        std::string text;
        std::string lower;
        std::string upper;
    };
    const Case cases[] = {
        {"Stra\u00DFe", "stra\u00DFe", "STRASSE"},
        {"\u0130stanbul", "i\u0307stanbul", "\u0130STANBUL"},  // no Turkish dotless rules
        {"\u03A3\u039F\u03A6\u039F\u03A3", "\u03C3\u03BF\u03C6\u03BF\u03C2", "\u03A3\u039F\u03A6\u039F\u03A3"},
        {"\u0628\u0627\u0628 12", "\u0628\u0627\u0628 12", "\u0628\u0627\u0628 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lowercased(c.text), c.lower);
        EXPECT_EQ(uppercased(c.text), c.upper);
    }
}

TEST(Categories, ControlFormatAndSeparatorTests)
{
    struct Case {
        const char* name;
        char32_t c;
        bool controlOrFormat;
        bool separator;
        bool whitespace;
    };
    // The three tests overlap without being the same. A tab is control and white space but no
    // separator, a space is separator and white space but no control, and the zero-width space is
    // control or format only.
    const Case cases[] = {
        {"letter", U'a', false, false, false},
        {"bell (Cc)", U'\u0007', true, false, false},
        {"tab (Cc, a line-break-ish space)", U'\t', true, false, true},
        {"line feed", U'\n', true, false, true},
        {"next line U+0085", U'\u0085', true, false, true},
        {"zero-width space (Cf)", U'\u200B', true, false, false},
        {"byte-order mark (Cf)", U'\uFEFF', true, false, false},
        {"soft hyphen (Cf)", U'\u00AD', true, false, false},
        {"space (Zs)", U' ', false, true, true},
        {"no-break space (Zs)", U'\u00A0', false, true, true},
        {"ideographic space (Zs)", U'\u3000', false, true, true},
        {"line separator (Zl)", U'\u2028', false, true, true},
        {"paragraph separator (Zp)", U'\u2029', false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isControlOrFormat(c.c), c.controlOrFormat);
        EXPECT_EQ(isSeparator(c.c), c.separator);
        EXPECT_EQ(isWhitespaceOrNewline(c.c), c.whitespace);
    }
}

TEST(Cleaning, RemovesControlAndFormatAndTrimsSpaceAndLineBreaks)
{
    struct Case {
        const char* name;
        std::string text;
        std::string removed;
        std::string trimmed;
    };
    // Each row gives the results of two independent functions on the same text. For the padded two
    // words, removal takes the line feed, a control character, and leaves the spaces, while
    // trimming takes both from the ends. Trimming also stops at a zero-width space, so in the row
    // that starts with one, only the space at the far end goes.
    const Case cases[] = {
        {"bell inside", "a\u0007b", "ab", "a\u0007b"},
        {"format characters", "\uFEFFRe\u200Bport", "Report", "\uFEFFRe\u200Bport"},
        {"spaces around", "  two words \n", "  two words ", "two words"},
        {"only spaces", "  ", "  ", ""},
        {"wide spaces and separators", "\u3000x\u2029", "\u3000x\u2029", "x"},
        {"format character is not white space", "\u200B x ", " x ", "\u200B x"},
        {"text is kept as written", "\u00E9 e\u0301", "\u00E9 e\u0301", "\u00E9 e\u0301"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(removingControlAndFormat(c.text), c.removed);
        EXPECT_EQ(trimmingWhitespaceAndNewlines(c.text), c.trimmed);
    }
}

// What a search field trims: spaces and tabs, never line breaks.
TEST(Trimming, BlanksAreSpacesAndTabsOnly)
{
    // Blanks include the ideographic and no-break spaces. Trimming stops at the first character
    // that is no blank, so the spaces outside the line and paragraph separators go and the
    // separators stay.
    const std::pair<std::string, std::string> cases[] = {
        {" \tword\t ", "word"},
        {"\u3000wide\u00A0", "wide"},
        {"\nline\n", "\nline\n"},
        {" \u2028x\u2029 ", "\u2028x\u2029"},
        {" \t ", ""},
        {" inner  spaces ", "inner  spaces"},
    };
    for (const auto& [text, trimmed] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(trimmingBlanks(text), trimmed);
    }
}

TEST(InsensitiveSearch, FindsWholeCharactersIgnoringOnlyWhatIsAsked)
{
    const TextOptions caseOnly = TextOptions::caseInsensitive;
    const TextOptions caseAndMarks = TextOptions::caseInsensitive | TextOptions::diacriticInsensitive;
    // Each option set adds to the one before, so a pair of rows can show the same text matching
    // with an option and failing without it.
    const TextOptions all = caseAndMarks | TextOptions::widthInsensitive;
    struct Case {
        const char* name;
        std::string haystack;
        std::string needle;
        TextOptions options;
        std::optional<TextRange> want;
    };
    const Case cases[] = {
        {"plain case", "Annual Report", "REPORT", caseOnly, TextRange{7, 13}},
        {"case counts without the option", "Annual Report", "REPORT", TextOptions::none, std::nullopt},
        {"sharp s folds to ss", "Straße", "STRASSE", caseOnly, TextRange{0, 7}},
        {"half of a folded letter is no match", "aß", "s", caseOnly, std::nullopt},
        {"ligature folds to its letters", "\uFB01le", "FILE", caseOnly, TextRange{0, 5}},
        {"accent counts without the option", "Café", "cafe", caseOnly, std::nullopt},
        {"accent ignored", "Café", "cafe", caseAndMarks, TextRange{0, 5}},
        {"accent ignored in the needle", "resume", "RÉSUMÉ", caseAndMarks, TextRange{0, 6}},
        {"precomposed equals combining", "Cafe\u0301", "café", caseOnly, TextRange{0, 6}},
        {"a match may not split a character", "Cafe\u0301", "cafe", caseOnly, std::nullopt},
        {"ignored mark is taken with its letter", "Cafe\u0301!", "cafe", caseAndMarks, TextRange{0, 6}},
        {"later in the text", "The \u00DCmlaut", "umlaut", caseAndMarks, TextRange{4, 11}},
        {"full-width letters", "\uFF21\uFF22\uFF23", "abc", all, TextRange{0, 9}},
        {"width counts without the option", "\uFF21\uFF22\uFF23", "abc", caseAndMarks, std::nullopt},
        {"half-width katakana", "\uFF76\uFF80\uFF76\uFF85", "\u30AB\u30BF\u30AB\u30CA", all, TextRange{0, 12}},
        {"second occurrence after a rejected one", "e\u0301 e", "e", caseOnly, TextRange{4, 5}},
        {"empty needle", "abc", "", caseOnly, std::nullopt},
        {"empty haystack", "", "a", caseOnly, std::nullopt},
        {"needle longer than haystack", "ab", "abc", caseOnly, std::nullopt},
        {"a malformed byte is a character of its own", "\xC3" "Cafe", "cafe", caseOnly, TextRange{1, 5}},
        {"past a long run that cannot start a match", repeat("xy", 20) + "Report", "report", caseOnly,
         TextRange{40, 46}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(unicode::find(c.haystack, c.needle, c.options), c.want);
        EXPECT_EQ(unicode::contains(c.haystack, c.needle, c.options), c.want.has_value());
    }
}

namespace {

// The first match by its definition, tried at every pair of code point
// offsets: the smallest start at a code point that does not fold to nothing,
// with the largest end whose text folds to the needle, both between whole
// characters. Valid UTF-8 only.
std::optional<TextRange> firstMatchByDefinition(const std::string& haystack, const std::string& needle,
                                                TextOptions options)
{
    // The needle is folded once, with the same options as each piece of the haystack, so the two
    // can be compared byte by byte.
    const std::string folded = fold(needle, options);
    // With diacritics ignored, a needle that is only a combining accent folds to nothing and so
    // matches nowhere.
    if (folded.empty())
        return std::nullopt;
    // Collects the offsets where a code point starts, which are the bytes not of the form
    // 10xxxxxx. For "éa" these are 0 and 2.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < haystack.size(); ++i)
        if ((static_cast<unsigned char>(haystack[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    // The end of the text is added so that the last code point has an end too; the loop over b
    // stops before it, since no match starts there.
    starts.push_back(haystack.size());
    // Running sums of the character lengths. They are a subset of the starts in valid UTF-8, as a
    // character may hold several code points.
    std::vector<std::size_t> boundaries{0};
    for (const auto character : graphemes(haystack))
        boundaries.push_back(boundaries.back() + character.size());
    auto isBoundary = [&](std::size_t at) {
        return std::find(boundaries.begin(), boundaries.end(), at) != boundaries.end();
    };
    for (std::size_t b = 0; b + 1 < starts.size(); ++b) {
        // A code point that folds to nothing, such as an ignored accent, would otherwise let a
        // match begin too early, before the letter that really starts it.
        if (fold(haystack.substr(starts[b], starts[b + 1] - starts[b]), options).empty())
            continue;
        std::optional<std::size_t> end;
        for (std::size_t e = b + 1; e < starts.size(); ++e) {
            const std::string part = fold(haystack.substr(starts[b], starts[e] - starts[b]), options);
            if (part == folded)
                end = starts[e];
            else if (part.size() >= folded.size() || folded.compare(0, part.size(), part) != 0)
                break;
        }
        // Only the largest end is tested; a shorter one is not tried instead. In "line\r\nnext
        // line\rend" the needle "line\r" first ends at 5, between CR and LF, so that start is
        // rejected and the match is 11 to 16.
        if (end && isBoundary(starts[b]) && isBoundary(*end))
            return TextRange{starts[b], *end};
    }
    return std::nullopt;
}

}  // namespace

TEST(InsensitiveSearch, OneFinderOverManyTextsFindsTheFirstMatchByDefinition)
{
    const TextOptions all
        = TextOptions::caseInsensitive | TextOptions::diacriticInsensitive | TextOptions::widthInsensitive;
    std::vector<std::string> haystacks;
    // Every alignment of a match against the eight-byte steps, upper case and
    // not, after ASCII and after other text.
    for (std::size_t k = 0; k < 18; ++k) {
        // The padding on both sides adds up to 17, so the text keeps its length of 25 bytes while
        // the match moves from offset 0 to 17, through each remainder modulo eight at least twice.
        haystacks.push_back(repeat("x", k) + "Zanzibar" + repeat("y", 17 - k));
        // Each é takes two bytes, so the match starts at offset 2k. The z letters behind it repeat
        // the first letter of the needle without completing it.
        haystacks.push_back(repeat("é", k) + "ZANZIBAR " + repeat("z", k));
    }
    haystacks.insert(haystacks.end(), {
        "invoice total Café Müller résumé naïve 1234 due",
        "Cafe\u0301 CAFÉ café cafe",
        "zanzibaR\u0301, Zanzíbar",
        "Straße STRASSE strasse",
        "line\r\nnext line\rend",
        std::string(kFamily) + "abc " + "\U0001F468 abc",
        "\u0645\u064E\u0631\u0652\u062D\u064E\u0628\u064B\u0627 \u0645\u0631\u062D\u0628\u0627",
        "\uFF21\uFF22\uFF23 abc ABC",
        "\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3067\u3059 cafe",
        "",
    });
    // Several needles aim at particular haystacks. The single man emoji is also the first code
    // point of the family, where it may not match; in that text the first match is the one
    // standing alone, from 22 to 26. The lone accent folds to nothing and must be found nowhere.
    const std::string needles[] = {"zanzibar", "ZANZÍBAR", "cafe", "CAFÉ", "ss", "s", "line\r", "e", "\U0001F468",
                                   "\u0645\u0631\u062D\u0628\u0627", "abc", "ü", "1234", "\u672C\u8A9E",
                                   "\u0301", "r "};
    for (const auto& needle : needles) {
        TextFinder finder(needle, all);  // one for every text, as a search over pages has it
        for (const auto& haystack : haystacks) {
            SCOPED_TRACE("needle \"" + needle + "\" in \"" + haystack + "\"");
            const auto want = firstMatchByDefinition(haystack, needle, all);
            // The reused finder and the one-off search must both agree with the definition.
            // Anything the finder wrongly carried over from an earlier haystack would show here.
            EXPECT_EQ(finder.find(haystack), want);
            EXPECT_EQ(unicode::find(haystack, needle, all), want);
        }
    }
    // The folded needle is what is left once the options are applied: nothing for a lone accent,
    // plain lower case letters for the accented capitals.
    EXPECT_EQ(TextFinder("\u0301", all).foldedNeedle(), "");
    EXPECT_EQ(TextFinder("ZANZÍBAR", all).foldedNeedle(), "zanzibar");
}

TEST(InsensitiveComparison, EqualityOrderAndFolding)
{
    const TextOptions caseOnly = TextOptions::caseInsensitive;
    const TextOptions caseAndMarks = TextOptions::caseInsensitive | TextOptions::diacriticInsensitive;
    EXPECT_TRUE(equals("ÉCOLE", "école", caseOnly));
    // Ignoring case does not ignore accents; that takes the second option, as the next line shows.
    EXPECT_FALSE(equals("école", "ecole", caseOnly));
    EXPECT_TRUE(equals("école", "ECOLE", caseAndMarks));
    EXPECT_TRUE(equals("\u00E9", "e\u0301", TextOptions::none));  // canonical equivalents are equal
    EXPECT_FALSE(equals("Tax", "tax", TextOptions::none));
    EXPECT_LT(compare("apple", "Banana", caseOnly), 0);
    EXPECT_GT(compare("apple", "Banana", TextOptions::none), 0);  // 'a' sorts after 'B' by code point
    EXPECT_EQ(compare("", "", caseOnly), 0);
    // The text mixes a full-width C, plain letters and an accented e, so all three options are
    // needed to reach plain "cafe".
    EXPECT_EQ(fold("\uFF23af\u00E9", caseAndMarks | TextOptions::widthInsensitive), "cafe");
}

TEST(Utf8, DecodesAndEncodesWithReplacement)
{
    EXPECT_EQ(decodeUtf8("a\xC3\xA9\xF0\x9F\x98\x80"), (std::u32string{U'a', U'\u00E9', U'\U0001F600'}));
    EXPECT_EQ(decodeUtf8("\xC3"), std::u32string{U'\uFFFD'});  // cut in the middle of a character
    // A surrogate such as U+D800 has no UTF-8 form, so it is written as EF BF BD, the bytes of
    // U+FFFD. The cast is needed because a character literal cannot name a surrogate.
    EXPECT_EQ(encodeUtf8(std::u32string{U'a', U'\u00E9', static_cast<char32_t>(0xD800)}), "a\xC3\xA9\xEF\xBF\xBD");
}

// Each block's first and last code point and its neighbours outside, so a
// range cut one short or one long shows.
TEST(ScriptBlocks, BlocksEndWhereTheirRangesSay)
{
    struct Case {
        char32_t c;
        bool arabic, presentation, letter, rightToLeft;
    };
    // The letter column follows ranges rather than the nature of each character: the first code
    // points of Arabic Supplement and Extended-A are not counted, while both presentation blocks
    // count from end to end, including U+FEFF, the byte-order mark. In this table whatever is
    // Arabic is also right-to-left, but not the reverse, as the Hebrew, Syriac and Thaana rows
    // show.
    const Case cases[] = {
        {0x058F, false, false, false, false},  // before Hebrew
        {0x0590, false, false, false, true},   // Hebrew
        {0x05FF, false, false, false, true},
        {0x0600, true, false, false, true},  // Arabic, not a letter
        {0x0620, true, false, false, true},
        {0x0621, true, false, true, true},  // hamza
        {0x064A, true, false, true, true},  // yeh
        {0x064B, true, false, false, true},  // a mark
        {0x0670, true, false, false, true},
        {0x0671, true, false, true, true},  // alef wasla
        {0x06D3, true, false, true, true},
        {0x06D4, true, false, false, true},
        {0x06FF, true, false, false, true},
        {0x0700, false, false, false, true},  // Syriac
        {0x074F, false, false, false, true},
        {0x0750, true, false, false, true},  // Arabic Supplement
        {0x077F, true, false, false, true},
        {0x0780, false, false, false, true},  // Thaana
        {0x089F, false, false, false, true},
        {0x08A0, true, false, false, true},  // Arabic Extended-A
        {0x08FF, true, false, false, true},
        {0x0900, false, false, false, false},  // Devanagari
        {0xFB1C, false, false, false, false},
        {0xFB1D, false, false, false, true},  // Hebrew presentation forms
        {0xFB4F, false, false, false, true},
        {0xFB50, true, true, true, true},  // Arabic presentation forms A
        {0xFDFF, true, true, true, true},
        {0xFE00, false, false, false, false},  // variation selectors
        {0xFE6F, false, false, false, false},
        {0xFE70, true, true, true, true},  // Arabic presentation forms B
        {0xFEFF, true, true, true, true},
        {0xFF00, false, false, false, false},
        {U'A', false, false, false, false},
    };
    for (const auto& c : cases) {
        // The hex setting stays within this message's own stream and does not affect later output.
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.c));
        EXPECT_EQ(isInArabicBlocks(c.c), c.arabic);
        EXPECT_EQ(isArabicPresentationForm(c.c), c.presentation);
        EXPECT_EQ(isArabicLetterOrPresentationForm(c.c), c.letter);
        EXPECT_EQ(isInRightToLeftBlocks(c.c), c.rightToLeft);
    }
}
