/*
 * Checks that a page's text is cut into words along the boxes a text recogniser reports. The first
 * test calls the cutting step directly with hand-placed characters. The page tests write a small
 * PDF, open it and pass a fake or throwing recogniser in, so results depend on chosen observations
 * rather than on a real engine. Control there runs from rendering a page to a bitmap, through the
 * recogniser, to boxes in page space, and then to the cut lines. The last test uses the real
 * recogniser and compares its words with those of the Tesseract command on the same bitmap.
 */
#include "QuilloConvert/layout/VisionWords.h"

#include "QuilloConvert/extraction/PDFExtractor.h"
#include "QuilloConvert/layout/Columns.h"

#include "tests/QuilloConvert/extraction/fixtures/CairoPages.h"
#include "tests/QuilloConvert/layout/Characters.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"
#include "platform/vision/TextRecognition.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

namespace quillo::convert {
namespace {

using test::convert::CairoPage;
using test::layout::ch;
using test::layout::joined;
using test::layout::row;
using test::layout::textsOf;
using Texts = std::vector<std::string>;

// Boxes are given directly in page space, with no page or bitmap involved. The cutting cases below
// leave the order at 0, so there the position in the list is what makes one box earlier than
// another.
VisionWords::Word recognised(std::string text, Rect box, std::int64_t order = 0)
{
    return {box, std::move(text), 0.9f, order};
}

TEST(VisionWordsCutTest, CharactersFollowTheRecognisedBoxes)
{
    // Four Arabic letters. Appended to "ab" they must keep the whole line in one piece, even
    // though two boxes would otherwise part the a from the b.
    const std::string ar = "\u0643\u062A\u0627\u0628";
    struct Case {
        const char* name;
        std::vector<ExtractedChar> line;
        std::vector<VisionWords::Word> words;
        Texts want;
    };
    // The numbers rest on characters 6 wide and 10 high, placed edge to edge. In "ab" the b spans
    // 6 to 12, so its centre is 9: 1 point past a box ending at 8, and it joins. Drawn at 10 its
    // centre is 13, 2 points past a box ending at 11, and it stays out. In the case with the box
    // at y 9.5, the line reaches up to 10 and so meets the box, but the centres lie at 5, which is
    // too far below it to join.
    const Case cases[] = {
        // Drawn with no gap, the file's characters would make one word.
        {"one word per recognised box", row("helloworld", 0, 0),
         {recognised("hello", {0, 0, 30, 10}), recognised("world", {30, 0, 30, 10})}, {"hello", "world"}},
        {"a centre 1 point outside a box still joins it", row("ab", 0, 0), {recognised("ab", {0, 0, 8, 10})}, {"ab"}},
        {"2 points outside it does not", joined({row("a", 0, 0), row("b", 10, 0)}),
         {recognised("a", {0, 0, 11, 10})}, {"a", "b"}},
        {"the box earlier in recognition order wins", row("abc", 0, 0),
         {recognised("abc", {0, 0, 18, 10}), recognised("b", {6, 0, 6, 10})}, {"abc"}},
        {"a line with an Arabic letter ignores the boxes", row("ab" + ar, 0, 0),
         {recognised("a", {0, 0, 6, 10}), recognised("b", {6, 0, 6, 10})}, {"ab" + ar}},
        {"no box meets the line", row("ab cd", 0, 0), {recognised("x", {0, 50, 10, 10})}, {"ab", "cd"}},
        {"boxes that meet the line but hold no centre", row("ab cd", 0, 0), {recognised("x", {0, 9.5, 40, 10})},
         {"ab", "cd"}},
        {"leftovers are cut by gaps, and a space starts a new run",
         joined({row("ab", 0, 0), row("cd", 40, 0), row(" ef", 52, 0)}), {recognised("x", {100, 0, 10, 10})},
         {"ab", "cd", "ef"}},
        {"words are placed by their first character's position in the line",
         joined({row("ab", 0, 0), row("cd", 12, 0), row("ef", 24, 0)}),
         {recognised("ef", {24, 0, 12, 10}), recognised("ab", {0, 0, 12, 10})}, {"ab", "cd", "ef"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textsOf(VisionWords::words(c.line, c.words)), c.want);
    }
}

// A recogniser that answers with fixed observations and notes the bitmap it saw.
class FakeRecognizer final : public VisionWords::Recognizer {
public:
    explicit FakeRecognizer(std::vector<vision::TextObservation> observations) : m_observations(std::move(observations)) { }

    std::vector<vision::TextObservation> recognize(const imaging::Image& image,
                                                   const std::vector<std::string>& languages) const override
    {
        // The method is const in the interface, so everything it notes has to be mutable. The size
        // and languages are overwritten by each call, while the count adds up over the life of the
        // object.
        ++calls;
        size = {static_cast<double>(image.width), static_cast<double>(image.height)};
        askedFor = languages;
        return m_observations;
    }

    mutable int calls = 0;
    mutable graphics::Size size;
    mutable std::vector<std::string> askedFor;

private:
    std::vector<vision::TextObservation> m_observations;
};

// Throws on each call, which lets the tests tell a recogniser that failed from one that ran and
// found nothing.
class FailingRecognizer final : public VisionWords::Recognizer {
public:
    std::vector<vision::TextObservation> recognize(const imaging::Image&, const std::vector<std::string>&) const override
    {
        throw vision::VisionError("Text recognition failed on the image.");
    }
};

class VisionWordsPageTest : public test::HomeTest {
protected:
    // The path is kept so that a test can hand the same file to PDFExtractor through pdf(). Using
    // a name twice in one test writes to the same path again, so the earlier document should be
    // closed by then, as it is at the end of each loop pass below.
    std::unique_ptr<pdfdoc::Document> document(const std::string& name, CairoPage page)
    {
        m_pdf = home() / (name + ".pdf");
        test::convert::writeCairoPDF(m_pdf, {std::move(page)});
        return pdfdoc::Document::open(m_pdf);
    }
    const std::filesystem::path& pdf() const { return m_pdf; }

private:
    std::filesystem::path m_pdf;
};

// Observation boxes are fractions of the page with y counted downwards from the top, while word
// boxes are in points with y counted upwards. For "one", x is 100 + 0.1 × 400 = 140, and the lower
// edge is 250 − (0.2 + 0.05) × 200 = 200. Leaving out the media box origin would shift each word
// by 100 and 50.
TEST_F(VisionWordsPageTest, ObservationsBecomeWordsInPageSpace)
{
    // A media box that does not start at the origin: x 100–500, y 50–250.
    auto doc = document("words", CairoPage({400, 200}, {{"Text", "Liberation Sans 12", {20, 20}}}, {}, 0,
                                           Rect{100, 50, 400, 200}));
    const auto page = doc->page(0);
    // The first text has doubled spaces, a line break and spaces at both ends, none of which may
    // produce an empty word. The observation without text adds nothing, and "five" still follows
    // "four" directly in the numbering, so neither it nor the unplaced "lost" uses up an order
    // number.
    FakeRecognizer fake({
        {"  one  two\nthree ", 0.75f, {}, {{"one", {0.1, 0.2, 0.1, 0.05}}, {"two", {0.25, 0.2, 0.1, 0.05}},
                                            {"three", {0.5, 0.5, 0.2, 0.1}}}},
        {"four lost", 0.5f, {}, {{"four", {0, 0.9, 0.1, 0.1}}}},
        {"", 0.1f, {}, {}},
        {"five", 0.25f, {}, {{"five", {0.5, 0, 0.5, 0.25}}}},
    });
    const auto words = VisionWords::recognize(*page, VisionWords::kLanguages, 2, fake);
    EXPECT_EQ(fake.askedFor, (std::vector<std::string>{"ar", "en-US"}));
    // The page is 400 by 200 points and the scale is 2, so the recogniser must be given 800 by 400
    // pixels.
    EXPECT_EQ(fake.size, (graphics::Size{800, 400}));
    const std::vector<VisionWords::Word> want{
        {{140, 200, 40, 10}, "one", 0.75f, 0},  {{200, 200, 40, 10}, "two", 0.75f, 1},
        {{300, 130, 80, 20}, "three", 0.75f, 2}, {{100, 50, 40, 20}, "four", 0.5f, 3},
        {{300, 200, 200, 50}, "five", 0.25f, 4},  // "lost" had no box
    };
    // Stops the test on a wrong count, since the loop below indexes both lists by the length of
    // the expected one.
    ASSERT_EQ(words.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].text);
        EXPECT_EQ(words[i].text, want[i].text);
        EXPECT_EQ(words[i].order, want[i].order);
        EXPECT_EQ(words[i].confidence, want[i].confidence);
        // Fractions such as 0.1 have no exact binary form, so the converted coordinates are
        // compared with a small tolerance. The confidences are copied through unchanged and can be
        // compared exactly.
        EXPECT_NEAR(words[i].box.x, want[i].box.x, 1e-9);
        EXPECT_NEAR(words[i].box.y, want[i].box.y, 1e-9);
        EXPECT_NEAR(words[i].box.width, want[i].box.width, 1e-9);
        EXPECT_NEAR(words[i].box.height, want[i].box.height, 1e-9);
    }
}

// At scale 2 the cases sit on both sides of each limit. A height of 2 pixels is skipped and 3 is
// recognised; a width of 12000 is skipped and 11999 is recognised. A skipped page must return an
// empty list without the recogniser being called at all.
TEST_F(VisionWordsPageTest, PagesTooSmallOrTooLargeGiveNoWordsAndNoError)
{
    // One word covering the whole page, so the number of words returned equals the number of
    // recogniser calls, 0 or 1.
    const vision::TextObservation one{"word", 1, {}, {{"word", {0, 0, 1, 1}}}};
    struct Case {
        const char* name;
        graphics::Size size;
        int calls;
    };
    const Case cases[] = {
        {"a media box 1 point high", {200, 1}, 0},
        {"1.5 points high is rendered in 3 pixels", {200, 1.5}, 1},
        {"6000 points wide is 12000 pixels", {6000, 200}, 0},
        {"5999.5 points wide is 11999 pixels", {5999.5, 20}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = document("size", CairoPage(c.size, {}));
        FakeRecognizer fake({one});
        const auto words = VisionWords::recognize(*doc->page(0), VisionWords::kLanguages, 2, fake);
        EXPECT_EQ(fake.calls, c.calls);
        EXPECT_EQ(words.size(), static_cast<std::size_t>(c.calls));
        // Without a call the fake never noted a bitmap size, so there is nothing to compare.
        if (c.calls) {
            EXPECT_EQ(fake.size, (graphics::Size{std::trunc(2 * c.size.width), std::trunc(2 * c.size.height)}));
        }
    }
}

// The two entry points treat a failure differently. recognize lets the exception through to its
// caller, while lines has to swallow it and return what Columns finds from the file's characters
// alone. A recogniser that finds nothing must lead to the same lines.
TEST_F(VisionWordsPageTest, ARecognitionFailureIsPassedOnAndLinesFallBack)
{
    auto doc = document("fail", CairoPage({300, 200}, {{"Some file text", "Liberation Sans 12", {20, 20}}}));
    const FailingRecognizer failing;
    EXPECT_THROW(VisionWords::recognize(*doc->page(0), VisionWords::kLanguages, 2, failing), vision::VisionError);
    const auto extracted = PDFExtractor::extract(pdf());
    const auto& page = extracted.pages.at(0);
    EXPECT_EQ(VisionWords::lines(*doc->page(0), page, failing), Columns::lines(page, true));
    const FakeRecognizer nothing({});
    EXPECT_EQ(VisionWords::lines(*doc->page(0), page, nothing), Columns::lines(page, true));
}

// The result is kept per page and scale, and callers hold references to it. Asking again must
// return the very same object, and adding the scale 1 result must not move or replace the scale 2
// one.
TEST_F(VisionWordsPageTest, PageWordsRecogniseEachPageOnce)
{
    auto doc = document("once", CairoPage({300, 200}, {{"Text", "Liberation Sans 12", {20, 20}}}));
    FakeRecognizer fake({{"Text", 1, {}, {{"Text", {0.1, 0.1, 0.2, 0.1}}}}});
    VisionWords::PageWords pages(fake);
    const auto& first = pages.recognize(*doc->page(0), VisionWords::kLanguages, 2);
    const auto& again = pages.recognize(*doc->page(0), VisionWords::kLanguages, 2);
    EXPECT_EQ(fake.calls, 1);
    EXPECT_EQ(&first, &again);
    ASSERT_EQ(first.size(), 1u);
    (void)pages.recognize(*doc->page(0), VisionWords::kLanguages, 1);  // another render
    EXPECT_EQ(fake.calls, 2);
    EXPECT_EQ(first.size(), 1u);  // still valid

    const FailingRecognizer failing;
    VisionWords::PageWords failingPages(failing);
    EXPECT_THROW(failingPages.recognize(*doc->page(0), VisionWords::kLanguages, 2), vision::VisionError);
    // The second attempt has to throw as well. If the first failure left an empty list behind, a
    // later caller would take the page for one without words.
    EXPECT_THROW(failingPages.recognize(*doc->page(0), VisionWords::kLanguages, 2), vision::VisionError);
}

TEST_F(VisionWordsPageTest, LinesAreCutAlongTheRecognisedWords)
{
    auto doc = document("cut", CairoPage({300, 200}, {{"Some file text", "Liberation Sans 12", {20, 20}}}));
    const auto extracted = PDFExtractor::extract(pdf());
    const auto& page = extracted.pages.at(0);
    // Sets the starting point: without recognition the spaces remain inside a single line text, so
    // the change seen at the end comes from the recognised box.
    ASSERT_EQ(textsOf(Columns::lines(page, true)), Texts{"Some file text"});
    const Rect line = Columns::lines(page, true)[0].box();
    // One recognised box over the whole line: its characters (spaces aside) make one word.
    const double x = line.minX() / 300, y = 1 - line.maxY() / 200;
    // The line's box goes back into fractions of the 300 by 200 page, with y measured from the
    // top. A line whose upper edge is at 170 would give y = 1 − 170 / 200 = 0.15.
    FakeRecognizer fake({{"Somefiletext", 1, {}, {{"Somefiletext", {x, y, line.width / 300, line.height / 200}}}}});
    EXPECT_EQ(textsOf(VisionWords::lines(*doc->page(0), page, fake)), Texts{"Somefiletext"});
}

// The words of Tesseract's own hOCR, boxes turned into page space.
std::vector<VisionWords::Word> hocrWords(const std::string& hocr, double pageHeight, double scale)
{
    std::vector<VisionWords::Word> out;
    // Captures the box as left, top, right and bottom in pixels, then the text up to the next tag.
    // The pattern expects single-quoted attributes with the class ahead of the title.
    const std::regex word(R"(class='ocrx_word'[^>]*title='bbox (\d+) (\d+) (\d+) (\d+)[^']*'[^>]*>([^<]*)<)");
    auto unescaped = [](std::string text) {
        // The ampersand comes last on purpose. Decoded first, "&amp;lt;" would turn into "&lt;"
        // and then wrongly into "<", where the text really reads "&lt;".
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"},
                                       {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}}) {
            for (std::size_t at; (at = text.find(from)) != std::string::npos;)
                text.replace(at, from.size(), to);
        }
        return text;
    };
    for (std::sregex_iterator it(hocr.begin(), hocr.end(), word), end; it != end; ++it) {
        const double x0 = std::stod((*it)[1]), y0 = std::stod((*it)[2]), x1 = std::stod((*it)[3]),
                     y1 = std::stod((*it)[4]);
        // Pixels count down from the top, so the lower edge y1 gives the box's y. With a page
        // height of 260 and a scale of 2, y1 = 100 becomes 260 − 50 = 210. The confidence is left
        // at 0 because it is not read from the hOCR.
        out.push_back({{x0 / scale, pageHeight - y1 / scale, (x1 - x0) / scale, (y1 - y0) / scale},
                       unescaped((*it)[5]), 0, static_cast<std::int64_t>(out.size())});
    }
    return out;
}

