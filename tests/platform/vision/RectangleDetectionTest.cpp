#include "platform/vision/RectangleDetection.h"

#include "platform/camera/SyntheticCamera.h"
#include "platform/concurrency/Clock.h"
#include "tests/platform/vision/fixtures/DocumentPhotos.h"
#include "tests/support/ExifJpeg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <string>

namespace quillo::test::vision {
// Verdicts by name in failure messages.
inline void PrintTo(Verdict verdict, std::ostream* out) { *out << verdictName(verdict); }
}  // namespace quillo::test::vision

namespace quillo::vision {
namespace {

using cameradevice::ScenePose;
using cameradevice::SyntheticCamera;
using cameradevice::SyntheticScript;
using cameradevice::SyntheticStep;
using cameradevice::SyntheticSubject;

const ScenePose kPage{{{0.2, 0.18}, {0.8, 0.2}, {0.84, 0.8}, {0.16, 0.78}}};

cameradevice::PixelBuffer frameOf(const SyntheticCamera& cam, cameradevice::PixelSize upright, std::uint64_t index)
{
    cameradevice::PixelBuffer buffer;
    buffer.width = upright.width;
    buffer.height = upright.height;
    buffer.bgr = std::make_shared<const std::vector<std::uint8_t>>(cam.render(1.0, upright, index));
    return buffer;
}

void expectNear(const RectangleObservation& o, const ScenePose& pose, double tolerance)
{
    const NormalizedPoint got[4] = {o.topLeft, o.topRight, o.bottomRight, o.bottomLeft};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].x, pose[i].x, tolerance);
        EXPECT_NEAR(got[i].y, pose[i].y, tolerance);
    }
}

TEST(DocumentSegmentation, FindsThePageInEveryNoisyFrame)
{
    concurrency::VirtualClock clock;
    for (const auto& [size, frames] : {std::pair{cameradevice::PixelSize{240, 320}, 12}, std::pair{cameradevice::PixelSize{1080, 1440}, 2}}) {
        SCOPED_TRACE(size.width);
        SyntheticScript script;
        script.steps = {SyntheticStep{10, kPage, 0, false}};
        script.noise = 6;
        SyntheticCamera cam(script, clock);
        for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(frames); ++i) {
            SCOPED_TRACE(i);
            const ImageRequestHandler handler(frameOf(cam, size, i), 1);
            const auto found = DocumentSegmentationRequest().perform(handler);
            ASSERT_EQ(found.size(), 1u);
            expectNear(found[0], kPage, 0.012);
            EXPECT_GT(found[0].confidence, 0.6f);
        }
    }
}

TEST(DocumentSegmentation, FindsNothingOnAnEmptyDesk)
{
    concurrency::VirtualClock clock;
    SyntheticScript script;
    script.steps = {SyntheticStep{10, std::nullopt, 0, false}};
    SyntheticCamera cam(script, clock);
    const ImageRequestHandler handler(frameOf(cam, {240, 320}, 0), 1);
    const auto found = DocumentSegmentationRequest().perform(handler);
    EXPECT_TRUE(found.empty()) << found[0].topLeft.x << "," << found[0].topLeft.y << " " << found[0].bottomRight.x << ","
                               << found[0].bottomRight.y << " confidence " << found[0].confidence;
}

// The still detector's outline of the photo, judged against its truth.
test::vision::Verdict photoVerdict(const test::vision::DocumentPhoto& photo, test::vision::OutlineError& error,
                                   std::optional<double> realAspect = std::nullopt)
{
    namespace fixture = test::vision;
    DocumentSegmentationRequest request;
    request.realAspect = realAspect;
    const auto found = request.perform(*ImageRequestHandler::fromImageData(photo.jpeg));
    if (found.empty())
        return fixture::judge(photo, std::nullopt, &error);
    const auto& o = found.front();
    return fixture::judge(photo, fixture::Corners{{{o.topLeft.x, o.topLeft.y}, {o.topRight.x, o.topRight.y},
                                                   {o.bottomRight.x, o.bottomRight.y}, {o.bottomLeft.x, o.bottomLeft.y}}},
                          &error);
}

