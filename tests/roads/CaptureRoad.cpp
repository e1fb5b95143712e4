#include "tests/roads/Road.h"
#include "tests/roads/TablePhotos.h"

#include "tests/platform/vision/fixtures/DocumentPhotos.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJSValue>
#include <QPainter>
#include <QPolygonF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTransform>

#include <algorithm>
#include <fstream>
#include <array>
#include <cmath>
#include <cstdlib>

namespace quillo::roads {
namespace {

using namespace photos;

// ---- Photos of pages, made with ImageMagick ----

// A printed A4 page, 1240 × 1754 pixels: its lines of text in large type, a
// picture of bars and a ruled table, so that pages and crops of it tell apart.
void writePage(const std::filesystem::path& file, const std::vector<std::string>& lines)
{
    std::vector<std::string> argv{"convert", "-size", "1240x1754", "xc:white", "-font", "DejaVu-Sans", "-fill", "black"};
    int y = 220;
    for (std::size_t i = 0; i < lines.size(); ++i, y += 110) {
        argv.insert(argv.end(), {"-pointsize", i == 0 ? "72" : "46", "-annotate", "+110+" + std::to_string(y), lines[i]});
    }
    // A picture of bars: the scan's filters keep ink this fine as it is.
    y += 40;
    for (int x = 110; x < 640; x += 60)
        argv.insert(argv.end(), {"-draw", "rectangle " + std::to_string(x) + "," + std::to_string(y) + " " +
                                              std::to_string(x + 24) + "," + std::to_string(y + 380)});
    argv.insert(argv.end(), {"-fill", "none", "-stroke", "black", "-strokewidth", "5"});
    for (int row = 0; row <= 5; ++row) {
        const int ry = y + 480 + row * 90;
        argv.insert(argv.end(), {"-draw", "line 110," + std::to_string(ry) + " 1130," + std::to_string(ry)});
    }
    for (const int x : {110, 560, 850, 1130})
        argv.insert(argv.end(), {"-draw", "line " + std::to_string(x) + "," + std::to_string(y + 480) + " " +
                                              std::to_string(x) + "," + std::to_string(y + 930)});
    argv.push_back(file.string());
    run(argv);
}

// A page lying on a table, photographed from a little above.
struct PagePhoto {
    std::filesystem::path photo;  // what the camera films, a JPEG
    QImage page;                  // the page as printed
    QSize size;                   // of the photo
    Quad corners;                 // of the page, in pixels of the photo
};

PagePhoto writeFramedPagePhoto(const std::filesystem::path& folder, const std::string& name, QSize size, const Quad& corners,
                               Table table, const std::vector<std::string>& lines)
{
    const auto page = folder / (name + "-page.png");
    const auto surface = folder / (name + "-table.png");
    writePage(page, lines);
    writeTable(surface, size, table);
    PagePhoto out{folder / (name + ".jpg"), QImage(QString::fromStdString(page.string())), size, corners};
    run({"convert", surface.string(), "(", page.string(), "-alpha", "set", "-virtual-pixel", "transparent", "+distort",
         "Perspective", perspective(QSize(1240, 1754), corners), ")", "-background", "none", "-layers", "flatten",
         "-quality", "90", out.photo.string()});
    if (out.page.isNull())
        throw std::runtime_error("the page's picture could not be read");
    return out;
}

// The printed page's quad seen at `inPhoto` (pixels of the photo).
Quad onPage(const PagePhoto& photo, const Quad& inPhoto)
{
    const QPolygonF page{QRectF(QPointF(0, 0), QSizeF(photo.page.size()))};
    const QPolygonF seen{QVector<QPointF>{photo.corners[0], photo.corners[1], photo.corners[2], photo.corners[3]}};
    QTransform pageToPhoto;
    if (!QTransform::quadToQuad(QPolygonF(QVector<QPointF>{page[0], page[1], page[2], page[3]}), seen, pageToPhoto))
        throw std::runtime_error("the page's corners make no quad");
    const QTransform back = pageToPhoto.inverted();
    Quad out;
    for (std::size_t i = 0; i < 4; ++i)
        out[i] = back.map(inPhoto[i]);
    return out;
}

// The printed page's `quad` flattened to `size`: what a page cropped there
// should look like.
QImage rectified(const QImage& page, const Quad& quad, QSize size)
{
    QTransform toOutput;
    const QPolygonF from{QVector<QPointF>{quad[0], quad[1], quad[2], quad[3]}};
    const QPolygonF to{QVector<QPointF>{QPointF(0, 0), QPointF(size.width(), 0), QPointF(size.width(), size.height()),
                                        QPointF(0, size.height())}};
    if (!QTransform::quadToQuad(from, to, toOutput))
        return {};
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(toOutput);
    painter.drawImage(QPointF(0, 0), page);
    return out;
}

// Root mean square difference of grey levels (0 to 1) between two pictures,
// both reduced to 120 pixels across: what a filter or a few pixels of offset
// change counts little, a different crop or page much.
double rmse(const QImage& a, const QImage& b)
{
    const int width = 120;
    const int height = std::max(1, a.height() * width / std::max(1, a.width()));
    const QImage x = a.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_Grayscale8);
    const QImage y = b.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int row = 0; row < height; ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int col = 0; col < width; ++col) {
            const double d = (p[col] - q[col]) / 255.0;
            sum += d * d;
        }
    }
    return std::sqrt(sum / (static_cast<double>(width) * height));
}

