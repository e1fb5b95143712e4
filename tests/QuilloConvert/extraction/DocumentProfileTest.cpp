/*
 * Checks what a document profile concludes from its pages: script counts, scan and table
 * detection, and a production quality judged from spacing and character boxes. Most tests build
 * pages by hand: text splits a string into characters with a height, pageOf sets them on one line,
 * and profileOf wraps the pages in a document and asks it for the profile. The last test takes
 * PDFs written by real programs through PDFExtractor to the same profile, so it depends on
 * installed tools. The hand-made cases sit on either side of a limit, which makes their exact
 * numbers matter.
 */
#include "QuilloConvert/extraction/DocumentProfile.h"

#include "QuilloConvert/extraction/PDFExtractor.h"
#include "tests/QuilloConvert/extraction/fixtures/CairoPages.h"
#include "tests/QuilloConvert/extraction/fixtures/OfficeDocuments.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

// Builds a page of 100 by 100, so an image's area divided by 100 is its share of the page in
// percent. Characters advance by 5 whatever their height. A height of 0 also sets the width to 0,
// which gives the empty box that counts as unpositioned rather than as degenerate.
ExtractedPage pageOf(const std::vector<std::pair<std::string, double>>& chars, std::vector<Rect> images = {},
                     std::vector<RuleSegment> rules = {})
{
    std::vector<ExtractedChar> out;
    double x = 0;
    for (const auto& [value, height] : chars) {
        out.push_back({value, {x, 0, height > 0 ? 5.0 : 0.0, height}});
        x += 5;
    }
    return ExtractedPage(0, {100, 100}, std::move(out), std::move(rules), std::move(images), TextSource::embedded);
}

// Takes the length of each character from its lead byte: U+0661 begins with 0xD9 and is two bytes,
// U+FEDF begins with 0xEF and is three. Continuation bytes are not checked, so the input must be
// valid UTF-8. All characters get the same height; cases that need mixed heights append their own
// pairs.
std::vector<std::pair<std::string, double>> text(std::string_view utf8, double height = 10)
{
    std::vector<std::pair<std::string, double>> out;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t n = 1;
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b >= 0xF0)
            n = 4;
        else if (b >= 0xE0)
            n = 3;
        else if (b >= 0xC0)
            n = 2;
        out.emplace_back(std::string(utf8.substr(i, n)), height);
        i += n;
    }
    return out;
}

DocumentProfile profileOf(std::vector<ExtractedPage> pages)
{
    return ExtractedDocument{std::move(pages), "/tmp/x.pdf", nullptr}.profile();
}

