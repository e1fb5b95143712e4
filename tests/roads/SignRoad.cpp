#include "tests/roads/Road.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <optional>

namespace quillo::roads {
namespace {

namespace fs = std::filesystem;

enum class Input { mouse, touch };

// The new ink on a page: the box, in fractions of the page as shown, of the
// pixels dark in `after` that are light in `before` (the same page drawn
// before signing), and how many there are.
struct Ink {
    QRectF box;
    int pixels = 0;
};

Ink newInk(const QImage& before, const QImage& after)
{
    Ink ink;
    if (before.size() != after.size() || before.isNull())
        return ink;
    const QImage a = before.convertToFormat(QImage::Format_RGB32);
    const QImage b = after.convertToFormat(QImage::Format_RGB32);
    int x1 = b.width(), y1 = b.height(), x2 = -1, y2 = -1;
    for (int y = 0; y < b.height(); ++y) {
        const auto* was = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* now = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < b.width(); ++x) {
            if (qGray(now[x]) >= 110 || qGray(was[x]) < 200)
                continue;
            ++ink.pixels;
            x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
        }
    }
    if (ink.pixels > 0)
        ink.box = QRectF(double(x1) / b.width(), double(y1) / b.height(), double(x2 + 1 - x1) / b.width(),
                         double(y2 + 1 - y1) / b.height());
    return ink;
}

class SignRoad : public Road {
protected:
    // Where the signature is placed: a fraction of the shown page, clear of
    // the fixture's text (top left) and its square (bottom left).
    static constexpr QPointF kPlace{0.62, 0.58};

    // Draws a signature on the sheet's ink canvas in three strokes, each a
    // press, moves and a release of the mouse or of a finger.
    void drawSignature(QQuickItem& cover, Input input)
    {
        step(input == Input::mouse ? "draw a signature with the mouse" : "draw a signature with a finger");
        QQuickItem& canvas = item(QStringLiteral("inkCanvas"), &cover);
        scrollIntoView(canvas);
        settle(300ms);
        const QPointF origin = canvas.mapToScene(QPointF(0, 0));
        const auto at = [&](double fx, double fy) { return origin + QPointF(canvas.width() * fx, canvas.height() * fy); };
        const std::pair<QPointF, QPointF> strokes[] = {
            {at(0.15, 0.70), at(0.40, 0.25)}, {at(0.40, 0.25), at(0.60, 0.75)}, {at(0.55, 0.55), at(0.88, 0.40)}};
        for (const auto& [from, to] : strokes) {
            if (input == Input::mouse)
                dragWindow(from, to, 14);
            else
                touchDragWindow(from, to, 14);
        }
    }

    // The sheet shows over the editor; a signature is drawn, used and placed
    // with a tap on the first page at kPlace.
    void signFirstPage(QQuickItem& editor, Input input)
    {
        step("the signature sheet covers the document");
        QQuickItem& cover = item(QStringLiteral("toolPanelCover"), nullptr, 60s);
        item(QStringLiteral("signingCard"), &cover);
        drawSignature(cover, input);

        step("use the signature");
        QQuickItem& use = item(QStringLiteral("useButton"), &cover);
        waitUntil([&] { return use.isEnabled(); }, "the drawn signature can be used");
        tap(use);
        waitUntil([&] { return find(QStringLiteral("toolPanelCover")) == nullptr; }, "the sheet closes");
        item(QStringLiteral("hintBanner"), &editor);

        step("tap the page where the signature goes");
        QQuickItem& page = item(QStringLiteral("pageCanvas-0"), &editor);
        tapAt(page, QPointF(page.width() * kPlace.x(), page.height() * kPlace.y()));
        waitUntil([&] { return findPrefixed(QStringLiteral("item-"), &page).size() == 1; },
                  "the signature is on the page");
        screenshot("placed");
        step("end the item's selection");
        tap(item(QStringLiteral("inspectorDone"), &editor));
        item(QStringLiteral("mainToolbar"), &editor);
    }

    // The editor's Save writes `file` again.
    void save(QQuickItem& editor, const fs::path& file)
    {
        step("save the document");
        const auto before = fs::last_write_time(file);
        tap(item(QStringLiteral("savePill"), &editor));
        waitUntil([&] { return fs::last_write_time(file) != before; }, "the document is written", 60s);
        settle(300ms);
    }

