// The Scan tiles that open the camera in a mode of theirs.

#include "tests/roads/ToolsRoad.h"
#include "tests/roads/TablePhotos.h"

#include "quillo/camera/IDPhotoEditorModel.h"

#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"
#include "tests/platform/vision/fixtures/SyntheticPictures.h"

#include "platform/imaging/Image.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <ostream>

namespace quillo::roads {
namespace {

namespace fs = std::filesystem;

// ---- The tiles that open the camera ----

// A tile that opens the camera in its mode on a photographed page (a file
// camera, 3 MP): the shutter pressed, the shot finished, the mode's review
// saved, and the document it leaves: named for the mode, one page holding
// one JPEG picture, the page cropped out of the photo or the whole photo.
// The camera shoots by hand only: the book mode keeps shooting until Finish,
// and automatic capture would add the still page again while the road's
// Finish waits its turn.
struct CameraTile {
    const char* key;
    const char* namePrefix;  // the automatic name's start
    bool keepsWholePhoto;    // the timestamp stamps the photo itself
};
void PrintTo(const CameraTile& tile, std::ostream* out) { *out << tile.key; }

class CameraTileRoad : public ToolsRoad, public ::testing::WithParamInterface<CameraTile> {};

// Slides are named as whiteboards are.
const CameraTile kCameraTiles[] = {
    {"whiteboard", "Quillo_Whiteboard_", false},
    {"slides", "Quillo_Whiteboard_", false},
    {"book", "Quillo_Book_", false},
    {"timestamp", "Timestamp", true},
};

TEST_P(CameraTileRoad, ShootsAndSaves)
{
    const CameraTile& tile = GetParam();
    filmPagePhoto();
    shootByHand();
    fs::path left;
    drive([&] {
        skipOnboarding();
        openTile(tile.key);
        step("shoot the page");
        QQuickItem& camera = item(names::routeCamera, nullptr, 60s);
        shoot(camera);
        finishShot(camera);
        step("save in the mode's review");
        const auto leftNow = [&] {
            const auto found = newDocuments();
            if (found.size() == 1)
                left = found.front();
            return !left.empty();
        };
        // The review over the camera (a card sheet's or the capture's) and its
        // Save. A mode that saves by itself (the timestamp) shows none.
        bool saved = false;
        waitUntil(
            [&] {
                if (leftNow())
                    return true;
                if (saved)
                    return false;
                if (QQuickItem* save = reviewSave(camera)) {
                    tap(*save);
                    saved = true;
                }
                return false;
            },
            "the result is saved", 90s);
        settle(500ms);
    });
    ::unsetenv("QUILLO_CAMERA");
    ASSERT_FALSE(left.empty());
    EXPECT_TRUE(left.filename().string().starts_with(tile.namePrefix)) << left;
    EXPECT_EQ(pdf::test::qpdfCheck(left), "");
    EXPECT_EQ(pdf::test::toolPageCount(left), 1);
    const auto images = pdf::test::toolImages(left);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].encoding, "jpeg");
    if (tile.keepsWholePhoto) {
        EXPECT_EQ(images[0].width, 1512);
        EXPECT_EQ(images[0].height, 2016);
    } else {
        // The page out of the table: smaller than the photo, upright.
        EXPECT_LT(images[0].width, 1512);
        EXPECT_GT(images[0].height, images[0].width);
    }
}

INSTANTIATE_TEST_SUITE_P(ToolsRoad, CameraTileRoad, ::testing::ValuesIn(kCameraTiles),
                         [](const auto& tile) { return std::string(tile.param.key); });

