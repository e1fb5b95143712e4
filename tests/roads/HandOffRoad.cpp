#include "tests/roads/Road.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"

#include <QQuickItem>

#include <algorithm>

namespace quillo::roads {
namespace {

namespace fs = std::filesystem;

using HandOffRoad = Road;

// A hand-off that comes while Compress is on screen: the document is taken
// into the library once, and its tool shows once the Compress cover closes.
TEST_F(HandOffRoad, WhileAToolIsOpen)
{
    test::pdf::writeTextPDF(outside() / "report.pdf", std::vector<std::string>{"Quarterly report"});
    test::pdf::writeTextPDF(documents() / "Letter.pdf", std::vector<std::string>{"Dear reader", "Yours"});
    drive([&] {
        skipOnboarding();
        step("open Compress on Letter");
        openTile("compress");
        QQuickItem& flow = item(QStringLiteral("route-flow"), nullptr, 60s);
        QQuickItem& picker = item(QStringLiteral("pickerPhase"), &flow);
        tap(item(QStringLiteral("recent0"), &picker));
        waitUntil([&] { return !picker.property("active").toBool(); }, "the picker gives way");
        item(QStringLiteral("level-aggressive"), &flow, 60s);

        step("another program hands report.pdf over to be watermarked");
        handOff("watermark", outside() / "report.pdf");
        waitUntil([&] { return libraryFiles() == std::vector<fs::path>{"Letter.pdf", "report.pdf"}; },
                  "the handed-over document is in the library", 60s);
        settle(1s);
        if (!find(QStringLiteral("route-flow")))
            fail("the Compress cover went away by itself");

        step("close Compress");
        tap(item(QStringLiteral("closeButton"), &flow));
        step("the editor shows the handed-over document with the watermark tool");
        QQuickItem& editor = item(QStringLiteral("route-editor"), nullptr, 60s);
        item(QStringLiteral("pageCanvas-0"), &editor, 60s);
    });
    EXPECT_EQ(libraryFiles(), (std::vector<fs::path>{"Letter.pdf", "report.pdf"})) << "the document is in the library once";
    EXPECT_EQ(pdf::test::qpdfCheck(documents() / "report.pdf"), "");
}

// A picture imported and saved from its review, its arrival screen on show,
// when another program hands a PDF over to be watermarked: the editor opens
// over the arrival screen, and closing it brings back that arrival screen,
// never the review of the picture already saved with its Save.
TEST_F(HandOffRoad, EditorOverAnArrivalScreen)
{
    test::pdf::writeTextPDF(outside() / "report.pdf", std::vector<std::string>{"Quarterly report"});
    test::pdf::writeBytes(outside() / "Receipt.jpg", test::pdf::makeJPEG(900, 1200));
    drive([&] {
        skipOnboarding();
        step("import a picture and save it from its review");
        openTile("importFiles");
        chooseInFileDialog(outside() / "Receipt.jpg");
        QQuickItem& review = item(QStringLiteral("route-imageReview"));
        tap(item(QStringLiteral("saveButton"), &review));
        item(QStringLiteral("arrivalPanel"), &review, 60s);
        waitUntil([&] { return libraryFiles().size() == 1; }, "the picture's page is in the library");

        step("another program hands report.pdf over to be watermarked");
        handOff("watermark", outside() / "report.pdf");
        QQuickItem& editor = item(QStringLiteral("route-editor"), nullptr, 60s);
        item(QStringLiteral("pageCanvas-0"), &editor, 60s);

        step("leave the watermark unapplied and close the editor: the arrival screen is back");
        tap(itemWithText(QStringLiteral("Cancel"), &editor));
        tap(item(QStringLiteral("backButton"), &editor));
        waitUntil([&] { return find(QStringLiteral("route-editor")) == nullptr; }, "the editor closes");
        QQuickItem& again = item(QStringLiteral("route-imageReview"));
        QQuickItem& arrival = item(QStringLiteral("arrivalPanel"), &again);
        settle(500ms);
        for (QQuickItem* save : findAll(QStringLiteral("saveButton"), &again))
            if (save->isVisible() && !arrival.isAncestorOf(save))
                fail("the review of the saved picture is back with its Save");
        tap(item(QStringLiteral("backButton"), &arrival));
        waitUntil([&] { return find(QStringLiteral("route-imageReview")) == nullptr; }, "the arrival screen closes");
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
        QQuickItem& cover = item(QStringLiteral("route-flow"), nullptr, 60s);
        step("choose a level and compress");
        item(QStringLiteral("level-aggressive"), &cover, 60s);
        tap(QStringLiteral("level-aggressive"), &cover);
        tap(item(QStringLiteral("actionButton"), &cover));
        waitUntil([&] { return libraryFiles().size() == 2; }, "the result is in the library", 90s);
        waitUntil(
            [&] {
                QQuickItem* arrival = find(QStringLiteral("arrivalCover"), &cover);
                return arrival && arrival->property("item").value<QObject*>() != nullptr;
            },
            "the arrival screen shows the saved result", 90s);
    });
    EXPECT_EQ(libraryFiles(), (std::vector<fs::path>{"Site Survey \u2014 Reduce File Size.pdf", "Site Survey.pdf"}));
    EXPECT_EQ(pdf::test::qpdfCheck(documents() / "Site Survey \u2014 Reduce File Size.pdf"), "");
}

}  // namespace
}  // namespace quillo::roads
