#include "tests/roads/Road.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace quillo::roads {
namespace {

class EditorRoad : public Road {
protected:
    // The tile's picker → the library's most recent document: the editor with
    // the tool open, once its first page is drawn.
    QQuickItem& editorFromTile(const char* tile)
    {
        openTile(tile);
        tap(names::recent(0));
        QQuickItem& editor = item(names::routeEditor, nullptr, 60s);
        item(names::pageCanvas(0), &editor, 60s);
        return editor;
    }

    // Save in the editor's toolbar, then the wait until the file is written.
    void saveTheDocument(QQuickItem& editor, const std::filesystem::path& file)
    {
        step("save the document");
        const auto before = std::filesystem::last_write_time(file);
        tap(item(names::savePill, &editor));
        waitUntil([&] { return std::filesystem::last_write_time(file) != before; }, "the document is written", 60s);
        settle(300ms);
    }
};

// Another program hands a PDF over with `quillo-handoff --action edit`; the
// running app opens the document in the editor. A text item and a rectangle
// are placed, the text is moved, the move undone and redone, and the document
// saved: the saved file has the text where it was moved to and the rectangle
// drawn.
TEST_F(EditorRoad, HandoffTextAndRectangle)
{
    test::pdf::writeTextPDF(outside() / "Notes.pdf", std::vector<std::string>{"Meeting notes", "Second page"});

    QPointF textBefore;
    QPointF textAfter;
    drive([&] {
        step("skip the introduction");
        skipOnboarding();

        step("hand Notes.pdf over with quillo-handoff --action edit");
        handOff("edit", outside() / "Notes.pdf");

        step("the editor opens on the handed-over document");
        QQuickItem& editor = item(names::routeEditor, nullptr, 60s);
        QQuickItem& page = item(names::pageCanvas(0), &editor, 60s);
        waitUntilAtRest(page);

        step("place a text item on the first page and type");
        QQuickItem& textTool = item(names::tool("text"), &editor);
        scrollIntoView(textTool);
        tap(textTool);
        tapAt(page, QPointF(page.width() * 0.35, page.height() * 0.45));
        waitUntil([&] { return findPrefixed(names::pageItem, &page).size() == 1; }, "a text item is on the page");
        typeText(QStringLiteral("Handed over"));
        for (int i = 0; i < 3 && !find(names::mainToolbar, &editor); ++i)
            tapAt(page, QPointF(page.width() * 0.5, page.height() * 0.9));
        item(names::mainToolbar, &editor);

        step("place a rectangle");
        QQuickItem& shapes = item(names::tool("shapes"), &editor);
        scrollIntoView(shapes);
        tap(shapes);
        tap(item(names::choice("Rectangle"), &editor));
        tapAt(page, QPointF(page.width() * 0.6, page.height() * 0.7));
        waitUntil([&] { return findPrefixed(names::pageItem, &page).size() == 2; }, "a rectangle is on the page");
        for (int i = 0; i < 3 && !find(names::mainToolbar, &editor); ++i)
            tapAt(page, QPointF(page.width() * 0.5, page.height() * 0.9));
        item(names::mainToolbar, &editor);

        step("move the text item");
        QQuickItem* text = findPrefixed(names::pageItem, &page).front();
        textBefore = text->mapToScene(QPointF(0, 0));
        tap(*text);
        drag(*text, QPointF(0, -page.height() * 0.25));
        waitUntil([&] { return text->mapToScene(QPointF(0, 0)).y() < textBefore.y() - page.height() * 0.15; },
                  "the text item sits higher");
        textAfter = text->mapToScene(QPointF(0, 0));
        for (int i = 0; i < 3 && !find(names::mainToolbar, &editor); ++i)
            tapAt(page, QPointF(page.width() * 0.5, page.height() * 0.9));

        step("undo the move");
        tap(item(names::undoChip, &editor));
        waitUntil([&] { return std::abs(text->mapToScene(QPointF(0, 0)).y() - textBefore.y()) < 2; },
                  "the text item is back where it was placed");

        step("redo the move");
        tap(item(names::redoChip, &editor));
        waitUntil([&] { return std::abs(text->mapToScene(QPointF(0, 0)).y() - textAfter.y()) < 2; },
                  "the text item is where it was moved to");
        if (findPrefixed(names::pageItem, &page).size() != 2)
            fail("undo and redo lost an item");

        step("undo the move with Ctrl+Z, redo it with Ctrl+Shift+Z");
        key(Qt::Key_Z, Qt::ControlModifier);
        waitUntil([&] { return std::abs(text->mapToScene(QPointF(0, 0)).y() - textBefore.y()) < 2; },
                  "Ctrl+Z puts the text item back where it was placed");
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        waitUntil([&] { return std::abs(text->mapToScene(QPointF(0, 0)).y() - textAfter.y()) < 2; },
                  "Ctrl+Shift+Z moves it again");

        step("save the document");
        QQuickItem& save = item(names::savePill, &editor);
        tap(save);
        waitUntil([&] { return !save.isEnabled() || !save.isVisible(); }, "the save ends", 60s);
        settle(500ms);
    });

    // The document the editor saved: the library's copy of the hand-off.
    std::filesystem::path saved;
    for (const auto& file : libraryFiles())
        if (file.extension() == ".pdf")
            saved = documents() / file;
    ASSERT_FALSE(saved.empty()) << "no PDF in the library";
    EXPECT_EQ(pdf::test::qpdfCheck(saved), "");
    EXPECT_EQ(pdf::test::toolPageCount(saved), 2);
    const auto words = pdf::test::toolWords(saved, 1);
    const auto handed = std::find_if(words.begin(), words.end(), [](const auto& w) { return w.text == "Handed"; });
    ASSERT_NE(handed, words.end()) << pdf::test::toolPageText(saved, 1);
    // Placed at 45 % of the page's height and moved up by a quarter of it.
    EXPECT_LT(handed->box.y, 792 * 0.32) << "the text is where it was moved to";
    // The rectangle: its outline darkens the page around 60 %, 70 %.
    const QImage picture = renderPage(saved, 1, 50);
    ASSERT_FALSE(picture.isNull());
    const QImage around = picture.copy(int(picture.width() * 0.45), int(picture.height() * 0.6),
                                       int(picture.width() * 0.3), int(picture.height() * 0.2));
    EXPECT_LT(meanLuminance(around), 250) << "no rectangle drawn near where it was placed";
}

// Page numbers from the Tools tab on pages turned by /Rotate 90, 180 and
// 270: on each page as shown, its number lies in the bottom eighth.
TEST_F(EditorRoad, PageNumbersOnTurnedPages)
{
    const int turns[] = {90, 180, 270};
    std::vector<test::pdf::FixturePage> pages;
    for (const int turn : turns)
        pages.push_back({"Turned plan", {612, 792}, turn});
    const auto file = documents() / "Plans.pdf";
    test::pdf::writeTextPDF(file, pages);
    drive([&] {
        skipOnboarding();
        QQuickItem& editor = editorFromTile("pageNumbers");

        step("apply the page numbers");
        QQuickItem& bar = item(names::numberingBar, &editor);
        tap(item(names::applyButton, &bar));
        waitUntil([&] { return find(names::numberingBar, &editor) == nullptr; }, "the bar closes");

        saveTheDocument(editor, file);
    });
    EXPECT_EQ(pdf::test::qpdfCheck(file), "");
    ASSERT_EQ(pdf::test::toolPageCount(file), 3);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE("page " + std::to_string(page) + ", turned " + std::to_string(turns[page - 1]));
        // The page's own text has no digits: the word that is the page's
        // number is its stamp.
        const auto words = pdf::test::toolWords(file, page);
        const auto number = std::find_if(words.begin(), words.end(),
                                         [&](const auto& w) { return w.text.find(std::to_string(page)) != std::string::npos; });
        ASSERT_NE(number, words.end()) << pdf::test::toolPageText(file, page);
        // Shown turned a quarter, the page is 792 wide and 612 high; turned
        // a half, 612 by 792.
        const double shownHeight = turns[page - 1] == 180 ? 792 : 612;
        const double shownWidth = turns[page - 1] == 180 ? 612 : 792;
        EXPECT_GE(number->box.y, shownHeight * 7 / 8) << "the number is in the bottom eighth";
        EXPECT_LE(number->box.y + number->box.height, shownHeight);
        EXPECT_GT(number->box.x, 0);
        EXPECT_LT(number->box.x + number->box.width, shownWidth);
    }
}

