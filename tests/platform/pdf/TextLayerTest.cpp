#include "platform/pdf/Document.h"

#include "tests/QuilloConvert/extraction/fixtures/CairoPages.h"
#include "tests/QuilloConvert/extraction/fixtures/OfficeDocuments.h"
#include "platform/pdf/TextLines.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/platform/vision/fixtures/TextImages.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <fstream>

namespace quillo::pdfdoc {
namespace {

using test::vision::FoundWord;
using test::vision::wordsFound;

class TextLayerTest : public test::HomeTest {
protected:
    std::filesystem::path layered(const std::string& name, const std::vector<test::pdf::FixturePage>& pages,
                                  const std::vector<InvisibleText>& runs)
    {
        const auto source = home() / ("source-" + name);
        test::pdf::writeTextPDF(source, pages);
        auto document = Document::open(source);
        EXPECT_TRUE(document);
        for (int i = 0; i < document->pageCount(); ++i)
            document->page(i)->addInvisibleText(runs);
        const auto out = home() / name;
        EXPECT_TRUE(document->write(out));
        const auto check = test::runTool({"qpdf", "--check", out.string()});
        EXPECT_EQ(check.exitCode, 0) << check.output;
        return out;
    }

    static const FoundWord* find(const std::vector<FoundWord>& words, const std::string& text, int page = 0)
    {
        for (const auto& w : words)
            if (w.text == text && w.page == page)
                return &w;
        std::string seen;
        for (const auto& w : words)
            seen += " [" + w.text + "]";
        ADD_FAILURE() << "no word " << text << " on page " << page << "; found" << seen;
        return nullptr;
    }