// ID Cards: the front and the back of a card shot (a card on a wooden table
// each time), the card sheet saved from its review; the document is the A4
// sheet holding both sides as the JPEG pictures they were cut to.
TEST_F(ToolsRoad, IdCards)
{
    fs::create_directories(outside());
    const auto photo = outside() / "card.jpg";
    photos::writeTablePhoto(photo, outside(), QSize(1512, 2016), photos::Table::wood,
                            {photos::laidCard(outside(), {QPointF(250, 780), QPointF(1290, 820), QPointF(1260, 1480),
                                                          QPointF(220, 1440)})});
    ::setenv("QUILLO_CAMERA", ("file:" + photo.string()).c_str(), 1);
    fs::path left;
    drive([&] {
        skipOnboarding();
        openTile("idCards");
        QQuickItem& camera = item(names::routeCamera, nullptr, 60s);
        QQuickItem& shutter = item(names::shutter, &camera, 60s);
        QObject* screen = camera.property("model").value<QObject*>();
        QObject* shooting = screen->property("shooting").value<QObject*>();
        step("choose front and back");
        tap(item(names::railOption(1), &item(names::cardSidesToggle, &camera)));
        waitUntil([&] { return shooting->property("cardSides").toInt() == 2; }, "two sides make the card");
        for (const char* side : {"front", "back"}) {
            step(std::string("shoot the card's ") + side);
            waitUntil([&] { return shutter.isEnabled() && !coveringReview(names::cardReviewCover, camera); },
                      "the camera is ready to shoot", 60s);
            const int before = shooting->property("capturedSideCount").toInt();
            tap(shutter);
            waitUntil([&] { return shooting->property("capturedSideCount").toInt() > before; }, "the side is kept", 60s);
        }
        step("the card sheet's review saves");
        QQuickItem* review = nullptr;
        QObject* card = nullptr;
        waitUntil(
            [&] {
                review = coveringReview(names::cardReviewCover, camera);
                card = review ? review->property("card").value<QObject*>() : nullptr;
                return card && card->property("canSave").toBool() && !card->property("sheetImage").toString().isEmpty();
            },
            "the card sheet is ready to save", 90s);
        EXPECT_EQ(card->property("sideCount").toInt(), 2);
        screenshot("card-sheet");
        tap(item(names::saveButton, review));
        left = newDocumentWithin("the card sheet is saved", 90s);
        settle(500ms);
    });
    ::unsetenv("QUILLO_CAMERA");
    ASSERT_FALSE(left.empty());
    EXPECT_TRUE(left.filename().string().starts_with("Quillo_ID_")) << left;
    EXPECT_EQ(pdf::test::qpdfCheck(left), "");
    EXPECT_EQ(pdf::test::toolPageCount(left), 1);
    const auto images = pdf::test::toolImages(left);
    ASSERT_EQ(images.size(), 2u) << "the front and the back";
    for (const auto& image : images) {
        // Each side as the JPEG it was cut to: the card found in the photo,
        // flattened out of the 1512 x 2016 photo at the card's shape.
        EXPECT_EQ(image.encoding, "jpeg");
        EXPECT_LT(image.width, 1512);
        EXPECT_NEAR(static_cast<double>(image.width) / image.height, 856.0 / 540, 0.05);
    }
    EXPECT_EQ(images[0].width, images[1].width) << "the same photo shot twice";
}

// ID Photo: the camera shoots a drawn portrait, the ID photo editor cuts it
// to its size around the face it finds, and Save leaves the sheet of copies
// on 4 × 6 inch paper.
TEST_F(ToolsRoad, IdPhoto)
{
    const auto photo = outside() / "portrait.jpg";
    {
        const auto jpeg = imaging::encodeJPEG(test::vision::syntheticPortrait(1512, 2016, {756, 860}, 520), 0.92);
        ASSERT_TRUE(jpeg.has_value());
        std::ofstream(photo, std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()),
                                                     static_cast<std::streamsize>(jpeg->size()));
    }
    ::setenv("QUILLO_CAMERA", ("file:" + photo.string()).c_str(), 1);
    fs::path left;
    drive([&] {
        skipOnboarding();
        openTile("idPhoto");
        step("shoot the portrait");
        QQuickItem& camera = item(names::routeCamera, nullptr, 60s);
        shoot(camera);
        step("the editor cuts the photo and saves its sheet");
        QQuickItem* save = nullptr;
        waitUntil(
            [&] {
                QQuickItem* review = coveringReview(names::reviewCover, camera);
                save = review ? find(names::saveButton, review) : nullptr;
                return save && save->isVisible() && save->property("isEnabled").toBool();
            },
            "the ID photo is ready to save", 90s);
        QObject* editor = nullptr;
        for (QQuickItem* up = save; up && !editor; up = up->parentItem())
            editor = up->property("editor").value<QObject*>();
        if (!editor)
            fail("the save pill is not on the ID photo editor");
        EXPECT_EQ(editor->property("status").value<camera::IDPhotoEditorModel::Status>(),
                  camera::IDPhotoEditorModel::Status::FaceFound)
            << "the editor finds the face";
        EXPECT_EQ(editor->property("specName").toString(), QStringLiteral("35 \u00D7 45 mm"));
        screenshot("id-photo");
        tap(*save);
        left = newDocumentWithin("the ID photo sheet is saved", 90s);
        settle(500ms);
    });
    ::unsetenv("QUILLO_CAMERA");
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(pdf::test::qpdfCheck(left), "");
    // Two pages: one copy on a page of its own, then the 4 x 6 inch sheet.
    const auto pages = pdf::test::toolPages(left);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NEAR(pages[1].size.width, 4 * 72, 0.5);
    EXPECT_NEAR(pages[1].size.height, 6 * 72, 0.5);
    const auto images = pdf::test::toolImages(left);
    ASSERT_FALSE(images.empty());
    const auto onPage = [&](int page) {
        return std::count_if(images.begin(), images.end(), [&](const auto& image) { return image.page == page; });
    };
    EXPECT_EQ(onPage(1), 1);
    // The sheet holds as many 35 x 45 mm copies as fit inside its 5 mm
    // margins with 3 mm between them.
    const auto fits = [](double paper, double copy) { return static_cast<int>((paper - 2 * 5 + 3) / (copy + 3)); };
    EXPECT_EQ(onPage(2), fits(4 * 25.4, 35) * fits(6 * 25.4, 45));
    for (const auto& image : images) {
        // The same picture on both pages: the photo cut to 35 x 45 mm.
        EXPECT_EQ(image.encoding, "jpeg");
        EXPECT_EQ(image.width, images[0].width);
        EXPECT_EQ(image.height, images[0].height);
        EXPECT_NEAR(static_cast<double>(image.width) / image.height, 35.0 / 45, 0.01);
    }
}