// How dark each line of a grid is, across (`vertical` lines) or down the
// picture: the picture's mean grey per column (or row), and for every run of
// columns darker than the paper the deepest one's depth below it.
std::vector<double> lineDepths(const QImage& picture, bool vertical)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const int length = vertical ? rgb.width() : rgb.height();
    const int across = vertical ? rgb.height() : rgb.width();
    std::vector<double> profile(static_cast<std::size_t>(length), 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            profile[static_cast<std::size_t>(vertical ? x : y)] += qGray(line[x]) / double(across);
    }
    const double paper = *std::max_element(profile.begin(), profile.end());
    std::vector<double> depths;
    double deepest = 0;
    for (const double grey : profile) {
        if (paper - grey > 1.5) {
            deepest = std::max(deepest, paper - grey);
        } else if (deepest > 0) {
            depths.push_back(deepest);
            deepest = 0;
        }
    }
    if (deepest > 0)
        depths.push_back(deepest);
    return depths;
}

// A new grid document from Create a PDF opens in the editor: every line of
// its grid shows alike, none faded to nothing or drawn twice as dark.
TEST_F(EditorRoad, GridPageDrawsEvenLines)
{
    QImage shown;
    drive([&] {
        skipOnboarding();
        openTile("createAPdf");
        QQuickItem& cover = item(names::routeFlow);
        QQuickItem& grid = item(names::ruling("grid"), &cover, 60s);
        scrollIntoView(grid);
        tap(grid);
        QQuickItem& create = item(names::createButton, &cover);
        scrollIntoView(create);
        tap(create);

        step("the editor shows the page drawn sharp");
        QQuickItem& editor = item(names::routeEditor, nullptr, 60s);
        QQuickItem& page = item(names::pageCanvas(0), &editor, 60s);
        waitUntil([&] { return find(names::pagePicture, &page) && !find(names::renderingBadge, &page); },
                  "the sharp picture is drawn");
        settle(500ms);
        const QImage window = screenshot("grid");
        const QRectF box = page.mapRectToScene(QRectF(0, 0, page.width(), page.height()));
        // Clear of the page's edges and of any banner over its top.
        shown = window.copy(box.toAlignedRect().adjusted(6, int(box.height() * 0.25), -6, -6));
    });
    ASSERT_FALSE(shown.isNull());
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "the lines down the page" : "the lines across the page");
        const auto depths = lineDepths(shown, vertical);
        ASSERT_GE(depths.size(), 20u) << "a 5 mm grid over the page";
        const auto [least, most] = std::minmax_element(depths.begin(), depths.end());
        EXPECT_GE(*least * 2, *most) << "lines differ in darkness: " << *least << " to " << *most;
    }
}