    static void expectBoxNear(const FoundWord* word, const graphics::Rect& want, double tolerance = 2)
    {
        if (!word)
            return;
        SCOPED_TRACE(word->text);
        EXPECT_NEAR(word->box.minX(), want.minX(), tolerance);
        EXPECT_NEAR(word->box.maxX(), want.maxX(), tolerance);
        EXPECT_NEAR(word->box.minY(), want.minY(), tolerance);
        EXPECT_NEAR(word->box.maxY(), want.maxY(), tolerance);
    }
};

TEST_F(TextLayerTest, WordsAreFoundAtTheirBoxesOnUprightAndTurnedPages)
{
    const std::vector<InvisibleText> runs{{"Quarterly", {100, 300, 120, 20}}, {"report", {230, 300, 80, 20}}};
    struct Case {
        const char* name;
        test::pdf::FixturePage page;
    };
    const Case cases[] = {
        {"upright", {"", {612, 792}}},
        {"turned a quarter", {"", {612, 792}, 90}},
        {"turned half", {"", {612, 792}, 180}},
        {"turned three quarters", {"", {612, 792}, 270}},
        {"media box off the origin", {"", {612, 792}, 0, graphics::Rect{30, 40, 500, 600}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto words = wordsFound(layered(std::string(c.name) + ".pdf", {c.page}, runs));
        expectBoxNear(find(words, "Quarterly"), runs[0].box);
        expectBoxNear(find(words, "report"), runs[1].box);
    }
}

TEST_F(TextLayerTest, PageContentAndTextStayAndNothingIsDrawn)
{
    const auto plain = home() / "plain.pdf";
    test::pdf::writeTextPDF(plain, {test::pdf::FixturePage("Original words")});
    const auto out = layered("kept.pdf", {test::pdf::FixturePage("Original words")}, {{"Hidden", {300, 500, 60, 14}}});
    const auto text = test::runTool({"pdftotext", out.string(), "-"}).output;
    EXPECT_NE(text.find("Original words"), std::string::npos);
    EXPECT_NE(text.find("Hidden"), std::string::npos);
    // The layer draws nothing: the page renders as it did.
    auto before = Document::open(plain);
    auto after = Document::open(out);
    const auto a = before->page(0)->thumbnail(Box::media, 153, 198);
    const auto b = after->page(0)->thumbnail(Box::media, 153, 198);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->pixels, b->pixels);
}

TEST_F(TextLayerTest, RightToLeftTextComesBackInLogicalOrder)
{
    const auto out = layered("arabic.pdf", {test::pdf::FixturePage("")},
                             {{"مرحبا", {300, 100, 80, 24}, true}, {"بالعالم", {200, 100, 90, 24}, true}});
    // Readers put the glyphs drawn from the right back into logical order.
    const auto text = test::runTool({"pdftotext", out.string(), std::string("-")}).output;
    EXPECT_NE(text.find("مرحبا بالعالم"), std::string::npos) << text;
    EXPECT_EQ(Document::open(out)->page(0)->text(), "مرحبا بالعالم");
    const auto words = wordsFound(out);
    expectBoxNear(find(words, test::vision::drawnOrder("مرحبا")), {300, 100, 80, 24});
    expectBoxNear(find(words, test::vision::drawnOrder("بالعالم")), {200, 100, 90, 24});
}

// A page as a writer lays it out: an English heading, an Arabic paragraph
// line set from the right, and a table whose every cell is a text of its own.
const std::vector<test::pdf::PlacedText> kMinutes{
    {"Minutes of the meeting", {60, 60, 300, 20}},
    {"اجتمعت اللجنة يوم الأحد لمناقشة الميزانية", {60, 110, 490, 20}, true},
    {"Region", {60, 170, 120, 18}},  {"Sales", {200, 170, 100, 18}}, {"Returns", {320, 170, 100, 18}},
    {"North", {60, 200, 120, 18}},   {"1,200", {200, 200, 100, 18}}, {"800", {320, 200, 100, 18}},
    {"South", {60, 230, 120, 18}},   {"950", {200, 230, 100, 18}},   {"40", {320, 230, 100, 18}},
};

// The page's words laid again as a text layer over a page of their own, and
// the page's own text: both read as the page shows them, the Arabic line in
// logical order and the table's cells apart.
TEST_F(TextLayerTest, APagesWordsLaidAgainReadAsThePageShowsThem)
{
    const auto source = home() / "minutes.pdf";
    test::pdf::writePlacedTextPDF(source, {612, 792}, kMinutes);
    const auto page = Document::open(source)->page(0);
    const auto out = layered("relaid.pdf", {test::pdf::FixturePage("")}, page->words());
    const std::vector<std::string> shown{kMinutes[0].text, kMinutes[1].text, "Region Sales Returns", "North 1,200 800",
                                         "South 950 40"};
    std::string lines;
    for (const auto& line : shown)
        lines += (lines.empty() ? "" : "\n") + line;
    EXPECT_EQ(page->text(), lines);
    // pdftotext -layout keeps each row on its line.
    EXPECT_EQ(test::pdftotextRows(out), shown);
}

// LibreOffice sets Arabic as shaped glyphs drawn from the left. On a page of
// Arabic columns and on one of English and Arabic side by side, the page's
// text reads every Arabic line's words in logical order, as pdftotext does;
// so does the page's text layer laid again from its words, as a page
// rewritten for a redaction or a blur keeps it.
TEST_F(TextLayerTest, ArabicOfAnOfficeDocumentReadsInLogicalOrder)
{
    const auto documents = test::convert::corpusDocuments({"bilingual", "arabic-columns"});
    ASSERT_EQ(documents.size(), 2u);
    const auto printed = test::convert::printWithOffice(home(), documents);
    if (printed.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    for (const auto& pdf : printed) {
        SCOPED_TRACE(pdf.filename().string());
        auto arabicOf = [](const std::filesystem::path& file) {
            return test::convert::arabicWordsByLine(
                test::runTool({"pdftotext", "-enc", "UTF-8", file.string(), "-"}).output);
        };
        const auto shown = arabicOf(pdf);
        ASSERT_GE(shown.size(), 6u);
        const auto page = Document::open(pdf)->page(0);
        EXPECT_EQ(test::convert::arabicWordsByLine(page->text()), shown);
        const auto relaid = layered("relaid-" + pdf.filename().string(), {test::pdf::FixturePage("")}, page->words());
        EXPECT_EQ(arabicOf(relaid), shown);
    }
}

// Lines that mix the scripts, as LibreOffice sets them: an Arabic line with
// a number and English words reads from the right with those read from the
// left; an English line with Arabic words inside reads from the left with
// the Arabic in logical order, on a page whose text layer reads from the
// right; and a line set from the right that begins and ends in English
// reads from the right.
TEST_F(TextLayerTest, MixedLinesOfAnOfficeDocumentReadInTheirOwnDirection)
{
    const test::convert::OfficeDocument mixed{
        "mixed",
        {},
        {{"دفع المستأجر 1200 دينار عن شهر March 2024 فقط.", true},
         {"Total due: المبلغ المستحق 450 today"},
         {"يحافظ المؤجر على المبنى في حالة جيدة ويؤمنه ضد الحريق.", true},
         {"Report of المنطقة الشمالية and the south.", true}},
        1,
        false};
    const auto printed = test::convert::printWithOffice(home(), {mixed});
    if (printed.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const auto lines = Document::open(printed[0])->page(0)->lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].string, "دفع المستأجر 1200 دينار عن شهر March 2024 فقط.");
    const std::string& english = lines[1].string;
    EXPECT_TRUE(english.starts_with("Total due: ")) << english;
    EXPECT_TRUE(english.ends_with(" today")) << english;
    EXPECT_NE(english.find("المبلغ المستحق"), std::string::npos) << english;
    EXPECT_NE(english.find(" 450 "), std::string::npos) << english;
    EXPECT_EQ(lines[2].string, "يحافظ المؤجر على المبنى في حالة جيدة ويؤمنه ضد الحريق.");
    // Set from the right with English at both ends: the stop ends it.
    EXPECT_EQ(lines[3].string, "Report of المنطقة الشمالية and the south.");
}

TEST_F(TextLayerTest, ManyDistinctCharactersSpreadOverSeveralFonts)
{
    // More characters than one simple font has codes for, beyond the basic
    // plane too.
    std::vector<InvisibleText> runs;
    std::vector<std::string> wanted;
    for (int k = 0; k < 12; ++k) {
        std::u32string word;
        for (int i = 0; i < 30; ++i)
            word += static_cast<char32_t>(0x4E00 + k * 30 + i);
        if (k == 11)
            word += U'\U00020000';
        std::string utf8;
        for (const char32_t c : word) {
            if (c < 0x10000) {
                utf8 += static_cast<char>(0xE0 | (c >> 12));
                utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                utf8 += static_cast<char>(0xF0 | (c >> 18));
                utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        runs.push_back({utf8, {40, 40.0 + k * 30, 500, 16}});
        wanted.push_back(utf8);
    }
    const auto words = wordsFound(layered("many.pdf", {test::pdf::FixturePage("")}, runs));
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        SCOPED_TRACE(k);
        expectBoxNear(find(words, wanted[k]), runs[k].box);
    }
}

TEST_F(TextLayerTest, RunsWithoutTextOrAreaAreLeftOut)
{
    const auto out = layered("empty-runs.pdf", {test::pdf::FixturePage("")},
                             {{"", {10, 10, 50, 10}}, {"flat", {10, 10, 50, 0}}, {"nan", {std::nan(""), 10, 5, 5}},
                              {"kept", {100, 100, 40, 12}}});
    const auto words = wordsFound(out);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].text, "kept");
}

}  // namespace
}  // namespace quillo::pdfdoc
namespace quillo::pdfdoc {
namespace {

const std::vector<std::string> kEnglishColumn{
    "This agreement is made between the landlord and the tenant on the date written below.",
    "The tenant shall pay the rent on the first day of each month by bank transfer.",
    "The landlord shall keep the building in good repair and insure it against fire."};
const std::vector<std::string> kArabicColumn{
    "أبرم هذا العقد بين المؤجر والمستأجر في التاريخ المكتوب أدناه.",
    "يدفع المستأجر الإيجار في اليوم الأول من كل شهر بتحويل مصرفي.",
    "يحافظ المؤجر على المبنى في حالة جيدة ويؤمنه ضد الحريق."};

bool hasArabic(const std::string& line)
{
    const std::u32string characters = foundation::unicode::decodeUtf8(line);
    return std::any_of(characters.begin(), characters.end(), textlines::GlyphLine::isRightToLeftLetter);
}

bool hasLatin(const std::string& line)
{
    return std::any_of(line.begin(), line.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// The lines of a text with Latin letters, in order, directional marks and
// empty lines left out.
std::vector<std::string> latinLines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        const std::string line = text.substr(begin, end - begin);
        if (hasLatin(line))
            out.push_back(line);
        begin = end + 1;
    }
    return out;
}

// A browser's page: `body` is its body, in the browser's own faces (the
// Arabic in the face it falls back to, whose lines are taller).
std::filesystem::path browserPage(const std::filesystem::path& folder, const std::string& name, const std::string& body)
{
    const auto html = folder / (name + ".html");
    const auto pdf = folder / (name + ".pdf");
    std::ofstream(html) << "<html><head><meta charset=\"utf-8\"><style>body { font-size: 14pt; } .c { flex: 1; }"
                           "</style></head><body>"
                        << body << "</body></html>";
    const auto result = test::printWithChromium(html, pdf);
    EXPECT_TRUE(std::filesystem::exists(pdf)) << result.output;
    return pdf;
}

std::string paragraphs(const std::vector<std::string>& texts)
{
    std::string out;
    for (const auto& text : texts)
        out += "<p>" + text + "</p>";
    return out;
}

}  // namespace

// Columns of English and Arabic side by side, their lines at different
// heights: the browser's flex boxes in either order and on a right-to-left
// page, and cairo's lines drawn row by row across both columns. The page's
// text keeps the columns apart as pdftotext does: no line holds both
// scripts, and each column's lines read as pdftotext reads them.
TEST_F(TextLayerTest, ColumnsOfTwoScriptsSideBySideReadApart)
{
    std::vector<std::pair<std::string, std::filesystem::path>> pages;
    if (test::haveTool("chromium")) {
        const std::string english = "<div class=c>" + paragraphs(kEnglishColumn) + "</div>";
        const std::string arabic = "<div class=c dir=rtl>" + paragraphs(kArabicColumn) + "</div>";
        const std::string flex = "<div style=\"display: flex; gap: 40px\">";
        pages.emplace_back("browser, English at the left", browserPage(home(), "left", flex + english + arabic + "</div>"));
        pages.emplace_back("browser, Arabic at the left", browserPage(home(), "right", flex + arabic + english + "</div>"));
        pages.emplace_back("browser, a right-to-left page",
                           browserPage(home(), "rtl", "<div dir=rtl style=\"display: flex; gap: 40px\">" + arabic
                                                                 + "<div class=c dir=ltr>" + paragraphs(kEnglishColumn)
                                                                 + "</div></div>"));
    }
    {
        // Lines broken by hand, each column at its own line height, drawn
        // row by row across the page as a writer laying out a table does
        // (without lam-alef ligatures, whose letters pdftotext reads apart
        // when pango draws them, or a stop inside a line, which it reads
        // out of place).
        const std::vector<std::string> english{"This agreement is made between the", "landlord and the tenant on the date",
                                               "written below and the tenant shall pay", "the rent on the first day of each month."};
        const std::vector<std::string> arabic{"أبرم هذا العقد بين المؤجر والمستأجر", "في التاريخ المكتوب أدناه ويدفع",
                                              "المستأجر في اليوم المحدد من كل شهر."};
        std::vector<test::convert::CairoText> texts;
        for (std::size_t row = 0; row < std::max(english.size(), arabic.size()); ++row) {
            if (row < english.size())
                texts.push_back({english[row], "Liberation Serif 12", {40, 60 + 17.0 * double(row)}});
            if (row < arabic.size())
                texts.push_back({arabic[row], "Noto Naskh Arabic 13", {320, 52 + 26.0 * double(row)}});
        }
        const auto pdf = home() / "cairo.pdf";
        test::convert::writeCairoPDF(pdf, {test::convert::CairoPage({612, 792}, texts)});
        pages.emplace_back("cairo, drawn row by row", pdf);
    }
    for (const auto& [name, pdf] : pages) {
        SCOPED_TRACE(name);
        const std::string shown = test::runTool({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"}).output;
        const std::string text = Document::open(pdf)->page(0)->text();
        std::size_t begin = 0;
        while (begin <= text.size()) {
            const std::size_t end = std::min(text.find('\n', begin), text.size());
            const std::string line = text.substr(begin, end - begin);
            EXPECT_FALSE(hasArabic(line) && hasLatin(line)) << line << "\n---\n" << text;
            begin = end + 1;
        }
        EXPECT_EQ(latinLines(text), latinLines(shown)) << text;
        EXPECT_EQ(test::convert::arabicWordsByLine(text), test::convert::arabicWordsByLine(shown)) << text << "\n---\n" << shown;
    }
}

}  // namespace quillo::pdfdoc
namespace quillo::pdfdoc {

// Text set at a slant, as a stamp or a watermark is, by the browser (turned
// by CSS) and by pdfLaTeX (\rotatebox): the text layer gives it a letter or
// two at a time, in no order; the page's text reads each run as its words.
TEST_F(TextLayerTest, TextSetAtASlantReadsAsItsWords)
{
    std::vector<std::pair<std::string, std::filesystem::path>> pages;
    if (test::haveTool("chromium"))
        for (const char* turn : {"rotate(-30deg)", "rotate(25deg)", "rotate(-65deg)"})
            pages.emplace_back(std::string("browser, ") + turn,
                               browserPage(home(), "slant" + std::to_string(pages.size()), "<p>Body text above</p><div style=\"margin: 120px; font-size: "
                                                            "48pt; transform: " + std::string(turn)
                                                                + "\">NOT FOR SALE</div><p>Body text below</p>"));
    if (test::haveTool("pdflatex")) {
        const auto tex = home() / "slant.tex";
        std::ofstream(tex) << "\\documentclass{article}\\usepackage{graphicx}\\begin{document}Body text above\\par"
                              "\\vspace{3cm}\\rotatebox{30}{\\Huge NOT FOR SALE}\\par\\vspace{3cm}Body text below"
                              "\\end{document}\n";
        const auto made = test::runTool({"pdflatex", "-interaction=batchmode", "-output-directory=" + home().string(),
                                         tex.string()});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        pages.emplace_back("pdfLaTeX", home() / "slant.pdf");
    }
    if (pages.empty())
        GTEST_SKIP() << "neither chromium nor pdflatex is installed";
    for (const auto& [name, pdf] : pages) {
        SCOPED_TRACE(name);
        const auto document = Document::open(pdf);
        ASSERT_TRUE(document);
        const std::string text = document->page(0)->text();
        EXPECT_NE(("\n" + text + "\n").find("\nNOT FOR SALE\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Body text above"), std::string::npos) << text;
        EXPECT_NE(text.find("Body text below"), std::string::npos) << text;
    }
}

}  // namespace quillo::pdfdoc
