#include "platform/pdf/Document.h"

#include "platform/imaging/Image.h"
#include "platform/concurrency/Cancellation.h"
#include "platform/pdf/RenderLimits.h"
#include "platform/pdf/RenderWatch.h"
#include "platform/pdf/UpdatableCopy.h"
#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/support/SmallVolume.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <functional>
#include <fstream>
#include <future>
#include <optional>
#include <iterator>
#include <sstream>
#include <thread>

namespace quillo::pdfdoc {
namespace {

using test::runTool;
namespace fx = test::pdf;
using fx::meanDifference;

class DocumentTest : public test::HomeTest {
protected:
    std::filesystem::path file(const std::string& name) const { return home() / name; }

    std::filesystem::path textPDF(const std::string& name, const std::vector<fx::FixturePage>& pages)
    {
        const auto path = file(name);
        fx::writeTextPDF(path, pages);
        return path;
    }

    static void expectChecks(const std::filesystem::path& path, const std::string& password = {})
    {
        std::vector<std::string> argv{"qpdf", "--check"};
        if (!password.empty())
            argv.push_back("--password=" + password);
        argv.push_back(path.string());
        const auto result = runTool(argv);
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }
};

// Mean absolute difference per channel, 0 to 255.
bool isRedish(std::uint32_t p) { return ((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100; }

TEST_F(DocumentTest, opensOnlyPDFs)
{
    fx::writeBytes(file("notes.txt"), std::string("just some words, no PDF here\n"));
    fx::writeBytes(file("photo.jpg"), fx::makeJPEG(32, 32));
    EXPECT_EQ(Document::open(file("notes.txt")), nullptr);
    EXPECT_EQ(Document::open(file("photo.jpg")), nullptr);
    EXPECT_EQ(Document::open(file("missing.pdf")), nullptr);
    EXPECT_EQ(Document::open(home()), nullptr);
    fx::writeBytes(file("header-only.pdf"), std::string("%PDF-1.7\n%%EOF\n"));
    EXPECT_EQ(Document::open(file("header-only.pdf")), nullptr);
}

TEST_F(DocumentTest, repairsAFileCutBeforeItsCrossReferenceTable)
{
    const auto source = textPDF("source.pdf", {{"First page"}, {"Second page"}});
    fx::writeTruncatedCopy(source, file("xref-cut.pdf"));
    auto document = Document::open(file("xref-cut.pdf"));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->pageCount(), 2);
    EXPECT_NE(document->page(1)->text().find("Second page"), std::string::npos);
    ASSERT_TRUE(document->write(file("repaired.pdf")));
    expectChecks(file("repaired.pdf"));
}

// A page that names itself as its parent, under a page-tree node without a
// count, is still the document's first page: it knows its index, and a copy
// of it is written.
TEST_F(DocumentTest, aPageThatIsItsOwnParentKeepsItsIndex)
{
    fx::writeObjectsPDF(file("self-parent.pdf"),
                        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] >>",
                         "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 200 200] >>"});
    const auto document = Document::open(file("self-parent.pdf"));
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->pageCount(), 1);
    EXPECT_EQ(document->page(0)->index(), 0);
    const auto copy = Document::create();
    copy->insertPage(*document->page(0), 0);
    EXPECT_EQ(copy->page(0)->index(), 0);
    ASSERT_TRUE(copy->write(file("copy.pdf")));
    expectChecks(file("copy.pdf"));
}

// Objects 1 to 7 of a page-tree fixture: the catalog (its tree at object 2),
// resources with a font, and four content streams (4 to 7), the Kth showing
// "Leaf K" at x = 250 (outside the narrow crop boxes below). The tree's
// nodes and pages follow from object 8 on.
std::vector<std::string> treeObjects(const std::vector<std::string>& tree)
{
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                     "",
                                     "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"};
    for (int k = 1; k <= 4; ++k) {
        const std::string content = "BT /F1 24 Tf 250 150 Td (Leaf " + std::to_string(k) + ") Tj ET";
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    objects[1] = tree.front();
    objects.insert(objects.end(), tree.begin() + 1, tree.end());
    return objects;
}

// What pdfinfo reports of each page: its boxes and turn, as one line each.
std::vector<std::string> pdfinfoBoxes(const std::filesystem::path& path, int pages)
{
    const auto info = runTool({"pdfinfo", "-f", "1", "-l", std::to_string(pages), "-box", path.string()});
    std::vector<std::string> out;
    std::istringstream lines(info.output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Page ", 0) == 0 && (line.find("MediaBox") != std::string::npos
                                            || line.find("CropBox") != std::string::npos
                                            || line.find("rot:") != std::string::npos))
            out.push_back(line);
    return out;
}

// Our own reading of one page's boxes and turn, in pdfinfo's words.
std::vector<std::string> ourBoxes(const Page& page, int number)
{
    const auto box = [&](const char* name, const Rect& r) {
        char line[160];
        std::snprintf(line, sizeof line, "Page %4d %-10s %8.2f %8.2f %8.2f %8.2f", number, name, r.minX(), r.minY(),
                      r.maxX(), r.maxY());
        return std::string(line);
    };
    char rot[40];
    std::snprintf(rot, sizeof rot, "Page %4d rot:   %d", number, page.rotation());
    return {rot, box("MediaBox:", page.bounds(Box::media)), box("CropBox:", page.bounds(Box::crop))};
}

TEST_F(DocumentTest, pagesReadWhatTheyInheritFromTheirTree)
{
    // Boxes, turn and resources on the root and on a node between it and
    // the pages; one page with a turn and a box of its own.
    const auto path = file("inherited.pdf");
    fx::writeObjectsPDF(path, treeObjects({
        "<< /Type /Pages /Kids [8 0 R 11 0 R] /Count 4 /Resources 3 0 R /MediaBox [0 0 400 300] /Rotate 90 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [9 0 R 10 0 R] /Count 2 /CropBox [10 10 200 280] >>",
        "<< /Type /Page /Parent 8 0 R /Contents 4 0 R >>",
        "<< /Type /Page /Parent 8 0 R /Contents 5 0 R /Rotate 180 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [12 0 R 13 0 R] /Count 2 /MediaBox [0 0 500 500] >>",
        "<< /Type /Page /Parent 11 0 R /Contents 6 0 R >>",
        "<< /Type /Page /Parent 11 0 R /Contents 7 0 R /MediaBox [0 0 600 450] /Rotate 0 >>",
    }));
    const auto document = Document::open(path);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->pageCount(), 4);
    const auto theirs = pdfinfoBoxes(path, 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const auto page = document->page(i);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->index(), i);
        for (const auto& line : ourBoxes(*page, i + 1))
            EXPECT_NE(std::find(theirs.begin(), theirs.end(), line), theirs.end()) << line;
        // The font comes from the root's resources.
        EXPECT_NE(page->text().find("Leaf " + std::to_string(i + 1)), std::string::npos) << page->text();
        // The media box is drawn, past the crop box the first two inherit.
        const Rect media = page->bounds(Box::media);
        const bool turned = page->rotation() % 180 != 0;
        const int w = int(turned ? media.height : media.width), h = int(turned ? media.width : media.height);
        const auto picture = page->thumbnail(Box::media, w, h);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(std::any_of(picture->pixels.begin(), picture->pixels.end(), [](std::uint32_t p) {
            return (p & 0xFF) < 100;
        })) << "the text past the crop box is drawn";
    }

    // Copies take what they inherit along.
    const auto copy = Document::create();
    for (int i = 0; i < 4; ++i)
        copy->insertPage(*document->page(i), i);
    ASSERT_TRUE(copy->write(file("copied.pdf")));
    expectChecks(file("copied.pdf"));
    EXPECT_EQ(pdfinfoBoxes(file("copied.pdf"), 4), theirs);
    const auto text = runTool({"pdftotext", file("copied.pdf").string(), "-"});
    for (int k = 1; k <= 4; ++k)
        EXPECT_NE(text.output.find("Leaf " + std::to_string(k)), std::string::npos) << text.output;
}