// The farthest corner of `found` from `truth`, in the clockwise order from
// whichever start fits best.
double farthestCorner(const Quad& truth, const std::vector<QPointF>& found)
{
    if (found.size() != 4)
        return 1e9;
    double best = 1e9;
    for (std::size_t shift = 0; shift < 4; ++shift) {
        double worst = 0;
        for (std::size_t i = 0; i < 4; ++i)
            worst = std::max(worst, std::hypot(truth[i].x() - found[(i + shift) % 4].x(),
                                               truth[i].y() - found[(i + shift) % 4].y()));
        best = std::min(best, worst);
    }
    return best;
}

QVariant plain(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
}

std::vector<QPointF> pointsOf(const QVariant& list)
{
    std::vector<QPointF> out;
    for (const QVariant& entry : plain(list).toList()) {
        const QVariant p = plain(entry);
        if (p.canConvert<QPointF>() && p.metaType() != QMetaType::fromType<QVariantMap>())
            out.push_back(p.toPointF());
        else
            out.emplace_back(p.toMap().value(QStringLiteral("x")).toDouble(), p.toMap().value(QStringLiteral("y")).toDouble());
    }
    return out;
}

// ---- Reading the camera and crop screens ----

// Where the page lies on the preview, in the overlay's coordinates: the
// preview shows the photo at its aspect fill, centred (cropped at the edges).
Quad pageOnPreview(const PagePhoto& photo, const QQuickItem& preview, const QQuickItem& overlay)
{
    const double scale = std::max(preview.width() / photo.size.width(), preview.height() / photo.size.height());
    const QPointF offset((preview.width() - photo.size.width() * scale) / 2,
                         (preview.height() - photo.size.height() * scale) / 2);
    Quad out;
    for (std::size_t i = 0; i < 4; ++i)
        out[i] = overlay.mapFromItem(&preview, offset + photo.corners[i] * scale);
    return out;
}

// The outline the overlay draws now (its geometry's points), or none.
std::vector<QPointF> drawnOutline(const QQuickItem& overlay)
{
    if (!overlay.isVisible())
        return {};
    return pointsOf(plain(overlay.property("geometry")).toMap().value(QStringLiteral("points")));
}

QString shownPage(QQuickItem& pager)
{
    auto* current = pager.property("currentItem").value<QQuickItem*>();
    if (!current || current->childItems().isEmpty())
        return {};
    return current->childItems().front()->property("source").toString();
}

std::vector<std::filesystem::path> savedDocuments(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> pdfs;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".pdf")
            pdfs.push_back(entry.path());
    std::sort(pdfs.begin(), pdfs.end(), [](const auto& a, const auto& b) {
        return std::filesystem::last_write_time(a) < std::filesystem::last_write_time(b);
    });
    return pdfs;
}

