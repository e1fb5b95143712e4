#include "quillo/capture/DocumentDetector.h"

#include "quillo/capture/ImagePipeline.h"

#include "platform/vision/RectangleDetection.h"

#include "PhotoProbe.h"

#include "platform/concurrency/Spawn.h"
#include "tests/platform/vision/fixtures/DocumentPhotos.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace quillo::capture {
namespace {

using concurrency::syncWait;

constexpr double kTolerance = 0.01;  // of the picture's side, per corner

const double kSkewed[4][2] = {{0.22, 0.12}, {0.81, 0.18}, {0.86, 0.9}, {0.14, 0.84}};

void expectCorners(const DetectedQuad& quad, const double (&want)[4][2], double tolerance)
{
    const auto corners = quad.corners();
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(corners[i].x, want[i][0], tolerance);
        EXPECT_NEAR(corners[i].y, want[i][1], tolerance);
    }
}

std::optional<DetectedQuad> detect(const std::vector<std::uint8_t>& data, std::optional<double> aspect = std::nullopt)
{
    return syncWait(DocumentDetector::shared().detect(data, aspect));
}

// A quad's corners in the photo fixtures' terms.
std::optional<test::vision::Corners> cornersOf(const std::optional<DetectedQuad>& quad)
{
    if (!quad)
        return std::nullopt;
    test::vision::Corners corners;
    const auto points = quad->corners();
    for (std::size_t i = 0; i < 4; ++i)
        corners[i] = {points[i].x, points[i].y};
    return corners;
}

// The corners the detector finds.
std::optional<test::vision::Corners> detectedCorners(
    const std::vector<std::uint8_t>& data, std::optional<double> aspect = std::nullopt)
{
    return cornersOf(detect(data, aspect));
}

TEST(DocumentDetector, FindsAndFlattensAPageInPerspective)
{
    const auto photo = test::pageInPerspective(600, 800, kSkewed);
    const auto quad = detect(photo);
    ASSERT_TRUE(quad);
    expectCorners(*quad, kSkewed, kTolerance);

    const auto flat = syncWait(DocumentDetector::shared().flatten(photo, *quad));
    const auto s = test::measure(flat);
    // The straightened size comes from the longer of each pair of edges, so a
    // strong perspective leaves the proportions a few per cent off.
    EXPECT_NEAR(static_cast<double>(s.width) / s.height, 1050.0 / 1485, 0.06);
    EXPECT_GT(test::similarity(flat, test::flatPage(1050, 1485)), 0.8);
    EXPECT_EQ(imageOrientation(flat), 1);
}

TEST(DocumentDetector, WorksInTheUprightPictureOfATaggedPhoto)
{
    // Stored landscape with tag 6, as a phone held upright takes it.
    const auto photo = test::pageInPerspective(600, 800, kSkewed, 6);
    EXPECT_EQ(imageOrientation(photo), 6);
    const auto quad = detect(photo);
    ASSERT_TRUE(quad);
    expectCorners(*quad, kSkewed, kTolerance);
    const auto flat = syncWait(DocumentDetector::shared().flatten(photo, *quad));
    EXPECT_GT(test::similarity(flat, test::flatPage(1050, 1485)), 0.8);
}

