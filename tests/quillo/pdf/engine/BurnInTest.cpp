/*
 * Burns overlay items into PDF pages and checks the result in two ways: as pixels, against the
 * source page with the same items drawn over it, and as text, read back by outside tools. The text
 * checks matter most for blurs, where a word must be gone from the text layer and not just
 * covered. Item centres and sizes are fractions of the page as displayed, so the helpers at the
 * top convert from the tools' points. Engine calls and the rendering helpers count pages from 0,
 * the tool helpers from 1. Loops that burn several times delete each output before the next round.
 */
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/overlay/OverlayItem.h"

#include "platform/concurrency/Spawn.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/engine/PDFGeometry.h"
#include "quillo/pdf/overlay/OverlayRenderer.h"
#include "tests/QuilloConvert/extraction/fixtures/OfficeDocuments.h"
#include "tests/quillo/pdf/engine/EngineTestSupport.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/quillo/pdf/engine/ProducedPDFs.h"
#include "tests/quillo/pdf/objects/PdfBuilder.h"
#include "tests/support/Tools.h"

#include <cmath>
#include <fstream>

namespace quillo::pdf::test {
namespace {

namespace fx = quillo::test::pdf;
using concurrency::syncWait;

// Both pictures of a comparison are made at this resolution, so their pixels line up. A page of
// 612 by 792 points becomes 1700 by 2200 pixels.
constexpr double kDPI = 200;

// The centre and size are fractions of the displayed page, not points: {0.5, 0.5} is the middle on
// any page. Each item gets a fresh random id.
OverlayItem item(OverlayItem::Kind kind, graphics::Point centre, graphics::Size size, double rotation = 0)
{
    OverlayItem out;
    out.id = foundation::Uuid::random();
    out.kind = std::move(kind);
    out.center = centre;
    out.size = size;
    out.rotation = rotation;
    return out;
}

OverlayItem shape(OverlayItem::ShapeStyle::Form form, graphics::Point centre, bool filled = false, double rotation = 0)
{
    // The frame is fixed at 15 % by 8 % of the page, about 92 by 63 points on Letter, so shapes
    // set 0.2 apart across the page do not overlap while unturned.
    return item(OverlayItem::Shape{{form, 0x22AA44, 1, 0.01, filled}}, centre, {0.15, 0.08}, rotation);
}

// A blur over a word of the source page, as fractions of the displayed page.
OverlayItem blurOver(const ToolWord& word, graphics::Size page, double rotation = 0)
{
    // The negative inset grows the word's box by 3 points on every side, so that the blur covers
    // the whole word with some room around it. On a page 612 wide, a word from 72 to 122 gives a
    // blur from 69 to 125, with its centre at 97 / 612 = 0.158.
    const graphics::Rect r = word.box.insetBy(-3, -3);
    return item(OverlayItem::Blur{0.08}, {r.midX() / page.width, r.midY() / page.height},
                {r.width / page.width, r.height / page.height}, rotation);
}

std::optional<ToolWord> word(const std::filesystem::path& file, int page, const std::string& text)
{
    // Takes the first word that matches exactly, with pages counted from 1. A later copy of the
    // same word is not seen, and a missing one gives nullopt, which callers assert on before use.
    for (const auto& w : toolWords(file, page))
        if (w.text == text)
            return w;
    return std::nullopt;
}

imaging::Image rendered(const std::filesystem::path& file, int pageIndex)
{
    const auto document = PDFEngine::openDocument(file, std::nullopt);
    const auto page = document->page(pageIndex);
    // The pixel size comes from the displayed size, so a turned page is rendered wide. The image
    // is returned by value and does not depend on the document opened here.
    const auto size = PDFEngine::renderSize(PDFGeometry::displaySize(*page), kDPI);
    return *page->thumbnail(pdfdoc::Box::media, size->width, size->height);
}

// What the renderer shows: the source page with the prepared items on top.
imaging::Image rendererPicture(const std::filesystem::path& file, int pageIndex, const std::vector<OverlayItem>& items)
{
    const imaging::Image page = rendered(file, pageIndex);
    const graphics::Size size = PDFEngine::pageSizes(file, std::nullopt).at(static_cast<std::size_t>(pageIndex));
    graphics::BitmapContext context(page.width, page.height);
    auto& canvas = context.canvas();
    // The page picture is laid down in pixels, so this has to come before the scale; after it, the
    // picture would be drawn almost three times too large.
    canvas.drawImage(page, {0, 0, double(page.width), double(page.height)});
    // From here on the canvas works in page points, the unit of the size handed to the renderer:
    // 1700 / 612 is about 2.78 pixels to a point.
    canvas.scale(page.width / size.width, page.height / size.height);
    // Blurs are turned into pictures of the pixelated page first, since they need the source's own
    // pixels. The expected image thus uses the same preparation step and isolates what burning in
    // adds.
    OverlayRenderer::draw(PDFEngine::pixelateBlurItems(items, file, pageIndex, std::nullopt), canvas, size);
    return context.image();
}

int channelDifference(std::uint32_t a, std::uint32_t b)
{
    // Takes the largest difference of the three low bytes, not their sum, and ignores the top
    // byte. For 0x102030 and 0x10A030 the result is 0xA0 - 0x20 = 128.
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

// The share of pixels of the rectangle (all when absent) that differ by more
// than a quarter of the scale in some channel.
double differingShare(const imaging::Image& a, const imaging::Image& b, std::optional<graphics::Rect> within = {})
{
    // A size mismatch is reported and then counted as wholly different, which also keeps the loop
    // below from reading outside the smaller image.
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    if (a.width != b.width || a.height != b.height)
        return 1;
    const graphics::Rect all{0, 0, double(a.width), double(a.height)};
    const graphics::Rect r = within.value_or(all);
    // The rectangle is cut to the image, because the frame of an item may reach over the page's
    // edge. Fractions are truncated to whole pixels.
    const int x1 = std::max(0, int(r.minX())), y1 = std::max(0, int(r.minY()));
    const int x2 = std::min(a.width, int(r.maxX())), y2 = std::min(a.height, int(r.maxY()));
    long differing = 0, total = 0;
    // A difference of more than 64 of 255 counts, so slight differences in edge smoothing are
    // ignored. The share is taken over the pixels visited, and a rectangle with none gives 0.
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x, ++total)
            differing += channelDifference(a.at(x, y), b.at(x, y)) > 64;
    return total ? double(differing) / double(total) : 0;
}

// A one-page file with a classic cross-reference table, document
// information and an XMP metadata stream in its catalogue.
std::string describedPDF(const std::string& xmp)
{
    // The stream lengths are worked out from the strings, so a different text or XMP packet keeps
    // the file valid. The author's \\374 reaches the file as a PDF octal escape for the letter ü,
    // which the reading side has to decode.
    const std::string content = "BT /F1 24 Tf 72 700 Td (Described) Tj ET";
    return PdfBuilder()
        .object(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>")
        .object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                   " /Resources << /Font << /F1 6 0 R >> >> >>")
        .object(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream")
        .object(5, "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) + " >>\nstream\n" + xmp
                       + "\nendstream")
        .object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
        .object(7, "<< /Title (Quarterly report) /Author (R\\374ya) /Creator (Writer 7.4)"
                   " /CreationDate (D:20240301101500Z) /Producer (Some maker) >>")
        .build("/Root 1 0 R /Info 7 0 R");
}

class BurnInTest : public EngineTest {
};

// Saving can take different ways through the engine, and each must carry over the title, author,
// creator, creation date and XMP stream. Only the producer entry is expected to change.
TEST_F(BurnInTest, aSavedDocumentKeepsItsInformationAndMetadata)
{
    const std::string xmp = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                            "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                            "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
                            "<dc:format>application/pdf</dc:format></rdf:Description></rdf:RDF></x:xmpmeta>"
                            "<?xpacket end='w'?>";
    const auto classic = home() / "classic.pdf";
    std::ofstream(classic, std::ios::binary) << describedPDF(xmp);
    // The same document with object streams, which the pages' byte copy
    // leaves to the document layer.
    const auto streams = home() / "streams.pdf";
    // Packing objects into object streams changes how the file is stored and not what it says, so
    // both sources share one set of expectations.
    ASSERT_EQ(quillo::test::runTool({"qpdf", "--object-streams=generate", classic.string(), streams.string()}).exitCode,
              0);
    const auto text = item(OverlayItem::Text{{"Added", 0.04, 0, 1, false}}, {0.5, 0.5}, {0.4, 0.1});
    const auto blur = item(OverlayItem::Blur{0.08}, {0.3, 0.2}, {0.2, 0.1});
    struct Case {
        const char* name;
        std::filesystem::path source;
        std::vector<OverlayItem> items;
    };
    // The first two cases differ only in how the source is stored. The third adds a blur, which
    // has the page laid from its picture instead of its original content.
    const Case cases[] = {
        {"pages copied as stored", classic, {text}},
        {"pages through the document layer", streams, {text}},
        {"a blurred page laid from its picture", classic, {text, blur}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto saved = syncWait(engine.renderOverlays(OverlayPages{{0, c.items}}, c.source, std::nullopt, "Saved"));
        expectQpdfCheck(saved);
        EXPECT_NE(toolPageText(saved, 1).find("Added"), std::string::npos);
        // The ISO form makes the printed date independent of the machine's locale.
        const auto info = quillo::test::runTool({"pdfinfo", "-isodates", saved.string()});
        ASSERT_EQ(info.exitCode, 0) << info.output;
        EXPECT_EQ(toolInfoEntry(info.output, "Title"), "Quarterly report") << info.output;
        EXPECT_EQ(toolInfoEntry(info.output, "Author"), "R\u00fcya") << info.output;
        EXPECT_EQ(toolInfoEntry(info.output, "Creator"), "Writer 7.4") << info.output;
        EXPECT_EQ(toolInfoEntry(info.output, "CreationDate"), "2024-03-01T10:15:00Z") << info.output;
        // The source's producer did not write this file.
        EXPECT_EQ(toolInfoEntry(info.output, "Producer").find("Some maker"), std::string::npos) << info.output;
        // The raw metadata is searched for one element only, so the packet around it may be
        // written differently.
        const auto meta = quillo::test::runTool({"pdfinfo", "-meta", saved.string()});
        EXPECT_NE(meta.output.find("<dc:format>application/pdf</dc:format>"), std::string::npos) << meta.output;
        // Every case saves under the same name; with the file removed, the next one finds that
        // name free.
        std::filesystem::remove(saved);
    }
}

// One page carries an item of each kind, so the test covers both how each is drawn and how they
// are combined. The second page has no items and must keep its text.
TEST_F(BurnInTest, everyItemKindIsBurntInAsTheRendererDrawsIt)
{
    const auto source = textPDF("source.pdf", {{"Hidden Visible"}, {"Second"}});
    const graphics::Size page{612, 792};
    // The blur needs the place where the word really stands, so it is looked up in the finished
    // source and not worked out from the font.
    const auto hidden = word(source, 1, "Hidden");
    ASSERT_TRUE(hidden);
    using Form = OverlayItem::ShapeStyle::Form;
    const std::vector<OverlayItem> items{
        item(OverlayItem::Text{{"Burnt words", 0.04, 0x1144AA, 1, true}}, {0.3, 0.3}, {0.45, 0.08}),
        item(OverlayItem::TiledText{{"DRAFT", 0.03, 0x884488, 0.6, false}, 0.34}, {0.5, 0.85}, {0.8, 0.1}),
        shape(Form::rectangle, {0.15, 0.5}, true),
        shape(Form::ellipse, {0.35, 0.5}),
        shape(Form::line, {0.55, 0.5}),
        shape(Form::arrow, {0.75, 0.5}, false, 30),
        shape(Form::highlight, {0.5, 0.62}),
        item(OverlayItem::Image{{fx::makePNG(80, 60), false}}, {0.8, 0.3}, {0.2, 0.1}, 15),
        blurOver(*hidden, page),
    };
    const auto burnt = syncWait(engine.renderOverlays(OverlayPages{{0, items}}, source, std::nullopt, "Saved"));
    EXPECT_EQ(burnt, workspace() / "Saved.pdf");
    expectQpdfCheck(burnt);
    // Only the output is left in the workspace.
    EXPECT_EQ(fileNamesIn(workspace()), std::vector<std::string>{"Saved.pdf"});
    // However many items are burnt in, one call stamps the output once.
    ASSERT_EQ(stamps().size(), 1u);

    const imaging::Image expected = rendererPicture(source, 0, items);
    const imaging::Image actual = rendered(burnt, 0);
    const imaging::Image plain = rendered(source, 0);
    // The whole page may differ in at most 0.3 % of its pixels, about 11,000 of 3.74 million. That
    // alone could hide a small missing item, hence the check of each frame below.
    EXPECT_LT(differingShare(actual, expected), 0.003);
    // Each item is there: its area differs from the bare page, and matches.
    // A picture drawn larger than its pixels without /Interpolate the
    // renderer shows as blocks of its pixels, where the canvas smooths
    // between them: the edges of those blocks differ, about 2 % of the
    // turned picture's frame.
    const double scale = kDPI / 72;
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        const graphics::Rect frame = items[i].frame(page);
        // Frames come in points and the images are in pixels: a frame 91.8 points wide covers 255
        // pixels at 200 / 72.
        const graphics::Rect pixels{frame.x * scale, frame.y * scale, frame.width * scale, frame.height * scale};
        const bool picture = std::holds_alternative<OverlayItem::Image>(items[i].kind);
        // This guards the next check: if an item left no trace in the expected picture, a match
        // with the burnt page would prove nothing.
        EXPECT_GT(differingShare(expected, plain, pixels), 0.01);
        EXPECT_LT(differingShare(actual, expected, pixels), picture ? 0.035 : 0.02);
    }

    // The page's words stay text, except the one under the blur.
    const std::string text = toolPageText(burnt, 1);
    // Text items are burnt in as real text, so their words can be found next to the page's own.
    EXPECT_NE(text.find("Visible"), std::string::npos) << text;
    EXPECT_NE(text.find("Burnt words"), std::string::npos) << text;
    EXPECT_EQ(text.find("Hidden"), std::string::npos) << text;
    EXPECT_EQ(toolPageText(burnt, 2), "Second");
}

TEST_F(BurnInTest, aBlurHidesTheTextUnderItOnUprightAndTurnedPages)
{
    struct Case {
        const char* name;
        int rotation;
        double blurRotation;
    };
    // The second case turns both the page and the blur, so a mistake in either transform would put
    // the blur off the word or move the words that stay.
    const Case cases[] = {{"upright page", 0, 0}, {"turned page, turned blur", 90, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = textPDF(std::string(c.name) + ".pdf",
                                    {{"Before"}, {"Hidden Visible", {612, 792}, c.rotation}, {"After"}});
        // Blur fractions refer to the page as seen, so the sides swap when the page is turned.
        const graphics::Size shown = c.rotation ? graphics::Size{792, 612} : graphics::Size{612, 792};
        // The tools count from 1, so page 2 here is index 1 in the engine call below.
        const auto hidden = word(source, 2, "Hidden");
        ASSERT_TRUE(hidden);
        const std::vector<OverlayItem> items{blurOver(*hidden, shown, c.blurRotation)};
        const auto burnt = syncWait(engine.renderOverlays(items, 1, source, std::nullopt, "Blurred"));
        const auto pages = toolPages(burnt);
        ASSERT_EQ(pages.size(), 3u);
        // The blurred page is written at its displayed size with no rotation left; its neighbours
        // keep their text and order.
        EXPECT_EQ(pages[1].size, shown);
        EXPECT_EQ(pages[1].rotation, 0);
        EXPECT_EQ(pages[0].rotation, 0);
        EXPECT_EQ(toolPageTexts(burnt), (std::vector<std::string>{"Before", "Visible", "After"}));
        // The word that stays is where it was.
        const auto visible = word(burnt, 2, "Visible");
        const auto before = word(source, 2, "Visible");
        ASSERT_TRUE(visible && before);
        // Two points of play allow for the text being laid down anew, yet would catch a word that
        // moved by a letter's width or landed on another line.
        EXPECT_NEAR(visible->box.midX(), before->box.midX(), 2);
        EXPECT_NEAR(visible->box.midY(), before->box.midY(), 2);
        EXPECT_LT(differingShare(rendered(burnt, 1), rendererPicture(source, 1, items)), 0.003);
        std::filesystem::remove(burnt);
    }
}

// A page LibreOffice wrote with English and Arabic side by side, blurred
// over an English word: the page kept as a picture keeps its words as text,
// and pdftotext reads every Arabic line of it in logical order, as it reads
// the page before.
TEST_F(BurnInTest, theArabicLinesOfABlurredPageReadInLogicalOrder)
{
    const auto documents = quillo::test::convert::corpusDocuments({"bilingual"});
    ASSERT_EQ(documents.size(), 1u);
    const auto printed = quillo::test::convert::printWithOffice(home(), documents);
    // An empty list means that the office suite could not print, so the test is skipped rather
    // than failed.
    if (printed.empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const auto& source = printed[0];
    const auto hidden = word(source, 1, "landlord");
    ASSERT_TRUE(hidden);
    // The printed page is A4, given here in points; a wrong size would shift the blur off the
    // word, as its place is a fraction of these sides.
    const std::vector<OverlayItem> items{blurOver(*hidden, {595.304, 841.89})};
    const auto burnt = syncWait(engine.renderOverlays(items, 0, source, std::nullopt, "Blurred"));
    const auto before = quillo::test::convert::arabicWordsByLine(toolPageText(source, 1));
    // Comparing two empty lists would succeed, so the source must first yield at least six
    // entries.
    ASSERT_GE(before.size(), 6u);
    EXPECT_EQ(quillo::test::convert::arabicWordsByLine(toolPageText(burnt, 1)), before);
    // Only the first match of the word is blurred, so the check looks for it together with the
    // word that follows it there.
    EXPECT_EQ(toolPageText(burnt, 1).find("landlord and"), std::string::npos);
    std::filesystem::remove(burnt);
}

// A blur over the right half of a word, on pages of three producers: the
// text layer keeps the letters left in view (a word that reads as the start
// of the one cut) and nothing under the blur; the words around stay whole.
TEST_F(BurnInTest, aWordABlurCutsKeepsTheLettersLeftInView)
{
    // Producers place their glyphs in different ways, and cutting a word depends on where its
    // letters are. The first source is made on every run; the other two join when their tools are
    // installed.
    std::vector<std::pair<std::string, std::filesystem::path>> sources{
        {"cairo", textPDF("cairo.pdf", {{"Before Confidential after"}})}};
    if (quillo::test::haveTool("chromium"))
        sources.emplace_back("the browser's print",
                             browserPDF(home(), "browser", "<html><body style=\"font-size: 20pt\">"
                                                           "<p>Before Confidential after</p></body></html>"));
    if (quillo::test::haveTool("soffice"))
        sources.emplace_back("LibreOffice Writer",
                             writerPDF(home(), "writer", "Notes", "Ola Nordmann", {"Before Confidential after"}));
    for (const auto& [producer, source] : sources) {
        SCOPED_TRACE(producer);
        const auto cut = word(source, 1, "Confidential");
        ASSERT_TRUE(cut);
        const graphics::Size shown = PDFEngine::pageSizes(source, std::nullopt).front();
        // From the word's middle to its end, a little above and below.
        const graphics::Rect hidden{cut->box.midX(), cut->box.minY() - 3, cut->box.width / 2, cut->box.height + 6};
        const auto blur = item(OverlayItem::Blur{0.08}, {hidden.midX() / shown.width, hidden.midY() / shown.height},
                               {hidden.width / shown.width, hidden.height / shown.height});
        const auto burnt = syncWait(engine.renderOverlays({blur}, 0, source, std::nullopt, "Blurred"));
        const auto words = toolWords(burnt, 1);
        // Collects every word found, to be shown when a check fails.
        std::string seen;
        for (const auto& w : words)
            seen += " [" + w.text + "]";
        bool start = false;
        for (const auto& w : words) {
            // Each box is shrunk by half a point first, so a letter that merely touches the blur's
            // edge is accepted while one reaching under it is not.
            EXPECT_FALSE(w.box.insetBy(0.5, 0.5).intersects(hidden)) << w.text << seen;
            // The remains must be a true beginning of the word, 3 to 11 of its 12 letters:
            // "Confid" counts, while "Co" and the whole word do not. The exact letter is left open
            // because letter widths differ between fonts.
            if (w.text.size() >= 3 && w.text.size() < std::string("Confidential").size()
                && std::string("Confidential").starts_with(w.text))
                start = true;
        }
        EXPECT_TRUE(start) << seen;
        EXPECT_TRUE(word(burnt, 1, "Before")) << seen;
        EXPECT_TRUE(word(burnt, 1, "after")) << seen;
        std::filesystem::remove(burnt);
    }
}

// The editor's repeated watermark, burnt in at a slant: Extract Text reads
// every copy as the word (a copy cut by the page's edge as its part on the
// page), never letters of different copies mixed.
TEST_F(BurnInTest, aRepeatedWatermarkReadsAsItsWordInEveryCopy)
{
    const auto source = textPDF("body.pdf", {{"Body text here"}});
    // Slanted copies overlap in height, so text sorted by height alone would mix letters of
    // neighbouring copies. Two angles vary which copies share a height.
    for (const double turn : {-30.0, -45.0}) {
        SCOPED_TRACE(turn);
        const auto tiled = item(OverlayItem::TiledText{{"DRAFT", 0.04, 0x884488, 0.6, false}, 0.34}, {0.5, 0.5},
                                {0.8, 0.1}, turn);
        const auto burnt = syncWait(engine.renderOverlays({tiled}, 0, source, std::nullopt, "Tiled"));
        const std::string text = syncWait(engine.extractText(burnt, {}, std::nullopt));
        int whole = 0;
        std::size_t begin = 0;
        // Splits the text into lines, the last one included even without a line break: find then
        // gives npos, which min cuts to the text's length. Setting begin past end finishes the
        // loop, as in "DRAFT\n", where begin goes 0, 6, 7.
        while (begin <= text.size()) {
            const std::size_t end = std::min(text.find('\n', begin), text.size());
            const std::string line = text.substr(begin, end - begin);
            begin = end + 1;
            if (line.empty() || line == "Body text here")
                continue;
            // Searching for the line within the word accepts any unbroken part of it: "RAF" is
            // fine, while "DRDR" or two copies on one line fail.
            EXPECT_NE(std::string("DRAFT").find(line), std::string::npos) << line << "\n---\n" << text;
            whole += line == "DRAFT";
        }
        // Parts alone would satisfy the check above, so at least two copies must be read whole.
        EXPECT_GE(whole, 2) << text;
        std::filesystem::remove(burnt);
    }
}

TEST_F(BurnInTest, pixelatedBlocksFollowTheIntensity)
{
    const auto source = textPDF("source.pdf", {{"Hidden Visible words on a line"}});
    const double p = 1700, q = 2200;  // the page at 200 dpi
    struct Case {
        double intensity;
        double block;
    };
    // A block is the intensity times the shorter side of the blur: 0.05 * 300 = 15 pixels. At
    // 0.001 that would be 0.3, and the expected 4 is the smallest block.
    for (const Case c : {Case{0.05, 15}, Case{0.001, 4}}) {
        SCOPED_TRACE(c.intensity);
        // Written in pixels of the rendered page: before its turn of 10 the blur spans 40 to 440
        // across and 60 to 360 down, so the picture should measure 400 by 300.
        const auto blur = item(OverlayItem::Blur{c.intensity}, {(40 + 200) / p, (60 + 150) / q}, {400 / p, 300 / q}, 10);
        const auto prepared = PDFEngine::pixelateBlurItems({blur}, source, 0, std::nullopt);
        ASSERT_EQ(prepared.size(), 1u);
        // Preparation swaps the kind for a picture and leaves the placement alone; the turn stays
        // on the item and is applied when it is drawn.
        EXPECT_EQ(prepared[0].center, blur.center);
        EXPECT_EQ(prepared[0].size, blur.size);
        EXPECT_EQ(prepared[0].rotation, 10);
        const auto* picture = std::get_if<OverlayItem::Image>(&prepared[0].kind);
        ASSERT_TRUE(picture);
        EXPECT_FALSE(picture->payload.stretches);
        const auto image = imaging::decode(picture->payload.data());
        ASSERT_TRUE(image);
        EXPECT_NEAR(image->width, 400, 1);
        EXPECT_NEAR(image->height, 300, 1);
        // Neighbours in one block are equal; blocks of text differ somewhere.
        const double cx = image->width / 2.0;
        // Blocks are counted from the middle of the picture, not from its left edge, and the half
        // addresses the pixel's centre. With a width of 400 and blocks of 15, pixels 199 and 200
        // fall in blocks -1 and 0, and the next border is between 214 and 215.
        auto blockOf = [&](int x) { return std::floor((x + 0.5 - cx) / c.block); };
        int changes = 0;
        // Every seventh row is enough, since each one crosses all the block columns.
        for (int y = 0; y < image->height; y += 7)
            for (int x = 0; x + 1 < image->width; ++x) {
                if (blockOf(x) == blockOf(x + 1))
                    ASSERT_EQ(image->at(x, y), image->at(x + 1, y)) << x << "," << y;
                else
                    changes += image->at(x, y) != image->at(x + 1, y);
            }
        // A picture of one plain colour would pass the equality check, so some neighbouring blocks
        // have to differ.
        EXPECT_GT(changes, 0);
    }
}

TEST_F(BurnInTest, blurPreparationLeavesOutWhatCannotBePixelated)
{
    const auto source = textPDF("source.pdf", {{"Words"}});
    const auto text = item(OverlayItem::Text{{"kept", 0.04, 0, 1, false}}, {0.5, 0.5}, {0.3, 0.1});
    // No blur: the document is not even opened.
    EXPECT_EQ(PDFEngine::pixelateBlurItems({text}, file("missing.pdf"), 0, std::nullopt), std::vector<OverlayItem>{text});
    // Under 3 pixels wide at 200 dpi: gone; sticking out of the page: cut to it.
    const auto tiny = item(OverlayItem::Blur{0.08}, {0.5, 0.5}, {0.0005, 0.2});
    // The centre lies on the right edge, so half the width is off the page: 0.1 * 1700 = 170
    // pixels remain of 340, and the height stays 0.1 * 2200 = 220. The tiny blur measures 0.0005 *
    // 1700 = 0.85 pixels across.
    const auto outside = item(OverlayItem::Blur{0.08}, {1.0, 0.5}, {0.2, 0.1});
    const auto prepared = PDFEngine::pixelateBlurItems({text, tiny, outside}, source, 0, std::nullopt);
    // The two items left keep their order, which decides what is drawn over what.
    ASSERT_EQ(prepared.size(), 2u);
    EXPECT_EQ(prepared[0], text);
    const auto image = imaging::decode(std::get<OverlayItem::Image>(prepared[1].kind).payload.data());
    ASSERT_TRUE(image);
    EXPECT_NEAR(image->width, 170, 1);
    EXPECT_NEAR(image->height, 220, 1);
}

TEST_F(BurnInTest, failuresAndPagesOutsideTheDocument)
{
    const auto source = textPDF("four.pdf", {{"Zero"}, {"One"}, {"Two"}, {"Three"}});
    const auto text = item(OverlayItem::Text{{"Added", 0.04, 0, 1, false}}, {0.5, 0.5}, {0.4, 0.1});
    const auto blur = item(OverlayItem::Blur{0.08}, {0.5, 0.5}, {0.2, 0.2});
    struct Case {
        const char* name;
        OverlayPages pages;
        PDFEngineFailure failure;
    };
    // The source has pages 0 to 3. A blur on a missing page fails the whole call, even when
    // another page has a good item, whereas other items there are dropped. If dropping leaves
    // nothing, the failure is emptyPageSelection; if there were no items to begin with, it is
    // noInputProvided.
    const Case cases[] = {
        {"no pages", {}, PDFEngineFailure::noInputProvided()},
        {"only empty lists", {{0, {}}, {2, {}}}, PDFEngineFailure::noInputProvided()},
        {"a blur beyond the document", {{1, {text}}, {9, {blur}}}, PDFEngineFailure::pageIndexOutOfRange(9, 4)},
        {"a blur before the document", {{-1, {blur}}}, PDFEngineFailure::pageIndexOutOfRange(-1, 4)},
        {"only items beyond the document", {{4, {text}}, {-2, {text}}}, PDFEngineFailure::emptyPageSelection()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failure = failureOf([&] { syncWait(engine.renderOverlays(c.pages, source, std::nullopt, "Out")); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(*failure, c.failure);
    }
    // The form that takes one page's items has to treat an empty list just as the map form does.
    auto failure = failureOf([&] { syncWait(engine.renderOverlays(std::vector<OverlayItem>{}, 0, source, std::nullopt, "Out")); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, PDFEngineFailure::noInputProvided());
    // None of the failed calls may leave a file behind, not even a partial one.
    EXPECT_TRUE(fileNamesIn(workspace()).empty());

    // Items of pages the document lacks are dropped; the others land on
    // their own pages.
    const auto burnt = syncWait(engine.renderOverlays(OverlayPages{{-1, {text}}, {2, {text}}, {7, {text}}}, source,
                                                      std::nullopt, "Out"));
    // Only index 2 exists among the three, so the third page gains the text and the other pages
    // read as before.
    EXPECT_EQ(toolPageTexts(burnt), (std::vector<std::string>{"Zero", "One", "Two\n\nAdded", "Three"}));
}

}  // namespace
}  // namespace quillo::pdf::test
