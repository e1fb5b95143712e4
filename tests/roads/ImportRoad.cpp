#include "tests/roads/Road.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace quillo::roads {
namespace {

using ImportRoad = Road;

struct Picked {
    const char* file;       // in the person's own folder
    const char* libraryName; // the card's document, "card-<relativePath>"
    int pages;
};

// Tools → Import Files, once per file (Qt's own file chooser takes one file
// at a time): two PDFs and a picture, chosen in the real chooser by typing
// their folder and tapping their row. The library then lists all three with
// their thumbnails and page counts.
TEST_F(ImportRoad, TwoPdfsAndAPictureThroughTheFileChooser)
{
    test::pdf::writeTextPDF(outside() / "Invoice.pdf", std::vector<std::string>{"Invoice page one", "Invoice page two"});
    test::pdf::writeTextPDF(outside() / "Minutes.pdf", std::vector<std::string>{"Minutes one", "Minutes two", "Minutes three"});
    test::pdf::writeBytes(outside() / "Receipt.jpg", test::pdf::makeJPEG(900, 1200));
    const Picked picked[] = {
        {"Invoice.pdf", "Invoice.pdf", 2},
        {"Minutes.pdf", "Minutes.pdf", 3},
        {"Receipt.jpg", nullptr, 1},
    };

    // The library's PDF that is neither of the two picked ones.
    std::filesystem::path pictureDocument;
    const auto theOtherDocument = [&] {
        std::filesystem::path found;
        for (const auto& entry : std::filesystem::directory_iterator(documents()))
            if (entry.path().extension() == ".pdf" && entry.path().filename() != "Invoice.pdf" &&
                entry.path().filename() != "Minutes.pdf")
                found = entry.path();
        return found;
    };

    drive([&] {
        step("skip the introduction");
        skipOnboarding();
        for (const Picked& file : picked) {
            const std::string name = file.file;
            openTile("importFiles");

            step("choose " + name + " in the file chooser");
            chooseInFileDialog(outside() / name);

            if (!file.libraryName) {
                step("save the picture's page in its review");
                QQuickItem& review = item(names::routeImageReview);
                tap(item(names::saveButton, &review));
                QQuickItem& arrival = item(names::arrivalPanel, &review, 60s);
                tap(item(names::backButton, &arrival));
                waitUntil([&] { return find(names::routeImageReview) == nullptr; }, "the review closes");
                pictureDocument = theOtherDocument();
                if (pictureDocument.empty())
                    fail("the picture's page is not in the library");
            }
        }

        step("the Files tab lists the three documents with thumbnails and page counts");
        tap(names::tab("files"));
        for (const Picked& file : picked) {
            const std::string name = file.libraryName ? file.libraryName : pictureDocument.filename().string();
            // The listing's row of the document (its grid card when the grid shows).
            QQuickItem* row = nullptr;
            waitUntil(
                [&] {
                    row = find(names::row(name));
                    if (!row)
                        row = find(names::card(name));
                    return row != nullptr;
                },
                "the library lists " + name);
            scrollIntoView(*row);
            QQuickItem& picture = item(names::picture, row);
            waitUntil([&] { return picture.property("status").toInt() == 1; }, "the thumbnail of " + name + " loads");
            itemContainingText(file.pages == 1 ? QStringLiteral("1 page")
                                               : QString::number(file.pages) + QStringLiteral(" pages"),
                               row);
        }
        screenshot("files");
    });

    // What the library holds: the two PDFs as they were, and the picture as a
    // one-page PDF.
    for (const Picked& file : picked) {
        if (!file.libraryName)
            continue;
        SCOPED_TRACE(file.libraryName);
        EXPECT_EQ(pdf::test::qpdfCheck(documents() / file.libraryName), "");
        EXPECT_EQ(pdf::test::toolPageCount(documents() / file.libraryName), file.pages);
    }
    ASSERT_FALSE(pictureDocument.empty());
    EXPECT_EQ(pdf::test::qpdfCheck(pictureDocument), "");
    EXPECT_EQ(pdf::test::toolPageCount(pictureDocument), 1);
    EXPECT_EQ(pdf::test::toolImages(pictureDocument).size(), 1u) << pictureDocument;
}

}  // namespace
}  // namespace quillo::roads
