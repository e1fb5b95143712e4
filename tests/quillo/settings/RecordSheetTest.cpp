/*
 * Checks the one-page PDF record sheet in two ways. The layout functions are tested directly for
 * positions, text widths, tilts and symbols; then whole sheets are written for several stamp
 * counts and handed to command-line tools that validate the file, extract its text, list its
 * images and render it to grey pixels. The pixel checks take their coordinates from the same
 * layout functions, so drawing and layout have to agree. One rendered pixel equals one point,
 * which lets sheet coordinates serve directly as pixel positions.
 */
#include "quillo/settings/RecordSheetFile.h"

#include "quillo/record/Achievement.h"
#include "quillo/record/RecordSheet.h"
#include "quillo/record/StampTilt.h"
#include "quillo/storage/FileStore.h"

#include "platform/foundation/Files.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quillo::settings {
namespace {

using record::Achievements;
namespace sheet = record::sheet;

// A page rendered at 72 dpi in grey, one pixel per point.
struct GreyPage {
    int width = 0, height = 0;
    // Row after row from the top, one byte each, with 0 for black and 255 for white.
    std::vector<unsigned char> pixels;

    // Expects x and y inside the page. The row is widened to size_t before the multiplication, so
    // the index is not computed in int.
    unsigned char at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // Whether anything darker than the page's white lies within `r` points.
    bool inkNear(double x, double y, int r = 1, int below = 235) const
    {
        // Scans a square of side 2r + 1: 9 pixels for r = 1, 169 for r = 6. Fractions are cut off,
        // so a centre at 136.5 is looked up at column 136.
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (at(static_cast<int>(x) + dx, static_cast<int>(y) + dy) < below)
                    return true;
        return false;
    }
    // Both ends of the range are included. The limit of 245 also accepts paler grey than inkNear
    // does by default, which suits thin rules.
    bool rowHasInk(int y, int x0, int x1) const
    {
        for (int x = x0; x <= x1; ++x)
            if (at(x, y) < 245)
                return true;
        return false;
    }
};

GreyPage render(const std::filesystem::path& pdf, const std::filesystem::path& prefix)
{
    // With -singlefile the tool adds no page number, so the output is exactly the prefix plus
    // ".pgm".
    const auto run = test::runTool({"pdftoppm", "-r", "72", "-gray", "-singlefile", pdf.string(), prefix.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::ifstream in(prefix.string() + ".pgm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    GreyPage page;
    in >> magic >> page.width >> page.height >> maxValue;
    // Reading maxValue stops in front of the single whitespace byte that ends the header. Left
    // unread, it would shift each pixel by one.
    in.get();
    page.pixels.resize(static_cast<std::size_t>(page.width) * page.height);
    in.read(reinterpret_cast<char*>(page.pixels.data()), static_cast<std::streamsize>(page.pixels.size()));
    return page;
}

// Earns the first `stamps` entries of the catalogue, entry i dated i days after 1 January 2026.
// The count must not exceed the size of the catalogue.
record::RecordSnapshot snapshotWith(int stamps, std::int64_t pages)
{
    record::RecordSnapshot snapshot;
    snapshot.pagesOffPaper = pages;
    snapshot.minutesSaved = 95;
    const auto& all = Achievements::all();
    // Earned out of catalogue order: the sheet still draws them in it.
    for (int i = stamps - 1; i >= 0; --i)
        snapshot.earned[all[static_cast<std::size_t>(i)].id] = foundation::Date(std::chrono::seconds(1767225600 + i * 86400));
    return snapshot;
}

class RecordSheetTest : public test::HomeTest {
protected:
    storage::FileStore files{{home() / "Documents", home() / "workspace", home() / "Caches", home() / "Support",
                              home() / "Group"}};
    const foundation::Date today = foundation::Date(std::chrono::seconds(1781000000));  // 9 June 2026
};

TEST_F(RecordSheetTest, GridRowsAndLowerRuleFollowTheStampCount)
{
    struct Case {
        const char* name;
        int index, count;
        double x, y;
    };
    // Three columns lie 161 points apart and rows normally 122: index 11 is in row 3, at 276 + 3 *
    // 122 = 642. A fifth row would land at 764, so with 15 stamps the pitch shrinks to 114 and the
    // last row sits at 276 + 4 * 114 = 732.
    for (const Case& c : {Case{"first", 0, 3, 136.5, 276}, Case{"second", 1, 3, 297.5, 276},
                          Case{"third", 2, 3, 458.5, 276}, Case{"fourth starts a row", 3, 4, 136.5, 398},
                          Case{"twelfth keeps the pitch", 11, 12, 458.5, 642},
                          Case{"fifteenth closes up to clear the footer", 14, 15, 458.5, 732}}) {
        SCOPED_TRACE(c.name);
        const auto centre = sheet::stampCentre(c.index, c.count);
        EXPECT_DOUBLE_EQ(centre.x, c.x);
        EXPECT_DOUBLE_EQ(centre.y, c.y);
    }
    // The rule moves down 122 points with each row, and an empty sheet keeps the place of one row.
    // From ten stamps on there is no lower rule.
    EXPECT_EQ(sheet::lowerRuleY(0), 364);
    EXPECT_EQ(sheet::lowerRuleY(3), 364);
    EXPECT_EQ(sheet::lowerRuleY(4), 486);
    EXPECT_EQ(sheet::lowerRuleY(9), 608);
    EXPECT_EQ(sheet::lowerRuleY(10), std::nullopt);
    EXPECT_LT(sheet::stampCentre(12, 15).y + sheet::kStampRadius, sheet::kPageSize.height - 56);
}

TEST_F(RecordSheetTest, TheLabelSitsTenPointsAfterTheDigitsWhateverTheirWidth)
{
    // Digits differ enough in width that the label's place has to be measured from the number
    // actually shown.
    EXPECT_GT(sheet::textWidth("1000", 46, 600), 3 * sheet::textWidth("1", 46, 600));
    EXPECT_GT(sheet::textWidth("1", 46, 600), 10);
    EXPECT_EQ(sheet::textWidth("", 46, 600), 0);
}

TEST_F(RecordSheetTest, TiltIsAWholeDegreeFromMinusFourToFourAndStableInARun)
{
    std::set<int> seen;
    for (const auto& entry : Achievements::all()) {
        const int tilt = record::stampTilt(entry.id);
        EXPECT_GE(tilt, -4);
        EXPECT_LE(tilt, 4);
        // A separate copy of the id must give the same tilt, so the tilt depends on the characters
        // and not on where the string is stored.
        EXPECT_EQ(tilt, record::stampTilt(std::string(entry.id)));
        seen.insert(tilt);
    }
    EXPECT_GT(seen.size(), 2u) << "fifteen ids should not all lean alike";
}

TEST_F(RecordSheetTest, EverySymbolOfTheCatalogueDrawsInkAtThreeTimesItsSize)
{
    for (const auto& entry : Achievements::all()) {
        SCOPED_TRACE(entry.symbol);
        const auto symbol = sheet::tintedSymbol(entry.symbol, graphics::Color::rgb(0x0D9488), 17);
        ASSERT_TRUE(symbol);
        // Symbols are rasterised at three pixels per point, so the bitmap is wider than the size
        // it is drawn at.
        EXPECT_EQ(symbol->image.width, static_cast<int>(std::lround(symbol->size.width * 3)));
        std::size_t inked = 0;
        // The top byte of a pixel is its alpha; pixels more than half opaque are counted, so a
        // blank or barely visible symbol fails.
        for (const auto pixel : symbol->image.pixels)
            inked += (pixel >> 24) > 128;
        EXPECT_GT(inked, 100u);
    }
    EXPECT_FALSE(sheet::tintedSymbol("no.such.symbol", graphics::Color::black(), 17));
}

TEST_F(RecordSheetTest, SheetsOfEveryStampCountCheckOutWithTheOutsideTools)
{
    // The counts sit on the edges of the layout: none, one for the singular wording, 3 and 4
    // around a new row, 9 and 10 around the loss of the lower rule, and the full 15.
    for (const int count : {0, 1, 3, 4, 9, 10, 15}) {
        SCOPED_TRACE("stamps " + std::to_string(count));
        // One stamp goes with one page to get the singular label. The others give, for example, 4
        // * 37 = 148, and no stamps give 0, which takes the plural.
        const std::int64_t pages = count == 1 ? 1 : count * 37;
        const auto file = writeRecordSheet(snapshotWith(count, pages), files, today);
        ASSERT_EQ(file.parent_path(), files.temporaryURL("x", "pdf").parent_path());
        EXPECT_EQ(test::runTool({"qpdf", "--check", file.string()}).exitCode, 0);

        const auto info = test::runTool({"pdfinfo", file.string()}).output;
        EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
        EXPECT_NE(info.find("Page size:       595 x 842 pts"), std::string::npos) << info;
        EXPECT_NE(info.find("Creator:         Quillo"), std::string::npos) << info;

        const auto text = test::runTool({"pdftotext", "-layout", file.string(), "-"}).output;
        // Spaces are removed because the extracted layout may put them between letters or words.
        // Line breaks stay, so a phrase must still stand on one line to be found.
        std::string squeezed;
        for (const char c : text)
            if (c != ' ')
                squeezed += c;
        EXPECT_NE(squeezed.find("YOURQuilloRECORD"), std::string::npos) << text;
        EXPECT_NE(text.find(std::to_string(pages)), std::string::npos);
        EXPECT_NE(text.find(count == 1 ? "page kept off paper" : "pages kept off paper"), std::string::npos) << text;
        if (count == 1) {
            EXPECT_EQ(text.find("pages kept off paper"), std::string::npos);
        }
        EXPECT_NE(squeezed.find(std::to_string(count) + "of15stamps"), std::string::npos) << text;
        EXPECT_NE(text.find("Made with Quillo · "), std::string::npos) << text;
        EXPECT_NE(text.find("2026"), std::string::npos) << text;
        // This line appears on the same sheets as the lower rule, up to nine stamps.
        EXPECT_EQ(text.find("Kept on this computer") != std::string::npos, count <= 9) << text;

        const auto page = render(file, home() / ("sheet-" + std::to_string(count)));
        ASSERT_EQ(page.width, 595);
        ASSERT_EQ(page.height, 842);
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE("stamp " + std::to_string(i));
            const auto c = sheet::stampCentre(i, count);
            // The outer ring is a circle, whatever the tilt.
            EXPECT_TRUE(page.inkNear(c.x, c.y - 44) && page.inkNear(c.x, c.y + 44) && page.inkNear(c.x - 44, c.y)
                        && page.inkNear(c.x + 44, c.y));
            // A wider search with a darker limit than for the ring, as the letters' exact places
            // vary with title and tilt.
            EXPECT_TRUE(page.inkNear(c.x, c.y + 9, 6, 200)) << "the title under the centre";
        }
        for (const int rule : {364, 486, 608}) {
            // lowerRuleY returns an optional. From ten stamps on it is empty and equals none of
            // the three heights, so each must then be clear of ink.
            const bool drawn = sheet::lowerRuleY(count) == rule;
            // Looked for between the discs, which the rule's height may cross.
            const auto ruleAt = [&](int x0, int x1) {
                // A thin line centred on a pixel boundary may be drawn in the row above or the row
                // below it, so either one counts.
                return page.rowHasInk(rule, x0, x1) || page.rowHasInk(rule - 1, x0, x1);
            };
            // Discs reach 44 points from their centres. The first spans about 92 to 181 and the
            // second starts near 253, so columns 58 to 88 and 185 to 249 show the rule and no
            // stamp.
            EXPECT_EQ(ruleAt(58, 88), drawn) << "rule " << rule;
            EXPECT_EQ(ruleAt(185, 249), drawn) << "rule " << rule;
        }
        EXPECT_TRUE(page.rowHasInk(178, 60, 535)) << "the upper rule";
        // With 15 stamps the last row is centred at 732 and its ring ends at 776, so the rows from
        // 777 up to the footer at 786 must be blank.
        for (int y = 777; y < 786; ++y)
            EXPECT_FALSE(page.rowHasInk(y, 0, 594)) << "discs end above the footer, row " << y;

        const auto images = test::runTool({"pdfimages", "-list", file.string()}).output;
        std::istringstream lines(images);
        std::string line;
        int symbols = 0;
        while (std::getline(lines, line)) {
            // The third column is the image type. The two heading lines of the listing do not have
            // "image" there and are not counted.
            std::istringstream fields(line);
            std::string pageNumber, number, type;
            fields >> pageNumber >> number >> type;
            symbols += type == "image";  // each symbol's alpha is a second row, "smask"
        }
        EXPECT_EQ(symbols, count) << images;
    }
}

TEST_F(RecordSheetTest, ASecondExportTakesTheNextNameAndAnUnwritableWorkspaceThrows)
{
    const auto first = writeRecordSheet(snapshotWith(2, 4), files, today);
    const auto second = writeRecordSheet(snapshotWith(2, 4), files, today);
    EXPECT_EQ(first.filename(), "My Quillo Record.pdf");
    EXPECT_EQ(second.filename(), "My Quillo Record 2.pdf");
    EXPECT_TRUE(std::filesystem::exists(first));

    // A regular file stands where a parent folder is needed, so the workspace below it cannot be
    // created and the export has to fail.
    foundation::files::writeFileAtomically(home() / "blocked", "a file where the workspace should be");
    const storage::FileStore blocked{{home() / "Documents", home() / "blocked" / "workspace", home() / "Caches",
                                      home() / "Support", home() / "Group"}};
    EXPECT_THROW(writeRecordSheet(snapshotWith(1, 1), blocked, today), std::exception);
}

}  // namespace
}  // namespace quillo::settings