TEST(DocumentProfileTest, ScriptClasses)
{
    struct Case {
        const char* name;
        std::string text;
        std::map<std::string, std::int64_t> scripts;
        std::int64_t presentationForms;
    };
    // U+0661 and U+06F3 come from two different digit blocks and both land under Digits, leaving
    // U+0628 as the one Arabic letter. A presentation form is counted twice over, as Arabic and in
    // its own counter.
    const Case cases[] = {
        {"Arabic-Indic digits count as digits", "\u0661\u06F3\u0628", {{"Digits", 2}, {"Arabic", 1}}, 0},
        {"presentation forms are Arabic too", "\uFEDF", {{"Arabic", 1}}, 1},
        {"multiplication sign is Latin, dash is other", "\u00D7\u2014a", {{"Latin", 2}, {"Other", 1}}, 0},
        {"white space is not counted", " \t\u00A0", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = profileOf({pageOf(text(c.text))});
        // The maps are compared whole, so a script that does not occur must have no entry, not an
        // entry of 0.
        EXPECT_EQ(p.scripts, c.scripts);
        EXPECT_EQ(p.presentationForms, c.presentationForms);
    }
    EXPECT_DOUBLE_EQ(profileOf({pageOf(text("\u0628\u0628ab"))}).arabicShare(), 0.5);
    // Without characters the share is 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(profileOf({}).arabicShare(), 0);
}

TEST(DocumentProfileTest, ScannedAndTabularPages)
{
    // These cover 60 and exactly 50 percent of the page. Looking scanned takes both little text
    // and pictures over more than half the page: 19 characters pass and 20 do not, and at exactly
    // half even a page without text fails.
    const std::vector<Rect> sixty{{0, 0, 100, 60}}, half{{0, 0, 100, 50}};
    EXPECT_TRUE(profileOf({pageOf(text("abcdefghijklmnopqrs"), sixty)}).looksScanned);    // 19 characters
    EXPECT_FALSE(profileOf({pageOf(text("abcdefghijklmnopqrst"), sixty)}).looksScanned);  // 20
    EXPECT_FALSE(profileOf({pageOf({}, half)}).looksScanned);                             // exactly half

    // Lays three horizontal and two vertical rules, each 1 thick and of the given length. At 41
    // they look like a table and at 40 they do not, so the length limit itself is excluded.
    auto rules = [](double length) {
        std::vector<RuleSegment> out;
        for (int i = 0; i < 3; ++i)
            out.push_back({{0, i * 10.0, length, 1}});
        for (int i = 0; i < 2; ++i)
            out.push_back({{i * 10.0, 0, 1, length}});
        return out;
    };
    EXPECT_TRUE(profileOf({pageOf({}, {}, rules(41))}).looksTabular);
    EXPECT_FALSE(profileOf({pageOf({}, {}, rules(40))}).looksTabular);
    // Rules are summed over the pages: 5 on the first and none on the second.
    EXPECT_EQ(profileOf({pageOf({}, {}, rules(41)), pageOf({})}).ruleCount, 5);
}

TEST(DocumentProfileTest, BoxQualityAndProductionQuality)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, double>> chars;
        std::int64_t gaps, degenerate, unpositioned;
        ProductionQuality quality;
    };
    // Both strings end up 200 characters long, so one empty box is 0.5 percent and two are 1
    // percent. The limit for a poor rating lies between them.
    std::vector<std::pair<std::string, double>> oneEmpty = text(std::string(199, 'a'));
    oneEmpty.emplace_back("a", 0);
    std::vector<std::pair<std::string, double>> twoEmpty = text(std::string(198, 'a'));
    twoEmpty.emplace_back("a", 0);
    twoEmpty.emplace_back("a", 0);
    // A gap is white space between a letter standing alone and a following letter: "a b c d e" has
    // four among nine characters and is poor, while the prose sentence has two, after "I" and "a",
    // among twenty and stays good. A flat box is measured against the median height. For heights
    // 10 and 2 the upper median is 10, which makes the second box flat; the lower one, 2, would
    // not.
    const Case cases[] = {
        {"letter-spaced word", text("a b c d e"), 4, 0, 0, ProductionQuality::poor},
        {"two spaces count once", text("a  b"), 1, 0, 0, ProductionQuality::poor},
        {"a space after a word is no letter spacing", text("every space after each word"), 0, 0, 0, ProductionQuality::good},
        {"nor one after a one-letter word in prose", text("I saw a ship sail by"), 2, 0, 0, ProductionQuality::good},
        {"nor after a digit or a mark", text("1 2 ( ) word"), 0, 0, 0, ProductionQuality::good},
        {"digits are no letters", text("1 2"), 0, 0, 0, ProductionQuality::good},
        {"one empty box in 200 is not poor", oneEmpty, 0, 0, 1, ProductionQuality::good},
        {"two are", twoEmpty, 0, 0, 2, ProductionQuality::poor},
        {"a flat box below the median", {{"a", 10}, {"b", 10}, {"c", 10}, {"d", 3}}, 0, 1, 0, ProductionQuality::poor},
        {"the upper median of two", {{"a", 10}, {"b", 2}}, 0, 1, 0, ProductionQuality::poor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = profileOf({pageOf(c.chars)});
        EXPECT_EQ(p.letterSpacedGaps, c.gaps);
        EXPECT_EQ(p.degenerateBoxes, c.degenerate);
        EXPECT_EQ(p.unpositioned, c.unpositioned);
        EXPECT_EQ(p.productionQuality(), c.quality);
    }
    // One character that is a gap: n is raised to 1.
    DocumentProfile single;
    single.charCount = 1;
    single.letterSpacedGaps = 1;
    EXPECT_EQ(single.productionQuality(), ProductionQuality::poor);

    // A document without pages has no text source and still rates good, so a good rating alone
    // does not prove that text was found.
    const auto empty = profileOf({});
    EXPECT_EQ(empty.source, TextSource::none);
    EXPECT_EQ(empty.productionQuality(), ProductionQuality::good);
    // A fair rating carries no message, so callers have to allow for its absence.
    EXPECT_FALSE(message(ProductionQuality::fair));
    EXPECT_EQ(message(ProductionQuality::poor),
              "This PDF was generated in a way that loses information about where its text sits, so the converted "
              "document may need tidying.");
    EXPECT_EQ(productionQualityFromRaw("fair"), ProductionQuality::fair);
}

