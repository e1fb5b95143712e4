#include "tests/roads/Road.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"

#include <QQuickItem>

#include <algorithm>

namespace quillo::roads {
namespace {

namespace fs = std::filesystem;

using HandOffRoad = Road;

// Hand-offs that come while Compress is on screen, its level step showing:
// each document is taken into the library once, Compress stays, and once it
// closes each hand-off is presented in its turn, in the order they came.
TEST_F(HandOffRoad, WhileAToolIsOpen)
{
    test::pdf::writeTextPDF(outside() / "report.pdf", std::vector<std::string>{"Quarterly report"});
    test::pdf::writeTextPDF(outside() / "minutes.pdf", std::vector<std::string>{"Minutes of the meeting"});
    test::pdf::writeTextPDF(outside() / "notes.pdf", std::vector<std::string>{"Notes on the plan"});
    test::pdf::writeTextPDF(documents() / "Letter.pdf", std::vector<std::string>{"Dear reader", "Yours"});
    // The name of the document the editor shows. Its title bar gives way
    // to the tool's bar once the tool opens, so the name is read whether
    // or not the bar is showing at that moment.
    const auto editorDocument = [&](QQuickItem& editor) {
        std::vector<QQuickItem*> titles;
        waitUntil([&] { return !(titles = findAll(names::titleName, &editor)).empty(); },
                  "the editor has its title", 60s);
        return titles.front()->property("text").toString();
    };
    drive([&] {
        skipOnboarding();
        step("open Compress on Letter");
        openTile("compress");
        QQuickItem& flow = item(names::routeFlow, nullptr, 60s);
        QQuickItem& picker = item(names::pickerPhase, &flow);
        tap(item(names::recent(0), &picker));
        waitUntil([&] { return !picker.property("active").toBool(); }, "the picker gives way");
        item(names::level("aggressive"), &flow, 60s);

        step("other programs hand over report.pdf to watermark, minutes.pdf to combine, notes.pdf to mark up");
        handOff("watermark", outside() / "report.pdf");
        handOff("combine", outside() / "minutes.pdf");
        handOff("markup", outside() / "notes.pdf");
        const std::vector<fs::path> library{"Letter.pdf", "minutes.pdf", "notes.pdf", "report.pdf"};
        waitUntil([&] { return libraryFiles() == library; }, "the handed-over documents are in the library", 60s);
        settle(1s);
        if (!find(names::routeFlow))
            fail("the Compress cover went away by itself");

        step("close Compress: the editor shows report with the watermark tool");
        tap(item(names::closeButton, &flow));
        QQuickItem* editor = &item(names::routeEditor, nullptr, 60s);
        item(names::pageCanvas(0), editor, 60s);
        EXPECT_EQ(editorDocument(*editor), QStringLiteral("report"));

        step("leave the editor: Combine comes");
        tap(item(names::cancelButton, editor, 60s));
        tap(item(names::backButton, editor, 60s));
        QQuickItem& merge = item(names::routeMerge, nullptr, 60s);

        step("close Combine: the editor shows notes with the markup tool");
        tap(item(names::closeButton, &merge, 60s));
        editor = &item(names::routeEditor, nullptr, 60s);
        item(names::pageCanvas(0), editor, 60s);
        EXPECT_EQ(editorDocument(*editor), QStringLiteral("notes"));
    });
    EXPECT_EQ(libraryFiles(), (std::vector<fs::path>{"Letter.pdf", "minutes.pdf", "notes.pdf", "report.pdf"}))
        << "each document is in the library once";
    for (const char* name : {"report.pdf", "minutes.pdf", "notes.pdf"})
        EXPECT_EQ(pdf::test::qpdfCheck(documents() / name), "") << name;
}

// A hand-off to Split that comes while Split is on screen with another
// document: once that Split closes, Split opens again on the handed document.
TEST_F(HandOffRoad, ToTheToolThatIsOpen)
{
    test::pdf::writeTextPDF(outside() / "minutes.pdf", std::vector<std::string>{"One", "Two", "Three"});
    test::pdf::writeTextPDF(documents() / "Letter.pdf", std::vector<std::string>{"Dear reader"});
    drive([&] {
        skipOnboarding();
        step("open Split on Letter");
        openTile("split");
        QQuickItem* flow = &item(names::routeFlow, nullptr, 60s);
        tap(item(names::recent(0), &item(names::pickerPhase, flow)));
        item(names::pageNumbered(1), &item(names::pagesPhase, flow, 60s), 60s);

        step("another program hands minutes.pdf over to be split");
        handOff("split", outside() / "minutes.pdf");
        waitUntil([&] { return libraryFiles() == std::vector<fs::path>{"Letter.pdf", "minutes.pdf"}; },
                  "the handed-over document is in the library", 60s);
        settle(1s);
        if (find(names::pageNumbered(2), flow))
            fail("the open Split changed its document under the person");

        step("close Split: Split opens on minutes, three pages");
        tap(item(names::closeButton, flow));
        waitUntil([&] {
            QQuickItem* again = find(names::routeFlow);
            return again && find(names::pageNumbered(3), again);
        }, "Split shows the three pages of minutes", 60s);
    });
    EXPECT_EQ(libraryFiles(), (std::vector<fs::path>{"Letter.pdf", "minutes.pdf"})) << "the document is in the library once";
    EXPECT_EQ(pdf::test::qpdfCheck(documents() / "minutes.pdf"), "");
}

// A picture imported and saved from its review, its arrival screen on show,
// when another program hands a PDF over to be watermarked: the editor waits
// for the arrival screen to close, and closing the editor never brings back
// the review of the picture already saved with its Save.
TEST_F(HandOffRoad, EditorOverAnArrivalScreen)
{
    test::pdf::writeTextPDF(outside() / "report.pdf", std::vector<std::string>{"Quarterly report"});
    test::pdf::writeBytes(outside() / "Receipt.jpg", test::pdf::makeJPEG(900, 1200));
    drive([&] {
        skipOnboarding();
        step("import a picture and save it from its review");
        openTile("importFiles");
        chooseInFileDialog(outside() / "Receipt.jpg");
        QQuickItem& review = item(names::routeImageReview);
        tap(item(names::saveButton, &review));
        item(names::arrivalPanel, &review, 60s);
        waitUntil([&] { return libraryFiles().size() == 1; }, "the picture's page is in the library");

        step("another program hands report.pdf over to be watermarked: it waits for the arrival screen");
        handOff("watermark", outside() / "report.pdf");
        waitUntil([&] { return libraryFiles().size() == 2; }, "the handed-over PDF is in the library", 60s);
        settle(1s);
        if (find(names::routeEditor))
            fail("the editor opened over the arrival screen");
        QQuickItem& arrival = item(names::arrivalPanel, &review);

        step("close the arrival screen: the editor opens on report");
        tap(item(names::backButton, &arrival));
        QQuickItem& editor = item(names::routeEditor, nullptr, 60s);
        item(names::pageCanvas(0), &editor, 60s);

        step("leave the watermark unapplied and close the editor: the saved picture's review is not back");
        tap(itemWithText(QStringLiteral("Cancel"), &editor));
        tap(item(names::backButton, &editor));
        waitUntil([&] { return find(names::routeEditor) == nullptr; }, "the editor closes");
        settle(500ms);
        if (find(names::routeImageReview))
            fail("the review of the saved picture is back");
    });
    EXPECT_EQ(libraryFiles().size(), 2u) << "the picture's page and the handed-over PDF, once each";
}

// Another program hands a PDF over to be made smaller: Compress opens on it,
// and its result is named after it, as when the document is chosen from the
// tile.
TEST_F(HandOffRoad, CompressNamesItsResultAfterTheDocument)
{
    test::pdf::writeTextPDF(outside() / "Site Survey.pdf", std::vector<std::string>{"Survey page one", "Survey page two"});
    drive([&] {
        skipOnboarding();
        step("another program hands Site Survey.pdf over to be compressed");
        handOff("compress", outside() / "Site Survey.pdf");
        QQuickItem& cover = item(names::routeFlow, nullptr, 60s);
        step("choose a level and compress");
        item(names::level("aggressive"), &cover, 60s);
        tap(names::level("aggressive"), &cover);
        tap(item(names::actionButton, &cover));
        waitUntil([&] { return libraryFiles().size() == 2; }, "the result is in the library", 90s);
        waitUntil(
            [&] {
                QQuickItem* arrival = find(names::arrivalCover, &cover);
                return arrival && arrival->property("item").value<QObject*>() != nullptr;
            },
            "the arrival screen shows the saved result", 90s);
    });
    EXPECT_EQ(libraryFiles(), (std::vector<fs::path>{"Site Survey \u2014 Reduce File Size.pdf", "Site Survey.pdf"}));
    EXPECT_EQ(pdf::test::qpdfCheck(documents() / "Site Survey \u2014 Reduce File Size.pdf"), "");
}

}  // namespace
}  // namespace quillo::roads