// QR Code: the camera films a printed QR code on a page; the code's sheet
// shows what zbarimg reads in the same photo.
TEST_F(ToolsRoad, QrCode)
{
    if (!test::haveTool("qrencode") || !test::haveTool("convert"))
        GTEST_SKIP() << "needs qrencode and ImageMagick";
    const std::string link = "https://example.org/road/qr-4821";
    const auto code = outside() / "code.png";
    const auto photo = outside() / "code.jpg";
    ASSERT_EQ(test::runTool({"qrencode", "-s", "12", "-m", "2", "-o", code.string(), link}).exitCode, 0);
    ASSERT_EQ(test::runTool({"convert", "-size", "1080x1440", "xc:#d8d2c4", code.string(), "-gravity", "center",
                             "-composite", "-quality", "90", photo.string()})
                  .exitCode,
              0);
    ASSERT_NE(readCodes(photo).find(link), std::string::npos) << "zbarimg reads the photo's code";
    ::setenv("QUILLO_CAMERA", ("file:" + photo.string()).c_str(), 1);
    drive([&] {
        skipOnboarding();
        openTile("qrCode");
        step("the camera finds the code and its sheet shows it");
        QQuickItem& camera = item(names::routeCamera, nullptr, 60s);
        waitUntil(
            [&] {
                QQuickItem* sheet = find(names::codeSheet, &camera);
                return sheet && sheet->property("item").value<QObject*>();
            },
            "the code's sheet shows", 60s);
        itemContainingText(QString::fromStdString(link), &camera);
    });
    ::unsetenv("QUILLO_CAMERA");
}

// Extract Text: the camera shoots the photographed page and the text screen
// reads its printed lines.
TEST_F(ToolsRoad, ExtractText)
{
    filmPagePhoto();
    drive([&] {
        skipOnboarding();
        openTile("extractText");
        step("shoot the page and finish");
        QQuickItem& camera = item(names::routeCamera, nullptr, 60s);
        shoot(camera);
        QQuickItem& finish = item(names::finish, &camera, 60s);
        waitUntil([&] { return finish.isEnabled(); }, "the shot is taken", 60s);
        tap(finish);
        step("the text screen reads the page's lines");
        itemContainingText(QStringLiteral("INVOICE 2041"), nullptr, 90s);
        itemContainingText(QStringLiteral("Harbour Supplies"));
        screenshot("text");
    });
    ::unsetenv("QUILLO_CAMERA");
}

