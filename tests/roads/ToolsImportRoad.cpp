// The Import tiles: pictures in, a new PDF made.

#include "tests/roads/ToolsRoad.h"

#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"

#include <QQuickWindow>

#include <algorithm>

namespace quillo::roads {
namespace {

namespace fs = std::filesystem;

// Import Images: a picture chosen in the image chooser becomes a page in its
// review and, saved, a one-page document holding that picture whole.
TEST_F(ToolsRoad, ImportImages)
{
    test::pdf::writeBytes(outside() / "Whiteboard.jpg", test::pdf::makeJPEG(1200, 900));
    drive([&] {
        skipOnboarding();
        openTile("importImages");
        step("choose the picture in the image chooser");
        chooseInFileDialog(outside() / "Whiteboard.jpg");
        step("save the page in its review");
        QQuickItem& review = item(names::routeImageReview, nullptr, 60s);
        tap(item(names::saveButton, &review, 60s));
        item(names::arrivalPanel, &review, 60s);
    });
    const fs::path out = onlyNewDocument();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(pdf::test::qpdfCheck(out), "");
    EXPECT_EQ(pdf::test::toolPageCount(out), 1);
    const auto images = pdf::test::toolImages(out);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].encoding, "jpeg") << "the picture's JPEG data, embedded as it is";
    EXPECT_EQ(images[0].width * 900, images[0].height * 1200) << "the picture's shape";
}

// Create a PDF: two grid pages named by the person; the editor opens the new
// document with its text tool armed, a line is typed on the first page and
// saved. The library holds that one document under the name given, and no
// other file.
TEST_F(ToolsRoad, CreateAPdf)
{
    drive([&] {
        skipOnboarding();
        openTile("createAPdf");
        step("choose a grid, two pages and a name, then create");
        QQuickItem& flow = item(names::routeFlow);
        tap(names::morePages, &flow);
        itemWithText(QStringLiteral("2 pages"), &flow);
        QQuickItem& ruling = item(names::ruling("grid"), &flow);
        scrollIntoView(ruling);
        tap(ruling);
        QQuickItem& name = item(names::nameField, &flow);
        scrollIntoView(name);
        tap(name);
        key(Qt::Key_A, Qt::ControlModifier);
        typeText(QStringLiteral("Field Notes"));
        QQuickItem& create = item(names::createButton, &flow);
        scrollIntoView(create);
        tap(create);

        step("the editor opens the new document with the text tool");
        QQuickItem& editor = item(names::routeEditor, nullptr, 60s);
        QQuickItem& page = item(names::pageCanvas(0), &editor, 60s);
        // The text tool is armed once the document has loaded: its banner
        // asks for the tap.
        item(names::hintBanner, &editor, 60s);
        waitUntilAtRest(page);
        tapAt(page, QPointF(page.width() * 0.4, page.height() * 0.3));
        waitUntil([&] { return findPrefixed(names::pageItem, &page).size() == 1; }, "a text item is on the page");
        typeText(QStringLiteral("Site visit"));
        for (int i = 0; i < 3 && !find(names::mainToolbar, &editor); ++i)
            tapAt(page, QPointF(page.width() * 0.5, page.height() * 0.9));
        step("save the new document");
        const auto created = documents() / "Field Notes.pdf";
        const auto before = fs::last_write_time(created);
        tap(item(names::savePill, &editor));
        // The editor takes no Back while it works.
        waitUntil(
            [&] {
                const QObject* screen = editor.property("screen").value<QObject*>();
                return fs::last_write_time(created) != before && screen && !screen->property("isWorking").toBool();
            },
            "the document is saved", 60s);
        step("the Files tab lists the new document beside the other");
        tap(item(names::backButton, &editor));
        waitUntil([&] { return find(names::routeEditor) == nullptr; }, "the editor closes");
        tap(names::tab("files"));
        item(names::row("Field Notes.pdf"));
        waitUntil([&] { return findPrefixed(names::row).size() == 2; }, "the Files tab lists two documents");
    });
    // What a person sees in the library's folder (the editor's own copies
    // lie in its hidden folder).
    std::vector<std::string> names;
    for (const auto& name : libraryFiles())
        if (name != kDocument)
            names.push_back(name.string());
    EXPECT_EQ(names, std::vector<std::string>{"Field Notes.pdf"}) << "the library holds the new document alone";
    const auto file = documents() / "Field Notes.pdf";
    EXPECT_EQ(pdf::test::qpdfCheck(file), "");
    EXPECT_EQ(pdf::test::toolPageCount(file), 2);
    EXPECT_EQ(pdf::test::toolPageText(file, 1), "Site visit");
}

// Create a PDF with a grid: the preview draws the grid's lines evenly, every
// line as dark and as thick as the next, across and down (no plaid of light
// and dark lines).
TEST_F(ToolsRoad, CreateAPdfGridPreviewIsEven)
{
    drive([&] {
        skipOnboarding();
        openTile("createAPdf");
        QQuickItem& flow = item(names::routeFlow);
        QQuickItem& ruling = item(names::ruling("grid"), &flow);
        scrollIntoView(ruling);
        tap(ruling);
        QQuickItem& card = item(names::previewCard, &flow);
        scrollIntoView(card);
        settle(500ms);
        const QImage shot = screenshot("grid-preview");
        // The middle of the page drawn in the card (the page is centred in it,
        // narrower than the card), clear of its edges.
        const QRectF whole = card.mapRectToScene(QRectF(0, 0, card.width(), card.height()));
        const double side = std::min(whole.width(), whole.height() * 0.7) * 0.5;
        const QRectF box(whole.center().x() - side / 2, whole.center().y() - side / 2, side, side);
        // How dark each column (and each row) is in the middle of the page,
        // averaged along it.
        const auto profile = [&](bool columns) {
            std::vector<double> sums;
            const int from = int(columns ? box.left() : box.top()), to = int(columns ? box.right() : box.bottom());
            const int acrossFrom = int(columns ? box.top() : box.left()), acrossTo = int(columns ? box.bottom() : box.right());
            for (int a = from; a <= to; ++a) {
                double sum = 0;
                for (int b = acrossFrom; b <= acrossTo; ++b)
                    sum += 255 - qGray(columns ? shot.pixel(a, b) : shot.pixel(b, a));
                sums.push_back(sum / (acrossTo - acrossFrom + 1));
            }
            return sums;
        };
        for (const bool columns : {true, false}) {
            const auto sums = profile(columns);
            // The ink of every stretch of 12 pixels (three squares of the
            // grid at this size): even lines give each stretch the same ink
            // within a factor of two; a plaid of doubled and missing lines
            // leaves some stretches bare.
            const double background = *std::min_element(sums.begin(), sums.end());
            std::vector<double> stretches;
            for (std::size_t i = 0; i + 12 <= sums.size(); i += 12) {
                double ink = 0;
                for (std::size_t k = i; k < i + 12; ++k)
                    ink += sums[k] - background;
                stretches.push_back(ink);
            }
            const std::string way = columns ? "across" : "down";
            if (stretches.size() < 4)
                fail("the preview is too small to measure " + way);
            const auto [least, most] = std::minmax_element(stretches.begin(), stretches.end());
            if (!(*least > 0) || *most > 2 * *least)
                fail("the grid's lines " + way + " are uneven: " + std::to_string(*least) + " to " +
                     std::to_string(*most) + " of ink a stretch");
        }
    });
}

}  // namespace
}  // namespace quillo::roads