// Trees whose counts do not hold together open with the pages qpdf's walk
// of the tree finds, in its order, and show them as found: those whose root
// gives the lie away from the start, the others once a page is looked for
// where the counts say it is. A tree that lists its root among the root's
// kids does not open, as qpdf cannot walk it; one that loops further down is
// never followed round.
TEST_F(DocumentTest, damagedPageTreesOpenWithThePagesTheWalkFinds)
{
    // Leaf K is 400 + 10 K points wide.
    const auto leaf = [](int k, int parent = 2) {
        return "<< /Type /Page /Parent " + std::to_string(parent) + " 0 R /Contents " + std::to_string(k + 3)
            + " 0 R /Resources 3 0 R /MediaBox [0 0 " + std::to_string(400 + 10 * k) + " 200] >>";
    };
    struct Case {
        std::string name;
        std::vector<std::string> tree;  // object 2, then from object 8 on
        std::vector<int> leaves;        // what each page shows, in order; empty: qpdf cannot walk it
        bool rootTellsAtOnce;
    };
    const std::vector<Case> cases{
        {"a count above the pages", {"<< /Type /Pages /Kids [8 0 R 9 0 R 10 0 R] /Count 5 >>", leaf(1), leaf(2), leaf(3)},
         {1, 2, 3}, true},
        {"a count below the pages", {"<< /Type /Pages /Kids [8 0 R 9 0 R 10 0 R] /Count 2 >>", leaf(1), leaf(2), leaf(3)},
         {1, 2, 3}, true},
        {"no count", {"<< /Type /Pages /Kids [8 0 R 9 0 R] >>", leaf(1), leaf(2)}, {1, 2}, true},
        {"one page twice", {"<< /Type /Pages /Kids [8 0 R 9 0 R 8 0 R] /Count 3 >>", leaf(1), leaf(2)}, {1, 2, 1}, true},
        {"a node counting more than it holds",
         {"<< /Type /Pages /Kids [8 0 R 10 0 R] /Count 3 >>", "<< /Type /Pages /Parent 2 0 R /Kids [9 0 R] /Count 2 >>",
          leaf(1, 8), leaf(2)},
         {1, 2}, false},
        {"a node holding more than it counts",
         {"<< /Type /Pages /Kids [8 0 R 11 0 R] /Count 3 >>",
          "<< /Type /Pages /Parent 2 0 R /Kids [9 0 R 10 0 R 12 0 R] /Count 2 >>", leaf(1, 8), leaf(2, 8), leaf(3),
          leaf(4, 8)},
         {1, 2, 4, 3}, false},
        {"the root among its own kids", {"<< /Type /Pages /Kids [2 0 R 8 0 R] /Count 2 >>", leaf(1)}, {}, true},
        {"a node listing the root below it",
         {"<< /Type /Pages /Kids [8 0 R 10 0 R] /Count 3 >>", "<< /Type /Pages /Parent 2 0 R /Kids [9 0 R 2 0 R] /Count 2 >>",
          leaf(1, 8), leaf(2)},
         {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = file("damaged.pdf");
        fx::writeObjectsPDF(path, treeObjects(c.tree));
        // qpdf's walk: "page N: ..." and its content object below, which is
        // leaf K's at object K + 3.
        const auto walked = runTool({"qpdf", "--show-pages", path.string()});
        std::vector<int> walkedLeaves;
        std::istringstream lines(walked.output);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("    ", 0) == 0)
                walkedLeaves.push_back(std::atoi(line.c_str()) - 3);
        const bool walks = walked.exitCode == 0 || walked.exitCode == 3;  // 3: with warnings
        ASSERT_EQ(walks ? walkedLeaves : std::vector<int>{}, c.leaves) << walked.output;
        const auto document = Document::open(path);
        if (c.leaves.empty() && c.rootTellsAtOnce) {
            EXPECT_EQ(document, nullptr);
            continue;
        }
        ASSERT_NE(document, nullptr);
        if (c.rootTellsAtOnce) {
            EXPECT_EQ(document->pageCount(), int(c.leaves.size()));
        }
        // Every page the counts promise is looked for.
        const int promised = std::max(document->pageCount(), int(c.leaves.size()));
        std::vector<int> found;
        std::vector<std::string> texts;
        for (int i = 0; i <= promised; ++i)
            if (const auto page = document->page(i)) {
                found.push_back(int(std::lround(page->bounds(Box::media).width - 400) / 10));
                texts.push_back(page->text());
            }
        if (c.leaves.empty()) {
            // The loop is never followed round: no page is found twice.
            std::sort(found.begin(), found.end());
            EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end());
            continue;
        }
        EXPECT_EQ(document->pageCount(), int(c.leaves.size()));
        EXPECT_EQ(found, c.leaves);
        for (std::size_t i = 0; i < found.size() && i < c.leaves.size(); ++i) {
            EXPECT_NE(texts[i].find("Leaf " + std::to_string(c.leaves[i])), std::string::npos) << i << ": " << texts[i];
            EXPECT_EQ(document->page(int(i))->index(), int(i));
        }
    }
}

TEST_F(DocumentTest, pagesReportBoxesAndRotation)
{
    const auto path = textPDF("boxes.pdf", {{"plain"},
                                            {"turned", {612, 792}, 90},
                                            {"shifted", {612, 792}, -90, Rect{10, 20, 300, 400}, Rect{20, 30, 100, 100}}});
    auto document = Document::open(path);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->pageCount(), 3);
    EXPECT_FALSE(document->page(3));
    EXPECT_FALSE(document->page(-1));
    EXPECT_EQ(document->page(0)->bounds(Box::media), (Rect{0, 0, 612, 792}));
    EXPECT_EQ(document->page(0)->bounds(Box::crop), (Rect{0, 0, 612, 792}));
    EXPECT_EQ(document->page(1)->rotation(), 90);
    EXPECT_EQ(document->page(2)->rotation(), 270);
    EXPECT_EQ(document->page(2)->bounds(Box::media), (Rect{10, 20, 300, 400}));
    EXPECT_EQ(document->page(2)->bounds(Box::crop), (Rect{20, 30, 100, 100}));

    const auto info = runTool({"pdfinfo", "-f", "1", "-l", "3", "-box", path.string()});
    EXPECT_NE(info.output.find("Page    2 rot:   90"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Page    3 rot:   270"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Page    3 MediaBox:     10.00    20.00   310.00   420.00"), std::string::npos)
        << info.output;
}