// The road's own camera, a photo played in a loop; unset when the road ends.
struct FilmedPhoto {
    explicit FilmedPhoto(const std::filesystem::path& photo)
    {
        ::setenv("QUILLO_CAMERA", ("file:" + photo.string()).c_str(), 1);
    }
    ~FilmedPhoto() { ::unsetenv("QUILLO_CAMERA"); }
    FilmedPhoto(const FilmedPhoto&) = delete;
    FilmedPhoto& operator=(const FilmedPhoto&) = delete;
};

bool haveTools()
{
    return test::haveTool("convert") && test::haveTool("qpdf") && test::haveTool("pdftoppm");
}

class CaptureRoad : public Road {
protected:
    // The walk's parts.
    void checkOutlineOnPreview(const PagePhoto& photo, const std::string& what)
    {
        step("the outline on the preview lies on the " + what);
        QQuickItem& preview = item(names::preview, nullptr, 60s);
        double error = 1e9;
        waitUntil(
            [&] {
                QQuickItem* overlay = find(names::quadOverlay);
                if (!overlay)
                    return false;
                const double diagonal = std::hypot(overlay->width(), overlay->height());
                error = farthestCorner(pageOnPreview(photo, preview, *overlay), drawnOutline(*overlay)) / diagonal;
                return error <= 0.03;
            },
            "the outline lies on the page within 3 % of the view's diagonal (last off by " +
                std::to_string(error * 100) + " %)",
            60s);
        QQuickItem& overlay = item(names::quadOverlay);
        for (const QPointF& p : pageOnPreview(photo, preview, overlay))
            if (p.x() < 0 || p.y() < 0 || p.x() > overlay.width() || p.y() > overlay.height())
                fail("the photo's page does not lie wholly on the preview: the road's photo is wrong");
    }

    Quad cropCorners(const PagePhoto& photo)
    {
        QQuickItem& layer = item(names::photoLayer);
        Quad out;
        for (int i = 0; i < 4; ++i) {
            QQuickItem& handle = item(names::corner(i));
            const QPointF centre = layer.mapFromItem(&handle, QPointF(handle.width() / 2, handle.height() / 2));
            out[static_cast<std::size_t>(i)] = QPointF(centre.x() / layer.width() * photo.size.width(),
                                                       centre.y() / layer.height() * photo.size.height());
        }
        return out;
    }

    void openCrop()
    {
        tap(itemWithText(QStringLiteral("Crop")));
        item(names::corner(0), nullptr, 60s);
        waitUntil([&] { return find(names::photoLayer)->width() > 0; }, "the photo is laid out");
    }

    void closeCropWith(const QString& button)
    {
        tap(button);
        waitUntil([&] { return find(names::corner(0)) == nullptr; }, "the crop screen closes");
        item(names::pager);
        if (!find(names::saveButton))
            fail("the crop's button pressed what lay under it: the review is gone");
    }

    void saveAndGoBack(const std::string& visit)
    {
        step("save, " + visit);
        reviewedPages.push_back(item(names::pager).property("count").toInt());
        tap(names::saveButton);
        tap(item(names::backButton, nullptr, 60s));
        waitUntil([&] { return find(names::tabScan) != nullptr; }, "the tabs show again");
    }

    enum class CameraFrom { scanTab, homeTile };
    void shootAndReview(const PagePhoto& photo, const std::string& what, CameraFrom from = CameraFrom::scanTab)
    {
        if (from == CameraFrom::homeTile) {
            step("open the camera from Home's Scan a page: " + what);
            tap(itemWithText(QStringLiteral("Scan a page")));
        } else {
            step("open the Scan tab: " + what);
            tap(names::tabScan);
            // A capture starts with no pages: the page counter shows only once
            // this visit has shot one, which takes longer than this look.
            if (find(names::pageCounter, &item(names::scanTab)))
                fail("the Scan tab opens with pages shot before it showed");
        }
        checkOutlineOnPreview(photo, what);
        step("wait for the " + what + " to be shot by itself");
        tap(item(names::finish, nullptr, 60s));
        step("the review of the " + what);
        item(names::pager, nullptr, 60s);
        waitUntil([&] { return find(names::saveButton) != nullptr; }, "Save shows");
        // The page shows as it came until its filtered picture is made.
        waitUntil([&] { return shownPage(item(names::pager)).contains(QStringLiteral("/thumbnail/")); },
                  "the page shows filtered", 60s);
    }