// The Redact tile blurs the heading of a page that holds an Arabic line and
// a table, each cell a text of its own, and the document is saved: the page
// comes back as a picture whose text layer holds the lines outside the blur,
// which pdftotext reads as they were drawn, Arabic in logical order and the
// cells apart, and the heading is gone.
TEST_F(EditorRoad, RedactKeepsTheTextOutsideTheBlur)
{
    const std::vector<test::pdf::PlacedText> minutes{
        {"Minutes of the meeting", {60, 60, 300, 20}},
        {"اجتمعت اللجنة يوم الأحد لمناقشة الميزانية", {60, 260, 490, 20}, true},
        {"Region", {60, 340, 120, 18}}, {"Sales", {200, 340, 100, 18}}, {"Returns", {320, 340, 100, 18}},
        {"North", {60, 370, 120, 18}},  {"1,200", {200, 370, 100, 18}}, {"800", {320, 370, 100, 18}},
    };
    const auto file = documents() / "Minutes.pdf";
    test::pdf::writePlacedTextPDF(file, {612, 792}, minutes);
    drive([&] {
        skipOnboarding();
        QQuickItem& editor = editorFromTile("redact");
        QQuickItem& page = item(names::pageCanvas(0), &editor);
        settle(300ms);

        step("tap the heading to blur it");
        item(names::hintBanner, &editor);
        tapAt(page, QPointF(page.width() * 0.25, page.height() * 70 / 792));
        waitUntil([&] { return findPrefixed(names::pageItem, &page).size() == 1; }, "the blur is on the page");
        tap(item(names::inspectorDone, &editor));
        item(names::mainToolbar, &editor);

        saveTheDocument(editor, file);
    });
    EXPECT_EQ(pdf::test::qpdfCheck(file), "");
    EXPECT_FALSE(pdf::test::toolImages(file).empty()) << "the page is rewritten as a picture";
    EXPECT_EQ(test::pdftotextRows(file),
              (std::vector<std::string>{minutes[1].text, "Region Sales Returns", "North 1,200 800"}));
}