TEST_F(DocumentTest, textLinesCarryPageSpaceBoundsUnderEveryRotation)
{
    const auto path = textPDF("lines.pdf", {{"Alpha beta\nGamma"}, {"Alpha beta\nGamma", {612, 792}, 90},
                                            {"Alpha beta\nGamma", {612, 792}, 180}, {"Alpha beta\nGamma", {612, 792}, 270}});
    auto document = Document::open(path);
    ASSERT_NE(document, nullptr);
    const auto upright = document->page(0)->lines();
    ASSERT_EQ(upright.size(), 2u);
    EXPECT_EQ(upright[0].string, "Alpha beta");
    EXPECT_EQ(upright[1].string, "Gamma");
    // Drawn 40 points from the top-left corner: high on the page in page space.
    EXPECT_NEAR(upright[0].bounds.minX(), 40, 4);
    EXPECT_GT(upright[0].bounds.minY(), 700);
    EXPECT_LT(upright[0].bounds.maxY(), 760);
    EXPECT_GT(upright[0].bounds.minY(), upright[1].bounds.maxY() - 2);  // the second line is below

    // The rotation changes how the page is shown, never where its text is.
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i * 90);
        const auto lines = document->page(i)->lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].string, "Alpha beta");
        EXPECT_NEAR(lines[0].bounds.x, upright[0].bounds.x, 1.5);
        EXPECT_NEAR(lines[0].bounds.y, upright[0].bounds.y, 1.5);
        EXPECT_NEAR(lines[0].bounds.width, upright[0].bounds.width, 1.5);
        EXPECT_NEAR(lines[0].bounds.height, upright[0].bounds.height, 1.5);
    }

    // The text inside a rectangle: the first line only.
    const Rect firstLine = upright[0].bounds.insetBy(-1, -1);
    EXPECT_EQ(document->page(1)->text(firstLine), "Alpha beta");
    EXPECT_EQ(document->page(0)->text(Rect{300, 0, 300, 300}), "");
}

TEST_F(DocumentTest, rightToLeftLinesComeInLogicalOrder)
{
    // A page with only Arabic: swept from its top-left corner Poppler finds nothing.
    auto arabic = Document::open(textPDF("arabic.pdf", {{"مرحبا بالعالم\nسطر ثان"}}));
    auto lines = arabic->page(0)->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].string, "مرحبا بالعالم");
    EXPECT_EQ(lines[1].string, "سطر ثان");
    EXPECT_GT(lines[0].bounds.maxX(), lines[0].bounds.minX() + 50);
    EXPECT_EQ(arabic->page(0)->text(), "مرحبا بالعالم\nسطر ثان");

    auto mixed = Document::open(textPDF("mixed.pdf", {{"Invoice\nمرحبا"}}));
    lines = mixed->page(0)->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].string, "Invoice");
    EXPECT_EQ(lines[1].string, "مرحبا");
}

TEST_F(DocumentTest, latinLinesOfAnArabicPageReadLeftToRight)
{
    // On a page mostly read from the right Poppler gives the Latin line's
    // words from the right.
    auto page = Document::open(textPDF("total.pdf", {{"المبلغ المستحق\nReport page 4\nرسوم الخدمة"}}))->page(0);
    const auto lines = page->lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].string, "المبلغ المستحق");
    EXPECT_EQ(lines[1].string, "Report page 4");
    EXPECT_EQ(lines[2].string, "رسوم الخدمة");
    EXPECT_EQ(page->characters().text, "المبلغ المستحق\nReport page 4\nرسوم الخدمة");
}

TEST_F(DocumentTest, thumbnailMatchesTheReferenceRendererInSizeAndPixels)
{
    const auto path = textPDF("render.pdf", {{"Render me", {612, 792}, 90}});
    auto document = Document::open(path);
    ASSERT_NE(document, nullptr);
    // 110 dpi of 792 × 612 displayed points, rounded up as the reference does.
    const auto ours = document->page(0)->thumbnail(Box::media, 1210, 935);
    ASSERT_TRUE(ours);
    const auto reference = runTool({"pdftoppm", "-r", "110", "-png", "-singlefile", path.string(), file("ref").string()});
    ASSERT_EQ(reference.exitCode, 0) << reference.output;
    const auto bytes = imaging::readFile(file("ref.png"));
    ASSERT_TRUE(bytes);
    const auto theirs = imaging::decode(*bytes);
    ASSERT_TRUE(theirs);
    ASSERT_EQ(theirs->width, ours->width);
    ASSERT_EQ(theirs->height, ours->height);
    EXPECT_LT(meanDifference(*ours, *theirs), 3.0);
    // The square at the media box's bottom-left corner shows at the top-left once upright.
    EXPECT_TRUE(isRedish(ours->at(20, 20))) << std::hex << ours->at(20, 20);
}

