/*
 * Tests how signatures become images: typed names set in a script face, drawings, and ink lifted
 * from a photo. Most tests render to encoded bytes, decode them again and look at size, alpha and
 * colour, so they judge what a caller receives. The installed faces and the typed sizes are held
 * against outside tools, fc-match, pango-view and ImageMagick, and those tests skip when a tool
 * they ask for is missing. The lifting tests take their input from the painted photo, whose ink
 * box is known, and work out the expected crop from it.
 */
#include "quillo/editor/signature/SignatureRendering.h"

#include "tests/quillo/editor/signature/SignaturePhotos.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include "platform/imaging/Image.h"
#include "platform/ink/InkDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace quillo::signature {
namespace {

namespace fs = std::filesystem;
using quillo::test::runTool;

// "W H" of an image file as ImageMagick reads it.
std::pair<int, int> identifySize(const fs::path& file)
{
    // The format prints just the two numbers, so the stream below can read them; if the tool
    // fails, the check reports its output and the sizes read as zero.
    const auto result = runTool({"identify", "-format", "%w %h", file.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::istringstream in(result.output);
    int w = 0, h = 0;
    in >> w >> h;
    return {w, h};
}

void writeFile(const fs::path& file, const std::vector<std::uint8_t>& bytes)
{
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // a tool or reader opens it next.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The colour proper of a premultiplied pixel, 0xRRGGBB.
std::uint32_t unpremultiplied(std::uint32_t pixel)
{
    // The alpha must not be zero, as each channel is divided by it. With alpha 51 this is 0.2, and
    // a stored channel of 20 comes back as 100.
    const double a = (pixel >> 24) / 255.0;
    const auto c = [&](int shift) { return std::uint32_t(std::lround(((pixel >> shift) & 0xFF) / a)) & 0xFF; };
    return (c(16) << 16) | (c(8) << 8) | c(0);
}

// How far apart two 0xRRGGBB colours are, per channel at most.
int distance(std::uint32_t a, std::uint32_t b)
{
    // The largest channel difference counts, not the sum: 0x1B3FAF and 0x1D3EAF are 2 apart.
    int d = 0;
    for (int shift : {16, 8, 0})
        d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return d;
}

TEST(ScriptFontTest, EveryFaceIsInstalledUnderItsExactFamily)
{
    if (!quillo::test::haveTool("fc-match"))
        GTEST_SKIP() << "fc-match is not installed";
    for (const auto font : kAllScriptFonts) {
        const auto f = face(font);
        SCOPED_TRACE(std::string(f.family));
        // fc-match answers with the nearest face when the family is missing, so its success proves
        // nothing; only the family name it prints does.
        const auto match = runTool({"fc-match", "-f", "%{family}", std::string(f.family)});
        EXPECT_EQ(match.output, f.family) << "scripts/setup installs each face's package";
    }
    // The order matters as well as the content: the list must follow kAllScriptFonts.
    EXPECT_EQ(availableScriptFonts(), std::vector<ScriptFont>(kAllScriptFonts.begin(), kAllScriptFonts.end()));
}

TEST(ScriptFontTest, AFaceHiddenFromFontconfigLosesItsChip)
{
    // A configuration that is the system's but rejects Kristi's file.
    quillo::test::TestHome home;
    const auto conf = home.path() / "fonts.conf";
    // The system's file is included first and must exist, so that the one thing that differs
    // between the two runs is the rejected folder.
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                           "  <include ignore_missing=\"no\">/etc/fonts/fonts.conf</include>\n"
                           "  <selectfont><rejectfont><glob>*/kristi/*</glob></rejectfont></selectfont>\n"
                           "</fontconfig>\n";
    const std::string probe = std::string(QUILLO_SCRIPT_FONT_PROBE);
    const auto all = runTool({probe});
    // env sets the variable for the child alone; this process keeps the configuration it has.
    const auto hidden = runTool({"env", "FONTCONFIG_FILE=" + conf.string(), probe});
    ASSERT_EQ(all.exitCode, 0);
    ASSERT_EQ(hidden.exitCode, 0);
    // The fonts the probe printed, whatever else a sanitizer adds to its output.
    const auto fontsIn = [](const std::string& output) {
        std::vector<ScriptFont> fonts;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            if (const auto font = scriptFontNamed(line))
                fonts.push_back(*font);
        return fonts;
    };
    EXPECT_EQ(fontsIn(all.output), std::vector<ScriptFont>(kAllScriptFonts.begin(), kAllScriptFonts.end()));
    // The other four stay in their order. The outer parentheses keep the commas between the braces
    // from splitting the macro's arguments.
    EXPECT_EQ(fontsIn(hidden.output), (std::vector<ScriptFont>{ScriptFont::dancingScript, ScriptFont::lobsterTwo,
                                                                ScriptFont::kaushanScript, ScriptFont::rufscript}));
}

TEST(TypedSignatureTest, TrimsWhiteSpaceAndLineBreaksAtBothEnds)
{
    // The literals are split after a hex escape where an A or B follows, since the compiler would
    // take that letter as one more hex digit.
    const struct {
        const char* name;
        const char* typed;
        const char* want;
    } cases[] = {
        {"plain", "Ada Lovelace", "Ada Lovelace"},
        {"ascii ends", " \t\nAda  L\r\n ", "Ada  L"},
        {"only spaces", "   ", ""},
        {"no-break and ideographic spaces", "\xC2\xA0" "Ada\xE3\x80\x80", "Ada"},
        {"line separator", "Ada\xE2\x80\xA8", "Ada"},
        {"inner spaces kept", "A\xC2\xA0" "B", "A\xC2\xA0" "B"},
        {"Arabic", " \xD9\x84\xD9\x8A\xD9\x84\xD9\x89 ", "\xD9\x84\xD9\x8A\xD9\x84\xD9\x89"},
        {"accent last", "Zo\xC3\xAB ", "Zo\xC3\xAB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trimmedName(c.typed), c.want);
    }
    EXPECT_FALSE(renderTypedSignature(" \n ", ScriptFont::kristi, graphics::Color::black())) << "a blank name gives none";
}

TEST(TypedSignatureTest, IsTheTextWithItsMarginsAtThreePixelsAPoint)
{
    if (!quillo::test::haveTool("pango-view") || !quillo::test::haveTool("identify"))
        GTEST_SKIP() << "pango-view or ImageMagick is not installed";
    quillo::test::TestHome home;
    const struct {
        ScriptFont font;
        // The face with its weight and slant as Pango reads them, and a size of 96 points, which
        // at 216 dpi is 96 * 216 / 72 = 288 pixels.
        const char* description;
    } cases[] = {
        {ScriptFont::dancingScript, "Dancing Script Bold 96"},
        {ScriptFont::kristi, "Kristi 96"},
        {ScriptFont::lobsterTwo, "Lobster Two Bold Italic 96"},
        {ScriptFont::kaushanScript, "Kaushan Script 96"},
        {ScriptFont::rufscript, "Rufscript 96"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const auto png = renderTypedSignature("Test Name", c.font, inkChoices()[1]);
        ASSERT_TRUE(png);
        const auto ours = home.path() / "ours.png";
        writeFile(ours, *png);
        const auto theirs = home.path() / "pango.png";
        // 216 dpi is three times 72, hence three pixels a point. With no margin the tool's picture
        // is the bare text, and what ours has beyond it is margin.
        const auto made = runTool({"pango-view", "--dpi=216", "--margin=0", "-q", "--font", c.description, "--text",
                                   "Test Name", "-o", theirs.string()});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        const auto [w, h] = identifySize(ours);
        const auto [tw, th] = identifySize(theirs);
        // 72 pixels are 24 points of margin across in all, and the 48 below are 16 points down.
        // One pixel is allowed for rounding.
        EXPECT_NEAR(w, tw + 72, 1);
        EXPECT_NEAR(h, th + 48, 1);

        // Transparent round the text, the ink's colour on it.
        const auto image = imaging::decode(*png);
        ASSERT_TRUE(image && image->hasAlpha);
        EXPECT_EQ(image->at(0, 0) >> 24, 0u);
        EXPECT_EQ(image->at(image->width - 1, image->height - 1) >> 24, 0u);
        int solid = 0;
        // Only fully opaque pixels are compared: there the premultiplied value is the colour
        // itself, while the soft edges of the letters would bring rounding in.
        for (const auto pixel : image->pixels)
            if ((pixel >> 24) == 255) {
                ++solid;
                EXPECT_EQ(unpremultiplied(pixel), 0x1B3FAFu);
            }
        // Without this, a picture with no solid pixel would pass the colour check above by never
        // reaching it.
        EXPECT_GT(solid, 500);
    }
}

TEST(TypedSignatureTest, AnArabicNameIsSetInTheSystemFaceWhateverTheScript)
{
    const std::string name = "\xD9\x84\xD9\x8A\xD9\x84\xD9\x89 \xD8\xAD\xD8\xB3\xD9\x86";  // "ليلى حسن"
    const auto a = renderTypedSignature(name, ScriptFont::dancingScript, graphics::Color::black());
    const auto b = renderTypedSignature(name, ScriptFont::rufscript, graphics::Color::black());
    ASSERT_TRUE(a && b);
    // The bytes of the two PNGs are equal, so the chosen script has no effect at all on this name.
    EXPECT_EQ(*a, *b);
    EXPECT_NE(*renderTypedSignature("Laila", ScriptFont::dancingScript, graphics::Color::black()),
              *renderTypedSignature("Laila", ScriptFont::rufscript, graphics::Color::black()))
        << "a Latin name does follow the script";
}

TEST(TypedSignatureTest, ALongPastedNameIsShrunkEvenlyToFit)
{
    // Twelve characters repeated 60 times make a name of 720, far wider than a bitmap may be at
    // the usual size.
    std::string name;
    for (int i = 0; i < 60; ++i)
        name += "Bartholomew ";
    // A short name in the same face gives the height of a line that needed no shrinking, for the
    // comparison below.
    const auto normal = imaging::decode(*renderTypedSignature("Bartholomew Bartholomew", ScriptFont::kristi,
                                                              graphics::Color::black()));
    const auto png = renderTypedSignature(name, ScriptFont::kristi, graphics::Color::black());
    ASSERT_TRUE(png) << "a bitmap side over 32,767 px is refused, so the name must shrink";
    const auto image = imaging::decode(*png);
    ASSERT_TRUE(image);
    EXPECT_LE(image->width, kMaxPixelSide);
    // The lower bound shows that the name is shrunk just as far as needed, and not to some much
    // smaller size.
    EXPECT_GT(image->width, kMaxPixelSide - 10);
    // The same scale both ways: the height shrinks with the width.
    EXPECT_LT(image->height, normal->height);
    // At least one solid pixel must remain, so that a picture of the right size with nothing on it
    // fails.
    bool inked = false;
    for (const auto pixel : image->pixels)
        inked = inked || (pixel >> 24) == 255;
    EXPECT_TRUE(inked);
}

TEST(DrawnSignatureTest, EmptyOrErasedDrawingsGiveNothing)
{
    ink::Drawing drawing;
    EXPECT_FALSE(renderDrawnSignature(drawing));
    // The drawing now holds a stroke, so it is no longer empty; the result must depend on ink and
    // not on the number of strokes.
    drawing.append(ink::Stroke{{ink::InkType::eraser, graphics::Color::black(), 20}, {{10, 10}, {60, 10}}});
    EXPECT_FALSE(renderDrawnSignature(drawing)) << "an eraser lays no ink";
}

class LiftTest : public quillo::test::HomeTest {
protected:
    // Everything clearly inked, in upright pixels of the lifted picture.
    static test::InkBox inkedBounds(const imaging::Image& image)
    {
        // The box starts inside out, so the first inked pixel sets all four sides. Without any ink
        // it stays that way, with x1 and y1 at -1.
        test::InkBox box{image.width, image.height, -1, -1};
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if ((image.at(x, y) >> 24) > 128) {
                    box.x0 = std::min(box.x0, x);
                    box.y0 = std::min(box.y0, y);
                    box.x1 = std::max(box.x1, x);
                    box.y1 = std::max(box.y1, y);
                }
        return box;
    }
};

TEST_F(LiftTest, TheInkComesOutInEachColourUprightAndCropped)
{
    // Tag 1 stores the pixels as they are and tag 6 stores them turned, so the second pass fails
    // if the tag is ignored.
    for (const int orientation : {1, 6}) {
        test::SignaturePhoto photo{1200, 900, orientation};
        const auto jpeg = test::signaturePhotoJPEG(photo);
        const auto box = test::inkBox(photo);
        for (std::size_t i = 0; i < inkChoices().size(); ++i) {
            SCOPED_TRACE("orientation " + std::to_string(orientation) + ", ink " + std::to_string(i));
            const auto lifted = liftSignature(jpeg, inkChoices()[i]);
            ASSERT_TRUE(lifted);
            const auto image = imaging::decode(*lifted);
            ASSERT_TRUE(image && image->hasAlpha);
            // Cropped to the ink with a small margin: 3 % of the longer side.
            const int inkWidth = box.x1 - box.x0 + 1, inkHeight = box.y1 - box.y0 + 1;
            // For the 1200 by 900 photo the ink is 721 by 181, so about 764 by 224 is expected;
            // the 8 pixels leave room for noise and JPEG blur at the ink's edge.
            EXPECT_NEAR(image->width, inkWidth * 1.06, 8);
            EXPECT_NEAR(image->height, inkHeight + inkWidth * 0.06, 8);
            EXPECT_EQ(image->at(0, 0) >> 24, 0u) << "the paper is gone";
            // Upright: the thick stroke runs down the left, the long one along the bottom.
            const auto inked = inkedBounds(*image);
            // The strokes are probed halfway along and one pixel in from the bounds, away from
            // both the corner they share and the soft outer edge.
            const int midX = (inked.x0 + inked.x1) / 2, midY = (inked.y0 + inked.y1) / 2;
            EXPECT_GT(image->at(inked.x0 + 1, midY) >> 24, 200u) << "left stroke";
            EXPECT_GT(image->at(midX, inked.y1 - 1) >> 24, 200u) << "bottom stroke";
            EXPECT_EQ(image->at(inked.x1 - 2, inked.y0 + 2) >> 24, 0u) << "the top right is paper";
            // Dividing by an alpha below 255 can shift a channel slightly, so a difference of 2 is
            // let through.
            EXPECT_LE(distance(unpremultiplied(image->at(inked.x0 + 1, midY)), rgbValue(inkChoices()[i])), 2);
        }
    }
}

TEST_F(LiftTest, OnlyAPictureStandsInForInkThatIsNotThere)
{
    // Blank paper: no ink, so the photo itself is the signature.
    imaging::Image paper(400, 300);
    std::fill(paper.pixels.begin(), paper.pixels.end(), 0xFFF4F1E8u);
    const auto blank = *imaging::encodeJPEG(paper, 0.9);
    // The whole file is compared: the photo comes back byte for byte, not decoded and encoded
    // again.
    EXPECT_EQ(liftSignature(blank, inkChoices()[0]), blank);

    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } notPictures[] = {
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"empty", {}},
        {"a JPEG cut after its header", std::vector<std::uint8_t>(blank.begin(), blank.begin() + 40)},
    };
    for (const auto& c : notPictures) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(liftSignature(c.bytes, inkChoices()[0]));
    }
}

TEST_F(LiftTest, APhotoOverTheCapIsNotRead)
{
    const auto small = home() / "small.jpg";
    writeFile(small, test::signaturePhotoJPEG({200, 150}));
    EXPECT_TRUE(readPhoto(small));
    const auto big = home() / "big.jpg";
    {
        std::ofstream out(big, std::ios::binary);
        // Seeking to the cap and writing one byte gives a length of the cap plus one without
        // writing the bytes before it.
        out.seekp(static_cast<std::streamoff>(kMaxPhotoBytes));
        out.put('\0');  // one byte past the cap, sparse
    }
    EXPECT_FALSE(readPhoto(big));
    EXPECT_FALSE(readPhoto(home() / "missing.jpg"));
}

}  // namespace
}  // namespace quillo::signature