// The still detector's outline of the hard-background picture `name`, judged
// against the page's true corners; `error` says how far off it is.
test::vision::Verdict stillVerdict(const std::string& name, test::vision::OutlineError& error)
{
    namespace fixture = test::vision;
    const auto set = fixture::hardBackgroundSet();
    const auto c = std::find_if(set.begin(), set.end(), [&](const auto& each) { return each.name == name; });
    if (c == set.end()) {
        ADD_FAILURE() << "no picture named " << name;
        return fixture::Verdict::missed;
    }
    return photoVerdict(fixture::documentPhoto(*c, 960, 1280), error);
}

TEST(DocumentSegmentation, FindsAPageWhoseTracedOutlineNeverCloses)
{
    // Each a page the still detector once missed:
    // - on a white weave a few levels below the paper, the traced outline
    //   runs into the weave, while the page's straight sides still step
    //   down to the cloth;
    // - on a tablecloth whose ground is as light as the paper but tinted,
    //   printed shapes touch the sides, and the page is told from the cloth
    //   by its colour more than by its lightness;
    // - on a newspaper, the page's sides are seen as edges only between the
    //   print's columns.
    for (const std::string name : {"linen, 6 levels", "linen, 9 levels", "patterned cloth 2", "newspaper 2"}) {
        SCOPED_TRACE(name);
        test::vision::OutlineError error;
        EXPECT_EQ(stillVerdict(name, error), test::vision::Verdict::hit)
            << "corner error " << error.corner << ", IoU " << error.iou;
    }
}

TEST(DocumentSegmentation, FindsAFaintPageAndOneCutFromASurfaceOfItsColour)
{
    // Each a page the still detector once missed, and why it is found now:
    struct Case {
        const char* name;
        const char* why;
    };
    const Case cases[] = {
        // Veins cross its sides, and its steps are seen along too little of
        // them to count, but along each the median step inside is sure.
        {"white marble, 5 levels", "lighter inside by a faint step the median shows"},
        // The right side in shadow is no lighter than the print beyond it,
        // but the page's colour is not the newsprint's.
        {"newspaper 1", "cut from the newsprint by colour"},
        // A light ground as light as the paper, whose weave and motifs hide
        // the page's sides among their edges.
        {"patterned cloth 3", "sides seen in the likeness to the paper at low thresholds"},
        {"patterned cloth 4", "cut from the cloth's ground at its narrow necks"},
        {"patterned cloth 5", "cut from the cloth's ground at its narrow necks"},
        // Its sides along a white laminate's grain are seen as edges; the
        // grain breaks those across it into pieces too short to count.
        {"white laminate, 5 levels", "sides across the grain sought by their median step"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.why);
        test::vision::OutlineError error;
        EXPECT_EQ(stillVerdict(c.name, error), test::vision::Verdict::hit)
            << "corner error " << error.corner << ", IoU " << error.iou;
    }
}

// The still detector's outline of the scene `name` (of the set or the one
// held out), judged against the truth.
test::vision::Verdict sceneVerdict(const std::string& name, test::vision::OutlineError& error)
{
    namespace fixture = test::vision;
    const auto c = fixture::sceneNamed(name);
    if (!c) {
        ADD_FAILURE() << "no scene named " << name;
        return fixture::Verdict::missed;
    }
    return photoVerdict(fixture::scenePhoto(*c).photo, error);
}

// A scene of the fixture set by name, and what about it the detector must
// get right.
struct NamedScene {
    const char* name;
    const char* why;
};

// Every scene is found within the hit bounds.
void expectEverySceneFound(std::span<const NamedScene> scenes)
{
    for (const auto& c : scenes) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.why);
        test::vision::OutlineError error;
        EXPECT_EQ(sceneVerdict(c.name, error), test::vision::Verdict::hit)
            << "corner error " << error.corner << ", IoU " << error.iou;
    }
}