TEST_F(DocumentTest, thumbnailDrawsTheMediaBoxNotTheCropBox)
{
    const auto path = textPDF("cropped.pdf", {{"Cropped", {612, 792}, 0, std::nullopt, Rect{100, 100, 400, 500}}});
    auto document = Document::open(path);
    ASSERT_NE(document, nullptr);
    const auto media = document->page(0)->thumbnail(Box::media, 612, 792);
    ASSERT_TRUE(media);
    EXPECT_TRUE(isRedish(media->at(20, 772)));  // the corner square lies outside the crop box
    const auto crop = document->page(0)->thumbnail(Box::crop, 400, 500);
    ASSERT_TRUE(crop);
    EXPECT_FALSE(isRedish(crop->at(5, 495)));
    EXPECT_FALSE(document->page(0)->thumbnail(Box::media, 0, 100));
    EXPECT_FALSE(document->page(0)->thumbnail(Box::media, 40'000, 10));
}

TEST_F(DocumentTest, pageWithoutAreaHasNoThumbnail)
{
    const auto path = textPDF("flat.pdf", {{"x", {612, 792}, 0, Rect{0, 0, 0, 792}}});
    auto document = Document::open(path);
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(document->page(0)->thumbnail(Box::media, 10, 10));
}

TEST_F(DocumentTest, encryptionWithEachPasswordKind)
{
    const auto plain = textPDF("plain.pdf", {{"Secret text"}});
    fx::writeEncryptedCopy(plain, file("user.pdf"), "open-sesame", "owner-pw", access::all);
    fx::writeEncryptedCopy(plain, file("owner-only.pdf"), "", "owner-pw", access::lowQualityPrinting);

    const auto shown = runTool({"qpdf", "--show-encryption", "--password=open-sesame", file("user.pdf").string()});
    EXPECT_NE(shown.output.find("AESv3"), std::string::npos) << shown.output;
    EXPECT_EQ(shown.output.find("RC4"), std::string::npos) << shown.output;
    expectChecks(file("user.pdf"), "open-sesame");

    auto locked = Document::open(file("user.pdf"));
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->isLocked());
    EXPECT_TRUE(locked->isEncrypted());
    EXPECT_EQ(locked->pageCount(), 0);
    EXPECT_EQ(locked->accessPermissions(), 0u);
    EXPECT_FALSE(locked->unlock(""));
    EXPECT_FALSE(locked->unlock("wrong"));
    EXPECT_TRUE(locked->isLocked());
    EXPECT_TRUE(locked->unlock("open-sesame"));
    EXPECT_FALSE(locked->isLocked());
    EXPECT_EQ(locked->pageCount(), 1);
    EXPECT_NE(locked->page(0)->text().find("Secret text"), std::string::npos);
    EXPECT_TRUE(locked->page(0)->thumbnail(Box::media, 61, 79));

    auto byOwner = Document::open(file("user.pdf"));
    EXPECT_TRUE(byOwner->unlock("owner-pw"));
    EXPECT_EQ(byOwner->accessPermissions(), access::all);

    auto ownerOnly = Document::open(file("owner-only.pdf"));
    ASSERT_NE(ownerOnly, nullptr);
    EXPECT_FALSE(ownerOnly->isLocked());
    EXPECT_TRUE(ownerOnly->isEncrypted());
    EXPECT_EQ(ownerOnly->accessPermissions(), access::lowQualityPrinting | access::contentAccessibility);

    // A write keeps the protection of its source, with no password asked
    // again, unless it is written clear; a new document keeps none of its
    // own but can take another's.
    auto fresh = Document::create();
    fresh->insertPage(*ownerOnly->page(0), 0);
    WriteOptions clear;
    clear.clear = true;
    WriteOptions asOwnerOnly;
    asOwnerOnly.protectionOf = ownerOnly.get();
    auto encryption = [&](const std::filesystem::path& f, const std::string& password) {
        return runTool({"qpdf", "--show-encryption", "--password=" + password, f.string()}).output;
    };
    struct Case {
        const char* name;
        const Document& document;
        WriteOptions options;
        const char* protectedAs;  // nullptr: written clear
        std::string password;
    };
    const Case cases[] = {
        {"an unlocked document", *locked, {}, "user.pdf", "open-sesame"},
        {"an owner-only document", *ownerOnly, {}, "owner-only.pdf", ""},
        {"a clear write", *locked, clear, nullptr, ""},
        {"a new document protected as another", *fresh, asOwnerOnly, "owner-only.pdf", ""},
        {"a new document", *fresh, {}, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = file("written.pdf");
        ASSERT_TRUE(c.document.write(out, c.options));
        auto written = Document::open(out);
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(written->isEncrypted(), c.protectedAs != nullptr);
        if (!c.protectedAs) {
            EXPECT_EQ(written->accessPermissions(), access::all);
            continue;
        }
        expectChecks(out, c.password);
        EXPECT_EQ(encryption(out, c.password), encryption(file(c.protectedAs), c.password));
        EXPECT_EQ(encryption(out, "owner-pw"), encryption(file(c.protectedAs), "owner-pw"));
    }
}

TEST_F(DocumentTest, permissionBitsRoundTrip)
{
    const auto plain = textPDF("plain.pdf", {{"p"}});
    const std::uint32_t cases[] = {0u, access::contentCopying | access::contentAccessibility,
                                   access::documentChanges | access::commenting | access::formFieldEntry,
                                   access::highQualityPrinting | access::lowQualityPrinting | access::documentAssembly,
                                   access::formFieldEntry, access::all};
    for (const auto bits : cases) {
        SCOPED_TRACE(bits);
        auto document = Document::open(plain);
        ASSERT_TRUE(document->write(file("p.pdf"), {std::string("u"), std::string("o"), bits}));
        auto reopened = Document::open(file("p.pdf"));
        ASSERT_TRUE(reopened->unlock("u"));
        // AES-256 files always allow accessibility: readers ignore that bit.
        EXPECT_EQ(reopened->accessPermissions(), bits | access::contentAccessibility);
    }
}

TEST_F(DocumentTest, pagesMoveBetweenDocuments)
{
    const auto source = textPDF("three.pdf", {{"one"}, {"two"}, {"three", {400, 300}, 90}});
    auto target = Document::create();
    {
        auto from = Document::open(source);
        for (int i = 0; i < 3; ++i)
            target->insertPage(*from->page(i), target->pageCount());
        target->insertPage(*from->page(0), 1);  // before "two"
    }  // the source may go away before the target is written
    ASSERT_EQ(target->pageCount(), 4);
    target->exchangePages(0, 3);
    target->removePage(2);
    ASSERT_EQ(target->pageCount(), 3);
    EXPECT_NE(target->page(0)->text().find("three"), std::string::npos);
    EXPECT_NE(target->page(1)->text().find("one"), std::string::npos);
    EXPECT_NE(target->page(2)->text().find("one"), std::string::npos);
    EXPECT_EQ(target->page(0)->rotation(), 90);
    EXPECT_EQ(target->page(0)->bounds(Box::media), (Rect{0, 0, 400, 300}));
    target->page(1)->setRotation(-90);
    EXPECT_EQ(target->page(1)->rotation(), 270);
    EXPECT_EQ(target->page(2)->index(), 2);

    ASSERT_TRUE(target->write(file("moved.pdf")));
    expectChecks(file("moved.pdf"));
    const auto text = runTool({"pdftotext", file("moved.pdf").string(), "-"});
    EXPECT_LT(text.output.find("three"), text.output.find("one")) << text.output;
}

TEST_F(DocumentTest, composedPageKeepsTheSourceAsVectors)
{
    const auto source = textPDF("source.pdf", {{"Keep me as text"}, {"Turned page", {612, 792}, 90}});
    auto from = Document::open(source);
    auto target = Document::create();
    // The first page at half size in the lower-left quarter of an A4 page; the
    // turned page, upright, at quarter size top right.
    const PageLayer layers[] = {
        {*from->page(0), AffineTransform::scaling(0.5, 0.5)},
        {*from->page(1), AffineTransform::scaling(0.25, 0.25).then(AffineTransform::translation(595 - 198, 842 - 153))},
    };
    target->insertComposedPage(0, {595, 842}, layers);
    ASSERT_EQ(target->pageCount(), 1);
    ASSERT_TRUE(target->write(file("composed.pdf")));
    expectChecks(file("composed.pdf"));
    const auto text = runTool({"pdftotext", file("composed.pdf").string(), "-"});
    EXPECT_NE(text.output.find("Keep me as text"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("Turned page"), std::string::npos) << text.output;

    auto composed = Document::open(file("composed.pdf"));
    const auto image = composed->page(0)->thumbnail(Box::media, 595, 842);
    ASSERT_TRUE(image);
    // Page 1's corner square (0,0)-(60,60) lands at (0,0)-(30,30): bottom-left.
    EXPECT_TRUE(isRedish(image->at(10, 832)));
    // The turned page shows its corner square at its upright top-left.
    EXPECT_TRUE(isRedish(image->at(595 - 198 + 5, 5)));
    EXPECT_FALSE(isRedish(image->at(300, 400)));
}

// The first content stream of each page of `file`, as stored (still encoded).
std::vector<std::string> storedPageContents(const std::filesystem::path& file)
{
    std::vector<std::string> contents;
    const auto pages = runTool({"qpdf", "--show-pages", file.string()});
    std::istringstream lines(pages.output);
    bool wanted = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("content:") != std::string::npos) {
            wanted = true;
            continue;
        }
        if (!wanted)
            continue;
        wanted = false;
        std::istringstream ref(line);
        int number = 0;
        ref >> number;
        contents.push_back(runTool({"qpdf", "--show-object=" + std::to_string(number), "--raw-stream-data",
                                    file.string()}).output);
    }
    return contents;
}

int formCount(const std::filesystem::path& file, const std::filesystem::path& scratch)
{
    runTool({"qpdf", "--qdf", "--object-streams=disable", file.string(), scratch.string()});
    std::ifstream in(scratch, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    int count = 0;
    for (auto at = bytes.find("/Subtype /Form"); at != std::string::npos; at = bytes.find("/Subtype /Form", at + 1))
        ++count;
    return count;
}

TEST_F(DocumentTest, composedPagesKeepStoredContentAndShareFormsOfRepeatedDrawings)
{
    const auto source = textPDF("source.pdf", {{"Body one"}, {"Body two"}, {"Body three"}});
    const auto marks = textPDF("marks.pdf", {{"Same mark"}, {"Same mark"}, {"Other mark"}});
    auto from = Document::open(source);
    auto drawn = Document::open(marks);
    auto target = Document::create();
    // The marks 300 points lower, so that their text stays apart from the body's.
    const auto lower = AffineTransform::translation(0, -300);
    for (int i = 0; i < 3; ++i) {
        const PageLayer layers[] = {{*from->page(i), {}}, {*drawn->page(i), lower}};
        target->insertComposedPage(i, {612, 792}, layers);
    }
    // The first body once more, with the other mark drawn in the page's own content.
    const PageLayer inlined[] = {{*from->page(0), {}}, {*drawn->page(2), lower, true}};
    target->insertComposedPage(3, {612, 792}, inlined);
    ASSERT_TRUE(target->write(file("composed.pdf")));
    expectChecks(file("composed.pdf"));

    const std::pair<const char*, const char*> shown[] = {
        {"Body one", "Same mark"}, {"Body two", "Same mark"}, {"Body three", "Other mark"}, {"Body one", "Other mark"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::string n = std::to_string(i + 1);
        const auto text = runTool({"pdftotext", "-f", n, "-l", n, file("composed.pdf").string(), "-"}).output;
        EXPECT_NE(text.find(shown[i].first), std::string::npos) << text;
        EXPECT_NE(text.find(shown[i].second), std::string::npos) << text;
    }
    // Three bodies and two distinct marks; the repeated body and mark are
    // the forms made before, the inline mark is no form at all.
    EXPECT_EQ(formCount(file("composed.pdf"), file("composed-qdf.pdf")), 5);
    // Each body's content is carried as it was stored, not encoded anew.
    std::ifstream in(file("composed.pdf"), std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    const auto bodies = storedPageContents(source);
    ASSERT_EQ(bodies.size(), 3u);
    for (const auto& body : bodies) {
        ASSERT_GT(body.size(), 20u);
        EXPECT_NE(written.find(body), std::string::npos);
    }
}

// Each page of `file` as qpdf shows it: its dictionary and its content
// streams decoded and joined.
struct StoredPage {
    std::string dictionary;
    std::string content;
};

std::vector<StoredPage> storedPages(const std::filesystem::path& file)
{
    auto show = [&file](const std::string& number, bool decoded) {
        std::vector<std::string> argv{"qpdf", "--show-object=" + number};
        if (decoded)
            argv.push_back("--filtered-stream-data");
        argv.push_back(file.string());
        return runTool(argv).output;
    };
    std::vector<StoredPage> pages;
    std::istringstream lines(runTool({"qpdf", "--show-pages", file.string()}).output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first, number;
        words >> first;
        if (first == "page") {
            words >> number >> number;  // "page 1: 3 0 R"
            pages.push_back({show(number, false), {}});
        } else if (!pages.empty() && !first.empty() && std::isdigit(static_cast<unsigned char>(first[0]))) {
            pages.back().content += show(first, true);
        }
    }
    return pages;
}

// The object a page dictionary's resource entry refers to ("/Font 12 0 R"),
// or an empty string when the entry is written in place.
std::string resourceReference(const std::string& dictionary, const std::string& key)
{
    const auto at = dictionary.find(key + ' ');
    if (at == std::string::npos)
        return {};
    std::istringstream rest(dictionary.substr(at + key.size()));
    std::string number, generation, r;
    rest >> number >> generation >> r;
    return r == "R" ? number : std::string{};
}

TEST_F(DocumentTest, anInlineDrawingKeepsItsClipOnlyWhereItsBoxDoesNotCoverThePage)
{
    const auto source = textPDF("source.pdf", {{"Body"}});
    // The second mark's page shows only (100,100)-(400,400) of what it draws:
    // its corner square lies outside that box.
    const auto marks = textPDF("marks.pdf", {{"Whole mark"}, {"Boxed mark", {612, 792}, 0, Rect{100, 100, 300, 300}}});
    auto from = Document::open(source);
    auto drawn = Document::open(marks);
    auto target = Document::create();
    const PageLayer whole[] = {{*from->page(0), {}}, {*drawn->page(0), {}, true}};
    target->insertComposedPage(0, {612, 792}, whole);
    // Moved so that the hidden square would land at (100,100)-(160,160).
    const PageLayer boxed[] = {{*from->page(0), {}}, {*drawn->page(1), AffineTransform::translation(200, 200), true}};
    target->insertComposedPage(1, {612, 792}, boxed);
    ASSERT_TRUE(target->write(file("composed.pdf")));
    expectChecks(file("composed.pdf"));

    const auto pages = storedPages(file("composed.pdf"));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].content.find("re W n"), std::string::npos) << pages[0].content;
    EXPECT_NE(pages[1].content.find("re W n"), std::string::npos) << pages[1].content;
    const auto text = runTool({"pdftotext", "-f", "1", "-l", "1", file("composed.pdf").string(), "-"}).output;
    EXPECT_NE(text.find("Whole mark"), std::string::npos) << text;

    auto composed = Document::open(file("composed.pdf"));
    const auto image = composed->page(1)->thumbnail(Box::media, 612, 792);
    ASSERT_TRUE(image);
    EXPECT_TRUE(isRedish(image->at(30, 792 - 30)));       // the body's own square
    EXPECT_FALSE(isRedish(image->at(130, 792 - 130)));    // the mark's, outside its box
}

TEST_F(DocumentTest, inlineDrawingsShareRepeatedResourcesAndAChangeToOnePageLeavesTheOthers)
{
    const auto source = textPDF("source.pdf", {{"Body one"}, {"Body two"}, {"Body three"}, {"Body four"}});
    const auto marks = textPDF("marks.pdf", {{"Same mark"}, {"Same mark"}});
    const auto others = textPDF("others.pdf", {{"Other mark"}});
    auto from = Document::open(source);
    auto drawn = Document::open(marks);
    auto otherDrawn = Document::open(others);
    auto target = Document::create();
    const auto lower = AffineTransform::translation(0, -300);
    const auto first = *drawn->page(0), second = *drawn->page(1), other = *otherDrawn->page(0);
    const Page* marksInOrder[] = {&first, &second, &other, &first};
    std::vector<Page> composed;
    for (int i = 0; i < 4; ++i) {
        const PageLayer layers[] = {{*from->page(i), {}}, {*marksInOrder[i], lower, true}};
        composed.push_back(target->insertComposedPage(i, {612, 792}, layers));
    }
    // Page one gets a text layer of its own after its resources were shared.
    const InvisibleText hidden[] = {{"Hidden words", Rect{72, 300, 200, 20}}};
    composed[0].addInvisibleText(hidden);
    ASSERT_TRUE(target->write(file("composed.pdf")));
    expectChecks(file("composed.pdf"));

    const char* shown[] = {"Same mark", "Same mark", "Other mark", "Same mark"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::string n = std::to_string(i + 1);
        const auto text = runTool({"pdftotext", "-f", n, "-l", n, file("composed.pdf").string(), "-"}).output;
        EXPECT_NE(text.find(shown[i]), std::string::npos) << text;
        EXPECT_EQ(text.find("Hidden words") != std::string::npos, i == 0) << text;
    }
    // The marks of one file share their font entry; the other file's has its own.
    const auto pages = storedPages(file("composed.pdf"));
    ASSERT_EQ(pages.size(), 4u);
    const std::string fonts = resourceReference(pages[1].dictionary, "/Font");
    ASSERT_FALSE(fonts.empty()) << pages[1].dictionary;
    EXPECT_EQ(resourceReference(pages[3].dictionary, "/Font"), fonts);
    EXPECT_NE(resourceReference(pages[2].dictionary, "/Font"), fonts);
    EXPECT_NE(resourceReference(pages[0].dictionary, "/Font"), fonts);
    const auto shared = runTool({"qpdf", "--show-object=" + fonts, file("composed.pdf").string()}).output;
    EXPECT_EQ(shared.find("InvisibleText"), std::string::npos) << shared;
}

TEST_F(DocumentTest, annotationsAreAddedReadAndRemoved)
{
    const auto path = textPDF("notes.pdf", {{"Annotated"}});
    auto document = Document::open(path);
    auto page = *document->page(0);
    EXPECT_TRUE(page.annotations().empty());
    NewAnnotation square;
    square.subtype = "Square";
    square.rect = {100, 100, 50, 40};
    square.contents = "Café note";
    square.color = 0x3366FF;
    square.appearanceContent = "0 0 1 RG 2 w 1 1 48 38 re S";
    page.addAnnotation(square);
    NewAnnotation highlight;
    highlight.subtype = "Highlight";
    highlight.rect = {40, 700, 200, 30};
    highlight.quadPoints = {40, 730, 240, 730, 40, 700, 240, 700};
    page.addAnnotation(highlight);
    ASSERT_TRUE(document->write(file("annotated.pdf")));
    expectChecks(file("annotated.pdf"));

    auto reopened = Document::open(file("annotated.pdf"));
    auto annotations = reopened->page(0)->annotations();
    ASSERT_EQ(annotations.size(), 2u);
    EXPECT_EQ(annotations[0].subtype, "Square");
    EXPECT_EQ(annotations[0].contents, "Café note");
    EXPECT_EQ(annotations[0].rect, (Rect{100, 100, 50, 40}));
    EXPECT_EQ(annotations[1].subtype, "Highlight");
    // The appearance is drawn: blue ink inside the square's rectangle.
    const auto image = reopened->page(0)->thumbnail(Box::media, 612, 792);
    const std::uint32_t edge = image->at(101, 792 - 120);
    EXPECT_GT(edge & 0xFF, 150u) << std::hex << edge;
    EXPECT_LT((edge >> 16) & 0xFF, 100u) << std::hex << edge;

    EXPECT_TRUE(reopened->page(0)->removeAnnotation(0));
    EXPECT_FALSE(reopened->page(0)->removeAnnotation(5));
    annotations = reopened->page(0)->annotations();
    ASSERT_EQ(annotations.size(), 1u);
    EXPECT_EQ(annotations[0].subtype, "Highlight");
}

TEST_F(DocumentTest, widgetsReportTheirFieldProperties)
{
    // A form written by hand: a text field inheriting its type from a parent,
    // a checked check box and a choice field. qpdf repairs the offsets.
    fx::writeBytes(file("form-raw.pdf"), std::string(R"(%PDF-1.7
1 0 obj << /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 6 0 R 7 0 R] >> >> endobj
2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj
3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R 6 0 R 7 0 R] >> endobj
4 0 obj << /T (customer) /FT /Tx /TU <FEFF0043006C00690065006E0074> /Q 1 /MaxLen 40 /Ff 2 /Kids [5 0 R] >> endobj
5 0 obj << /Type /Annot /Subtype /Widget /Parent 4 0 R /T (name) /V (Zo\353) /Rect [100 700 300 720] /F 4 /Ff 4096 >> endobj
6 0 obj << /Type /Annot /Subtype /Widget /T (agree) /FT /Btn /V /Yes /AS /Yes /Rect [100 650 115 665]
   /AP << /N << /Yes 8 0 R /Off 8 0 R >> >> >> endobj
7 0 obj << /Type /Annot /Subtype /Widget /T (size) /FT /Ch /Ff 131072 /V (M) /Opt [(S) (M) (L)] /Rect [100 600 200 620] >> endobj
8 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 15 15] /Length 0 >> stream
endstream endobj
trailer << /Root 1 0 R >>
%%EOF
)"));
    // Exit code 3: written with warnings about the repaired offsets.
    const auto repaired = runTool({"qpdf", file("form-raw.pdf").string(), file("form.pdf").string()});
    ASSERT_TRUE(repaired.exitCode == 0 || repaired.exitCode == 3) << repaired.output;
    auto document = Document::open(file("form.pdf"));
    ASSERT_NE(document, nullptr);
    const auto widgets = document->page(0)->annotations();
    ASSERT_EQ(widgets.size(), 3u);
    EXPECT_EQ(widgets[0].subtype, "Widget");
    EXPECT_EQ(widgets[0].fieldName, "customer.name");
    EXPECT_EQ(widgets[0].fieldType, "Tx");
    EXPECT_EQ(widgets[0].fieldFlags, 4096u);
    EXPECT_EQ(widgets[0].partialName, "name");
    EXPECT_EQ(widgets[0].userName, "Client") << "inherited, decoded from UTF-16BE";
    EXPECT_EQ(widgets[0].quadding, 1);
    EXPECT_EQ(widgets[0].maxLength, 40);
    EXPECT_EQ(widgets[0].ownFieldFlags, 4096);
    EXPECT_EQ(widgets[0].parentFieldFlags, 2);
    EXPECT_EQ(widgets[2].partialName, "size");
    EXPECT_EQ(widgets[2].userName, std::nullopt);
    EXPECT_EQ(widgets[2].quadding, 0);
    EXPECT_EQ(widgets[2].maxLength, std::nullopt);
    EXPECT_EQ(widgets[2].ownFieldFlags, 131072);
    EXPECT_EQ(widgets[2].parentFieldFlags, std::nullopt);
    EXPECT_EQ(widgets[0].value, "Zoë");
    EXPECT_EQ(widgets[0].rect, (Rect{100, 700, 200, 20}));
    EXPECT_EQ(widgets[1].fieldType, "Btn");
    EXPECT_EQ(widgets[1].appearanceState, "Yes");
    EXPECT_EQ(widgets[1].onStates, (std::vector<std::string>{"Yes"}));
    EXPECT_EQ(widgets[2].fieldType, "Ch");
    EXPECT_EQ(widgets[2].options, (std::vector<std::string>{"S", "M", "L"}));
    EXPECT_EQ(widgets[2].value, "M");
}