TEST_F(VisionWordsPageTest, RecognitionAgreesWithTesseractOnTheSameBitmap)
{
    if (!test::haveTool("tesseract") || !test::haveTool("pdftoppm"))
        GTEST_SKIP() << "tesseract or pdftoppm is not installed";
    auto doc = document("mixed", CairoPage({612, 260}, {
                                               {"Invoice 2041 for paper and ink", "Liberation Sans 20", {50, 40}},
                                               {"\u0627\u0644\u0643\u062A\u0627\u0628 \u0627\u0644\u062C\u062F\u064A\u062F "
                                                "\u0639\u0644\u0649 \u0627\u0644\u0637\u0627\u0648\u0644\u0629",
                                                "Noto Naskh Arabic 24", {50, 110}},
                                               {"Delivered on Monday morning", "Liberation Serif 20", {50, 180}},
                                           }));
    const auto page = doc->page(0);

    // Our bitmap is the outside renderer's size at 144 dpi.
    const auto image = VisionWords::render(*page, page->bounds(pdfdoc::Box::media), 2);
    ASSERT_TRUE(image);
    const auto prefix = home() / "theirs";
    // 144 dpi is 2 pixels per point, the scale used for our render. With -singlefile the tool adds
    // no page number to the name, so the result is found at the prefix plus ".png".
    ASSERT_EQ(test::runTool({"pdftoppm", "-r", "144", "-png", "-singlefile", pdf().string(), prefix.string()}).exitCode, 0);
    std::ifstream in(prefix.string() + ".png", std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto theirImage = imaging::decode(bytes);
    ASSERT_TRUE(theirImage);
    EXPECT_EQ(image->width, theirImage->width);
    EXPECT_EQ(image->height, theirImage->height);

    // The same bitmap through the command-line recogniser, dictionaries off as
    // ours are, and on one thread as ours runs: on a busy machine the
    // engine's spinning worker threads slow it down many times over.
    setenv("OMP_THREAD_LIMIT", "1", 1);
    const auto png = home() / "ours.png";
    const auto encoded = imaging::encodePNG(*image);
    ASSERT_TRUE(encoded);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // tesseract opens the file.
    std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(encoded->data()),
                                               static_cast<std::streamsize>(encoded->size()));
    const auto hocr = test::runTool({"tesseract", png.string(), "-", "-l", "ara+eng", "--oem", "1", "--psm", "3",
                                     "--dpi", "144", "-c", "load_system_dawg=0", "-c", "load_freq_dawg=0", "hocr"});
    ASSERT_EQ(hocr.exitCode, 0) << hocr.output;
    const auto theirs = hocrWords(hocr.output, 260, 2);

    const auto ours = VisionWords::recognize(*page, VisionWords::kLanguages, 2);
    ASSERT_FALSE(ours.empty());
    // Equal counts, together with the rule that each word may be claimed once, make the matching
    // below one to one. No word of theirs can then be left over unnoticed.
    ASSERT_EQ(ours.size(), theirs.size());
    std::vector<bool> matched(theirs.size(), false);
    for (const auto& word : ours) {
        SCOPED_TRACE(word.text);
        // Text must be identical and each edge within 2 points, which is 4 pixels at this scale.
        // The order of the two lists is not compared. The index comes from the element's address,
        // which works because a vector stores its elements contiguously.
        const auto found = std::find_if(theirs.begin(), theirs.end(), [&](const VisionWords::Word& t) {
            const auto i = static_cast<std::size_t>(&t - theirs.data());
            return !matched[i] && t.text == word.text && std::abs(t.box.minX() - word.box.minX()) <= 2
                && std::abs(t.box.maxX() - word.box.maxX()) <= 2 && std::abs(t.box.minY() - word.box.minY()) <= 2
                && std::abs(t.box.maxY() - word.box.maxY()) <= 2;
        });
        ASSERT_NE(found, theirs.end());
        matched[static_cast<std::size_t>(found - theirs.begin())] = true;
        EXPECT_GT(word.confidence, 0);
    }
    // The Latin words are read as drawn.
    Texts latin;
    // Looks at the first byte alone. "2041" starts with a digit, and the UTF-8 lead bytes of the
    // Arabic words fall outside the range whether char is signed or not, so both drop out of the
    // list.
    for (const auto& w : ours)
        if (w.text.front() >= 'A' && w.text.front() <= 'z')
            latin.push_back(w.text);
    EXPECT_EQ(latin, (Texts{"Invoice", "for", "paper", "and", "ink", "Delivered", "on", "Monday", "morning"}));
}

}  // namespace
}  // namespace quillo::convert