class ProducersTest : public test::HomeTest { };

// Ordinary PDFs as office programs, PostScript interpreters, cairo and MuPDF
// write them keep their text's positions; a page whose letters are set one by
// one, far apart, does not.
TEST_F(ProducersTest, OrdinaryPDFsRateGoodAndLetterSpacedOnesPoor)
{
    // The corpus's documents with a text layer (a scan has none).
    const auto printed = test::convert::printWithOffice(
        home(), test::convert::corpusDocumentsWhere([](const test::convert::OfficeDocument& d) { return !d.scanned; }));
    // The skip comes before the cairo pages are made, so without printed documents no part of this
    // test runs.
    if (printed.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    std::vector<std::pair<std::filesystem::path, ProductionQuality>> files;
    for (const auto& pdf : printed) {
        files.emplace_back(pdf, ProductionQuality::good);
        const auto stem = home() / pdf.stem();
        if (test::haveTool("gs")) {
            const auto rewritten = stem.string() + "-gs.pdf";
            // A missing tool only shortens the list of files, but a tool that is present and fails
            // ends the test.
            ASSERT_EQ(test::runTool({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", "-o", rewritten, pdf.string()})
                          .exitCode,
                      0);
            files.emplace_back(rewritten, ProductionQuality::good);
        }
        if (test::haveTool("mutool")) {
            const auto rewritten = stem.string() + "-mupdf.pdf";
            ASSERT_EQ(test::runTool({"mutool", "clean", "-gg", pdf.string(), rewritten}).exitCode, 0);
            files.emplace_back(rewritten, ProductionQuality::good);
        }
    }
    using test::convert::CairoPage;
    using test::convert::CairoText;
    const auto cairo = home() / "cairo.pdf";
    test::convert::writeCairoPDF(cairo, {CairoPage({595, 842}, {{"A short note on the harbour works and the new pier.", "Liberation Sans 11", {72, 72}},
                                                                 {"It is open to boats of every size from next week.", "Liberation Sans 11", {72, 90}}})});
    files.emplace_back(cairo, ProductionQuality::good);
    std::vector<CairoText> letters;
    const std::string spaced = "LETTERSSETAPARTONEBYONE";
    // Each letter is a text of its own, 20 points from the next at a size of 12, and no space is
    // drawn. Three rows of 23 letters make 69, enough for the check below that wants more than 40
    // characters.
    for (int row = 0; row < 3; ++row)
        for (std::size_t i = 0; i < spaced.size(); ++i)
            letters.push_back({std::string(1, spaced[i]), "Liberation Sans 12", {72 + 20.0 * static_cast<double>(i), 72 + 30.0 * row}});
    const auto letterSpaced = home() / "letter-spaced.pdf";
    test::convert::writeCairoPDF(letterSpaced, {CairoPage({595, 842}, letters)});
    files.emplace_back(letterSpaced, ProductionQuality::poor);

    for (const auto& [file, quality] : files) {
        SCOPED_TRACE(file.filename().string());
        // A second program confirms the text layer first, so a low count from the extractor cannot
        // be blamed on a file without text.
        const auto text = test::runTool({"pdftotext", file.string(), "-"});
        ASSERT_EQ(text.exitCode, 0);
        ASSERT_GT(text.output.size(), 20u) << "the file has a text layer";
        const auto profile = PDFExtractor::extract(file).profile();
        // Guards the ratings below, since a profile with hardly any text could rate good for want
        // of anything to judge.
        EXPECT_GT(profile.charCount, 40);
        EXPECT_EQ(profile.productionQuality(), quality) << profile.letterSpacedGaps << " gaps in " << profile.charCount;
    }
}

}  // namespace
}  // namespace quillo::convert