TEST_F(DocumentTest, onlyButtonWidgetsNameTheirStatesAndEveryNamedStateCounts)
{
    // The states a button can take are the names of its normal appearances,
    // /Off aside, whether an appearance is stored or missing from the file
    // and whether the field's type is its own or its parent's; a direct null
    // names nothing. No other widget or annotation has states, whatever its
    // appearances.
    const auto path = file("states.pdf");
    fx::writeObjectsPDF(path, {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 8 0 R 9 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 7 0 R 8 0 R 9 0 R 10 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /T (stored) /FT /Btn /Rect [100 700 115 715]"
        " /AP << /N << /Off 11 0 R /Agreed 11 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Widget /T (missing) /FT /Btn /Rect [100 650 115 665]"
        " /AP << /N << /Yes 99 0 R /Off 11 0 R /Never null >> >> >>",
        "<< /T (size) /FT /Btn /Ff 32768 /Kids [7 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [100 600 115 615]"
        " /AP << /N << /Small 11 0 R /Off 11 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Widget /T (name) /FT /Tx /Rect [100 550 300 570] /AP << /N << /Odd 11 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Widget /T (plain) /FT /Btn /Rect [100 500 115 515] /AP << /N 11 0 R >> >>",
        "<< /Type /Annot /Subtype /Square /Rect [300 300 400 400] /AP << /N << /On 11 0 R >> >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 15 15] /Length 0 >>\nstream\n\nendstream",
    });
    auto document = Document::open(path);
    ASSERT_NE(document, nullptr);
    const auto annotations = document->page(0)->annotations();
    ASSERT_EQ(annotations.size(), 6u);
    const std::vector<std::pair<const char*, std::vector<std::string>>> expected = {
        {"a check box with its appearances stored", {"Agreed"}},
        {"a check box whose on appearance is missing", {"Yes"}},
        {"a radio button typed by its parent", {"Small"}},
        {"a text field with an appearance dictionary", {}},
        {"a button with one appearance stream", {}},
        {"an annotation that is no widget", {}},
    };
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(annotations[i].onStates, expected[i].second) << expected[i].first;
}