// A board wider than the camera sees, and the camera panning across it from
// its left edge to its right (a video of its own, played in a loop), as a
// person pans along a whiteboard for the mega scan. Returns the board.
cv::Mat filmPan(const fs::path& video, cv::Size view, int travel, int frames)
{
    cv::Mat board(view.height, view.width + travel, CV_8UC3, cv::Scalar(236, 240, 242));
    cv::RNG random(2041);
    for (int i = 0; i < 260; ++i) {
        const cv::Scalar colour(random.uniform(20, 230), random.uniform(20, 230), random.uniform(20, 230));
        const cv::Point at(random.uniform(0, board.cols), random.uniform(0, board.rows));
        if (i % 2)
            cv::circle(board, at, random.uniform(4, 30), colour, cv::FILLED, cv::LINE_AA);
        else
            cv::rectangle(board, cv::Rect(at, cv::Size(random.uniform(6, 60), random.uniform(6, 40))), colour,
                          cv::FILLED);
    }
    for (int row = 0; row < 6; ++row)
        cv::putText(board, "ROADMAP " + std::to_string(2041 + row) + " PLAN REVIEW", {12, 70 + row * 100},
                    cv::FONT_HERSHEY_SIMPLEX, 1.1, cv::Scalar(40, 40, 40), 2, cv::LINE_AA);
    cv::VideoWriter writer(video.string(), cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30,
                           view);
    if (!writer.isOpened())
        return {};
    writer.set(cv::VIDEOWRITER_PROP_QUALITY, 90);
    for (int frame = 0; frame < frames; ++frame)
        writer.write(board(cv::Rect(frame * travel / frames, 0, view.width, view.height)));
    return board;
}