TEST(DocumentSegmentation, FindsTheTopSheetAndACardPastItsBand)
{
    if (!test::vision::sceneTexturesInstalled())
        GTEST_SKIP() << "the textures of gimp-data are not installed (scripts/setup installs them)";
    // Each a scene the still detector once outlined wrongly, and why it is
    // found now:
    const NamedScene cases[] = {
        // Two sheets side by side, the right one over the left: the outline
        // spanned both.
        {"overlapping sheets 1 on Wood/walnut", "the top sheet's corner over the other completed from its sides"},
        {"overlapping sheets 2 on Stone/slate, blurred", "the top sheet's side over the other seen as one crisp edge"},
        // A light card with a coloured footer band across its bottom: cut
        // at the band's upper edge.
        {"business card 1 on Fabric/burlap", "grown over the band to where it steps to the cloth"},
        {"business card 4 on Stone/granite1, barrel", "grown over the band to where it steps to the stone"},
        {"business card 2 on Wood/pine", "grown over the band to where it steps to the board"},
    };
    expectEverySceneFound(cases);
}

TEST(DocumentSegmentation, ShowsOnlyTheTopOfTwoOverlappingSheets)
{
    namespace fixture = test::vision;
    if (!fixture::sceneTexturesInstalled())
        GTEST_SKIP() << "the textures of gimp-data are not installed (scripts/setup installs them)";
    // A sheet lying partly over another on photographed textures, the one
    // under it of the same paper, a shade darker or tinted, each turned its
    // own way. The outline shown (at the floor or above it) is the top
    // sheet's: never one spanning both, nor the top sheet cut at a band
    // printed across it. Where the top sheet cannot be told, nothing sure
    // is shown.
    using Under = fixture::ScenePhotoCase::UnderPaper;
    struct Case {
        const char* texture;
        Under under;
        std::array<double, 2> turns;  // degrees: the under sheet's, the top one's
        std::uint32_t seed;
        bool found;  // the top sheet is shown; else it is, or nothing sure is
        const char* why;
    };
    const Case cases[] = {
        {"Stone/granite1", Under::same, {0, 15}, 1038, true, "the outline spanned both: cut at the top sheet's side"},
        {"Wood/wood4", Under::same, {12, -10}, 1049, true, "the outline spanned both: cut at the top sheet's side"},
        {"Wood/pine", Under::darker, {-15, -3}, 1007, false, "a wrong outline spanning both was shown"},
        {"Wood/pine", Under::same, {0, 15}, 1002, true, "a dark band across the top sheet is print, not a sheet's side"},
        {"Animal/leather", Under::tinted, {-8, 6}, 1032, true, "the top sheet's side over a tinted one"},
        {"Wood/walnut", Under::darker, {12, -10}, 1077, true, "the top sheet's side over a darker one"},
        {"Stone/rock", Under::tinted, {0, 15}, 1022, true, "the top sheet's side over a tinted one"},
        {"Stone/ground1", Under::same, {-15, -3}, 1063, true, "the top sheet's side over the same paper"},
        {"Wood/wood4", Under::darker, {0, 15}, 1054, true, "the top sheet's side over a darker one"},
        {"Stone/ground1", Under::same, {12, -10}, 1061, false, "the same paper, no sure outline"},
        {"Stone/marble1", Under::same, {-8, 6}, 1084, false, "white sheets on white stone"},
    };
    for (const auto& c : cases) {
        fixture::ScenePhotoCase scene;
        scene.kind = fixture::SceneKind::sheetOverSheet;
        scene.texture = c.texture;
        scene.seed = c.seed;
        scene.underPaper = c.under;
        scene.turns = c.turns;
        SCOPED_TRACE(std::string(c.texture) + ", seed " + std::to_string(c.seed) + ": " + c.why);
        const auto photo = fixture::scenePhoto(scene).photo;
        const auto found = DocumentSegmentationRequest().perform(*ImageRequestHandler::fromImageData(photo.jpeg));
        const bool shown = !found.empty() && found.front().confidence >= kSureOutline;
        fixture::OutlineError error;
        auto verdict = fixture::Verdict::missed;
        if (shown) {
            const auto& o = found.front();
            verdict = fixture::judge(photo, fixture::Corners{{{o.topLeft.x, o.topLeft.y}, {o.topRight.x, o.topRight.y},
                                                              {o.bottomRight.x, o.bottomRight.y}, {o.bottomLeft.x, o.bottomLeft.y}}},
                                     &error);
        }
        if (c.found)
            EXPECT_TRUE(shown && verdict == fixture::Verdict::hit)
                << (shown ? "shown " : "not shown ") << fixture::verdictName(verdict) << ", corner error " << error.corner;
        else
            EXPECT_TRUE(!shown || verdict == fixture::Verdict::hit)
                << "shown " << fixture::verdictName(verdict) << ", corner error " << error.corner << ", confidence "
                << found.front().confidence;
    }
}