TEST_F(DocumentTest, fieldAttributesAreInheritedFromEveryAncestorWithinABound)
{
    // A widget whose type, flags (read-only, multi-line), value and
    // alignment sit on its grandparent; one whose parents name each other;
    // and one below a chain deeper than readers follow.
    std::string deep;
    constexpr int kChain = kMaxFieldDepth + 5;
    for (int i = 0; i < kChain; ++i)
        deep += std::to_string(20 + i) + " 0 obj << " + (i == kChain - 1 ? std::string("/FT /Tx /Ff 1") : "/Parent "
                + std::to_string(21 + i) + " 0 R") + " >> endobj\n";
    fx::writeBytes(file("tree-raw.pdf"), std::string(R"(%PDF-1.7
1 0 obj << /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 8 0 R] >> >> endobj
2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj
3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R 7 0 R 10 0 R] >> endobj
4 0 obj << /T (form) /FT /Tx /Ff 4097 /V (Inherited) /Q 2 /Kids [5 0 R] >> endobj
5 0 obj << /T (person) /Kids [6 0 R] /Parent 4 0 R >> endobj
6 0 obj << /Type /Annot /Subtype /Widget /Parent 5 0 R /T (name) /Rect [100 700 300 720] >> endobj
7 0 obj << /Type /Annot /Subtype /Widget /Parent 8 0 R /T (loop) /Rect [100 650 300 670] >> endobj
8 0 obj << /T (a) /Parent 9 0 R >> endobj
9 0 obj << /T (b) /Parent 8 0 R >> endobj
10 0 obj << /Type /Annot /Subtype /Widget /Parent 20 0 R /T (deep) /Rect [100 600 300 620] >> endobj
)") + deep + "trailer << /Root 1 0 R >>\n%%EOF\n");
    const auto repaired = runTool({"qpdf", file("tree-raw.pdf").string(), file("tree.pdf").string()});
    ASSERT_TRUE(repaired.exitCode == 0 || repaired.exitCode == 3) << repaired.output;
    auto document = Document::open(file("tree.pdf"));
    ASSERT_NE(document, nullptr);
    const auto widgets = document->page(0)->annotations();
    ASSERT_EQ(widgets.size(), 3u);
    EXPECT_EQ(widgets[0].fieldType, "Tx");
    EXPECT_EQ(widgets[0].fieldFlags, 4097u);
    EXPECT_EQ(widgets[0].parentFieldFlags, 4097) << "the nearest ancestor that stores /Ff";
    EXPECT_EQ(widgets[0].ownFieldFlags, std::nullopt);
    EXPECT_EQ(widgets[0].value, "Inherited");
    EXPECT_EQ(widgets[0].quadding, 2);
    EXPECT_EQ(widgets[1].fieldType, "") << "a loop ends the search";
    EXPECT_EQ(widgets[1].fieldFlags, 0u);
    EXPECT_EQ(widgets[2].fieldType, "") << "beyond the depth bound";
    EXPECT_EQ(widgets[2].parentFieldFlags, std::nullopt);
}

