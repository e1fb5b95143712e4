/*
 * Covers the way from single characters to a readable line of mixed Arabic and Latin. Each
 * character gets a kind, neutrals take theirs from their surroundings, and right-to-left runs are
 * reversed against a base direction. Reading order applies this to characters placed on a page: it
 * sorts them by position, keeps marks and ligature parts with their cluster and turns brackets
 * round where needed.
 */
#include "QuilloConvert/layout/BidiOrder.h"

#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

using BidiOrder::Kind;
using Order = std::vector<std::size_t>;

TEST(BidiOrderTest, KindsOfCharacters)
{
    struct Case {
        const char* name;
        std::string character;
        Kind want;
    };
    // Digits are left to right even when they are Arabic-Indic, since numbers read that way inside
    // Arabic text. A vowel sign has no direction of its own and takes its letter's.
    const Case cases[] = {
        {"Arabic letter", "\u0628", Kind::rtl},
        {"Hebrew letter", "\u05D0", Kind::rtl},
        {"Arabic letter with a combining mark", "\u0628\u064E", Kind::rtl},
        {"a lone Arabic vowel sign", "\u064E", Kind::neutral},
        {"Arabic-Indic digit", "\u0663", Kind::ltr},
        {"extended Arabic-Indic digit", "\u06F3", Kind::ltr},
        {"ASCII digit", "7", Kind::ltr},
        {"space", " ", Kind::neutral},
        {"full stop", ".", Kind::neutral},
        {"hyphen", "-", Kind::neutral},
        {"Latin", "a", Kind::ltr},
        {"Greek", "\u03B1", Kind::ltr},
        {"Cyrillic", "\u0434", Kind::ltr},
        {"presentation form", "\uFEFB", Kind::rtl},
        {"nothing", "", Kind::neutral},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BidiOrder::kind(c.character), c.want);
    }
    // Right to left needs a strict majority of the strong characters: two Latin letters against
    // two Arabic ones is a tie and stays left to right, one against two is not. Neutrals have no
    // vote.
    EXPECT_EQ(BidiOrder::dominantKind(""), Kind::neutral);
    EXPECT_EQ(BidiOrder::dominantKind("... --"), Kind::neutral);
    EXPECT_EQ(BidiOrder::dominantKind("ab \u0628\u062A"), Kind::ltr);
    EXPECT_EQ(BidiOrder::dominantKind("a \u0628\u062A"), Kind::rtl);
    EXPECT_FALSE(BidiOrder::isRightToLeft(std::vector<Kind>{}));
    EXPECT_FALSE(BidiOrder::isRightToLeft(std::vector{Kind::rtl, Kind::ltr, Kind::neutral}));
    EXPECT_TRUE(BidiOrder::isRightToLeft(std::vector{Kind::rtl, Kind::neutral}));
}