    // How many pages each saved visit's review held, in the order saved.
    std::vector<int> reviewedPages;
};

// Each saved document holds the pages its review showed, and no others.
void expectPageCounts(const std::vector<std::filesystem::path>& pdfs, const std::vector<int>& reviewed)
{
    ASSERT_EQ(pdfs.size(), reviewed.size()) << "one document a visit";
    for (std::size_t i = 0; i < pdfs.size(); ++i) {
        const auto shown = test::runTool({"qpdf", "--show-npages", pdfs[i].string()});
        EXPECT_EQ(shown.output, std::to_string(reviewed[i]) + "\n") << pdfs[i].string();
    }
}

// The saved documents' first pages match their references, the printed
// page flattened at each crop; each passes qpdf --check.
void expectPagesMatch(const std::vector<std::filesystem::path>& pdfs, const std::vector<QImage>& references)
{
    ASSERT_EQ(pdfs.size(), references.size()) << "one document a visit";
    for (std::size_t i = 0; i < pdfs.size(); ++i) {
        SCOPED_TRACE(pdfs[i].string());
        EXPECT_EQ(test::runTool({"qpdf", "--check", pdfs[i].string()}).exitCode, 0);
        const QImage saved = renderPage(pdfs[i], 1, 40);
        ASSERT_FALSE(saved.isNull());
        const double match = rmse(saved, references[i]);
        const double turned = rmse(saved, references[i].mirrored(true, true));
        std::printf("page %zu: RMSE %.3f against its reference, %.3f against it turned over\n", i, match, turned);
        EXPECT_LT(match, 0.09) << "the saved page is not the flattened page";
        EXPECT_LT(match, 0.4 * turned) << "the measure cannot tell this page from another";
        if (::testing::Test::HasFailure()) {
            // Beside the road's screenshots, to compare by eye.
            const auto name = std::filesystem::current_path() / "road-artifacts" /
                              (::testing::UnitTest::GetInstance()->current_test_info()->name() + std::string("-page-") +
                               std::to_string(i));
            saved.save(QString::fromStdString(name.string() + "-saved.png"));
            references[i].save(QString::fromStdString(name.string() + "-reference.png"));
        }
    }
}

const std::vector<std::string> kInvoice{"INVOICE 2041", "Harbour Supplies Ltd", "Total due within thirty days",
                                        "Paid by bank transfer"};
constexpr QSize kReferenceSize(620, 877);

// A photo camera films a page on a wooden table in a landscape photo: the
// outline drawn on the preview lies on the page, the page is shot by itself,
// its crop's corners lie on it, Cancel leaves the review as it was and Done
// returns to it with a dragged corner, Save files it; the Scan tab films
// again and a second document arrives with only its own pages: the Scan
// tab's camera, hidden while Home's camera shot the first, took none of
// them. Their pages match the printed page flattened at the dragged crop and
// at the page's own corners.
TEST_F(CaptureRoad, ALandscapePhotosPageIsOutlinedCroppedSavedAndShotAgain)
{
    if (!haveTools())
        GTEST_SKIP() << "needs ImageMagick, qpdf and pdftoppm";
    std::filesystem::create_directories(outside());
    // The page stands in the photo's middle, where a portrait view cuts it.
    const PagePhoto photo = writeFramedPagePhoto(
        outside(), "landscape", QSize(4032, 3024),
        {QPointF(1290, 420), QPointF(2740, 360), QPointF(2830, 2600), QPointF(1200, 2660)}, Table::wood, kInvoice);
    const FilmedPhoto camera(photo.photo);

    Quad cropped;  // where Done left the first document's crop
    drive(
        [&] {
            step("skip the introduction");
            skipOnboarding();
            shootAndReview(photo, "page", CameraFrom::homeTile);

            step("crop: the corners lie on the page");
            const QString before = shownPage(item(names::pager));
            openCrop();
            const Quad detected = cropCorners(photo);
            const double diagonal = std::hypot(photo.size.width(), photo.size.height());
            const std::vector<QPointF> seen(detected.begin(), detected.end());
            if (farthestCorner(photo.corners, seen) > 0.02 * diagonal)
                fail("the crop's corners lie off the page by " +
                     std::to_string(farthestCorner(photo.corners, seen) / diagonal * 100) + " % of the diagonal");
            const auto dragged = [&] {
                const QPointF now = cropCorners(photo)[0];
                return std::hypot(now.x() - detected[0].x(), now.y() - detected[0].y()) > 0.02 * diagonal;
            };

            step("crop: drag a corner and press Cancel");
            drag(item(names::corner(0)), QPointF(40, 40));
            waitUntil(dragged, "the corner follows the drag");
            closeCropWith(names::cancelButton);
            EXPECT_EQ(shownPage(item(names::pager)), before) << "Cancel changed the page";

            step("crop again: the corners are where they were; drag one and press Done");
            openCrop();
            const Quad again = cropCorners(photo);
            for (std::size_t i = 0; i < 4; ++i)
                EXPECT_LT(std::hypot(again[i].x() - detected[i].x(), again[i].y() - detected[i].y()), 0.002 * diagonal)
                    << "corner " << i << " moved after Cancel";
            drag(item(names::corner(0)), QPointF(40, 40));
            waitUntil(dragged, "the corner follows the drag");
            cropped = cropCorners(photo);
            closeCropWith(names::doneButton);
            waitUntil([&] { return shownPage(item(names::pager)) != before; },
                      "the review shows the page at its new crop");
            saveAndGoBack("the cropped page");

            shootAndReview(photo, "page again");
            saveAndGoBack("the page shot again");
        },
        Start{Platform::xcb, {}, 480s});

    expectPageCounts(savedDocuments(documents()), reviewedPages);
    expectPagesMatch(savedDocuments(documents()),
                     {rectified(photo.page, onPage(photo, cropped), kReferenceSize),
                      rectified(photo.page, onPage(photo, photo.corners), kReferenceSize)});
}