// Mega Scan: the camera pans along a board wider than it sees; three strips
// are taken, the last undone, the two left stitched and saved. The document
// is one page the size of its one picture, and that picture is the stretch
// of the board the two strips covered, joined where they overlap.
TEST_F(ToolsRoad, MegaScan)
{
    const cv::Size view(480, 640);
    constexpr int kTravel = 240;  // any two frames of the pan overlap by half or more
    const auto film = outside() / "pan.avi";
    const cv::Mat board = filmPan(film, view, kTravel, 240);
    ASSERT_FALSE(board.empty()) << "OpenCV writes no Motion JPEG video here";
    ::setenv("QUILLO_CAMERA", ("file:" + film.string()).c_str(), 1);
    fs::path left;
    drive([&] {
        skipOnboarding();
        openTile("megaScan");
        QQuickItem& camera = item(names::routeCamera, nullptr, 60s);
        QQuickItem& controls = item(names::megaScanControls, &camera, 60s);
        item(names::panHint, &controls);
        QQuickItem& capture = item(names::captureStrip, &controls);
        QQuickItem& undo = item(names::undoStrip, &controls);
        QQuickItem& stitch = item(names::stitchStrips, &controls);
        EXPECT_FALSE(undo.isEnabled());
        EXPECT_FALSE(stitch.isEnabled());
        const auto count = [&] {
            QQuickItem* shown = find(names::stripCount, &controls);
            return shown ? shown->property("text").toString() : QString();
        };
        for (const char* shown : {"1 strip", "2 strips", "3 strips"}) {
            step(std::string("take a strip while panning: ") + shown);
            waitUntil([&] { return capture.isEnabled(); }, "the camera is ready for the next strip", 60s);
            // The person pans on for a moment before each further strip. This
            // waits for nothing: how far the film has moved meanwhile is no
            // matter to the checks, since any two of its frames overlap.
            if (count() != QString())
                settle(2s);
            tap(capture);
            waitUntil([&] { return count() == QString::fromLatin1(shown); }, std::string("the count reads ") + shown,
                      60s);
        }
        EXPECT_TRUE(stitch.isEnabled());
        step("undo the last strip");
        tap(undo);
        waitUntil([&] { return count() == QStringLiteral("2 strips"); }, "the count reads 2 strips");
        screenshot("strips");

        step("stitch the two strips");
        waitUntil([&] { return stitch.isEnabled(); }, "two strips can be stitched");
        tap(stitch);
        QQuickItem* save = nullptr;
        QObject* editor = nullptr;
        waitUntil(
            [&] {
                QQuickItem* review = coveringReview(names::reviewCover, camera);
                save = review ? find(names::saveButton, review) : nullptr;
                editor = nullptr;
                for (QQuickItem* up = save; up && !editor; up = up->parentItem())
                    editor = up->property("editor").value<QObject*>();
                return editor && editor->property("canSave").toBool();
            },
            "the strips are stitched", 90s);
        // Both joins of the pan found where the strips overlap.
        EXPECT_EQ(editor->property("axis").toString(), QStringLiteral("free"));
        EXPECT_EQ(editor->property("reportLine").toString(), QStringLiteral("2 frames \u00B7 1 of 1 joins aligned"));
        EXPECT_EQ(editor->property("warningLine").toString(), QString());
        itemWithText(editor->property("reportLine").toString());
        // The stitched picture shows in the preview.
        QQuickItem& stitched = item(names::stitched, nullptr);
        waitUntil(
            [&] {
                return stitched.property("status").toInt() == 1 && stitched.property("paintedWidth").toDouble() > 0;
            },
            "the stitched picture shows", 60s);
        screenshot("stitched");

        step("save the stitched page");
        tap(*save);
        left = newDocumentWithin("the stitched page is saved", 90s);
        waitUntil([&] { return editor->property("arrival").value<QObject*>() != nullptr; }, "the arrival screen shows");
        step("leave the arrival screen: the capture is over");
        QQuickItem* review = coveringReview(names::reviewCover, camera);
        if (!review)
            fail("the arrival screen is not on the review");
        tap(item(names::backButton, review));
        waitUntil([&] { return find(names::routeCamera) == nullptr; }, "the camera closes");
        settle(500ms);
    });
    ::unsetenv("QUILLO_CAMERA");
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(left.filename(), "Mega Scan.pdf");
    EXPECT_EQ(pdf::test::qpdfCheck(left), "");
    const auto pages = pdf::test::toolPages(left);
    ASSERT_EQ(pages.size(), 1u);
    const auto images = pdf::test::toolImages(left);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].encoding, "jpeg");
    // Wider than one strip by the pan between them, as high as the view.
    EXPECT_GT(images[0].width, view.width + 2);
    EXPECT_LE(images[0].width, view.width + kTravel);
    EXPECT_NEAR(images[0].height, view.height, 2);
    // The page is as large as its picture.
    EXPECT_NEAR(pages[0].size.width / pages[0].size.height, static_cast<double>(images[0].width) / images[0].height,
                0.01);

    // The page as pdftoppm draws it, a pixel for each of its picture's, is a
    // stretch of the board: its left and its right edge are found in the
    // board as far apart as they are on the page, each differing from the
    // board by no more than JPEG's loss. A join placed wrongly moves one
    // edge against the other.
    const int dpi = static_cast<int>(std::lround(72.0 * images[0].width / pages[0].size.width));
    QImage drawn = renderPage(left, 1, dpi).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(drawn.isNull());
    ASSERT_EQ(drawn.width(), images[0].width);
    ASSERT_EQ(drawn.height(), images[0].height);
    const cv::Mat page(drawn.height(), drawn.width(), CV_8UC1, const_cast<uchar*>(drawn.constBits()),
                       static_cast<std::size_t>(drawn.bytesPerLine()));
    cv::Mat grey;
    cv::cvtColor(board, grey, cv::COLOR_BGR2GRAY);
    // Bands of the page's full width, less a little at the top and the
    // bottom for a join that drifts by a row.
    constexpr int kBand = 48;
    constexpr int kMargin = 4;
    ASSERT_LE(page.rows - 2 * kMargin, grey.rows);
    const auto place = [&](int x) {
        const cv::Mat band = page(cv::Rect(x, kMargin, kBand, page.rows - 2 * kMargin));
        cv::Mat scores;
        cv::matchTemplate(grey, band, scores, cv::TM_SQDIFF);
        cv::Point best;
        cv::minMaxLoc(scores, nullptr, nullptr, &best);
        cv::Mat difference;
        cv::absdiff(grey(cv::Rect(best, band.size())), band, difference);
        return std::pair{best, cv::mean(difference)[0]};
    };
    const auto [leftEdge, leftLoss] = place(0);
    const auto [rightEdge, rightLoss] = place(page.cols - kBand);
    EXPECT_NEAR(rightEdge.x - leftEdge.x, page.cols - kBand, 1) << "left edge at " << leftEdge.x << ", right at "
                                                                 << rightEdge.x;
    EXPECT_NEAR(rightEdge.y, leftEdge.y, 1);
    EXPECT_LT(leftLoss, 12);
    EXPECT_LT(rightLoss, 12);
}

}  // namespace
}  // namespace quillo::roads