    // The library's only PDF whose name is not `except` (the editor's kept
    // originals, in a hidden folder, left out).
    fs::path libraryDocument(const std::string& except = {}) const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(documents()))
            if (entry.is_regular_file() && entry.path().extension() == ".pdf" && entry.path().filename() != except)
                found.push_back(entry.path());
        return found.size() == 1 ? found.front() : fs::path();
    }

    // The saved file passes qpdf --check, its page shows as the source's
    // does (a turned page may come back upright, drawn turned), and it has
    // new ink centred where the page was tapped.
    static void expectSignedWhereTapped(const fs::path& source, const fs::path& saved)
    {
        ASSERT_FALSE(saved.empty()) << "no signed document";
        EXPECT_EQ(pdf::test::qpdfCheck(saved), "");
        EXPECT_EQ(pdf::test::toolPageCount(saved), 1);
        const QImage before = renderPage(source, 1, 60);
        const QImage after = renderPage(saved, 1, 60);
        ASSERT_FALSE(after.isNull());
        ASSERT_EQ(after.size(), before.size()) << "the page keeps its shown size";
        const Ink ink = newInk(before, after);
        ASSERT_GT(ink.pixels, 40) << "no signature ink on the saved page";
        const QPointF centre = ink.box.center();
        EXPECT_NEAR(centre.x(), kPlace.x(), 0.06) << "the ink lies across where it was placed";
        EXPECT_NEAR(centre.y(), kPlace.y(), 0.06) << "the ink lies down where it was placed";
        EXPECT_GT(ink.box.width(), 0.1) << "the whole signature is drawn, not a speck";
        EXPECT_LT(ink.box.width(), 0.6);
    }
};

// Home's "Sign a document" → the picker → the sheet; drawn with the mouse on
// a portrait page.
TEST_F(SignRoad, FromHomeOnAPortraitPage)
{
    const auto file = documents() / "Contract.pdf";
    test::pdf::writeTextPDF(file, std::vector<test::pdf::FixturePage>{{"Contract"}});
    const auto source = outside() / "Contract.pdf";
    fs::copy_file(file, source);
    drive([&] {
        skipOnboarding();
        step("tap Sign a document on Home");
        tap(QStringLiteral("tab-home"));
        QQuickItem& verb = item(QStringLiteral("verb-sign"));
        scrollIntoView(verb);
        tap(verb);
        step("choose the document");
        tap(QStringLiteral("recent0"));
        QQuickItem& editor = item(QStringLiteral("route-editor"), nullptr, 60s);
        item(QStringLiteral("pageCanvas-0"), &editor, 60s);
        signFirstPage(editor, Input::mouse);
        save(editor, file);
    });
    expectSignedWhereTapped(source, file);
}

// A saved result's arrival screen → Sign; drawn with a finger on a page
// turned by /Rotate 90.
TEST_F(SignRoad, FromTheArrivalScreenOnATurnedPage)
{
    const auto source = outside() / "Drawing.pdf";
    test::pdf::writeTextPDF(source, std::vector<test::pdf::FixturePage>{{"Site drawing", {612, 792}, 90}});
    fs::copy_file(source, documents() / "Drawing.pdf");
    fs::path result;
    drive([&] {
        skipOnboarding();
        openTile("compress");
        QQuickItem& cover = item(QStringLiteral("route-flow"));
        QQuickItem& picker = item(QStringLiteral("pickerPhase"), &cover);
        tap(item(QStringLiteral("recent0"), &picker));
        // The light level re-saves the pages as they are, turn included.
        item(QStringLiteral("level-light"), &cover, 60s);
        tap(QStringLiteral("level-light"), &cover);
        tap(item(QStringLiteral("actionButton"), &cover));

        step("tap Sign on the arrival screen");
        waitUntil([&] { return find(QStringLiteral("arrivalCover"), &cover) != nullptr; },
                  "the arrival screen shows the saved result", 90s);
        waitUntil([&] { return !libraryDocument("Drawing.pdf").empty(); }, "the result is in the library");
        result = libraryDocument("Drawing.pdf");
        QQuickItem& sign = item(QStringLiteral("tile6"), find(QStringLiteral("arrivalCover"), &cover));
        scrollIntoView(sign);
        tap(sign);
        QQuickItem& editor = item(QStringLiteral("route-editor"), nullptr, 60s);
        item(QStringLiteral("pageCanvas-0"), &editor, 60s);
        signFirstPage(editor, Input::touch);
        save(editor, result);
    });
    expectSignedWhereTapped(source, result);
}

// Another program hands a document over with `quillo-handoff --action sign`;
// drawn with the mouse on a page turned by /Rotate 90.
TEST_F(SignRoad, FromAHandOffOnATurnedPage)
{
    const auto source = outside() / "Lease.pdf";
    test::pdf::writeTextPDF(source, std::vector<test::pdf::FixturePage>{{"Lease agreement", {612, 792}, 90}});
    fs::path saved;
    drive([&] {
        skipOnboarding();
        step("hand Lease.pdf over with quillo-handoff --action sign");
        handOff("sign", source);
        QQuickItem& editor = item(QStringLiteral("route-editor"), nullptr, 60s);
        item(QStringLiteral("pageCanvas-0"), &editor, 60s);
        waitUntil([&] { return !(saved = libraryDocument()).empty(); }, "the handed-over document is in the library");
        signFirstPage(editor, Input::mouse);
        save(editor, saved);
    });
    expectSignedWhereTapped(source, saved);
}

}  // namespace
}  // namespace quillo::roads