// A photo camera films a page on a cloth in a portrait photo: the outline
// on the preview lies on the page, the page is shot by itself, the review's
// Text reads its printed lines, and the saved page matches the printed one.
TEST_F(CaptureRoad, APortraitPhotosPageIsOutlinedAndTheReviewsTextReadsItsPrintedLines)
{
    if (!haveTools())
        GTEST_SKIP() << "needs ImageMagick, qpdf and pdftoppm";
    std::filesystem::create_directories(outside());
    const PagePhoto photo = writeFramedPagePhoto(
        outside(), "portrait", QSize(3024, 4032),
        {QPointF(600, 700), QPointF(2450, 650), QPointF(2600, 3350), QPointF(450, 3300)}, Table::cloth, kInvoice);
    const FilmedPhoto camera(photo.photo);

    drive(
        [&] {
            step("skip the introduction");
            skipOnboarding();
            shootAndReview(photo, "page");
            step("read the page's text");
            tap(itemWithText(QStringLiteral("Text")));
            QQuickItem& sheet = item(names::textSheet, nullptr, 60s);
            for (const auto& line : kInvoice)
                itemContainingText(QString::fromStdString(line), &sheet, 60s);
            EXPECT_FALSE(findText(QStringLiteral("No text was found on this page."), &sheet));
            tap(itemWithText(QStringLiteral("Done"), &sheet));
            waitUntil([&] { return find(names::textSheet) == nullptr; }, "the text sheet closes");
            saveAndGoBack("the page");
        },
        Start{Platform::xcb, {}, 480s});

    expectPagesMatch(savedDocuments(documents()), {rectified(photo.page, onPage(photo, photo.corners), kReferenceSize)});
}

// The corners of an A4 sheet `height` pixels tall centred at `centre`,
// turned by `degrees`.
Quad sheetAt(QPointF centre, double height, double degrees)
{
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.rotate(degrees);
    const double w = height * 1240 / 1754 / 2, h = height / 2;
    return {turn.map(QPointF(-w, -h)), turn.map(QPointF(w, -h)), turn.map(QPointF(w, h)), turn.map(QPointF(-w, h))};
}

// A sheet of printed paper as a layer of its own: the page's picture.
Laid laidPage(const std::filesystem::path& folder, const std::string& name, const std::vector<std::string>& lines,
              const Quad& corners)
{
    const auto page = folder / (name + ".png");
    writePage(page, lines);
    return {page, QSize(1240, 1754), corners};
}

