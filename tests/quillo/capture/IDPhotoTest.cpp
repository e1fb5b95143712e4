/*
 * Checks ID photo making from its numbers to its finished files: the size catalogue, the crop
 * arithmetic, the head measurement, and then whole renders and print sheets. The arithmetic is
 * tested on hand-worked figures, without decoding any picture. The fixture-based tests send one
 * synthetic JPEG portrait through a PortraitStudio, and its rendered bytes are decoded, measured
 * again or passed on to the PDF calls. The studio keeps its preparation between renders, so the
 * order of render calls inside those tests decides the expected counts.
 */
#include "quillo/capture/IDPhotoSpec.h"
#include "quillo/capture/PortraitStudio.h"

#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Localized.h"
#include "platform/imaging/Image.h"
#include "platform/vision/FaceDetection.h"
#include "quillo/capture/ImagePipeline.h"
#include "tests/platform/vision/fixtures/SyntheticPictures.h"
#include "tests/quillo/capture/PDFImageListing.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <set>

namespace quillo::capture {
namespace {

using Bytes = std::vector<std::uint8_t>;
using concurrency::syncWait;
using F = IDPhotoSpec::Family;

// Returns a reference into the catalogue, not a copy, so the catalogue must outlive every use of
// it. The match is exact, including the multiplication sign in names such as "35 × 45 mm".
const IDPhotoSpec& entry(std::string_view name)
{
    for (const IDPhotoSpec& s : IDPhotoSpec::all())
        if (s.name == name)
            return s;
    // Throwing makes a mistyped or renamed size fail the test that asked for it, instead of
    // letting it go on with some default.
    throw std::runtime_error("no such size");
}

TEST(IDPhotoSpec, CatalogueAndLabels)
{
    ASSERT_EQ(IDPhotoSpec::all().size(), 25u);
    // A set drops duplicates, so reaching the full count of 25 proves that no two sizes share an
    // id.
    std::set<std::string> names;
    for (const IDPhotoSpec& s : IDPhotoSpec::all())
        names.insert(s.id());
    EXPECT_EQ(names.size(), 25u);
    // These positions are pinned on purpose: moving or inserting an entry ahead of them fails here
    // even when the set of sizes is still right.
    EXPECT_EQ(IDPhotoSpec::all()[1], (IDPhotoSpec{"35 \u00D7 45 mm", {35, 45}, 0.7, F::common}));
    EXPECT_EQ(IDPhotoSpec::all()[14], (IDPhotoSpec{"Canada Visa", {50, 70}, 0.45, F::visa}));
    EXPECT_EQ(IDPhotoSpec::all()[24].family, F::id);
    std::vector<std::string> popular;
    for (const IDPhotoSpec& s : IDPhotoSpec::popular())
        popular.push_back(s.name);
    EXPECT_EQ(popular, (std::vector<std::string>{"25 \u00D7 35 mm", "35 \u00D7 45 mm", "US Passport", "Schengen Visa",
                                                 "40 \u00D7 60 mm"}));
    EXPECT_NE(entry("UK Passport"), entry("Indonesia Visa"));

    EXPECT_EQ(entry("US Passport").sizeLabel(), "51 \u00D7 51 mm");
    EXPECT_EQ(entry("India Visa").sizeLabel(), "51 \u00D7 51 mm");
    EXPECT_EQ(entry("35 \u00D7 45 mm").sizeLabel(), "35 \u00D7 45 mm");
    // Inches are the millimetres divided by 25.4 and rounded to one decimal: 35 gives 1.378, shown
    // as 1.4, and 45 gives 1.772, shown as 1.8.
    EXPECT_EQ(entry("35 \u00D7 45 mm").inchLabel(), "1.4 \u00D7 1.8 in");
    EXPECT_EQ(entry("35 \u00D7 45 mm").displayName(), "35 \u00D7 45 mm");
    EXPECT_EQ(entry("UAE ID").displayName(), "UAE ID");

    // Raw values are case-sensitive and distinct from titles: "visa" parses but "Visa" does not,
    // and the title "ID" is not accepted as a raw value. The background follows the same rule,
    // with "lightGray" as its raw value and "Light Grey" as its title.
    EXPECT_EQ(idPhotoFamilyFromRawValue("visa"), F::visa);
    EXPECT_FALSE(idPhotoFamilyFromRawValue("Visa"));
    EXPECT_FALSE(idPhotoFamilyFromRawValue("ID"));
    EXPECT_EQ(title(F::id), "ID");
    EXPECT_EQ(idPhotoBackgroundFromRawValue("lightGray"), IDPhotoBackground::lightGray);
    EXPECT_FALSE(idPhotoBackgroundFromRawValue("lightGrey"));
    EXPECT_EQ(title(IDPhotoBackground::lightGray), "Light Grey");
    EXPECT_EQ(rgb(IDPhotoBackground::cream), (RGB{0.98, 0.96, 0.90}));
    // Keeping the original background has no colour to paint, so the result is empty rather than
    // some neutral shade.
    EXPECT_FALSE(rgb(IDPhotoBackground::keepOriginal));
    EXPECT_TRUE(IDPhotoAdjustment::identity().isIdentity());
    EXPECT_FALSE((IDPhotoAdjustment{0, 1.1}).isIdentity());
}

// A size whose key is in the table shows the table's text; one without an entry falls back to its
// own name, as "US Visa" does here.
TEST(IDPhotoSpec, DisplayNamesComeFromTheTextTable)
{
    foundation::TextTable table;
    table.insert("idPhoto.name.uaeId", "Emirates ID");
    foundation::installTextTable(table);
    EXPECT_EQ(entry("UAE ID").displayName(), "Emirates ID");
    EXPECT_EQ(entry("US Visa").displayName(), "US Visa");
    // The installed table outlives this test, so it is emptied again; otherwise the catalogue
    // test, which expects plain "UAE ID", would depend on run order. The checks above are EXPECTs,
    // so a failed one still reaches this reset.
    foundation::installTextTable({});
}

// The crop height is the head height divided by the size's head fraction, times the scale, and the
// crop's top lies 0.07 of that height above the crown. For a head from 1000 to 1700 and a fraction
// of 0.7, that is 700 / 0.7 = 1000 high, starting at 1000 - 70 = 930.
TEST(IDPhotoGeometry, HeadAndCentredCrops)
{
    const IDPhotoSpec& p3545 = entry("35 \u00D7 45 mm");
    struct Case {
        const char* name;
        HeadMeasurement head;
        SizeF image;
        IDPhotoAdjustment adjustment;
        graphics::Rect want;
    };
    // Width of a crop 1000 high in the 35 to 45 shape, about 777.8. Several cases below reuse it,
    // scaled where the crop is smaller.
    const double w1000 = 1000 * 35.0 / 45;
    // Limits apply after the basic sum. A crop taller than the image shrinks with its shape kept,
    // so 1000 becomes 800 high and 622.2 wide. A crop that would cross an edge is moved back
    // inside: centred on x = 10 it would start near -379 and starts at 0 instead, and a huge
    // offset ends at 5000 - 1000 = 4000.
    const Case cases[] = {
        {"a head of 700 pixels", {1000, 1700, 2000}, {4000, 5000}, {}, {2000 - w1000 / 2, 930, w1000, 1000}},
        {"shrunk into an image 800 high, at the top", {100, 800, 300}, {1000, 800}, {}, {0, 0, 800 * 35.0 / 45, 800}},
        {"a head of a pixel or less counts as one", {500, 500.5, 500}, {2000, 2000}, {},
         {500 - 35.0 / 45 / 0.7 / 2, 500 - 0.07 / 0.7, 35.0 / 45 / 0.7, 1 / 0.7}},
        {"scale 0.1 is scale 0.2", {1000, 1700, 2000}, {4000, 5000}, {0, 0.1},
         {2000 - w1000 * 0.1, 1000 - 14, w1000 * 0.2, 200}},
        {"a face at the left edge", {1000, 1700, 10}, {4000, 5000}, {}, {0, 930, w1000, 1000}},
        {"a large offset stops at the bottom edge", {1000, 1700, 2000}, {4000, 5000}, {50, 1},
         {2000 - w1000 / 2, 4000, w1000, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const graphics::Rect r = IDPhotoGeometry::headCrop(p3545, c.head, c.image, c.adjustment);
        EXPECT_NEAR(r.x, c.want.x, 1e-6);
        EXPECT_NEAR(r.y, c.want.y, 1e-6);
        EXPECT_NEAR(r.width, c.want.width, 1e-6);
        EXPECT_NEAR(r.height, c.want.height, 1e-6);
    }
    // Without a head the crop is the largest one of the right shape, in the middle: from 4000 by
    // 3000 it takes the full height, a width of 2333.3, and starts 833.3 from the left.
    const graphics::Rect centred = IDPhotoGeometry::centredCrop(p3545, {4000, 3000});
    EXPECT_NEAR(centred.width, 3000 * 35.0 / 45, 1e-6);
    EXPECT_EQ(centred.height, 3000);
    EXPECT_NEAR(centred.x, (4000 - 3000 * 35.0 / 45) / 2, 1e-6);
    EXPECT_EQ(centred.y, 0);
}

// Builds an observation in fractions of the image, not pixels. The third field stays empty, so a
// case can vary only the box, the eyes and the contour.
vision::FaceObservation face(graphics::Rect box, std::vector<vision::NormalizedPoint> eyes = {},
                             std::vector<vision::NormalizedPoint> contour = {})
{
    return {box, eyes, {}, contour};
}

TEST(PortraitStudio, MeasuresTheHeadOfTheLargestFace)
{
    // The height is twice the width, so mixing up the axes when turning fractions into pixels
    // would change the results.
    const SizeF image{1000, 2000};
    struct Case {
        const char* name;
        std::vector<vision::FaceObservation> faces;
        std::optional<HeadMeasurement> want;
    };
    // The box 0.25 to 0.45 down an image 2000 high spans 500 to 900, so the box rule puts the
    // crown at 500 - 112 = 388. With both landmarks the eyes average 0.31, or 620, and the lowest
    // contour point is the chin at 900; the 280 between them is doubled, giving a crown at 340.
    // When that distance is a pixel or less it counts as one, hence 898. The crown may be
    // negative, as the last case shows.
    const Case cases[] = {
        {"no face", {}, std::nullopt},
        {"box only: the crown 0.28 of its height above it", {face({0.3, 0.25, 0.4, 0.2})},
         HeadMeasurement{500 - 0.28 * 400, 900, 500}},
        {"eyes without a contour use the box", {face({0.3, 0.25, 0.4, 0.2}, {{0.4, 0.3}, {0.6, 0.3}})},
         HeadMeasurement{500 - 0.28 * 400, 900, 500}},
        {"eyes and contour: the crown as far above the eyes as the chin below",
         {face({0.3, 0.25, 0.4, 0.2}, {{0.4, 0.3}, {0.6, 0.32}}, {{0.3, 0.35}, {0.5, 0.45}, {0.7, 0.35}})},
         HeadMeasurement{900 - 2 * (900 - 620), 900, 500}},
        {"eye to chin of a pixel or less", {face({0.3, 0.25, 0.4, 0.2}, {{0.5, 0.45}}, {{0.5, 0.45}})},
         HeadMeasurement{898, 900, 500}},
        {"the larger of two faces", {face({0, 0, 0.1, 0.1}), face({0.5, 0.5, 0.2, 0.1})},
         HeadMeasurement{1000 - 0.28 * 200, 1200, 600}},
        {"the first of two equal faces", {face({0, 0, 0.1, 0.1}), face({0.5, 0.5, 0.1, 0.1})},
         HeadMeasurement{-0.28 * 200, 200, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto head = PortraitStudio::measureHead(c.faces, image);
        // Both must agree on whether there is a head before the values are read; the cases that
        // expect none then stop at the continue, as an empty optional must not be dereferenced.
        ASSERT_EQ(head.has_value(), c.want.has_value());
        if (!head)
            continue;
        EXPECT_NEAR(head->crownY, c.want->crownY, 1e-6);
        EXPECT_NEAR(head->chinY, c.want->chinY, 1e-6);
        EXPECT_NEAR(head->centreX, c.want->centreX, 1e-6);
    }
}

// The crown is the first mask row with enough set samples, and the chin lies 0.36 of the way from
// there to the bottom. Masks are half the image's size, so row 40 becomes y = 80, and the chin 80
// + 0.36 * 320 = 195.2.
TEST(PortraitStudio, MeasuresTheHeadFromAMask)
{
    // A mask with `set` sampled pixels in row 40 and a block from row 80 down.
    const auto mask = [](int width, int set) {
        vision::ForegroundMask m{width, 200, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * 200, 0)};
        // Pixels are set four columns apart to land on the columns the measurement samples. Set
        // side by side, the same number of pixels would count as fewer samples.
        for (int i = 0; i < set; ++i)
            m.values[40 * static_cast<std::size_t>(width) + static_cast<std::size_t>(i * 4)] = 255;
        // The block is 80 columns wide, which is 20 samples, enough at both widths tested. It is
        // therefore found as the crown whenever row 40 falls short.
        for (int y = 80; y < 200; ++y)
            for (int x = 0; x < 80; ++x)
                m.values[static_cast<std::size_t>(y * width + x)] = 255;
        return m;
    };
    struct Case {
        const char* name;
        int width, set;
        double crownRow;
    };
    // The number needed grows with the width: 4 of the 50 samples at 200 wide, but 13 of the 250
    // at 1000 wide. Each pair of cases brackets the limit from both sides.
    const Case cases[] = {
        {"narrow mask: 4 samples are enough", 200, 4, 40},
        {"narrow mask: 3 are not", 200, 3, 80},
        {"1000 wide: 13 are enough", 1000, 13, 40},
        {"1000 wide: 12 are not", 1000, 12, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto head = PortraitStudio::measureFromMask(mask(c.width, c.set), {c.width * 2.0, 400});
        ASSERT_TRUE(head.has_value());
        EXPECT_DOUBLE_EQ(head->crownY, c.crownRow * 2);
        EXPECT_DOUBLE_EQ(head->chinY, c.crownRow * 2 + 0.36 * (400 - c.crownRow * 2));
    }
    // An empty mask has no crown row and must give no measurement rather than one made of zeros.
    EXPECT_FALSE(PortraitStudio::measureFromMask({100, 100, std::vector<std::uint8_t>(10000, 0)}, {100, 100}));
}

TEST(PortraitStudio, PrintSheetGrids)
{
    struct Case {
        const char* name;
        const char* entry;
        PaperSize paper;
        double spacing, margin;
        std::size_t copies;
    };
    // Spacing and margin are in millimetres. A4 less two 5 mm margins leaves 200 by 287; with 2 mm
    // gaps, 35 by 45 fits 5 across and 6 down, so 30. A size that does not fit at all still gets
    // one copy instead of an empty sheet.
    const Case cases[] = {
        {"35 × 45 on A4", "35 \u00D7 45 mm", PaperSize::a4, 2, 5, 30},
        {"US passport on A4", "US Passport", PaperSize::a4, 2, 5, 15},
        {"larger than the printable area: one copy", "50 \u00D7 70 mm", PaperSize::fourBySix, 2, 30, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrintSheetLayout layout = PortraitStudio::printSheetLayout(entry(c.entry), c.paper, c.spacing, c.margin);
        EXPECT_EQ(layout.copies.size(), c.copies);
        EXPECT_EQ(layout.pageSize, pointSize(c.paper));
        // Centred: the grid's left and right gaps are equal.
        const double right = layout.pageSize.width - layout.copies.back().maxX();
        EXPECT_NEAR(layout.copies.front().x, right, 1e-6);
    }
}

// The test framework builds a new fixture for each test, so each starts with a studio that has
// prepared nothing, and the preparation counts below are exact totals.
class PortraitStudioTest : public test::HomeTest {
protected:
    PortraitStudio studio{storage::FileStore::fromEnvironment()};
    // A portrait with the face's middle at (380, 440), the face 190 wide.
    Bytes portrait = imaging::encodeJPEG(test::vision::syntheticPortrait(760, 1000, {380, 440}, 190), 0.92).value();
};

// Closes the loop: the head is found in the source, cropped to the size, then measured again in
// the output and compared as fractions of the photo, which makes one set of tolerances fit sizes
// of different shapes.
TEST_F(PortraitStudioTest, PutsTheHeadWhereTheSizeWantsIt)
{
    const vision::FaceLandmarksRequest faces;
    for (const char* name : {"35 \u00D7 45 mm", "US Passport", "Canada Visa"}) {
        SCOPED_TRACE(name);
        const IDPhotoSpec& s = entry(name);
        const IDPhotoResult result = syncWait(
            studio.render(portrait, s, IDPhotoBackground::white, false, IDPhotoAdjustment::identity(), 600));
        // Pixels are millimetres / 25.4 * dots per inch, rounded per side: 35 by 45 mm at 600
        // gives 827 by 1063.
        const double pw = std::round(s.sizeMM.width / 25.4 * 600), ph = std::round(s.sizeMM.height / 25.4 * 600);
        EXPECT_EQ(result.pixelSize, (SizeF{pw, ph}));
        EXPECT_TRUE(result.faceDetected);
        EXPECT_TRUE(result.backgroundReplaced);
        EXPECT_EQ(result.spec, s);
        const auto photo = imaging::decode(result.imageData).value();
        ASSERT_EQ(photo.width, pw);
        ASSERT_EQ(photo.height, ph);

        // Measured again on the finished photo, the head is where the size puts it.
        const auto head = PortraitStudio::measureHead(faces.perform(photo), {pw, ph});
        ASSERT_TRUE(head.has_value());
        EXPECT_NEAR(head->crownY / ph, IDPhotoGeometry::crownMargin, 0.03);
        EXPECT_NEAR((head->chinY - head->crownY) / ph, s.headHeightFraction, 0.04);
        EXPECT_NEAR(head->centreX / pw, 0.5, 0.03);
        // The background is the chosen white; the person is not.
        const std::uint32_t corner = photo.at(3, 3);
        EXPECT_GE(corner & 0xFF, 245u);
        EXPECT_GE((corner >> 8) & 0xFF, 245u);
    }
    // Three sizes from one portrait and one background share a single preparation; only the crop
    // and the scaling are done anew.
    EXPECT_EQ(studio.preparations(), 1);
}

// What forces a new preparation is a different background or a change of the flag after it. Size,
// adjustment and resolution do not, and the stored measurement stays equal across them.
TEST_F(PortraitStudioTest, KeepsThePreparationForANewSizeFramingOrResolution)
{
    const IDPhotoSpec& s = entry("35 \u00D7 45 mm");
    syncWait(studio.render(portrait, s, IDPhotoBackground::blue, false, {}, 600));
    const auto measured = studio.preparedMeasurement();
    ASSERT_TRUE(measured.has_value());
    const IDPhotoResult small = syncWait(studio.render(portrait, entry("Japan Visa"), IDPhotoBackground::blue, false, {0.05, 1.2}, 300));
    EXPECT_EQ(small.pixelSize, (SizeF{531, 531}));
    EXPECT_EQ(studio.preparations(), 1);
    EXPECT_EQ(studio.preparedMeasurement(), measured);

    syncWait(studio.render(portrait, s, IDPhotoBackground::white, false, {}, 300));
    EXPECT_EQ(studio.preparations(), 2);
    syncWait(studio.render(portrait, s, IDPhotoBackground::white, true, {}, 300));
    EXPECT_EQ(studio.preparations(), 3);

    // Data that does not decode changes nothing.
    EXPECT_THROW(syncWait(studio.render(Bytes{'x'}, s, IDPhotoBackground::white, true, {}, 300)),
                 ImagePipelineFailure);
    EXPECT_TRUE(studio.hasPreparation());
    // The count staying at 3 shows that the failed render left the earlier preparation usable, not
    // merely present.
    syncWait(studio.render(portrait, s, IDPhotoBackground::white, true, {}, 600));
    EXPECT_EQ(studio.preparations(), 3);
}

TEST_F(PortraitStudioTest, WithoutAFaceCropsTheMiddleAndKeepsTheBackground)
{
    // A sheet of grey paper with a darker band: no face, no person.
    imaging::Image paper(900, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 900; ++x)
            paper.at(x, y) = y > 250 && y < 350 ? 0xFF404040u : 0xFFB0B0B0u;
    const Bytes scene = imaging::encodeJPEG(paper, 0.9).value();
    const IDPhotoSpec& s = entry("35 \u00D7 45 mm");
    const IDPhotoResult plain = syncWait(studio.render(scene, s, IDPhotoBackground::white, false, {}, 300));
    EXPECT_FALSE(plain.faceDetected);
    EXPECT_FALSE(plain.backgroundReplaced);
    EXPECT_EQ(plain.pixelSize, (SizeF{413, 531}));
    // Offset and scale act on a measured head. With no face they are ignored, so the output
    // matches the unadjusted render byte for byte.
    const IDPhotoResult adjusted = syncWait(studio.render(scene, s, IDPhotoBackground::white, false, {0.3, 2}, 300));
    EXPECT_EQ(adjusted.imageData, plain.imageData);

    // The opposite mix: a face is found and used for framing, but the background stays. The
    // corner's green value may differ by 12 because the picture has been through JPEG compression.
    const IDPhotoResult kept =
        syncWait(studio.render(portrait, s, IDPhotoBackground::keepOriginal, false, {}, 300));
    EXPECT_TRUE(kept.faceDetected);
    EXPECT_FALSE(kept.backgroundReplaced);
    const auto photo = imaging::decode(kept.imageData).value();
    EXPECT_NEAR(static_cast<int>((photo.at(3, 3) >> 8) & 0xFF), (test::vision::kPortraitBackground >> 8) & 0xFF, 12);
}

TEST_F(PortraitStudioTest, PrintSheetsHoldTheCopiesAtTheirSize)
{
    const IDPhotoSpec& s = entry("35 \u00D7 45 mm");
    const IDPhotoResult photo = syncWait(studio.render(portrait, s, IDPhotoBackground::white, false, {}, 300));

    const auto sheet = syncWait(studio.printSheet(photo.imageData, s, PaperSize::a4, "ID sheet", 2, 5));
    EXPECT_EQ(sheet.filename(), "ID sheet.pdf");
    EXPECT_EQ(test::pageCount(sheet), 1);
    EXPECT_NE(test::pageSizeLine(sheet).find("595 x 842 pts"), std::string::npos);
    const auto images = test::listedImages(sheet);
    ASSERT_EQ(images.size(), 30u);
    EXPECT_EQ(images[0].encoding, "jpeg");
    // Pixels divided by pixels per inch give inches, and times 25.4 the printed width, so this
    // checks the size on paper whatever the photo's resolution.
    EXPECT_NEAR(images[0].width / images[0].xPPI * 25.4, 35, 0.2);

    // A pack differs from a sheet in its first page, which holds a single photo; the further
    // copies follow on page two.
    const auto pack = syncWait(studio.printPack(photo.imageData, s, PaperSize::letter, "ID pack", 2, 5));
    EXPECT_EQ(test::pageCount(pack), 2);
    const auto packed = test::listedImages(pack);
    ASSERT_FALSE(packed.empty());
    EXPECT_EQ(packed[0].page, 1);
    EXPECT_EQ(std::count_if(packed.begin(), packed.end(), [](const auto& i) { return i.page == 1; }), 1);
    EXPECT_EQ(test::runTool({"qpdf", "--check", pack.string()}).exitCode, 0);

    EXPECT_THROW(syncWait(studio.printSheet(Bytes{'n', 'o'}, s, PaperSize::a4, "bad", 2, 5)), ImagePipelineFailure);
    // Unreadable photo data must throw before a PDF is left behind, so no file with that title may
    // exist beside the good sheet.
    EXPECT_FALSE(std::filesystem::exists(sheet.parent_path() / "bad.pdf"));
}

}  // namespace
}  // namespace quillo::capture
