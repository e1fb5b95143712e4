#include "tests/roads/Road.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <cstdlib>

namespace quillo::roads {
namespace {

using CaptureRoad = Road;

// The Scan tab films the photo: the page is shot by itself, its review reads
// its printed lines, a corner of its crop is dragged and Done returns to the
// review, Save files it; the Scan tab films again and a second document
// arrives. Both pass qpdf --check.
TEST_F(CaptureRoad, APhotographedPageIsShotReviewedCroppedAndSavedAndScanShootsAgain)
{
    if (!test::haveTool("convert") || !test::haveTool("qpdf"))
        GTEST_SKIP() << "needs ImageMagick and qpdf";
    const auto photo = outside() / "page.jpg";
    writePagePhoto(photo, outside());
    ::setenv("QUILLO_CAMERA", ("file:" + photo.string()).c_str(), 1);

    drive(
        [&] {
            step("skip the introduction");
            skipOnboarding();
            for (int visit = 1; visit <= 2; ++visit) {
                const std::string n = std::to_string(visit);
                step("open the Scan tab, visit " + n);
                tap(QStringLiteral("tab-scan"));
                step("wait for the page to be shot by itself, visit " + n);
                QQuickItem& finish = item(QStringLiteral("finish"), nullptr, 60s);
                tap(finish);
                step("the review, visit " + n);
                item(QStringLiteral("pager"), nullptr, 60s);
                waitUntil([&] { return find(QStringLiteral("saveButton")) != nullptr; }, "Save shows");
                if (visit == 1) {
                    step("read the page's text");
                    tap(itemWithText(QStringLiteral("Text")));
                    itemContainingText(QStringLiteral("INVOICE 2041"), nullptr, 60s);
                    itemContainingText(QStringLiteral("Harbour Supplies"));
                    tap(itemWithText(QStringLiteral("Done")));
                    waitUntil([&] { return find(QStringLiteral("textSheet")) == nullptr; }, "the text sheet closes");

                    step("crop: drag a corner and press Done");
                    tap(itemWithText(QStringLiteral("Crop")));
                    QQuickItem& corner = item(QStringLiteral("corner0"), nullptr, 60s);
                    drag(corner, QPointF(30, 30));
                    tap(QStringLiteral("doneButton"));
                    waitUntil([&] { return find(QStringLiteral("corner0")) == nullptr; }, "the crop screen closes");
                    item(QStringLiteral("pager"));
                    EXPECT_TRUE(find(QStringLiteral("saveButton"))) << "Done pressed the review's Save too";
                }
                step("save, visit " + n);
                tap(QStringLiteral("saveButton"));
                tap(item(QStringLiteral("backButton"), nullptr, 60s));
                waitUntil([&] { return find(QStringLiteral("tab-scan")) != nullptr; }, "the tabs show again");
            }
        },
        Start{Platform::xcb, {}, 300s});
    ::unsetenv("QUILLO_CAMERA");

    std::vector<std::filesystem::path> pdfs;
    for (const auto& entry : std::filesystem::directory_iterator(documents()))
        if (entry.path().extension() == ".pdf")
            pdfs.push_back(entry.path());
    ASSERT_EQ(pdfs.size(), 2u) << "one document a visit";
    for (const auto& pdf : pdfs)
        EXPECT_EQ(test::runTool({"qpdf", "--check", pdf.string()}).exitCode, 0) << pdf;
}

}  // namespace
}  // namespace quillo::roads