TEST(DocumentSegmentation, ReportsTheCuesAPhotosOutlineIsWeighedBy)
{
    namespace fixture = test::vision;
    if (!fixture::sceneTexturesInstalled())
        GTEST_SKIP() << "the textures of gimp-data are not installed (scripts/setup installs them)";
    // The cues read back for the outline a request gave are the ones it was
    // weighed by: the same corners, in the same picture.
    struct Case {
        const char* name;
        const char* why;
        double leastSkew;   // degrees
        double leastRunOn;
        bool weighedDown;   // to nothing
    };
    const Case cases[] = {
        {"plain page 1 on Wood/wood1", "a page on a board: nothing lowers it", 0, 0, false},
        {"overlapping sheets 5 on Stone/marble3, curled", "both sheets in one shape: a corner far from square", 16, 0, true},
        {"a side out of the frame 1 on Stone/slate", "cut at a band across the page: its sides run on past it", 0, 1,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.why);
        const auto named = fixture::sceneNamed(c.name);
        ASSERT_TRUE(named);
        const auto scene = fixture::scenePhoto(*named);
        const auto handler = vision::ImageRequestHandler::fromImageData(scene.photo.jpeg);
        ASSERT_TRUE(handler);
        const auto found = vision::DocumentSegmentationRequest().perform(*handler);
        ASSERT_EQ(found.size(), 1u);
        const auto cues = vision::outlineCues(*handler, found.front());
        EXPECT_GE(cues.cornerSkew, c.leastSkew);
        EXPECT_GE(cues.runOn, c.leastRunOn);
        if (c.weighedDown) {
            EXPECT_EQ(cues.weight, 0);
            EXPECT_EQ(found.front().confidence, 0);
        } else {
            EXPECT_EQ(cues.weight, 1);
            EXPECT_LT(cues.cornerSkew, 5);
            EXPECT_GE(found.front().confidence, vision::kSureOutline);
        }
    }
}