TEST_F(DocumentTest, attributesAreReadAsTextAndDates)
{
    auto document = Document::open(textPDF("info.pdf", {{"i"}}));
    document->setAttribute("Title", "  Quarterly report  ");
    document->setAttribute("Author", "Zoë");
    document->setAttribute("CreationDate", "D:20240229123000Z");
    document->setAttribute("ModDate", "D:20240301080000+02'00'");
    document->setAttribute("Keywords", "tax, 2024");
    ASSERT_TRUE(document->write(file("info2.pdf")));
    const auto attributes = Document::open(file("info2.pdf"))->attributes();
    EXPECT_EQ(std::get<std::string>(attributes.at("Title")), "  Quarterly report  ");
    EXPECT_EQ(std::get<std::string>(attributes.at("Author")), "Zoë");
    EXPECT_EQ(std::get<std::string>(attributes.at("Keywords")), "tax, 2024");
    using namespace std::chrono;
    EXPECT_EQ(std::get<system_clock::time_point>(attributes.at("CreationDate")),
              sys_days{2024y / February / 29} + 12h + 30min);
    EXPECT_EQ(std::get<system_clock::time_point>(attributes.at("ModDate")), sys_days{2024y / March / 1} + 6h);
}

TEST_F(DocumentTest, writesOverTheFileItWasOpenedFrom)
{
    const auto path = textPDF("in-place.pdf", {{"one"}, {"two"}});
    auto document = Document::open(path);
    document->page(1)->setRotation(90);
    ASSERT_TRUE(document->write(path));
    expectChecks(path);
    auto reopened = Document::open(path);
    EXPECT_EQ(reopened->pageCount(), 2);
    EXPECT_EQ(reopened->page(1)->rotation(), 90);
    EXPECT_NE(reopened->page(1)->text().find("two"), std::string::npos);
}

TEST_F(DocumentTest, writeFailureLeavesNothing)
{
    auto document = Document::open(textPDF("w.pdf", {{"w"}}));
    EXPECT_FALSE(document->write(home() / "no-such-folder" / "out.pdf"));
    textPDF("w2.pdf", {{"w"}});
    fx::writeEncryptedCopy(file("w2.pdf"), file("locked.pdf"), "pw", "pw");
    EXPECT_FALSE(Document::open(file("locked.pdf"))->write(file("out.pdf")));
    EXPECT_FALSE(std::filesystem::exists(file("out.pdf")));
    // A failed write over an existing file leaves it as it was.
    const auto before = std::filesystem::file_size(file("w.pdf"));
    EXPECT_FALSE(Document::open(file("locked.pdf"))->write(file("w.pdf")));
    EXPECT_EQ(std::filesystem::file_size(file("w.pdf")), before);
}

