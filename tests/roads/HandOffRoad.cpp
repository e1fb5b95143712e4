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

}  // namespace
}  // namespace quillo::roads