// Create a Form from the Tools tab: a menu placed on the page, its settings
// opened from the selection: the sheet shows that field (not its empty
// state), its label and two answers are set through it, and the document
// saved: qpdf reads the menu with that question and those answers.
TEST_F(EditorRoad, FieldSettingsOfTheSelectedField)
{
    const auto file = documents() / "Application.pdf";
    test::pdf::writeTextPDF(file, std::vector<std::string>{"Application"});
    drive([&] {
        skipOnboarding();
        QQuickItem& editor = editorFromTile("createAForm");
        QQuickItem& page = item(names::pageCanvas(0), &editor);
        settle(300ms);

        step("place a menu on the page");
        tap(item(names::choice("Menu"), &editor));
        tapAt(page, QPointF(page.width() * 0.4, page.height() * 0.4));
        waitUntil([&] { return findPrefixed(names::pageItem, &page).size() == 1; }, "a menu is on the page");

        step("open the selected field's settings");
        if (!find(names::inspectorTitle, &editor))
            tap(*findPrefixed(names::pageItem, &page).front());
        tap(item(names::sliderHorizontal3, &editor));
        QQuickItem& sheet = item(names::sheetPanel, &editor);
        settle(300ms);
        if (findText(QStringLiteral("No field selected"), &sheet))
            fail("the sheet says no field is selected while a menu is");
        QQuickItem& label = item(names::labelField, &sheet);
        // The sheet's title row lies above its first section, over nothing.
        QQuickItem& done = item(names::doneButton, &sheet);
        if (done.mapToScene(QPointF(0, done.height())).y() > label.mapToScene(QPointF(0, 0)).y())
            fail("the sheet's title row is drawn over its rows");

        step("set the question and two answers");
        tap(label);
        typeText(QStringLiteral("Favourite colour"));
        key(Qt::Key_Return);
        for (const char* answer : {"Red", "Blue"}) {
            QQuickItem& add = item(names::newOptionField, &sheet);
            scrollIntoView(add);
            tap(add);
            typeText(QString::fromLatin1(answer));
            tap(item(names::addOption, &sheet));
            waitUntil([&] { return findText(QString::fromLatin1(answer), &sheet) != nullptr; }, "the answer is listed");
        }
        tap(done);
        waitUntil([&] { return find(names::sheetPanel, &editor) == nullptr; }, "the sheet closes");
        tap(item(names::inspectorDone, &editor));
        item(names::mainToolbar, &editor);

        saveTheDocument(editor, file);
    });
    EXPECT_EQ(pdf::test::qpdfCheck(file), "");
    const auto form = pdf::test::acroForm(file);
    ASSERT_EQ(form.fields.size(), 1u);
    const auto& menu = form.fields.front();
    EXPECT_EQ(menu.fieldType, "/Ch");
    EXPECT_EQ(menu.alternativeName, "Favourite colour");
    EXPECT_EQ(menu.fullName, "favourite_colour") << "the name made from the question once it is entered";
    EXPECT_EQ(menu.choices, (std::vector<std::string>{"Red", "Blue"}));
}

