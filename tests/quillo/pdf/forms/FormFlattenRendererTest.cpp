/*
 * Paints answers into a bitmap and checks where the ink falls, then runs the whole route from a
 * filled form to a flat PDF. The geometry tests build an Answer by hand, pass it to render, and
 * compare the bounding box of the dark pixels with positions worked out in points. Frames are
 * fractions of the page measured from its top left corner, so on the usual 100-point page 0.1
 * means 10 points. The last test reads its fields from a real file, draws them on an overlay page,
 * lays that over the original page and removes the form.
 */
#include "quillo/pdf/forms/FormFlattenRenderer.h"

#include "platform/foundation/Files.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"
#include "quillo/pdf/forms/PDFFormFiller.h"
#include "quillo/pdf/forms/PDFFormReader.h"
#include "tests/quillo/pdf/forms/FormFixtures.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

namespace quillo::pdf {
namespace {

using graphics::Rect;
using Answer = FormFlattenRenderer::Answer;

constexpr int kScale = 10;  // pixels per point, so that sub-point geometry shows

// Fills just the parts the renderer tests vary. The image stays unset, so signature tests add one
// afterwards.
Answer answer(PDFFormField::Kind kind, Rect frame, std::string value = {}, bool rtl = false)
{
    Answer a;
    a.field.kind = kind;
    a.field.frame = frame;
    a.field.isRTL = rtl;
    a.value = std::move(value);
    return a;
}

// Draws on a page of `size` points and returns the ink's bounding box in
// points, or nothing when nothing was drawn.
struct Ink {
    // Stays empty when no pixel was dark, which is why tests assert it before reading an edge.
    std::optional<Rect> box;
    int pixels = 0;
};

// The canvas is scaled before drawing, so the renderer works in points while the bitmap has ten
// pixels to each: a 100-point page gives 1000 × 1000 pixels, and an edge can be read to 0.1 point.
Ink render(const std::vector<Answer>& answers, graphics::Size size)
{
    graphics::BitmapContext context(static_cast<int>(size.width * kScale), static_cast<int>(size.height * kScale));
    context.canvas().scale(kScale, kScale);
    FormFlattenRenderer::draw(answers, context.canvas(), size);
    const imaging::Image image = context.image();
    Ink ink;
    // Start values are inside out, so the first dark pixel sets all four edges, and x1 still being
    // -1 afterwards means that nothing was drawn.
    int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
    // The low byte is one colour channel, and black gives 0 there. The threshold of 128 drops the
    // fainter half of smoothed edges, and the tests that expect 0 pixels need the bare background
    // to read 128 or more.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if ((image.at(x, y) & 0xFF) < 128) {
                ++ink.pixels;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    // The + 1 turns the last pixel's index into its far edge: dark columns 61 to 138 give x 6.1
    // and width 7.8.
    if (x1 >= 0)
        ink.box = Rect { double(x0) / kScale, double(y0) / kScale, double(x1 + 1 - x0) / kScale, double(y1 + 1 - y0) / kScale };
    return ink;
}

TEST(FormFlattenRendererTest, FontSizes)
{
    // The single-line values fit 0.62 of the height, held between 6 and 22: 20 gives 12.4, while 8
    // would give 4.96 and 40 would give 24.8, so both meet a limit.
    EXPECT_DOUBLE_EQ(FormFlattenRenderer::singleLineFontSize(20), 12.4);
    EXPECT_DOUBLE_EQ(FormFlattenRenderer::singleLineFontSize(8), 6);
    EXPECT_DOUBLE_EQ(FormFlattenRenderer::singleLineFontSize(40), 22);
    // The multiline values fit 0.16 of the height, held between 8 and 13: 60 gives 9.6, 40 would
    // give 6.4 and 100 would give 16.
    EXPECT_DOUBLE_EQ(FormFlattenRenderer::multilineFontSize(40), 8);
    EXPECT_DOUBLE_EQ(FormFlattenRenderer::multilineFontSize(60), 9.6);
    EXPECT_DOUBLE_EQ(FormFlattenRenderer::multilineFontSize(100), 13);
}

TEST(FormFlattenRendererTest, NothingForTinyFieldsBlankAnswersAndButtons)
{
    struct Case {
        const char* name;
        Answer answer;
    };
    // On the 100-point page a fraction of 0.01 is 1 point, so the first two cases are 20 × 1 and 1
    // × 20 points. Each of the two would draw something if it were larger.
    const Case cases[] = {
        { "1 point high", answer(PDFFormField::Kind::checkbox, { 0.1, 0.1, 0.2, 0.01 }) },
        { "1 point wide", answer(PDFFormField::Kind::text, { 0.1, 0.1, 0.01, 0.2 }, "Hello") },
        { "blank answer", answer(PDFFormField::Kind::text, { 0.1, 0.1, 0.5, 0.2 }, " \n\t ") },
        { "push button", answer(PDFFormField::Kind::button, { 0.1, 0.1, 0.5, 0.2 }, "Press") },
        { "signature without image", answer(PDFFormField::Kind::signature, { 0.1, 0.1, 0.5, 0.2 }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(render({ c.answer }, { 100, 100 }).pixels, 0);
    }
    // Undecodable image data has to end in an empty drawing, not in an exception that would lose
    // the other answers.
    Answer bad = answer(PDFFormField::Kind::signature, { 0.1, 0.1, 0.5, 0.2 });
    bad.image = std::vector<std::uint8_t> { 1, 2, 3, 4 };
    EXPECT_EQ(render({ bad }, { 100, 100 }).pixels, 0) << "bytes that are no image";
}

TEST(FormFlattenRendererTest, TickInTheCentredSquare)
{
    // A 20 × 10 box at the origin: side 10, square x 5..15, inset 1.8, so the
    // tick spans x 6.8..13.2 and y 1.8..8.2, drawn 1.4 wide with round ends.
    const Ink ink = render({ answer(PDFFormField::Kind::checkbox, { 0, 0, 0.2, 0.1 }, "Off") }, { 100, 100 });
    // The value passed is "Off" and a tick is still expected: the renderer ticks each check box it
    // is given, so the caller must leave out the unticked ones.
    ASSERT_TRUE(ink.box);
    EXPECT_NEAR(ink.box->minX(), 6.8 - 0.7, 0.3);
    EXPECT_NEAR(ink.box->maxX(), 13.2 + 0.7, 0.3);
    EXPECT_NEAR(ink.box->minY(), 1.8 - 0.7, 0.3);
    EXPECT_NEAR(ink.box->maxY(), 8.2 + 0.7, 0.3);
}

TEST(FormFlattenRendererTest, DotIsCentred)
{
    // 20 × 20 at (10, 10): diameter 0.44 × 20 = 8.8 around (20, 20).
    const Ink ink = render({ answer(PDFFormField::Kind::radio, { 0.1, 0.1, 0.2, 0.2 }) }, { 100, 100 });
    ASSERT_TRUE(ink.box);
    // The radius is 4.4, hence 20 - 4.4 = 15.6 and 20 + 4.4 = 24.4, well inside the frame's 10 to
    // 30.
    EXPECT_NEAR(ink.box->minX(), 15.6, 0.3);
    EXPECT_NEAR(ink.box->maxX(), 24.4, 0.3);
    EXPECT_NEAR(ink.box->midY(), 20, 0.3);
}

TEST(FormFlattenRendererTest, TextIsInsetAlignedAndCentred)
{
    const Rect frame { 0.1, 0.4, 0.8, 0.2 };  // 80 × 20 points at (10, 40) on a 100-point page
    const Ink left = render({ answer(PDFFormField::Kind::text, frame, "  Ada  ") }, { 100, 100 });
    ASSERT_TRUE(left.box);
    EXPECT_GE(left.box->minX(), 10 + 3 - 0.5) << "inset by 3 points";
    EXPECT_LT(left.box->maxX(), 50) << "flush left";
    // The tolerance is wide because the ink of "Ada" has no descenders, so its middle sits above
    // the middle of the line.
    EXPECT_NEAR(left.box->midY(), 50, 3) << "centred vertically";
    EXPECT_GT(left.box->minY(), 40);
    EXPECT_LT(left.box->maxY(), 60);

    const Ink right = render({ answer(PDFFormField::Kind::text, frame, "Ada", true) }, { 100, 100 });
    ASSERT_TRUE(right.box);
    EXPECT_GT(right.box->minX(), 50) << "a right-to-left field is flush right, even for Latin text";
    EXPECT_LE(right.box->maxX(), 90 - 3 + 0.5);

    // The frame is 80 points wide and the text is set at about 12.4 points, so the eight words
    // cannot fit on one line. A second line would make the ink taller than the limit below.
    const Ink list = render({ answer(PDFFormField::Kind::list, frame, "one two three four five six seven eight") },
        { 100, 100 });
    ASSERT_TRUE(list.box);
    EXPECT_LT(list.box->height, 20) << "one line, cut at the tail";
}

TEST(FormFlattenRendererTest, MultilineWrapsFromTheTop)
{
    const Rect frame { 0.1, 0.1, 0.5, 0.8 };  // 50 × 80 points
    const Ink ink = render({ answer(PDFFormField::Kind::multilineText, frame, "alpha beta gamma delta epsilon zeta") },
        { 100, 100 });
    ASSERT_TRUE(ink.box);
    EXPECT_LT(ink.box->minY(), 10 + 6) << "laid out from the top";
    // A frame 80 points high gives a font size of about 12.8, so ink taller than 26 points cannot
    // come from a single line.
    EXPECT_GT(ink.box->height, 2 * 13) << "wrapped over several lines";
    EXPECT_LE(ink.box->maxX(), 60);
}

TEST(FormFlattenRendererTest, SignatureIsFittedAndCentred)
{
    // Twice as wide as high, so fitting it into the square 100-point frame halves it to 100 × 50
    // and leaves 25 points above and below.
    imaging::Image picture(200, 100);
    // Opaque black makes the entire picture count as ink, so the ink box is the picture's box.
    std::fill(picture.pixels.begin(), picture.pixels.end(), 0xFF000000u);
    Answer a = answer(PDFFormField::Kind::signature, { 0, 0, 1, 1 });
    a.image = imaging::encodePNG(picture);
    ASSERT_TRUE(a.image);
    const Ink ink = render({ a }, { 100, 100 });
    ASSERT_TRUE(ink.box);
    EXPECT_NEAR(ink.box->minY(), 25, 0.2);
    EXPECT_NEAR(ink.box->height, 50, 0.2);
    EXPECT_NEAR(ink.box->width, 100, 0.2);
}

// The whole flattening: answers drawn over the page, the form gone.
class FlattenedFormTest : public quillo::test::HomeTest { };

TEST_F(FlattenedFormTest, AnswersBecomePageContent)
{
    const auto form = test::writeSampleForm(home() / "form.pdf");
    // Filling comes before opening, so that the document read below already holds the new values.
    PDFFormFiller::apply({ { "name", "Ada Lovelace" }, { "colour", "Green" } }, { { "agree", "Yes" } }, form);
    auto document = pdfdoc::Document::open(form);
    ASSERT_TRUE(document);
    std::vector<Answer> answers;
    for (const PDFFormField& field : PDFFormReader::fields(*document)) {
        // A check box is passed on only when its value is its on-state, which leaves "subscribe"
        // out. Radio buttons match neither branch.
        if (field.kind == PDFFormField::Kind::checkbox && field.value == field.onState)
            answers.push_back({ field, {}, std::nullopt });
        else if (field.kind == PDFFormField::Kind::text || field.kind == PDFFormField::Kind::dropdown)
            answers.push_back({ field, field.value, std::nullopt });
    }
    // name, the Arabic field, colour, both widgets of city (empty answers draw
    // nothing) and the ticked box.
    ASSERT_EQ(answers.size(), 6u);

    const auto overlay = home() / "answers.pdf";
    {
        // The inner scope ends the context's life before the overlay is opened for reading.
        graphics::PDFContext context(overlay);
        ASSERT_TRUE(context.isValid());
        graphics::Canvas& canvas = context.beginPage({ 612, 792 });
        FormFlattenRenderer::draw(answers, canvas, { 612, 792 });
        ASSERT_TRUE(context.finish());
    }
    auto drawn = pdfdoc::Document::open(overlay);
    ASSERT_TRUE(drawn);
    auto flat = pdfdoc::Document::create();
    // The original page comes first and the answers second, so the answers lie on top.
    const pdfdoc::PageLayer layers[] = { { *document->page(0), {} }, { *drawn->page(0), {} } };
    flat->insertComposedPage(0, { 612, 792 }, layers);
    const auto result = home() / "flat.pdf";
    ASSERT_TRUE(flat->write(result));
    PDFFormFiller::removeForm(result);

    EXPECT_EQ(test::qpdfCheck(result), "");
    // The source file must still have its form, since the flat page was composed in a new
    // document.
    EXPECT_EQ(test::pdfinfoForm(form), "AcroForm");
    EXPECT_EQ(test::pdfinfoForm(result), "none");
    const std::string text = test::pdfText(result);
    EXPECT_NE(text.find("Ada Lovelace"), std::string::npos) << text;
    EXPECT_NE(text.find("Green"), std::string::npos) << text;
    EXPECT_NE(text.find("Full name"), std::string::npos) << "the page's own content stays";
}

}  // namespace
}  // namespace quillo::pdf