TEST(DocumentDetector, RecoversAPageWarpedByAnOutsideTool)
{
    if (!test::haveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    test::TestHome home;
    const auto flatFile = home.path() / "flat.jpg";
    const auto warpedFile = home.path() / "warped.jpg";
    const auto flat = test::flatPage(600, 848);
    std::ofstream(flatFile, std::ios::binary).write(reinterpret_cast<const char*>(flat.data()), static_cast<std::streamsize>(flat.size()));
    // Page corners moved inwards by hand-picked amounts on a dark canvas 900 × 1100.
    const auto result = test::runTool({"convert", flatFile.string(), "-background", "#30343c", "-gravity", "center",
                                       "-extent", "900x1100", "-virtual-pixel", "background", "-distort",
                                       "Perspective",
                                       "150,126 190,160  750,126 700,120  750,974 780,990  150,974 110,940",
                                       warpedFile.string()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::ifstream in(warpedFile, std::ios::binary);
    const std::vector<std::uint8_t> warped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto quad = detect(warped);
    ASSERT_TRUE(quad);
    const double want[4][2] = {{190.0 / 900, 160.0 / 1100}, {700.0 / 900, 120.0 / 1100}, {780.0 / 900, 990.0 / 1100},
                               {110.0 / 900, 940.0 / 1100}};
    expectCorners(*quad, want, 0.012);
    const auto straight = syncWait(DocumentDetector::shared().flatten(warped, *quad));
    EXPECT_GT(test::similarity(straight, flat), 0.8);
}

TEST(DocumentDetector, AnExpectedShapePrefersTheLargestFit)
{
    // A passport page (0.704) in a photo: found by the shape search.
    const double passport[4][2] = {{0.2, 0.25}, {0.8, 0.25}, {0.8, 0.25 + 0.6 * 0.75 / 0.704}, {0.2, 0.25 + 0.6 * 0.75 / 0.704}};
    const auto photo = test::pageInPerspective(600, 800, passport);
    const auto quad = detect(photo, 0.704);
    ASSERT_TRUE(quad);
    EXPECT_NEAR(quad->topLeft.x, 0.2, kTolerance);
    // A card is far from that shape: nothing is returned.
    EXPECT_FALSE(detect(photo, 3.2));
}

TEST(DocumentDetector, NotAnImage)
{
    const std::vector<std::uint8_t> junk{'j', 'u', 'n', 'k'};
    EXPECT_FALSE(detect(junk));
    std::optional<ImagePipelineError> error;
    try {
        syncWait(DocumentDetector::shared().flatten(junk, DetectedQuad{{0, 0}, {1, 0}, {1, 1}, {0, 1}, 1}));
    } catch (const ImagePipelineFailure& failure) {
        error = failure.code;
    }
    EXPECT_EQ(error, ImagePipelineError::unreadableImage);
    EXPECT_EQ(syncWait(DocumentDetector::shared().detectAndFlatten(junk)), junk);
}

TEST(DocumentDetector, APageFillingTheWholePhotoIsNotADocument)
{
    const auto photo = test::flatPage(600, 800);
    EXPECT_FALSE(detect(photo));
    EXPECT_EQ(syncWait(DocumentDetector::shared().detectAndFlatten(photo)), photo);
    // The image's own corners flatten to the whole picture.
    const auto whole = syncWait(DocumentDetector::shared().flatten(photo, DetectedQuad{{0, 0}, {1, 0}, {1, 1}, {0, 1}, 1}));
    const auto s = test::measure(whole);
    EXPECT_EQ(s.width, 600);
    EXPECT_EQ(s.height, 800);
}

struct SetResult {
    int pages = 0;
    int hits = 0;
    int imprecise = 0;  // outlines found 2 to 5 % off the page
    std::string table;  // a line a picture
};

// Runs the still detector over a set, expecting no wrong outline.
SetResult detectAll(const std::vector<test::vision::DocumentPhotoCase>& set)
{
    namespace fixture = test::vision;
    SetResult result;
    std::ostringstream table;
    for (const auto& c : set) {
        const auto photo = fixture::documentPhoto(c);
        const std::optional<test::vision::Corners> found = detectedCorners(photo.jpeg);
        fixture::OutlineError error;
        const auto verdict = fixture::judge(photo, found, &error);
        EXPECT_NE(verdict, fixture::Verdict::wrong) << c.name << ": corner error " << error.corner << ", IoU " << error.iou;
        result.pages += photo.corners ? 1 : 0;
        result.hits += verdict == fixture::Verdict::hit ? 1 : 0;
        result.imprecise += verdict == fixture::Verdict::imprecise ? 1 : 0;
        table << c.name << ": " << fixture::verdictName(verdict) << " (" << error.corner << ", " << error.iou << ")\n";
    }
    result.table = table.str();
    return result;
}

// A scene of the sets picked by name, and why it is in a test's table.
struct NamedScene {
    const char* name;
    const char* why;
};

// Runs `check` on the photo of each named scene, traced with its name and why.
template <typename Check>
void forEachNamedScene(std::initializer_list<NamedScene> scenes, Check check)
{
    for (const auto& c : scenes) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.why);
        const auto named = test::vision::sceneNamed(c.name);
        EXPECT_TRUE(named) << "no scene of that name";
        if (named)
            check(test::vision::scenePhoto(*named));
    }
}

// The page detected in a scene's photo lies within 2 % of the diagonal of
// the truth, with an IoU of 0.90 or more.
void expectPageFound(const test::vision::ScenePhoto& scene)
{
    test::vision::OutlineError error;
    EXPECT_EQ(test::vision::judge(scene.photo, detectedCorners(scene.photo.jpeg, scene.expectedAspect), &error),
              test::vision::Verdict::hit)
        << "corner error " << error.corner << ", IoU " << error.iou;
}

// Each named card scene, its aspect given as the card mode gives it, is
// found within half a per cent of the diagonal: the card itself, not only
// near it.
void expectCardsBorderWithinHalfAPerCent(std::span<const char* const> names)
{
    namespace fixture = test::vision;
    for (const std::string name : names) {
        SCOPED_TRACE(name);
        const auto c = fixture::sceneNamed(name);
        ASSERT_TRUE(c);
        const auto scene = fixture::scenePhoto(*c);
        ASSERT_TRUE(scene.expectedAspect);
        const std::optional<test::vision::Corners> found = detectedCorners(scene.photo.jpeg, scene.expectedAspect);
        fixture::OutlineError error;
        EXPECT_EQ(fixture::judge(scene.photo, found, &error), fixture::Verdict::hit)
            << "corner error " << error.corner << ", IoU " << error.iou;
        EXPECT_LE(error.corner, 0.005);
    }
}

TEST(DocumentDetector, AnIdentityCardsBorderWinsOverItsHeaderBandAndPhotoBox)
{
    if (!test::vision::sceneTexturesInstalled())
        GTEST_SKIP() << "the textures of gimp-data are not installed (scripts/setup installs them)";
    // Cards with a dark header band and a dark photo box. Each was once cut
    // at the band's lower edge, found as a rectangle hugging the picture's
    // border, or had the side along its band tilted onto the band's inner
    // edge (0.8 to 1.5 % off).
    static const char* const names[] = {
        "ID card 1 on Stone/granite1", // a band as dark as the stone
        "ID card 5 on Wood/corkboard, curled", // on cork
        "ID card 1 on Stone/pink_marble, barrel", // of the held-out scenes
        "ID card 3 on Wood/parque1", // of the held-out scenes
        "ID card 4 on Animal/leather, barrel", // the band's side tilted
        "ID card 1 on Food/java (shape)", // the band's side tilted
        "ID card 8 on Wood/parque2 (shape), JPEG 50", // the band's side tilted
        "card 11 on Wood/wood3, JPEG 50", // the band's side tilted
    };
    expectCardsBorderWithinHalfAPerCent(names);
}

TEST(DocumentDetector, ABusinessCardsBorderWinsOverItsFooterBand)
{
    if (!test::vision::sceneTexturesInstalled())
        GTEST_SKIP() << "the textures of gimp-data are not installed (scripts/setup installs them)";
    // Light cards with a coloured footer band, of the held-out card scenes:
    // the first had its side along the band tilted onto the band's inner
    // edge (0.75 % off).
    static const char* const names[] = {
        "card 6 on Paper/crinklepaper, JPEG 50",
        "card 1 on Wood/pine, blurred",
        "card 10 on Wood/walnut, JPEG 50",
    };
    expectCardsBorderWithinHalfAPerCent(names);
}

TEST(DocumentDetector, FindsACardByItsSidesWhereNoTracedShapeHoldsIt)
{
    if (!test::vision::sceneTexturesInstalled())
        GTEST_SKIP() << "the textures of gimp-data are not installed (scripts/setup installs them)";
    // Bank cards, dark, coloured or pale grey, turned each its own way on
    // grained wood, a coarse walnut and crinkled paper, and ID cards on
    // veined marble, a chocolate swirl and parquet: none was traced whole
    // (the grain runs into a dark card's border, a pale one steps from pale
    // paper in colour more than in level, an ID card's photo box or paper
    // part was the only shape traced), and nothing was found.
    static const char* const names[] = {
        "card 5 on Wood/wood3",               // green on a grained board
        "card 4 on Wood/walnut",              // black on coarse walnut, held out
        "card 12 on Paper/crinklepaper",      // pale grey on crinkled paper, held out
        "ID card 3 on Stone/marble3, JPEG 50", // its photo box was taken for it, then weighed down
        "ID card 1 on Food/choc_swirl (shape), JPEG 50", // its header band's border lost in the swirl, held out
        "ID card 3 on Wood/parque3 (shape), curled",     // the same on parquet, held out
    };
    expectCardsBorderWithinHalfAPerCent(names);
}

TEST(DocumentDetector, PlacesACardsSidePastTheFrameByItsAspect)
{
    if (!test::vision::sceneTexturesInstalled())
        GTEST_SKIP() << "the textures of gimp-data are not installed (scripts/setup installs them)";
    // Cards slid until a whole side lies past the frame, or a corner does:
    // the side seen across them and the two running out of the frame give
    // the card, its hidden side placed where the running sides have the
    // card's aspect to its mean width. None was found before.
    forEachNamedScene({
        { "card past the frame 1 on Wood/wood1", "a side out, on a grained board" },
        { "card past the frame 5 on Wood/wood3", "the same on another board" },
        { "card past the frame 9 on Animal/leather", "on leather" },
        { "card past the frame 8 on Stone/slate, barrel", "on slate, through a barrel lens" },
        { "card past the frame 2 on Stone/rock, barrel", "held out: on rock, through a barrel lens" },
    }, [](const test::vision::ScenePhoto& scene) {
        ASSERT_TRUE(scene.expectedAspect);
        expectPageFound(scene);
    });
}

TEST(DocumentDetector, ShowsNoCardTheFrameCutsShortNorABoxPrintedOnIt)
{
    namespace fixture = test::vision;
    if (!fixture::sceneTexturesInstalled())
        GTEST_SKIP() << "the textures of gimp-data are not installed (scripts/setup installs them)";
    // ID cards (a header band and a photo box), business cards (a footer
    // band) and bank cards, alone or slid past the frame, on grained and
    // smooth surfaces, their aspect given: where the card is not found,
    // nothing is shown, never its photo box (as smooth as print round it,
    // though its colour be one a busy surface shows) nor its part inside
    // the frame (short of the card's aspect across the side the frame cuts).
    int scenes = 0, cut = 0, found = 0;
    for (const bool heldOut : {false, true})
        for (const auto& c : fixture::cardScenePhotoSet(heldOut)) {
            const auto scene = fixture::scenePhoto(c);
            ASSERT_TRUE(scene.expectedAspect);
            fixture::OutlineError error;
            const auto verdict = fixture::judge(scene.photo, detectedCorners(scene.photo.jpeg, scene.expectedAspect), &error);
            EXPECT_TRUE(verdict == fixture::Verdict::hit || verdict == fixture::Verdict::missed)
                << c.name << ": " << fixture::verdictName(verdict) << ", corner error " << error.corner << ", IoU " << error.iou;
            ++scenes;
            cut += c.kind == fixture::SceneKind::cardPastTheFrame ? 1 : 0;
            found += verdict == fixture::Verdict::hit ? 1 : 0;
        }
    // Both kinds are in the table, and it is not passed by finding nothing.
    EXPECT_GE(cut, 10);
    EXPECT_GT(scenes, cut + 10);
    EXPECT_GE(found, scenes / 3);
}

TEST(DocumentDetector, DropsAnOutlineLikelierWrongThanRight)
{
    namespace fixture = test::vision;
    if (!fixture::sceneTexturesInstalled())
        GTEST_SKIP() << "the textures of gimp-data are not installed (scripts/setup installs them)";
    // Scenes whose best outline is wrong, each for a reason its confidence
    // now weighs: the app is told nothing was found (the crop then starts
    // from the whole picture), and a detector keeping every outline still
    // sees it, below the floor.
    DocumentDetector everyOutline(0.0f);
    int scenes = 0, weighed = 0;
    forEachNamedScene({
        { "business card 3 on Stone/slate, JPEG 50", "cut at its footer band: the card's sides run on past the cut" },
        { "business card 1 on Stone/stone33, curled", "the same, held out" },
        { "business card 5 on Wood/wood1, curled",
          "cut at an orange band on orange wood: past the cut, flat print inside, the board's grain outside" },
        { "a side out of the frame 1 on Stone/slate", "a band across the page: its sides run on past it" },
        { "overlapping sheets 5 on Stone/marble3, curled", "both sheets in one shape: a corner far from square" },
        { "ID card 2 on Wood/bark, curled", "held out: its sides' ratio is off the card's" },
        { "half off a table 2 on Stone/rock, blurred",
          "held out: a line across the page near the frame, the page's sides running on past it to the border" },
    }, [&](const fixture::ScenePhoto& scene) {
        ++scenes;
        EXPECT_FALSE(detect(scene.photo.jpeg, scene.expectedAspect));
        if (!scene.expectedAspect) {
            EXPECT_EQ(syncWait(DocumentDetector::shared().detectAndFlatten(scene.photo.jpeg)), scene.photo.jpeg);
        }
        // The outline the floor drops, when the search finds one at all.
        const auto raw = syncWait(everyOutline.detect(scene.photo.jpeg, scene.expectedAspect));
        if (!raw)
            return;
        ++weighed;
        EXPECT_LT(raw->confidence, vision::kSureOutline);
        EXPECT_EQ(fixture::judge(scene.photo, cornersOf(raw)), fixture::Verdict::wrong);
    });
    // Some of them give no outline at all now, even with no floor.
    EXPECT_GE(weighed, scenes - 2);
}

TEST(DocumentDetector, KeepsEveryRightOutlineOfTheHeldOutScenesAboveTheFloor)
{
    namespace fixture = test::vision;
    if (!fixture::sceneTexturesInstalled())
        GTEST_SKIP() << "the textures of gimp-data are not installed (scripts/setup installs them)";
    // Every page found within 2 % of the diagonal in the scenes the floor
    // was not set on (other textures and seeds: overlapping sheets, cards,
    // spot lights, pages held by a hand or half off a table among them) is
    // sure enough to be shown. bench/capture checks the tuned scenes too.
    DocumentDetector everyOutline(0.0f);
    int right = 0;
    for (const auto& set : {fixture::scenePhotoSet(true), fixture::lightScenePhotoSet(true)})
        for (const auto& c : set) {
            const auto scene = fixture::scenePhoto(c);
            const auto raw = syncWait(everyOutline.detect(scene.photo.jpeg, scene.expectedAspect));
            if (!raw || fixture::judge(scene.photo, cornersOf(raw)) != fixture::Verdict::hit)
                continue;
            ++right;
            EXPECT_GE(raw->confidence, vision::kSureOutline) << c.name;
        }
    EXPECT_GE(right, 25);
}

TEST(DocumentDetector, FindsThePageWhereTheLightFallsUnevenly)
{
    namespace fixture = test::vision;
    if (!fixture::sceneTexturesInstalled())
        GTEST_SKIP() << "the textures of gimp-data are not installed (scripts/setup installs them)";
    // Scenes whose page was lost to the light: once only outlines cut short
    // of it, or none sure enough to show, were found. With the light evened
    // out the page itself is found, and is sure.
    forEachNamedScene({
        { "spot light 2 on Animal/leather, blurred", "cut at a printed band where the spot's light falls off" },
        { "bright architecture 3 on Animal/leather, JPEG 50", "the page lost among a bright building's facades" },
    }, expectPageFound);
}

TEST(DocumentDetector, FindsAnOpenBookByItsOuterCornersWhileItsPagesBow)
{
    namespace fixture = test::vision;
    if (!fixture::sceneTexturesInstalled())
        GTEST_SKIP() << "the textures of gimp-data are not installed (scripts/setup installs them)";
    // Open books whose top and bottom sides bow by 1.5 to 5 % of the
    // diagonal, away from the lines between the corners: nothing was found
    // in any of them. The spread is found by its outer corners, which is
    // what the book mode splits at the middle.
    forEachNamedScene({
        { "book spread 2 on Fabric/burlap, blurred", "both pages bulging on cloth, blurred" },
        { "book spread 3 on Wood/walnut, JPEG 50", "bulging on dark wood, JPEG 50" },
        { "book spread 5 on Stone/granite1, curled", "bulging on granite" },
        { "book spread 1 on Food/java (shape)", "bulging on coffee beans" },
        { "book spread 4 on Wood/wood4 (shape), barrel", "bulging, with barrel distortion" },
        { "book spread 1 on Wood/parque3 (shape), JPEG 50", "held out: on parquet, JPEG 50" },
        { "book spread 4 on Wood/burlwood (shape)", "held out: on burl wood" },
        { "bulging spread 8 on Animal/leather, barrel", "one page bowing more than the other, on leather" },
        { "bulging spread 7 on Wood/parque1, barrel", "held out: on parquet, barrel" },
    }, expectPageFound);
}

TEST(DocumentDetector, FindsAPageMostlyCoveredByADarkPhotographFromThePhotographsBox)
{
    namespace fixture = test::vision;
    if (!fixture::sceneTexturesInstalled())
        GTEST_SKIP() << "the textures of gimp-data are not installed (scripts/setup installs them)";
    // A dark photograph fills most of a page on light marble; the page's
    // margins are a few levels darker than the lit stone, and its foot holds
    // text under the photograph. Only the photograph's box stood out, and
    // nothing was found. The page is found from that box, its sides sought
    // outwards in the margins.
    forEachNamedScene({
        { "dark photo on a page 1 on Wood/walnut", "a walnut-dark photograph" },
        { "dark photo on a page 4 on Wood/wood1, barrel", "a wood-dark photograph, with barrel distortion" },
    }, expectPageFound);
}

TEST(DocumentDetector, PutsThePageRoundADarkPhotographOnItsMarginsFaintBorder)
{
    namespace fixture = test::vision;
    if (!fixture::sceneTexturesInstalled())
        GTEST_SKIP() << "the textures of gimp-data are not installed (scripts/setup installs them)";
    // The page's sides placed in the margins round the photograph lay a few
    // pixels off the margins' faint border on veined stone, and the page was
    // not taken; moved onto the steps there, it is.
    forEachNamedScene({
        { "dark photo on a page 5 on Stone/marble3, curled", "a veined stone photographed, the page curled" },
        { "dark photo on a page 2 on Stone/stone33", "held out: a stone photographed" },
    }, expectPageFound);
    // Photographed boards: one plank is a dark box too, and the sides moved
    // onto the steps round it make a page whose margin on one side is the
    // next plank. No outline is shown, even below the floor.
    DocumentDetector everyOutline(0.0f);
    forEachNamedScene({
        { "dark photo on a page 3 on Wood/pine, blurred", "held out: a page round one plank" },
    }, [&](const fixture::ScenePhoto& scene) {
        const auto raw = syncWait(everyOutline.detect(scene.photo.jpeg, scene.expectedAspect));
        fixture::OutlineError error;
        EXPECT_NE(fixture::judge(scene.photo, cornersOf(raw), &error),
                  fixture::Verdict::wrong)
            << "corner error " << error.corner << ", IoU " << error.iou;
    });
}

TEST(DocumentDetector, ShowsNoWrongOutlineOfAWhitePageUnderUnevenLight)
{
    namespace fixture = test::vision;
    if (!fixture::sceneTexturesInstalled())
        GTEST_SKIP() << "the textures of gimp-data are not installed (scripts/setup installs them)";
    // A white page on white desks of paper, pale stone and fibres under a
    // tinted spot light (at a corner, a side, the middle or off the page)
    // and a window's fall of light: wherever the page is shown, it is the
    // page, within 2 % of the diagonal; the held-out desks were not tuned on.
    struct Case {
        const char* set;
        std::vector<fixture::ScenePhotoCase> scenes;
    };
    const Case cases[] = {
        {"tuned", fixture::lightScenePhotoSet(false)},
        {"held out", fixture::lightScenePhotoSet(true)},
    };
    for (const auto& [set, scenes] : cases) {
        int hits = 0;
        for (const auto& c : scenes) {
            SCOPED_TRACE(std::string(set) + ": " + c.name);
            const auto scene = fixture::scenePhoto(c);
            fixture::OutlineError error;
            const auto verdict = fixture::judge(scene.photo, detectedCorners(scene.photo.jpeg), &error);
            EXPECT_TRUE(verdict == fixture::Verdict::hit || verdict == fixture::Verdict::missed)
                << fixture::verdictName(verdict) << ": corner error " << error.corner << ", IoU " << error.iou;
            hits += verdict == fixture::Verdict::hit ? 1 : 0;
        }
        // Most are found: a page lost to the light is the fault this guards.
        EXPECT_GE(hits, 0.7 * static_cast<double>(scenes.size())) << set;
    }
}

TEST(DocumentDetector, FindsThePageInPhotosOfEverySurface)
{
    // Every page of the set within 2 % of the diagonal, and never an outline
    // where it is wrong.
    const auto result = detectAll(test::vision::documentPhotoSet());
    EXPECT_GE(result.pages, 40);
    EXPECT_EQ(result.hits, result.pages) << result.table;
}

TEST(DocumentDetector, NeverOutlinesTheWrongShapeOnWhiteTablesAndBusyPrints)
{
    // Tables a few levels below the paper, veined stone, a white weave,
    // newspapers and printed cloths: a page there may be missed (bench/capture
    // counts how many are found), but every outline found lies within 2 % of
    // the diagonal of the page, and none is found on the surfaces alone.
    const auto result = detectAll(test::vision::hardBackgroundSet());
    EXPECT_EQ(result.pages, 24);
    EXPECT_EQ(result.imprecise, 0) << result.table;
}

}  // namespace
}  // namespace quillo::capture