// A 12 MP photo from the person's own folder placed on a page from the Add
// Image tile, and the document saved: the file grows by the photo's
// own bytes and a little more, not by its pixels.
TEST_F(EditorRoad, PlacedPhotoStaysSmall)
{
    const auto file = documents() / "Report.pdf";
    test::pdf::writeTextPDF(file, std::vector<std::string>{"Site report"});
    const auto photo = outside() / "Site.jpg";
    std::filesystem::create_directories(outside() / "drawings");
    writePagePhoto(photo, outside() / "drawings");
    const auto before = std::filesystem::file_size(file);
    const auto photoBytes = std::filesystem::file_size(photo);
    drive([&] {
        skipOnboarding();
        QQuickItem& editor = editorFromTile("addImage");
        QQuickItem& page = item(names::pageCanvas(0), &editor);

        step("pick the photo in the chooser the Image tool opens");
        chooseInFileDialog(photo);

        step("place the photo on the page");
        item(names::hintBanner, &editor, 60s);
        tapAt(page, QPointF(page.width() * 0.5, page.height() * 0.5));
        waitUntil([&] { return findPrefixed(names::pageItem, &page).size() == 1; }, "the photo is on the page");
        for (int i = 0; i < 3 && !find(names::mainToolbar, &editor); ++i)
            tap(item(names::inspectorDone, &editor));
        item(names::mainToolbar, &editor);

        saveTheDocument(editor, file);
    });
    EXPECT_EQ(pdf::test::qpdfCheck(file), "");
    const auto after = std::filesystem::file_size(file);
    EXPECT_LE(double(after - before), 1.2 * double(photoBytes))
        << "a " << photoBytes << "-byte photo made the document " << before << " → " << after << " bytes";
    const auto images = pdf::test::toolImages(file);
    ASSERT_EQ(images.size(), 1u) << "the photo is drawn";
}

// The Watermark tile tiles a watermark over a page, then the Shapes tool
// places a rectangle on it: the tap on the page places the rectangle (the
// watermark under it does not take the tap), ✓ brings the toolbar back, and
// the saved page has the rectangle drawn.
TEST_F(EditorRoad, ShapeOnATiledWatermarkPage)
{
    const auto file = documents() / "Draft.pdf";
    test::pdf::writeTextPDF(file, std::vector<std::string>{"Quarterly draft"});
    QPointF placedAt;
    drive([&] {
        skipOnboarding();
        QQuickItem& editor = editorFromTile("watermark");
        QQuickItem& page = item(names::pageCanvas(0), &editor);

        step("tile the watermark over the page");
        tap(item(names::segment("Tiled"), &editor));
        tap(item(names::applyButton, &editor));
        item(names::mainToolbar, &editor);
        waitUntil([&] { return findPrefixed(names::pageItem, &page).size() == 1; }, "the watermark is on the page");

        step("place a rectangle on the watermarked page");
        QQuickItem& shapes = item(names::tool("shapes"), &editor);
        scrollIntoView(shapes);
        tap(shapes);
        tap(item(names::choice("Rectangle"), &editor));
        placedAt = QPointF(0.3, 0.65);
        tapAt(page, QPointF(page.width() * placedAt.x(), page.height() * placedAt.y()));
        waitUntil([&] { return findPrefixed(names::pageItem, &page).size() == 2; },
                  "a rectangle is placed over the watermark");
        if (find(names::hintBanner, &editor))
            fail("the rectangle is still armed after the tap on the page");

        step("✓ brings the toolbar back");
        tap(item(names::inspectorDone, &editor));
        item(names::mainToolbar, &editor, 5s);

        saveTheDocument(editor, file);
    });
    EXPECT_EQ(pdf::test::qpdfCheck(file), "");
    EXPECT_EQ(pdf::test::toolPageCount(file), 1);
    // The rectangle's outline (warm, the shape's red) around where it was
    // placed, on a page whose watermark is a cool tint.
    const QImage picture = renderPage(file, 1, 72);
    ASSERT_FALSE(picture.isNull());
    int warm = 0;
    const QRect around(int(picture.width() * (placedAt.x() - 0.28)), int(picture.height() * (placedAt.y() - 0.14)),
                       int(picture.width() * 0.56), int(picture.height() * 0.28));
    for (int y = around.top(); y <= around.bottom(); ++y)
        for (int x = around.left(); x <= around.right(); ++x)
            warm += qRed(picture.pixel(x, y)) - qGreen(picture.pixel(x, y)) > 60;
    EXPECT_GT(warm, 40) << "no rectangle drawn where it was placed";
}