TEST(BidiOrderTest, VisualOrderResolvesNeutralsAndReversesRightToLeftRuns)
{
    const auto L = Kind::ltr, R = Kind::rtl, N = Kind::neutral;
    struct Case {
        const char* name;
        std::vector<Kind> kinds;
        std::optional<bool> rightToLeft;
        Order want;
    };
    // Each result lists item indices from left to right. A neutral between equal kinds joins them;
    // between different kinds it takes the base. In the last case items 2 to 4 thus form one
    // right-to-left run and come out as 4, 3, 2, while neutrals 1 and 5 stay with the English. At
    // either end a neutral follows its nearest strong kind instead: {R, L, N} gives {1, 2, 0},
    // where the base would have given {2, 1, 0}.
    const Case cases[] = {
        {"no items", {}, std::nullopt, {}},
        {"one item", {R}, true, {0}},
        {"ltr, neutral, rtl in a left-to-right base", {L, N, R}, false, {0, 1, 2}},
        {"the same in a right-to-left base", {L, N, R}, true, {2, 1, 0}},
        {"all neutral, left to right", {N, N, N}, false, {0, 1, 2}},
        {"all neutral, right to left", {N, N, N}, true, {2, 1, 0}},
        {"a leading neutral run takes the first strong kind after it", {N, R, L}, false, {1, 0, 2}},
        {"a trailing one takes the last strong kind before it", {R, L, N}, true, {1, 2, 0}},
        {"the base comes from the kinds when not given", {R, R, L}, std::nullopt, {2, 1, 0}},
        {"an Arabic phrase inside English", {L, N, R, N, R, N, L}, false, {0, 1, 4, 3, 2, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BidiOrder::visualOrder(c.kinds, c.rightToLeft), c.want);
    }
}

TEST(BidiOrderTest, MirrorsBracketPairsAndFindsBaseScalars)
{
    EXPECT_EQ(BidiOrder::mirrored("("), ")");
    EXPECT_EQ(BidiOrder::mirrored("]"), "[");
    EXPECT_EQ(BidiOrder::mirrored("\u00BB"), "\u00AB");
    EXPECT_EQ(BidiOrder::mirrored("<"), ">");
    EXPECT_EQ(BidiOrder::mirrored("a"), "a");
    EXPECT_TRUE(BidiOrder::hasBaseScalar("\u0628\u064E"));
    EXPECT_FALSE(BidiOrder::hasBaseScalar("\u064E\u0651"));
}

// All characters share one baseline and a height of 10, so only x and width decide the order.
MuRaw::Char at(std::string c, double x, double width = 6)
{
    return {std::move(c), {x, 0}, {x, 0, width, 10}, false};
}

std::string textOf(const std::vector<MuRaw::Char>& chars)
{
    std::string out;
    for (const auto& c : chars)
        out += c.c;
    return out;
}

TEST(BidiOrderTest, ReadingOrderOfExtractedLines)
{
    const std::string A = "\u0627", B = "\u0628", T = "\u062A", F = "\u064E";
    struct Case {
        const char* name;
        std::vector<MuRaw::Char> chars;
        std::string want;
    };
    // Reading from the right, "(" at 0 and ")" at 30 meet the closing bracket first, so both are
    // mirrored; placed the other way round they already open first and are left alone. The mark at
    // 21 to 23 lies over the letter at 20 to 26 and follows it. Marks without a letter to join are
    // kept, not lost.
    const Case cases[] = {
        {"fewer than two characters", {at(B, 0)}, B},
        {"Arabic given in any order comes out right to left", {at(B, 30), at(T, 10), at(A, 20)}, B + A + T},
        {"a Latin word keeps its order and place",
         {at(A, 50), at(B, 40), at("a", 20), at("b", 30), at(T, 10)}, A + B + "ab" + T},
        {"brackets reversed by the ordering are mirrored back",
         {at("(", 0), at(A, 10), at(B, 20), at(")", 30)}, "(" + B + A + ")"},
        {"brackets already opening first stay", {at(")", 0), at(A, 10), at(B, 20), at("(", 30)}, "(" + B + A + ")"},
        {"Latin brackets are never mirrored", {at("(", 0), at("a", 10), at(")", 20)}, "(a)"},
        {"a mark joins the nearest cluster", {at(B, 20), at(T, 10), at(F, 21, 2)}, B + F + T},
        {"only marks", {at(F, 0), at(F, 10)}, F + F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textOf(BidiOrder::readingOrder(c.chars)), c.want);
    }
}

TEST(BidiOrderTest, CharactersDrawnAtOneOriginStayTogether)
{
    // Lam and alef of a ligature at the same origin, and a letter to their left.
    MuRaw::Char lam = at("\u0644", 20), alef = at("\u0627", 20);
    // An offset of 0.005 still counts as the same origin, so lam stays before alef. At 0.015,
    // further down, the alef is simply the character more to the right and is read first.
    alef.origin.x += 0.005;
    alef.hidden = true;
    const std::vector<MuRaw::Char> chars{at("\u0628", 10), lam, alef};
    const auto out = BidiOrder::readingOrder(chars);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], lam);
    EXPECT_EQ(out[1], alef);  // carried through, hidden flag and all
    // Apart, the two are clusters of their own and the ordering swaps them.
    alef.origin.x += 0.01;
    EXPECT_EQ(textOf(BidiOrder::readingOrder(std::vector{at("\u0628", 10), lam, alef})), "\u0627\u0644\u0628");
}

}  // namespace
}  // namespace quillo::convert
