/*
 * Checks the maker of sample PDFs in two stages. The first tests take the sample descriptions and
 * the helpers for positions, words, glyphs and widths by themselves, with no PDF written. The
 * later ones render a sample under the test's home folder, and most read it back through
 * PDFExtractor to compare what was found with the description, so a failure there can come from
 * the drawing or from the reading.
 */
#include "QuilloConvert/bench/SampleMaker.h"

#include "QuilloConvert/extraction/PDFExtractor.h"
#include "QuilloConvert/layout/TextGrouping.h"
#include "platform/foundation/Unicode.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillo::convert {
namespace {

namespace fs = std::filesystem;
using SampleMaker::Spec;

// The reference returned points into the list specs() gives, so that list has to outlive the call.
const Spec& named(const std::string& name)
{
    const auto& specs = SampleMaker::specs();
    const auto it = std::find_if(specs.begin(), specs.end(), [&](const Spec& s) { return s.name == name; });
    EXPECT_NE(it, specs.end()) << name;
    return *it;
}

TEST(SampleMakerTest, TheSevenSamples)
{
    std::vector<std::string> names;
    std::vector<std::size_t> counts;
    for (const auto& s : SampleMaker::specs()) {
        names.push_back(s.name);
        counts.push_back(s.lines.size());
    }
    // Names and counts are gathered in one pass, so they pair by position: "two-column" is fifth
    // and has 6 lines. Reordering the samples fails this check.
    EXPECT_EQ(names, (std::vector<std::string>{"plain", "tight", "loose", "mixed-size", "two-column", "arabic",
                                               "arabic-mixed"}));
    EXPECT_EQ(counts, (std::vector<std::size_t>{3, 2, 2, 3, 6, 2, 1}));
    EXPECT_EQ(named("tight").wordSpacing, 0.45);
    EXPECT_EQ(named("loose").wordSpacing, 2.4);
    EXPECT_EQ(named("mixed-size").fontSize, 14);
    EXPECT_EQ(named("two-column").columns, 2);
    EXPECT_TRUE(named("arabic").useTypesetter);
    EXPECT_EQ(named("arabic").fontName, "GeezaPro");
    EXPECT_EQ(SampleMaker::words(named("plain").lines[2]).size(), 7u);
    EXPECT_EQ(SampleMaker::words(named("mixed-size").lines[1]).size(), 8u);
    EXPECT_EQ(SampleMaker::words(named("arabic").lines[0]).size(), 4u);
    EXPECT_EQ(SampleMaker::words(named("arabic-mixed").lines[0]).size(), 4u);
}

TEST(SampleMakerTest, LinePositions)
{
    // Five lines do not divide evenly, so the first column takes the extra one: (5 + 1) / 2 = 3
    // lines, and position 3 opens the second column.
    const Spec five{"five", {"1", "2", "3", "4", "5"}, "Helvetica", 10, 1, 2, false, false};
    struct Case {
        const char* name;
        const Spec& spec;
        std::size_t position;
        graphics::Point want;
    };
    // Points are measured from the page's lower left corner. The expected numbers fit a margin of
    // 56 and a line step of 1.6 times the font size: on a page 842 high, size 10 starts at 842 -
    // 56 - 16 = 770 and its third line is two steps lower, at 738. The second column starts at
    // half the page width, 595 / 2 = 297.5.
    const Case cases[] = {
        {"first line of the first column", named("two-column"), 0, {56, 766.8}},
        {"third line of the first column", named("two-column"), 2, {56, 728.4}},
        {"first line of the second column", named("two-column"), 3, {297.5, 766.8}},
        {"one column: the rows go on", named("plain"), 2, {56, 728.4}},
        {"five lines in two columns: the third stays left", five, 2, {56, 738}},
        {"five lines in two columns: the fourth goes right", five, 3, {297.5, 770}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = SampleMaker::lineOrigin(c.spec, c.position);
        EXPECT_NEAR(p.x, c.want.x, 1e-9);
        EXPECT_NEAR(p.y, c.want.y, 1e-9);
    }
}

TEST(SampleMakerTest, WordsAndGlyphs)
{
    EXPECT_EQ(SampleMaker::words("  a  b "), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(SampleMaker::words("   ").empty());

    const auto helvetica = SampleMaker::font("Helvetica", 12);
    // Without a face the empty results expected below would prove nothing, so the test stops here.
    ASSERT_TRUE(helvetica.face);
    EXPECT_EQ(SampleMaker::glyphs("AB", helvetica).size(), 2u);
    EXPECT_TRUE(SampleMaker::glyphs("A\u0628", helvetica).empty());  // no Arabic in the face: nothing at all
    EXPECT_TRUE(SampleMaker::glyphs("\U0001F600", helvetica).empty());  // a surrogate pair maps to no glyph
    EXPECT_EQ(SampleMaker::width("", helvetica), 0);
    // The space of the face that stands in for Helvetica is 0.278 em.
    EXPECT_NEAR(SampleMaker::width(" ", helvetica), 0.278 * 12, 0.01);
    // Widths add up glyph by glyph: a pair of the same letter gets no kerning.
    EXPECT_NEAR(SampleMaker::width("AA", helvetica), 2 * SampleMaker::width("A", helvetica), 1e-9);
}

class SampleRenderTest : public test::HomeTest { };

// Each sample drawn and read back: the words in place, no space characters
// where the words were drawn glyph by glyph, the truth as the sample describes it.
TEST_F(SampleRenderTest, SamplesReadBackAtTheirPositions)
{
    for (const auto& spec : SampleMaker::specs()) {
        SCOPED_TRACE(spec.name);
        const auto pdf = home() / (spec.name + ".pdf");
        const auto sample = SampleMaker::render(spec, pdf);
        EXPECT_EQ(sample.name, spec.name);
        ASSERT_EQ(sample.lines.size(), spec.lines.size());
        for (std::size_t i = 0; i < spec.lines.size(); ++i)
            EXPECT_EQ(sample.lines[i], SampleMaker::words(spec.lines[i]));

        const auto document = PDFExtractor::extract(pdf);
        ASSERT_EQ(document.pages.size(), 1u);
        const auto& page = document.pages[0];
        EXPECT_EQ(page.size, (Size{595, 842}));
        const auto lines = TextGrouping::lines(page);
        // Lines at the same height in two columns are read back as one row, so 6 lines in two
        // columns give (6 + 1) / 2 = 3 rows.
        ASSERT_EQ(lines.size(), spec.columns == 1 ? spec.lines.size() : (spec.lines.size() + 1) / 2);
        // Every line's leftmost character starts at the line's origin, its box around the baseline.
        for (std::size_t p = 0; p < spec.lines.size(); ++p) {
            const auto origin = SampleMaker::lineOrigin(spec, p);
            // The whole page is searched, since in Arabic the leftmost character of a line is not
            // the first read. A match starts within 1.5 points of the origin and has the baseline
            // between its lower and upper edges.
            const auto first = std::find_if(page.chars.begin(), page.chars.end(), [&](const ExtractedChar& c) {
                return std::abs(c.box.minX() - origin.x) < 1.5 && c.box.minY() < origin.y && c.box.maxY() > origin.y;
            });
            EXPECT_NE(first, page.chars.end()) << "no character at line " << p;
        }
        if (!spec.useTypesetter) {
            for (const auto& glyph : page.glyphs)
                EXPECT_NE(glyph.text.value_or(""), " ");
        }
        // Shaped Arabic comes back from the outside reader in pieces, so only
        // the words without Arabic letters are looked for whole.
        const auto text = test::runTool({"pdftotext", "-layout", pdf.string(), "-"});
        ASSERT_EQ(text.exitCode, 0);
        std::size_t arabic = 0;
        for (const auto& line : sample.lines) {
            for (const auto& word : line) {
                if (std::ranges::any_of(foundation::unicode::graphemes(word), TextGrouping::isArabicLetter)) {
                    ++arabic;
                } else {
                    EXPECT_NE(text.output.find(word), std::string::npos) << word << "\n" << text.output;
                }
            }
        }
        // This holds both ways: a typeset sample must contain an Arabic word, and the others none,
        // so no word of theirs escaped the search above.
        EXPECT_EQ(arabic > 0, spec.useTypesetter);
        if (spec.useTypesetter) {
            EXPECT_TRUE(std::ranges::any_of(page.chars,
                                            [](const ExtractedChar& c) { return TextGrouping::isArabicLetter(c.value); }));
        }
    }
}

TEST_F(SampleRenderTest, WordGapsFollowTheSpacing)
{
    // The gap between the first two words of a line, in space widths.
    auto firstGap = [&](const std::string& name) {
        const auto pdf = home() / (name + ".pdf");
        SampleMaker::render(named(name), pdf);
        const auto document = PDFExtractor::extract(pdf);
        const auto glyphs = document.pages.at(0).glyphs;
        // The first word's last glyph ends where the gap starts.
        const auto firstWord = SampleMaker::words(named(name).lines[0])[0];
        // With no space drawn, glyph indices run straight on from word to word: a first word of n
        // letters fills 0 to n - 1, and glyph n opens the second word. This needs one glyph for
        // each grapheme.
        const auto& last = glyphs.at(foundation::unicode::graphemeCount(firstWord) - 1);
        const auto& next = glyphs.at(foundation::unicode::graphemeCount(firstWord));
        // Dividing by the width of a space at size 12 gives the spacing factor back: 0.45 stands
        // for a gap of about 0.45 * 3.336 = 1.5 points.
        return (next.origin.x - last.end.x) / SampleMaker::width(" ", SampleMaker::font("Helvetica", 12));
    };
    EXPECT_NEAR(firstGap("tight"), 0.45, 0.01);
    EXPECT_NEAR(firstGap("loose"), 2.4, 0.01);
}

TEST_F(SampleRenderTest, TruthAsJson)
{
    const auto sample = SampleMaker::render(named("loose"), home() / "loose.pdf");
    const auto json = sample.toJson();
    EXPECT_EQ(json.size(), 2u);
    EXPECT_EQ(json.at("name"), "loose");
    ASSERT_EQ(json.at("lines").size(), 2u);
    EXPECT_EQ(json.at("lines")[0].size(), 4u);
    EXPECT_EQ(json.at("lines")[1].size(), 6u);
    EXPECT_EQ(sample.wordCount(), 10u);
    // Going through text and back shows that nothing is lost in encoding; JSON without "lines" is
    // refused instead of being read as an empty sample.
    EXPECT_EQ(SampleMaker::Sample::fromJson(foundation::parseJson(foundation::encodeJson(json))), sample);
    EXPECT_THROW(SampleMaker::Sample::fromJson(foundation::parseJson(R"({"name":"x"})")), foundation::DecodingError);
}

TEST_F(SampleRenderTest, PictureAtTheTopLeft)
{
    const Spec spec{"picture", {"Beside a picture"}, "Helvetica", 12, 1, 1, false, true};
    const auto pdf = home() / "picture.pdf";
    SampleMaker::render(spec, pdf);
    const auto document = PDFExtractor::extract(pdf);
    ASSERT_EQ(document.pages.at(0).images.size(), 1u);
    const Rect image = document.pages[0].images[0].standardized();
    EXPECT_NEAR(image.x, 56, 0.01);
    // y is the picture's lower edge: 842 - 56 - 40 = 746, so its top is level with the margin.
    EXPECT_NEAR(image.y, 746, 0.01);
    EXPECT_NEAR(image.width, 40, 0.01);
    EXPECT_NEAR(image.height, 40, 0.01);
}

TEST_F(SampleRenderTest, UnwritableLocationNamesTheFileOnly)
{
    const auto location = home() / "missing" / "plain.pdf";
    // Caught by hand, since the code, the path and the message of the failure are checked one by
    // one.
    try {
        SampleMaker::render(named("plain"), location);
        FAIL() << "a sample was written into a missing folder";
    } catch (const SampleFailure& failure) {
        EXPECT_EQ(failure.code(), SampleError::cannotWrite);
        EXPECT_EQ(failure.location(), location);
        EXPECT_STREQ(failure.what(), "Could not write plain.pdf");
    }
    EXPECT_FALSE(fs::exists(location));
}

}  // namespace
}  // namespace quillo::convert