// On a nearly full disk a write either succeeds with a whole file or fails
// and leaves the folder as it was: never a shorter file reported as written.
TEST(DocumentOnAFullDisk, WritesCompletelyOrLeavesEveryFileAsItWas)
{
    test::SmallVolume volume(8u << 20);
    if (!volume.mounted())
        GTEST_SKIP() << volume.refusal();
    const auto folder = volume.path() / "Documents";
    std::filesystem::create_directory(folder);
    const auto source = folder / "Scan.pdf";
    fx::writeNoisePDF(source, 4);
    ASSERT_GT(std::filesystem::file_size(source), 300'000u);

    using Write = std::function<bool(const std::filesystem::path& output)>;
    const struct {
        const char* name;
        Write write;
    } writers[] = {
        {"a changed document", [&](const std::filesystem::path& output) {
             auto document = Document::open(source);
             document->page(0)->setRotation(90);
             return document->write(output);
         }},
        {"pictures re-encoded", [&](const std::filesystem::path& output) {
             WriteOptions options;
             options.images = ImageRecompression{0.95, std::nullopt, std::nullopt};
             return Document::open(source)->write(output, options);
         }},
        {"an updatable copy",
         [&](const std::filesystem::path& output) {
             // The disk's own error comes through, for the caller to tell.
             try {
                 return writeUpdatableCopy(source, output, {}, {});
             } catch (const foundation::files::FileError& error) {
                 EXPECT_EQ(error.code(), std::errc::no_space_on_device);
                 return false;
             }
         }},
    };
    const std::uint64_t levels[] = {0, 32 * 1024, 64 * 1024, 400 * 1024, 2u << 20};
    for (const auto& writer : writers) {
        for (const auto& destination : {source, folder / "Copy.pdf"}) {
            for (const std::uint64_t level : levels) {
                SCOPED_TRACE(std::string(writer.name) + " to " + destination.filename().string() + " with "
                             + std::to_string(level) + " bytes free");
                volume.leaveFree(level);
                const auto before = test::fileDigests(folder);
                const bool wrote = writer.write(destination);
                if (wrote) {
                    const auto check = runTool({"qpdf", "--check", destination.string()});
                    EXPECT_EQ(check.exitCode, 0) << check.output;
                    EXPECT_EQ(Document::open(destination)->pageCount(), 4);
                } else {
                    EXPECT_EQ(test::fileDigests(folder), before);
                }
                if (level == 0) {
                    EXPECT_FALSE(wrote) << "nothing fits on a full disk";
                }
                if (level == 2u << 20) {
                    EXPECT_TRUE(wrote) << "the file fits";
                }
                std::error_code ignored;
                std::filesystem::remove(folder / "Copy.pdf", ignored);
            }
        }
    }
}

// Pages the renderer cannot be trusted with end at once without a picture,
// and the document's other pages still render.
TEST_F(DocumentTest, PagesBeyondTheRenderBoundsAreRefusedQuickly)
{
    fx::writeDecompressionBombPDF(file("bomb.pdf"), 300ull << 20);
    fx::writeHugePicturePDF(file("huge.pdf"), 65'500);
    fx::writeHugePicturePDF(file("fine.pdf"), 2'000);
    ASSERT_LT(std::filesystem::file_size(file("bomb.pdf")), 4u << 20) << "the fixture stays small";

    const auto bomb = Document::open(file("bomb.pdf"));
    ASSERT_EQ(bomb->pageCount(), 2);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(bomb->page(1)->thumbnail(Box::media, 100, 100)) << "the bomb's page";
    EXPECT_TRUE(bomb->page(1)->text().empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    const auto square = bomb->page(0)->thumbnail(Box::media, 100, 100);
    ASSERT_TRUE(square) << "the page beside it";
    EXPECT_EQ(square->at(20, 90) & 0xFFFFFF, 0x0000FFu);

    EXPECT_FALSE(Document::open(file("huge.pdf"))->page(0)->thumbnail(Box::media, 100, 100));
    EXPECT_TRUE(Document::open(file("fine.pdf"))->page(0)->thumbnail(Box::media, 100, 100))
        << "a picture of ordinary size is drawn (or tried)";
}

// A page within every decode bound that would still keep the renderer busy
// for hours: one picture of 36 million pixels, drawn 4,000 times. A stopped
// render ends at the renderer's next read of the file, within moments.
class BusyPageTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        fx::writeRepeatedPicturePDF(file("busy.pdf"), 6'000, 4'000);
        ASSERT_LT(std::filesystem::file_size(file("busy.pdf")), 1u << 20) << "the fixture stays small";
    }
    void TearDown() override
    {
        setRenderTimeLimit(m_limit);
        DocumentTest::TearDown();
    }

    // What `render` draws on a thread of its own, awaited until it ends;
    // fails the test when it has not ended by a deadline that is generous for
    // a loaded machine and a sanitizer and far short of the whole page (a
    // render that never stopped). Such a render is then stopped with every
    // other, so that the test ends.
    static std::optional<imaging::Image> drawnUntilStopped(std::function<std::optional<imaging::Image>()> render)
    {
        std::promise<std::optional<imaging::Image>> drawn;
        auto ended = drawn.get_future();
        std::thread thread([&] { drawn.set_value(render()); });
        const bool stopped = ended.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
        if (!stopped)
            stopAllRenders();
        thread.join();
        EXPECT_TRUE(stopped) << "the render did not stop";
        return ended.get();
    }

private:
    std::chrono::milliseconds m_limit = renderTimeLimit();
};

TEST_F(BusyPageTest, aRenderPastTheTimeLimitStopsWithoutAPictureAndIsNotTriedAgain)
{
    setRenderTimeLimit(std::chrono::milliseconds(300));
    const auto document = Document::open(file("busy.pdf"));
    ASSERT_EQ(document->pageCount(), 2);
    EXPECT_FALSE(drawnUntilStopped([&] { return document->page(1)->thumbnail(Box::media, 200, 200); }));
    EXPECT_FALSE(document->page(1)->renderRegion({0, 0, 100, 100}, 200, 200)) << "not tried again";

    setRenderTimeLimit(std::chrono::seconds(20));
    const auto square = document->page(0)->thumbnail(Box::media, 100, 100);
    ASSERT_TRUE(square) << "the page beside it, in the renderer made anew";
    EXPECT_EQ(square->at(20, 90) & 0xFFFFFF, 0x0000FFu);
    EXPECT_FALSE(document->page(1)->thumbnail(Box::media, 100, 100)) << "the page that ran out of time";
}

TEST_F(BusyPageTest, aCancelledCallerStopsItsRenderWhileOthersDraw)
{
    const auto document = Document::open(file("busy.pdf"));
    concurrency::CancellationToken token;
    const auto busy = drawnUntilStopped([&] {
        RenderCancellation scope(token);
        std::thread canceller([&] { token.cancel(); });
        auto picture = document->page(1)->thumbnail(Box::media, 200, 200);
        canceller.join();
        return picture;
    });
    EXPECT_FALSE(busy);

    // A cancelled render is no timed-out page, and the scope is gone: the
    // document draws on.
    const auto square = document->page(0)->thumbnail(Box::media, 100, 100);
    ASSERT_TRUE(square);
    EXPECT_EQ(square->at(20, 90) & 0xFFFFFF, 0x0000FFu);
    const auto again = Document::open(file("busy.pdf"));
    concurrency::CancellationToken cancelled;
    cancelled.cancel();
    RenderCancellation scope(cancelled);
    EXPECT_FALSE(again->page(0)->thumbnail(Box::media, 100, 100)) << "a cancelled caller draws nothing";
}

// The stop a render watches is its renderer document's, which the
// document's later renders read through too. A caller's cancel can reach a
// render's watch only as the render ends: the token calls its callbacks after
// letting go of them, here held up by the one registered before. The render
// ran to its end unstopped, so the stop stays clear for the next render.
TEST(RenderWatchTest, aCancelArrivingAsTheRenderEndsLeavesTheStopClear)
{
    const auto stop = std::make_shared<RenderStop>();
    concurrency::CancellationToken token;
    std::promise<void> cancelling, ended;
    auto cancelled = cancelling.get_future();
    auto endedFuture = ended.get_future();
    token.onCancel([&] {
        cancelling.set_value();
        EXPECT_EQ(endedFuture.wait_for(std::chrono::minutes(2)), std::future_status::ready);
    });
    std::thread canceller;
    {
        RenderCancellation scope(token);
        RenderWatch watch(stop);
        canceller = std::thread([&] { token.cancel(); });
        EXPECT_EQ(cancelled.wait_for(std::chrono::minutes(2)), std::future_status::ready)
            << "the cancel took the watch's callback along";
        EXPECT_FALSE(watch.stopped()) << "the render draws on until the callback runs";
    }
    ended.set_value();
    canceller.join();
    EXPECT_FALSE(stop->isSet()) << "the next render would start stopped";

    // A cancel before the end stops the render, for its caller to drop.
    concurrency::CancellationToken early;
    {
        RenderCancellation scope(early);
        RenderWatch watch(stop);
        early.cancel();
        EXPECT_TRUE(watch.stopped());
    }
    EXPECT_TRUE(stop->isSet());
}

// What a quitting process does: renders in progress and later ones stop (in
// a child process, as nothing renders there afterwards).
TEST_F(BusyPageTest, stoppingAllRendersEndsTheOneInProgress)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the render watcher's thread runs
    setRenderTimeLimit(std::chrono::minutes(10));
    const auto busy = file("busy.pdf");
    EXPECT_EXIT(
        {
            const auto document = Document::open(busy);
            std::optional<imaging::Image> picture = imaging::Image(1, 1);
            std::thread render([&] { picture = document->page(1)->thumbnail(Box::media, 200, 200); });
            stopAllRenders();
            render.join();
            const bool later = Document::open(busy)->page(0)->thumbnail(Box::media, 100, 100).has_value();
            std::_Exit(!picture && !later ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillo::pdfdoc