// The picture of a laid thing, flattened to `size` as a crop at its own
// corners shows it (what lay beyond a rounded corner shows white).
QImage laidReference(const Laid& thing, QSize size)
{
    QImage picture(QString::fromStdString(thing.picture.string()));
    if (picture.isNull())
        throw std::runtime_error("the laid picture could not be read");
    QImage out(picture.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter(&out).drawImage(0, 0, picture);
    return out.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Two printed sheets on a wooden table, the second lying partly over the
// first, in a portrait photo: shot in the Scan mode, the saved page is the
// top sheet flattened, not an outline spanning both.
TEST_F(CaptureRoad, OverlappingSheets)
{
    if (!haveTools())
        GTEST_SKIP() << "needs ImageMagick, qpdf and pdftoppm";
    std::filesystem::create_directories(outside());
    // Side by side, turned a little each way, the top sheet's left part over
    // the other's right part.
    const Laid under = laidPage(outside(), "under", {"MINUTES", "Meeting of the harbour board", "Present: five members"},
                                sheetAt(QPointF(1450, 1500), 2000, -8));
    const Laid top = laidPage(outside(), "top", kInvoice, sheetAt(QPointF(2590, 1540), 2000, 6));
    const auto photo = outside() / "sheets.jpg";
    writeTablePhoto(photo, outside(), QSize(4032, 3024), Table::wood, {under, top});
    const FilmedPhoto camera(photo);

    drive(
        [&] {
            step("skip the introduction");
            skipOnboarding();
            step("open the Scan tab and shoot the sheets");
            tap(names::tabScan);
            QQuickItem& scan = item(names::scanTab, nullptr, 60s);
            shoot(scan);
            finishShot(scan);
            step("save the page");
            QQuickItem* save = nullptr;
            waitUntil([&] { return (save = reviewSave(scan)) != nullptr; }, "the review can save", 60s);
            tap(*save);
            waitUntil([&] { return !savedDocuments(documents()).empty(); }, "the page is in the library", 60s);
            settle(500ms);
        },
        Start{Platform::xcb, {}, 480s});

    expectPagesMatch(savedDocuments(documents()), {laidReference(top, kReferenceSize)});
}

// An identity card with a dark header band on a wooden table, as dark as
// the band: shot in the ID-card mode, the card sheet holds the whole card
// cut at its border, the band included, not at the band's lower edge.
TEST_F(CaptureRoad, CardWithAHeaderBand)
{
    if (!haveTools() || !test::haveTool("pdfimages"))
        GTEST_SKIP() << "needs ImageMagick, qpdf, pdftoppm and pdfimages";
    std::filesystem::create_directories(outside());
    const Laid card = laidCard(outside(), {QPointF(560, 1050), QPointF(2420, 1150), QPointF(2380, 2300), QPointF(470, 2230)});
    const auto photo = outside() / "card.jpg";
    writeTablePhoto(photo, outside(), QSize(3024, 4032), Table::wood, {card});
    const FilmedPhoto camera(photo);

    drive(
        [&] {
            step("skip the introduction");
            skipOnboarding();
            step("open ID Cards and shoot the card");
            openTile("idCards");
            QQuickItem& cameraScreen = item(names::routeCamera, nullptr, 60s);
            shoot(cameraScreen);
            finishShot(cameraScreen);
            // The sheet keeps the side as cut: the scan's filters even out
            // a page's paper and would change the card's colours.
            step("choose the original picture and save the card sheet");
            QQuickItem* save = nullptr;
            waitUntil([&] { return (save = reviewSave(cameraScreen)) != nullptr; }, "the card sheet can save", 90s);
            QQuickItem& strip = item(names::filterStrip, &item(names::cardReviewCover, &cameraScreen));
            tap(itemWithText(QStringLiteral("Original"), &strip));
            waitUntil([&] { return (save = reviewSave(cameraScreen)) != nullptr; }, "the card sheet can save again", 90s);
            tap(*save);
            waitUntil([&] { return !savedDocuments(documents()).empty(); }, "the card sheet is in the library", 90s);
            settle(500ms);
        },
        Start{Platform::xcb, {}, 480s});

    const auto pdfs = savedDocuments(documents());
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_EQ(test::runTool({"qpdf", "--check", pdfs[0].string()}).exitCode, 0);
    // The card's side as the sheet holds it, taken out by pdfimages.
    const auto prefix = outside() / "side";
    ASSERT_EQ(test::runTool({"pdfimages", "-j", pdfs[0].string(), prefix.string()}).exitCode, 0);
    const QImage side(QString::fromStdString(prefix.string() + "-000.jpg"));
    ASSERT_FALSE(side.isNull()) << "the sheet holds no JPEG picture";
    const QImage reference = laidReference(card, side.size());
    const double match = rmse(side, reference);
    const double turned = rmse(side, reference.mirrored(true, true));
    std::printf("card side %d x %d: RMSE %.3f against the card, %.3f against it turned over\n", side.width(),
                side.height(), match, turned);
    EXPECT_NEAR(static_cast<double>(side.width()) / side.height(), 856.0 / 540, 0.05) << "the side is not the card's shape";
    EXPECT_LT(match, 0.09) << "the side is not the card cut at its border";
    EXPECT_LT(match, 0.5 * turned) << "the measure cannot tell this card from another";
    if (::testing::Test::HasFailure()) {
        side.save(QString::fromStdString((std::filesystem::current_path() / "road-artifacts" / "CardWithAHeaderBand-side.png").string()));
        reference.save(QString::fromStdString(
            (std::filesystem::current_path() / "road-artifacts" / "CardWithAHeaderBand-reference.png").string()));
    }
}

// Every job of the mode strip is reached by swiping the strip and tapping
// its title: the title then stands in the middle and stays there.
TEST_F(CaptureRoad, EveryModeIsChosenFromTheStripBySwipingAndTapping)
{
    if (!haveTools())
        GTEST_SKIP() << "needs ImageMagick, qpdf and pdftoppm";
    std::filesystem::create_directories(outside());
    const auto table = outside() / "table.jpg";
    writeTable(table, QSize(1080, 1440), Table::wood);  // nothing on it: nothing is shot meanwhile
    const FilmedPhoto camera(table);
    std::vector<QString> chosen;

    drive(
        [&] {
            step("skip the introduction");
            skipOnboarding();
            step("open the Scan tab");
            tap(names::tabScan);
            QObject* model = item(names::scanTab, nullptr, 60s).property("model").value<QObject*>();
            if (!model)
                fail("the camera screen has no model");
            const std::vector<QString> jobs = cameraJobs();
            if (jobs.size() < 10)
                fail("the strip holds " + std::to_string(jobs.size()) + " jobs");
            // From one end to the other and back, so that nearly every title
            // is off the strip's view when it is wanted.
            std::vector<QString> order;
            for (std::size_t low = 1, high = jobs.size() - 1; low <= high; ++low, --high) {
                order.push_back(jobs[high]);
                if (low != high)
                    order.push_back(jobs[low]);
            }
            order.push_back(jobs.front());
            for (const QString& job : order) {
                step("swipe to " + job.toStdString() + " and tap it");
                const QString before = model->property("job").toString();
                swipeStripTo(job, jobs);
                if (model->property("job").toString() != before)
                    fail("a swipe chose " + model->property("job").toString().toStdString());
                tap(item(names::mode(job)));
                const auto centred = [&] {
                    QQuickItem* strip = find(names::modeStrip);
                    QQuickItem* shown = strip ? find(names::mode(job), strip) : nullptr;
                    if (!shown)
                        return false;
                    const QPointF a = shown->mapToScene(QPointF(shown->width() / 2, 0));
                    const QPointF b = strip->mapToScene(QPointF(strip->width() / 2, 0));
                    return std::abs(a.x() - b.x()) <= 2;
                };
                // The mega scan has a strip of its own, among its controls
                // over the whole picture: the one that shows is read.
                const bool megaScan = job == QStringLiteral("megaScan");
                waitUntil([&] { return (find(names::megaScanControls) != nullptr) == megaScan; },
                          megaScan ? "the mega scan's controls show" : "the camera's own strip shows");
                waitUntil([&] { return model->property("job").toString() == job && centred(); },
                          job.toStdString() + " is chosen and stands in the middle of the strip");
                settle(400ms);
                if (model->property("job").toString() != job || !centred())
                    fail(job.toStdString() + " left the middle of the strip");
                chosen.push_back(job);
            }
        },
        Start{Platform::xcb, {}, 480s});
    EXPECT_GE(chosen.size(), 11u);
}

// On a fresh start the QR mode reads the code the camera films; its result's
// Copy puts the text on the clipboard and Open link hands the link to the
// desktop's opener, with no captured picture shown before.
TEST_F(CaptureRoad, QrActionsOnAFreshStart)
{
    if (!test::haveTool("qrencode") || !test::haveTool("convert"))
        GTEST_SKIP() << "needs qrencode and ImageMagick";
    std::filesystem::create_directories(outside());
    const std::string link = "https://example.org/menu?table=7";
    const auto code = outside() / "code.png";
    const auto filmed = outside() / "code.jpg";
    ASSERT_EQ(test::runTool({"qrencode", "-s", "14", "-m", "4", "-o", code.string(), link}).exitCode, 0);
    ASSERT_EQ(test::runTool({"convert", code.string(), "-gravity", "center", "-background", "white", "-extent",
                             "1080x1440", "-quality", "92", filmed.string()})
                  .exitCode,
              0);
    const FilmedPhoto camera(filmed);
    const auto opened = recordOpenedLinks();
    const auto openedLinks = [&] {
        std::ifstream in(opened);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    drive([&] {
        skipOnboarding();
        openTile("qrCode");
        step("the camera reads the code and shows what it holds");
        QQuickItem& sheet = item(names::codeSheet, nullptr, 60s);
        step("tap Copy");
        QGuiApplication::clipboard()->clear();
        tap(item(names::copyButton, &sheet));
        waitUntil([&] { return QGuiApplication::clipboard()->text() == QString::fromStdString(link); },
                  "the clipboard holds the link");
        step("tap Open link");
        tap(item(names::actionButton, &sheet));
        waitUntil([&] { return openedLinks().find(link) != std::string::npos; }, "the desktop's opener is given the link");
    });
    EXPECT_EQ(openedLinks(), link + "\n") << "the link is opened once";
}

// ID Photo on a picture of a page on a patterned tablecloth, with no one in
// it: the editor says it found no face, as it does on other pictures
// without one.
TEST_F(CaptureRoad, IDPhotoWithoutAFace)
{
    std::filesystem::create_directories(outside());
    const auto cases = test::vision::hardBackgroundSet();
    // A cloth whose motif the frontal-face detector alone takes for faces.
    const auto cloth = std::find_if(cases.begin(), cases.end(), [](const test::vision::DocumentPhotoCase& c) {
        return c.name == "patterned cloth 2";
    });
    ASSERT_NE(cloth, cases.end());
    const auto picture = outside() / "cloth.jpg";
    {
        const auto photo = test::vision::documentPhoto(*cloth);
        std::ofstream(picture, std::ios::binary)
            .write(reinterpret_cast<const char*>(photo.jpeg.data()), static_cast<std::streamsize>(photo.jpeg.size()));
    }
    const FilmedPhoto filmed(picture);
    drive([&] {
        skipOnboarding();
        openTile("idPhoto");
        QQuickItem& camera = item(names::routeCamera, nullptr, 60s);
        shoot(camera);
        step("finish the shot");
        // The editor may come up by itself: the page lying on the cloth can
        // be taken by the automatic shot before the shutter is pressed.
        QQuickItem* finish = nullptr;
        waitUntil(
            [&] {
                finish = find(names::finish, &camera);
                return (finish && finish->isEnabled()) || find(names::status, &camera);
            },
            "the shot is taken", 60s);
        if (!find(names::status, &camera) && finish && finish->isEnabled())
            tap(*finish);
        step("the ID photo editor reports on the picture");
        QQuickItem& status = item(names::status, &camera, 90s);
        QString said;
        waitUntil(
            [&] {
                QQuickItem* text = find(names::statusText, &status);
                said = text ? text->property("text").toString() : QString();
                return !said.isEmpty();
            },
            "the editor says what it found", 60s);
        EXPECT_TRUE(said.startsWith(QStringLiteral("No face found"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("Face found and centred"))) << said.toStdString();
    });
}

}  // namespace
}  // namespace quillo::roads