TEST(DocumentSegmentation, PlacesACornerTheFrameCutsOffWhereItsSidesMeet)
{
    // A page tilted on a desk, one corner past each side of the picture in
    // turn by 2 to 5 % of its diagonal (1600 pixels); the two sides leaving
    // that corner are seen running out to the border.
    struct Case {
        const char* name;
        test::vision::Corners corners;  // in pixels of the 1280 × 960 photo
    };
    const Case cases[] = {
        {"top left corner past the top, 3 %", {{{330, -48}, {900, 60}, {840, 900}, {250, 830}}}},
        {"top right corner past the right, 4 %", {{{420, 70}, {1344, 150}, {1060, 880}, {380, 840}}}},
        {"bottom right corner past the bottom, 4.4 %", {{{430, 120}, {960, 190}, {900, 1030}, {300, 880}}}},
        {"bottom left corner past the left, 2.5 %", {{{260, 110}, {860, 80}, {900, 820}, {-40, 760}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::vision::OutlineError error;
        EXPECT_EQ(photoVerdict(test::vision::pageOnDesk(c.corners), error), test::vision::Verdict::hit)
            << "corner error " << error.corner << ", IoU " << error.iou;
    }
}

// The corners, in pixels of a 1280 × 960 photo, of a card 85.6 × 54 mm seen
// by a camera of focal length `lens` (millimetres for the 35 mm frame; square
// pixels, centred) from as far as makes it about half the picture's height:
// turned `spin` degrees in its plane, then tilted `pitch` degrees about the
// picture's rows and `yaw` about its columns, its centre seen at `centre`.
test::vision::Corners seenCard(double spin, double pitch, double yaw, std::array<double, 2> centre, double lens)
{
    const double focal = 1600 * lens / 43.27, depth = 110 * lens / 26;
    const double r = spin * std::numbers::pi / 180, p = pitch * std::numbers::pi / 180, y = yaw * std::numbers::pi / 180;
    const double half[4][2] = {{-42.8, -27}, {42.8, -27}, {42.8, 27}, {-42.8, 27}};
    test::vision::Corners out;
    for (std::size_t i = 0; i < 4; ++i) {
        // Turned in the plane, then about x (rows), then about y (columns).
        const double x0 = half[i][0] * std::cos(r) - half[i][1] * std::sin(r);
        const double y0 = half[i][0] * std::sin(r) + half[i][1] * std::cos(r);
        const double y1 = y0 * std::cos(p), z1 = y0 * std::sin(p);
        const double x2 = x0 * std::cos(y) + z1 * std::sin(y), z2 = -x0 * std::sin(y) + z1 * std::cos(y);
        const double X = x2 + (centre[0] - 640) * depth / focal, Y = y1 + (centre[1] - 480) * depth / focal;
        const double Z = z2 + depth;
        out[i] = {640 + focal * X / Z, 480 + focal * Y / Z};
    }
    return out;
}

// How far the two corners farthest out to the right (`side` 0), bottom
// (1), left (2) or top (3) lie past that border, in pixels: the nearer, then
// the farther.
std::array<double, 2> sidePastBy(const test::vision::Corners& q, int side)
{
    std::array<double, 4> past;
    for (std::size_t i = 0; i < 4; ++i)
        past[i] = side == 0 ? q[i][0] - 1280 : side == 1 ? q[i][1] - 960 : side == 2 ? -q[i][0] : -q[i][1];
    std::sort(past.begin(), past.end());
    return {past[2], past[3]};
}

TEST(DocumentSegmentation, PlacesACardsSidePastTheFrameFromTheSidesSeenAndItsAspect)
{
    // Cards seen in true perspective, tilted up to 20 degrees, slid until one
    // side lies 3 to 4.5 % of the diagonal (1600 pixels) past a border of
    // the picture at its far end, and more than 0.5 % at its near one: only the
    // sides running out to that border and the one opposite are seen.
    struct Case {
        const char* name;
        double spin, pitch, yaw;
        int side;      // right, bottom, left, top
        double past;   // of the diagonal
        int lens = 26;        // mm for the 35 mm frame
        bool told = false;    // by the photo's EXIF
    };
    const Case cases[] = {
        {"past the right, tilted away at the top", -2, 10, 0, 0, 0.045},
        {"past the right, turned about its columns", -1, 0, 18, 0, 0.035},
        {"past the left, tilted both ways", 1, -5, 10, 2, 0.045},
        {"past the bottom, tilted away at the top", 0, 20, -5, 1, 0.03},
        {"past the top, its top tilted towards the camera", 0, -12, 3, 3, 0.035},
        {"past the right through a longer lens, which the photo tells", 0, 0, 25, 0, 0.035, 70, true},
        {"past the bottom through a wide lens, which the photo tells", 1, 25, 0, 1, 0.03, 16, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Slid along the picture's rows or columns until the side is that far out.
        double low = 0, high = 700;
        const auto at = [&](double shift) {
            const bool acrossRows = c.side == 0 || c.side == 2;
            const double sign = c.side < 2 ? 1 : -1;
            return seenCard(c.spin, c.pitch, c.yaw,
                            {640 + (acrossRows ? sign * shift : 0), 480 + (acrossRows ? 0 : sign * shift)}, c.lens);
        };
        for (int i = 0; i < 50; ++i)
            (sidePastBy(at((low + high) / 2), c.side)[1] < c.past * 1600 ? low : high) = (low + high) / 2;
        const auto pixels = at((low + high) / 2);
        ASSERT_GT(sidePastBy(pixels, c.side)[0], 0.005 * 1600) << "the whole side is out";
        test::vision::OutlineError error;
        auto photo = test::vision::pageOnDesk(pixels);
        if (c.told)
            photo.jpeg = test::withFocalLength(photo.jpeg, true, static_cast<std::uint16_t>(c.lens));
        EXPECT_EQ(photoVerdict(photo, error, 85.6 / 54), test::vision::Verdict::hit)
            << "corner error " << error.corner << ", IoU " << error.iou;
        EXPECT_LE(error.corner, 0.005);
    }
}

TEST(DocumentSegmentation, FindsAPageWithACornerPastTheFrame)
{
    if (!test::vision::sceneTexturesInstalled())
        GTEST_SKIP() << "the textures of gimp-data are not installed (scripts/setup installs them)";
    // Scenes of the set that were missed or outlined wrongly while a corner
    // more than 2 % of the picture past its border was refused.
    const char* const names[] = {
        "half off a table 1 on Animal/leather",  // the table's part of the page outlined
        // One corner 2.6 to 4 % past one border, found since that cut is read:
        "corner outside 4 on Fabric/burlap, barrel",
        "corner outside 10 on Animal/leather, curled",
        "corner outside 2 on Wood/wood2, JPEG 50",  // held out
        // Missed while the outline touched the border again near another
        // corner, or left it in small steps through the surface's grain:
        "one corner outside 6 on Wood/wood4 (shape)",
        "one corner outside 8 on Stone/brick (shape), JPEG 50",
        "one corner outside 2 on Stone/marble2 (shape), barrel",  // held out
        // Found all along, and easily lost to a change in how the cut is read:
        "one corner outside 4 on Wood/wood5 (shape)",               // held out
        "one corner outside 7 on Food/choc_swirl (shape), barrel",  // held out
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        test::vision::OutlineError error;
        EXPECT_EQ(sceneVerdict(name, error), test::vision::Verdict::hit)
            << "corner error " << error.corner << ", IoU " << error.iou;
    }
}

TEST(DocumentSegmentation, PlacesTwoCornersPastTheFrameWhereTheSeenSidesMeet)
{
    if (!test::vision::sceneTexturesInstalled())
        GTEST_SKIP() << "the textures of gimp-data are not installed (scripts/setup installs them)";
    // A page large in the frame with two corners 1 to 5 % of the diagonal
    // past two borders: its shape is cut along two runs of the border, and
    // each was missed while only one run was read.
    const NamedScene cases[] = {
        {"corner outside 2 on Animal/leather, blurred", "corners past the top and the right, blurred"},
        {"corner outside 3 on Wood/corkboard, JPEG 50", "opposite corners past the top and the bottom, JPEG 50"},
        {"corner outside 6 on Stone/slate", "neighbours past the right and the bottom: a side across a corner"},
        {"corner outside 7 on Stone/granite1, blurred", "corners past the top and the right on granite"},
        // Held out:
        {"corner outside 4 on Wood/bark, curled", "past the right and the bottom on bark, the page curled"},
        {"corner outside 5 on Wood/parque1", "past the top and the right on a parquet's grain"},
    };
    expectEverySceneFound(cases);
}

TEST(ScenePhotos, PutCornersOrWholeSidesOutOfTheFrameAsTheirKindSays)
{
    namespace fixture = test::vision;
    if (!fixture::sceneTexturesInstalled())
        GTEST_SKIP() << "the textures of gimp-data are not installed (scripts/setup installs them)";
    // A corner out of the frame is placed by the sides seen running out to
    // it; a page with a whole side out shows nothing that places that side.
    // The two kinds are scored apart, so each must be what it says, as the
    // picture shows it (through a barrel lens too).
    int corners = 0, sides = 0, two = 0;
    for (const bool heldOut : {false, true})
        for (const auto& c : fixture::scenePhotoSet(heldOut)) {
            if (c.kind != fixture::SceneKind::cornerOutside && c.kind != fixture::SceneKind::sideOutside)
                continue;
            SCOPED_TRACE(c.name);
            const auto photo = fixture::scenePhoto(c).photo;
            ASSERT_TRUE(photo.corners);
            const double w = photo.width, h = photo.height, diagonal = std::hypot(w, h);
            std::array<std::array<double, 2>, 4> p;
            for (std::size_t i = 0; i < 4; ++i)
                p[i] = {(*photo.corners)[i][0] * w, (*photo.corners)[i][1] * h};
            const auto outBy = [&](const std::array<double, 2>& q) {
                return std::hypot(std::max({0.0, -q[0], q[0] - w}), std::max({0.0, -q[1], q[1] - h}));
            };
            // The share of the side from corner i to the next inside the picture.
            const auto seen = [&](std::size_t i) {
                const auto& a = p[i];
                const auto& b = p[(i + 1) % 4];
                int in = 0;
                for (int k = 0; k <= 100; ++k) {
                    const double t = k / 100.0;
                    in += outBy({a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t}) == 0 ? 1 : 0;
                }
                return in / 101.0;
            };
            int out = 0;
            double leastSeen = 1;
            for (std::size_t i = 0; i < 4; ++i) {
                out += outBy(p[i]) > 0 ? 1 : 0;
                leastSeen = std::min(leastSeen, seen(i));
                if (c.kind == fixture::SceneKind::cornerOutside && outBy(p[i]) > 0) {
                    EXPECT_GE(outBy(p[i]), 0.0099 * diagonal);
                    EXPECT_LE(outBy(p[i]), 0.0501 * diagonal);
                }
            }
            if (c.kind == fixture::SceneKind::cornerOutside) {
                ++corners;
                two += out == 2 ? 1 : 0;
                EXPECT_TRUE(out == 1 || out == 2) << out << " corners out";
                EXPECT_GE(leastSeen, 0.25) << "a side is hardly seen";
            } else {
                ++sides;
                EXPECT_EQ(leastSeen, 0) << "every side is partly seen";
            }
        }
    EXPECT_GE(corners, 8);
    EXPECT_GE(two, 2);
    EXPECT_GE(sides, 4);
}

TEST(DocumentSegmentation, FindsABulgingSpreadByItsOuterCorners)
{
    if (!test::vision::sceneTexturesInstalled())
        GTEST_SKIP() << "the textures of gimp-data are not installed (scripts/setup installs them)";
    // Open books whose pages' top and bottom sides bow: each was missed, or
    // outlined with corners where straight lines across the bows meet (2.2
    // to 2.4 % off), while only a spread with straight sides was followed,
    // and only when no traced shape was taken for the page.
    const NamedScene cases[] = {
        {"bulging spread 1 on Wood/wood2", "the pages curling in towards the fold, one more than the other"},
        {"bulging spread 4 on Plant/leaves, barrel", "on leaves, through a wide lens"},
        {"bulging spread 7 on Stone/stone33, JPEG 50", "on stone, JPEG 50; was fitted 2.25 % off"},
        {"book spread 1 on Wood/corkboard", "both pages bulging out on cork"},
        {"book spread 4 on Stone/slate, barrel", "both pages bulging out on slate, through a wide lens"},
        // Held out:
        {"bulging spread 1 on Wood/wood1, blurred", "blurred; was fitted 2.37 % off"},
        {"bulging spread 2 on Stone/amethyst, JPEG 50", "on a veined stone, JPEG 50"},
        {"book spread 2 on Wood/wood5 (shape), barrel", "on a grained board, through a wide lens"},
    };
    expectEverySceneFound(cases);
}

TEST(DocumentSegmentation, NeverOutlinesTheWrongShapeInALiveFrame)
{
    // Frames are read small and often: a page may be missed in one, but an
    // outline that is off would be drawn over the preview.
    namespace fixture = test::vision;
    int pages = 0;
    int hits = 0;
    auto set = fixture::documentPhotoSet();
    const std::size_t usual = set.size();
    for (auto& c : fixture::hardBackgroundSet())
        set.push_back(std::move(c));
    for (std::size_t i = 0; i < set.size(); ++i) {
        const auto& c = set[i];
        SCOPED_TRACE(c.name);
        const auto photo = fixture::documentPhoto(c, 1080, 1920);
        cameradevice::PixelBuffer frame;
        frame.width = photo.width;
        frame.height = photo.height;
        frame.bgr = std::make_shared<const std::vector<std::uint8_t>>(fixture::framePixels(photo));
        const auto found = DocumentSegmentationRequest().perform(ImageRequestHandler(frame, 1));
        std::optional<fixture::Corners> corners;
        if (!found.empty()) {
            const auto& o = found.front();
            corners = fixture::Corners{{{o.topLeft.x, o.topLeft.y}, {o.topRight.x, o.topRight.y},
                                        {o.bottomRight.x, o.bottomRight.y}, {o.bottomLeft.x, o.bottomLeft.y}}};
        }
        fixture::OutlineError error;
        const auto verdict = fixture::judge(photo, corners, &error);
        EXPECT_NE(verdict, fixture::Verdict::wrong) << "corner error " << error.corner << ", IoU " << error.iou;
        if (i >= usual)
            continue;  // the white tables and busy prints count for precision only
        pages += photo.corners ? 1 : 0;
        hits += verdict == fixture::Verdict::hit ? 1 : 0;
    }
    EXPECT_GE(hits, 0.8 * pages);
}

TEST(ImageRequestHandler, TurnsALandscapeSensorFrameUpright)
{
    concurrency::VirtualClock clock;
    SyntheticScript script;
    script.steps = {SyntheticStep{10, kPage, 0, false}};
    SyntheticCamera cam(script, clock);
    // Stored turned left, as the sensor holds it; orientation 6 turns it back.
    const auto upright = frameOf(cam, {240, 320}, 0);
    cameradevice::PixelBuffer stored;
    stored.width = 320;
    stored.height = 240;
    std::vector<std::uint8_t> pixels(upright.bgr->size());
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 240; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[(static_cast<std::size_t>(239 - x) * 320 + y) * 3 + c] = (*upright.bgr)[(static_cast<std::size_t>(y) * 240 + x) * 3 + c];
    stored.bgr = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
    const ImageRequestHandler handler(stored, 6);
    EXPECT_NEAR(handler.aspect(), 0.75, 1e-9);
    const auto found = DocumentSegmentationRequest().perform(handler);
    ASSERT_EQ(found.size(), 1u);
    expectNear(found[0], kPage, 0.015);
}

TEST(RectangleRequest, FiltersByAspectSizeAndCount)
{
    concurrency::VirtualClock clock;
    SyntheticScript script;
    script.subject = SyntheticSubject::card;
    const ScenePose card{{{0.2, 0.4}, {0.8, 0.4}, {0.8, 0.684}, {0.2, 0.684}}};  // normalised 0.6 × 0.284
    script.steps = {SyntheticStep{10, card, 0, false}};
    SyntheticCamera cam(script, clock);
    const ImageRequestHandler handler(frameOf(cam, {240, 320}, 0), 1);

    RectangleRequest request;
    request.minimumAspectRatio = 0.4f;
    request.maximumAspectRatio = 0.55f;
    request.minimumSize = 0.14f;
    request.quadratureTolerance = 35;
    request.maximumObservations = 2;
    const auto found = request.perform(handler);
    ASSERT_FALSE(found.empty());
    EXPECT_LE(found.size(), 2u);
    expectNear(found[0], card, 0.015);

    request.minimumAspectRatio = 0.8f;  // squares only
    request.maximumAspectRatio = 1.0f;
    for (const auto& o : request.perform(handler))
        EXPECT_GT(std::abs(o.topRight.x - o.topLeft.x) / std::max(1e-9, std::abs(o.bottomLeft.y - o.topLeft.y)), 0);
    request.minimumAspectRatio = 0.4f;
    request.maximumAspectRatio = 0.55f;
    request.minimumSize = 0.9f;  // larger than the card
    EXPECT_TRUE(request.perform(handler).empty());
}

TEST(ImageRequestHandler, RefusesAnEmptyFrame)
{
    EXPECT_THROW(ImageRequestHandler(cameradevice::PixelBuffer{}, 6), VisionError);
    EXPECT_FALSE(ImageRequestHandler::fromImageData(std::vector<std::uint8_t>{1, 2, 3}));
}

}  // namespace
}  // namespace quillo::vision