// A rectangle placed and still selected takes another colour from the
// inspector's swatches: the page shows the new colour at once, while the
// rectangle stays selected, and keeps it once the selection ends.
TEST_F(EditorRoad, ShapeColourShowsWhileSelected)
{
    const auto file = documents() / "Draft.pdf";
    test::pdf::writeTextPDF(file, std::vector<std::string>{"Quarterly draft"});
    drive([&] {
        skipOnboarding();
        QQuickItem& editor = editorFromTile("watermark");
        QQuickItem& page = item(names::pageCanvas(0), &editor);
        tap(itemWithText(QStringLiteral("Cancel"), &editor));

        step("place a rectangle");
        QQuickItem& shapes = item(names::tool("shapes"), &editor);
        scrollIntoView(shapes);
        tap(shapes);
        tap(item(names::choice("Rectangle"), &editor));
        tapAt(page, QPointF(page.width() * 0.5, page.height() * 0.5));
        waitUntil([&] { return findPrefixed(names::pageItem, &page).size() == 1; }, "a rectangle is placed");
        QQuickItem& rectangle = *findPrefixed(names::pageItem, &page).front();
        QQuickItem& colours = item(names::inspectorColours, &editor);

        // The share of the rectangle's drawn pixels of the swatch's colour.
        const auto drawnIn = [&](const QColor& colour, const std::string& name) {
            settle(400ms);
            const QImage shot = screenshot(name);
            const QRectF box = rectangle.mapRectToScene(QRectF(0, 0, rectangle.width(), rectangle.height()));
            int near = 0;
            for (int y = int(box.top()); y <= int(box.bottom()); ++y)
                for (int x = int(box.left()); x <= int(box.right()); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    near += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                                std::abs(c.blue() - colour.blue()) < 60;
                }
            return near;
        };
        step("choose another colour while it is selected");
        QQuickItem* other = nullptr;
        // A vivid colour, told apart from the page, the outline and the chrome.
        for (QQuickItem* swatch : findPrefixed(names::swatch, &colours)) {
            const QColor c = swatch->property("color").value<QColor>();
            if (!swatch->property("isSelected").toBool() && !other && c.hsvSaturation() > 150 && c.red() > 200)
                other = swatch;
        }
        if (!other)
            fail("the inspector offers no other colour");
        const QColor chosen = other->property("color").value<QColor>();
        const int before = drawnIn(chosen, "before");
        tap(*other);
        waitUntil([&] { return other->property("isSelected").toBool(); }, "the swatch is the selection");
        const int selected = drawnIn(chosen, "selected");
        if (selected < before + 20)
            fail("the selected rectangle is not drawn in the colour chosen (" + std::to_string(before) + " → " +
                 std::to_string(selected) + " pixels)");

        step("end the selection: the colour stays");
        tap(item(names::inspectorDone, &editor));
        item(names::mainToolbar, &editor, 5s);
        if (drawnIn(chosen, "deselected") < before + 20)
            fail("the rectangle is not drawn in the colour chosen once deselected");
    });
}

}  // namespace
}  // namespace quillo::roads
