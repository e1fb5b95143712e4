/*
 * Tests the way from a page's text blocks to a document or preview with translations drawn in. The
 * engine finds the blocks, a test fills in their translated text, and renderTranslation writes a
 * new PDF, which outside tools then read back for words, pictures, page sizes and pixels. Pages
 * without translated blocks should keep their text as it was. Blocks number pages from 0 while the
 * tools number them from 1, so block page 2 is tool page 3. The last test runs the same steps on
 * one sheet laid out by four different producers.
 */
#include "quillo/pdf/engine/ImageToPDFConfig.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/text/TranslationBlock.h"
#include "quillo/pdf/text/TranslationRenderer.h"

#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/text/PageTextFinder.h"
#include "tests/quillo/pdf/engine/EngineTestSupport.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/support/Tools.h"

#include "platform/graphics/Canvas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

namespace quillo::pdf::test {
namespace {

using concurrency::syncWait;
using pdf::TranslationBlock;
using Layout = pdf::TranslationRenderer::Layout;

// `finder` uses the engine from the base class, which is constructed before this class's members
// and destroyed after them, so the engine is there for as long as the finder is.
class TranslatedPagesTest : public EngineTest {
protected:
    // Finds the real blocks of a page and gives each the same translation. The documents used with
    // it have one short line per page; with several blocks the text would be repeated in each.
    std::vector<TranslationBlock> translatedBlocks(const std::filesystem::path& pdf, int page, const std::string& text)
    {
        auto blocks = syncWait(engine.translationBlocks(finder, pdf, page, std::nullopt));
        for (auto& b : blocks)
            b.translatedText = text;
        return blocks;
    }

    PageTextFinder finder{engine, nullptr};
};

TEST_F(TranslatedPagesTest, onlyThePageWithBlocksBecomesAPictureWithItsTranslation)
{
    const auto pdf = textPDF("Five.pdf", {{"Alpha first page"}, {"Bravo second page"}, {"Charlie middle page"},
                                          {"Delta fourth page"}, {"Echo fifth page"}});
    auto blocks = translatedBlocks(pdf, 2, "Traducido medio");
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks[0].sourceText, "Charlie middle page");
    EXPECT_EQ(blocks[0].pageIndex, 2);
    auto stray = blocks[0];
    stray.pageIndex = 9;  // beyond the document: ignored
    blocks.push_back(stray);

    std::vector<double> progress;
    const auto out = syncWait(engine.renderTranslation(pdf, blocks, Layout::replace, false, 200, "Five translated",
                                                       std::nullopt, [&](double f) { progress.push_back(f); }));
    EXPECT_EQ(out.filename(), "Five translated.pdf");
    expectQpdfCheck(out);
    // The five pages share the first 0.95, so each adds 0.95 / 5 = 0.19, and the last step to 1.0
    // comes after the pages. Untouched pages count as well. Sums of such fractions are not exact,
    // hence the small tolerance.
    const std::vector<double> expected{0.19, 0.38, 0.57, 0.76, 0.95, 1.0};
    ASSERT_EQ(progress.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(progress[i], expected[i], 1e-9);

    const auto before = toolPageTexts(pdf);
    const auto after = toolPageTexts(out);
    ASSERT_EQ(after.size(), 5u);
    for (const int i : {0, 1, 3, 4})
        EXPECT_EQ(after[std::size_t(i)], before[std::size_t(i)]) << "page " << i;

    // Turns the block's frame into points on a 612 × 792 page, then takes the area the renderer
    // paints over for it. The translated words are expected inside that area, with one point of
    // slack at the left, right and top.
    const auto frame = pdf::TranslationRenderer::pageBox(blocks[0], 612, 792);
    const auto painted = pdf::TranslationRenderer::paintedBox(frame);
    const auto words = toolWords(out, 3);
    ASSERT_FALSE(words.empty());
    std::string text;
    for (const auto& w : words) {
        text += w.text + " ";
        EXPECT_GE(w.box.minX(), painted.minX() - 1) << w.text;
        EXPECT_LE(w.box.maxX(), painted.maxX() + 1) << w.text;
        EXPECT_GE(w.box.minY(), painted.minY() - 1) << w.text;
        EXPECT_LE(w.box.maxY(), painted.maxY() + frame.height) << w.text;  // a one-line block may overflow a little
    }
    // The loop puts a space after each word, including the last. An exact match also proves that
    // the source words are gone from the page and not just covered.
    EXPECT_EQ(text, "Traducido medio ");

    const auto images = toolImages(out);
    // One picture in the whole document, on the page with the block, shows that the other four
    // pages were not turned into pictures.
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].page, 3);
    // Points become pixels at 200 per inch: 612 / 72 × 200 = 1700 wide and 792 / 72 × 200 = 2200
    // high, with two pixels allowed for rounding.
    EXPECT_NEAR(images[0].width, 612.0 / 72 * 200, 2);
    EXPECT_NEAR(images[0].height, 792.0 / 72 * 200, 2);
}

// A photo's page (no text of its own) keeps its JPEG as it is, at its own
// size: the translation is laid over it, not the page redrawn as a bigger
// lossless picture. The kept file is about the photo's size.
TEST_F(TranslatedPagesTest, aPhotosPageKeepsItsJPEGUnderTheTranslation)
{
    // A photo-like picture with detail everywhere, so that its JPEG is large.
    imaging::Image picture(1600, 1200);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // The mask keeps the value within 0 to 255, so it fits one colour byte. At x = 1, y =
            // 1 it is 7 + 13 + 1 = 21, and the pixel becomes 0xFF15EA0A, with the top byte fully
            // opaque.
            const auto v = static_cast<std::uint32_t>((x * 7 + y * 13 + (x * y) % 97) & 0xFF);
            picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = 0xFF000000u | (v << 16) | ((255 - v) << 8) | (v / 2);
        }
    const auto jpeg = imaging::encodeJPEG(picture, 0.9);
    ASSERT_TRUE(jpeg);
    const auto photo = file("photo.jpg");
    foundation::files::writeFileAtomically(photo, std::string(jpeg->begin(), jpeg->end()));
    const auto page = syncWait(engine.makePDF({photo}, ImageToPDFConfig{PDFPageSizing::fitImage(), 0, 1.0}, "Photo"));
    // The page has to be without text for this case to be the one tested, so anything but spaces,
    // line breaks and form feeds ends the test here.
    ASSERT_TRUE(toolPageText(page, 1).find_first_not_of(" \n\f") == std::string::npos) << "the page has no text";

    // The blocks a text page of the photo's shape gives, laid on the photo's page.
    const auto shaped = textPDF("Shaped.pdf", {{"Bienvenue au port"}});
    auto blocks = translatedBlocks(shaped, 0, "Welcome to the harbour");
    ASSERT_FALSE(blocks.empty());
    const auto out = syncWait(engine.renderTranslation(page, blocks, Layout::replace, false, 200, "Photo translated",
                                                       std::nullopt, {}));
    expectQpdfCheck(out);
    const auto images = toolImages(out);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].encoding, "jpeg");
    EXPECT_EQ(images[0].width, 1600);
    EXPECT_EQ(images[0].height, 1200);
    // The encoding and pixel size above show that a JPEG of the right shape is there; this limit
    // also catches a file that carries much more than the photo, such as a second copy of it.
    EXPECT_LE(static_cast<double>(std::filesystem::file_size(out)), 1.5 * static_cast<double>(jpeg->size()));
    EXPECT_NE(toolPageText(out, 1).find("Welcome to the harbour"), std::string::npos);
}

TEST_F(TranslatedPagesTest, aTurnedPageIsDrawnUprightWithoutRotation)
{
    const auto pdf = textPDF("Turned.pdf", {{"Plain page here"}, {"Turned page text", {612, 792}, 90}});
    // The fixture's text runs down the turned page; the translation goes across it.
    TranslationBlock block;
    // The block is built by hand because the finder would return a frame that follows the text
    // down the page. The frame is in fractions, starting a tenth in from the left and the top.
    block.pageIndex = 1;
    block.frame = {0.1, 0.1, 0.6, 0.06};
    block.relativeSize = 0.03;
    block.lineCount = 1;
    block.translatedText = "Girada";
    const std::vector<TranslationBlock> blocks{block};
    const auto out = syncWait(engine.renderTranslation(pdf, blocks, Layout::replace, false, 200, "Turned es",
                                                       std::nullopt));
    const auto pages = toolPages(out);
    ASSERT_EQ(pages.size(), 2u);
    // The quarter turn is taken up into the page itself: 612 × 792 with rotation 90 becomes 792 ×
    // 612 with rotation 0. A rotation left in place would turn the upright drawing a second time.
    EXPECT_EQ(pages[1].rotation, 0);
    EXPECT_NEAR(pages[1].size.width, 792, 0.5);
    EXPECT_NEAR(pages[1].size.height, 612, 0.5);
    EXPECT_NE(toolPageText(out, 2).find("Girada"), std::string::npos);
    EXPECT_EQ(toolPageText(out, 1), toolPageText(pdf, 1));
}

TEST_F(TranslatedPagesTest, withoutTranslationsNothingIsWritten)
{
    const auto pdf = textPDF("Plain.pdf", {{"Some words here"}});
    auto blocks = translatedBlocks(pdf, 0, "");
    ASSERT_FALSE(blocks.empty());
    // Having blocks is not enough; at least one must carry a translation. The workspace is where
    // results go, so an empty listing shows that the failure left no partial file behind.
    const auto failure = failureOf([&] {
        syncWait(engine.renderTranslation(pdf, blocks, Layout::replace, false, 200, "Plain es", std::nullopt));
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), PDFEngineError::noInputProvided);
    EXPECT_TRUE(fileNamesIn(workspace()).empty());
}

TEST_F(TranslatedPagesTest, previewsAreScaledAtMostThreeTimes)
{
    const auto pdf = textPDF("Letter.pdf", {{"Some words here"}});
    const auto blocks = translatedBlocks(pdf, 0, "Unas palabras");
    struct Case {
        double maxDimension;
        int width, height;
    };
    // The scale is maxDimension over the longer side, at most 3. For 1200 it is 1200 / 792 ≈
    // 1.515, and the width of 927.3 is rounded up to 928. For 4000 it would be about 5.05, so the
    // cap applies: 612 × 3 = 1836 and 792 × 3 = 2376.
    for (const auto c : {Case{1200, 928, 1200}, Case{4000, 1836, 2376}}) {
        SCOPED_TRACE(c.maxDimension);
        const auto jpeg = syncWait(
            engine.translatedPagePreview(pdf, 0, blocks, Layout::replace, false, c.maxDimension, std::nullopt));
        const auto info = imaging::probe(jpeg);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->format, imaging::ImageFormat::jpeg);
        EXPECT_EQ(info->width, c.width);
        EXPECT_EQ(info->height, c.height);
    }
    // The preview is asked for one given page, so an index beyond the document is an error here,
    // unlike a stray block in renderTranslation, which is ignored.
    const auto failure = failureOf([&] {
        syncWait(engine.translatedPagePreview(pdf, 4, blocks, Layout::replace, false, 800, std::nullopt));
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), PDFEngineError::pageIndexOutOfRange);
}

// One sheet of headings in bigger or bold type over their paragraphs, as
// different programs lay it out.
struct Section {
    std::string heading;
    std::string paragraph;
};
// These texts go into HTML and LaTeX without escaping, so keep them free of characters with a
// meaning there, such as &, <, % and _. No paragraph may contain a heading word for word either,
// because the test finds a heading's block by searching for its text.
const std::vector<Section> kSections{
    {"Annual report of the garden club",
     "The club met every month of the year and planted three hundred trees along the river. Most members came to "
     "every meeting and the new greenhouse was finished before the winter."},
    {"Money and accounts",
     "The accounts show that the club spent less than it received. The rest of the money stays in the bank for the "
     "next year and will pay for new tools."},
    {"Plans for next year",
     "Next year the club wants to open the garden to schools and to build a small pond for the children of the "
     "village."},
};

std::string sectionsHTML()
{
    std::string html = "<!doctype html><html><head><meta charset=\"utf-8\"><style>body{font-family:'DejaVu Serif';"
                       "font-size:11pt;margin:2cm} h1{font-size:20pt} h2{font-size:15pt;margin-bottom:2pt}</style>"
                       "</head><body>";
    for (std::size_t i = 0; i < kSections.size(); ++i) {
        const char* tag = i == 0 ? "h1" : "h2";
        html += std::string("<") + tag + ">" + kSections[i].heading + "</" + tag + "><p>" + kSections[i].paragraph + "</p>";
    }
    return html + "</body></html>";
}

void writeText(const std::filesystem::path& file, const std::string& text)
{
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // file is complete before another program opens it.
    std::ofstream(file) << text;
}

// Each producer writes the sheet to `folder` and gives its PDF, or an empty
// path with the reason in `why` when its program is missing.
std::filesystem::path byChromium(const std::filesystem::path& folder, std::string& why)
{
    // The comma stores the reason first and then returns the empty path, which the caller takes as
    // "no document".
    if (!quillo::test::haveTool("chromium"))
        return why = "chromium", std::filesystem::path();
    writeText(folder / "sheet.html", sectionsHTML());
    const auto out = folder / "sheet.pdf";
    const auto result = quillo::test::printWithChromium(folder / "sheet.html", out);
    return result.exitCode == 0 ? out : (why = result.output, std::filesystem::path());
}

std::filesystem::path byLibreOffice(const std::filesystem::path& folder, std::string& why)
{
    if (!quillo::test::haveTool("soffice"))
        return why = "soffice", std::filesystem::path();
    writeText(folder / "sheet.html", sectionsHTML());
    // A profile inside the test's folder keeps this run apart from any LibreOffice the user has
    // open or set up. The exit code is not consulted; whether sheet.pdf exists decides.
    const auto result = quillo::test::runTool({"soffice", "-env:UserInstallation=file://" + (folder / "office").string(),
                                               "--headless", "--infilter=HTML (StarWriter)", "--convert-to",
                                               "pdf:writer_pdf_Export", "--outdir",
                                               folder.string(), (folder / "sheet.html").string()});
    const auto out = folder / "sheet.pdf";
    return std::filesystem::exists(out) ? out : (why = result.output, std::filesystem::path());
}

std::filesystem::path byPdfLaTeX(const std::filesystem::path& folder, std::string& why)
{
    if (!quillo::test::haveTool("pdflatex"))
        return why = "pdflatex", std::filesystem::path();
    // The starred commands leave out section numbers, which would otherwise become part of the
    // heading's text and break the exact comparison. The blank line after each paragraph ends it,
    // and batch mode keeps the program from stopping to ask for input.
    std::string tex = "\\documentclass[11pt]{article}\n\\begin{document}\n";
    for (std::size_t i = 0; i < kSections.size(); ++i)
        tex += std::string(i == 0 ? "\\section*{" : "\\subsection*{") + kSections[i].heading + "}\n" +
               kSections[i].paragraph + "\n\n";
    writeText(folder / "sheet.tex", tex + "\\end{document}\n");
    const auto result = quillo::test::runTool({"pdflatex", "-interaction=batchmode", "-output-directory",
                                               folder.string(), (folder / "sheet.tex").string()});
    const auto out = folder / "sheet.pdf";
    return std::filesystem::exists(out) ? out : (why = result.output, std::filesystem::path());
}

// Drawn straight with cairo: bold headings a size up over wrapped paragraphs.
std::filesystem::path byCairo(const std::filesystem::path& folder, std::string&)
{
    const auto out = folder / "sheet.pdf";
    graphics::PDFContext context(out);
    auto& canvas = context.beginPage({612, 792});
    // `y` runs down the page from a 72-point margin. The width of 468 is 612 less that margin on
    // both sides.
    double y = 72;
    for (std::size_t i = 0; i < kSections.size(); ++i) {
        graphics::TextStyle heading;
        heading.font.family = "DejaVu Sans";
        heading.font.size = i == 0 ? 18 : 14;
        heading.font.weight = 700;
        // Measured at the same width and style as it is drawn, so the box has room for all wrapped
        // lines and `y` moves on by the true height. The gap is 3 points under a heading and 16
        // after a paragraph, which ties each heading to the text below it.
        const double h = canvas.measureText(kSections[i].heading, heading, 468).height;
        canvas.drawText(kSections[i].heading, heading, {72, y, 468, h});
        y += h + 3;
        graphics::TextStyle body;
        body.font.family = "DejaVu Sans";
        body.font.size = 11;
        const double p = canvas.measureText(kSections[i].paragraph, body, 468).height;
        canvas.drawText(kSections[i].paragraph, body, {72, y, 468, p});
        y += p + 16;
    }
    // The document is given out only if finish() succeeds.
    return context.finish() ? out : std::filesystem::path();
}

// A stand-in translation a little longer than its source, as translations
// into most languages are: every word spelt backwards with a letter added.
std::string lengthened(const std::string& text)
{
    std::istringstream words(text);
    std::string out;
    for (std::string word; words >> word;) {
        // Punctuation is dropped before reversing, so "The club" becomes "ehTo bulco" and "year."
        // becomes "raeyo". The cast matters because isalnum is undefined for negative char values,
        // which bytes outside ASCII can be.
        std::string letters;
        for (const char c : word)
            if (std::isalnum(static_cast<unsigned char>(c)))
                letters += c;
        std::reverse(letters.begin(), letters.end());
        out += (out.empty() ? "" : " ") + letters + "o";
    }
    return out;
}

// Whatever made the document, each heading is a paragraph of its own, and
// every word of the translated page is drawn where its text says: none
// painted over by a neighbouring paragraph and none written over another.
TEST_F(TranslatedPagesTest, headingsAreTranslatedApartAndStayInSight)
{
    using Producer = std::filesystem::path (*)(const std::filesystem::path&, std::string&);
    const std::vector<std::pair<std::string, Producer>> producers{
        {"Chromium", byChromium}, {"LibreOffice", byLibreOffice}, {"pdfLaTeX", byPdfLaTeX}, {"cairo", byCairo}};
    for (const auto& [name, produce] : producers) {
        SCOPED_TRACE(name);
        // Each producer gets its own folder, since they all write files named sheet. It has to
        // exist first, because opening an output file does not create directories.
        const auto folder = file(name);
        std::filesystem::create_directories(folder);
        std::string why;
        const auto pdf = produce(folder, why);
        // A missing program fails the test instead of skipping it, but the remaining producers
        // still get their turn.
        if (pdf.empty()) {
            ADD_FAILURE() << name << " made no document (" << why << "); scripts/setup --tests installs it";
            continue;
        }
        auto blocks = syncWait(engine.translationBlocks(finder, pdf, 0, std::nullopt));
        for (const auto& section : kSections) {
            // The search accepts a block that merely contains the heading, so one merged with its
            // paragraph is still found; the equality check then reports the merge.
            const auto found = std::find_if(blocks.begin(), blocks.end(), [&](const auto& b) {
                return b.sourceText.find(section.heading) != std::string::npos;
            });
            if (found == blocks.end())
                ADD_FAILURE() << section.heading << " is not on the page";
            else
                EXPECT_EQ(found->sourceText, section.heading) << "the heading is run into its paragraph";
        }
        for (auto& b : blocks)
            if (b.isTranslatable())
                b.translatedText = lengthened(b.sourceText);
        const auto out = syncWait(engine.renderTranslation(pdf, blocks, Layout::replace, false, 150, name + " es",
                                                           std::nullopt, {}));
        expectQpdfCheck(out);

        std::string expected;
        // Built from the blocks that really carry a translation, so text the engine does not count
        // as translatable is not looked for on the page.
        for (const auto& b : blocks)
            if (b.isTranslated())
                expected += (expected.empty() ? "" : " ") + b.translatedText;
        std::istringstream wanted(expected);
        const auto words = toolWords(out, 1);
        for (std::string word; wanted >> word;)
            EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const auto& w) { return w.text == word; }))
                << word << " is not in the translated page";

        // At 72 dots per inch one pixel is one point, so the word boxes can index the picture
        // without scaling.
        constexpr int kDpi = 72;
        const auto grey = toolGreyRender(out, kDpi);
        const auto pages = toolPages(out);
        ASSERT_EQ(pages.size(), 1u);
        // The picture comes as bare bytes, so its width is taken from the page size, rounded up,
        // and its height by division: 484704 bytes at 612 wide give 792 rows. The check after it
        // stops the test if the width does not divide the bytes evenly, since every later pixel
        // lookup would then be off.
        const int width = int(std::ceil(pages[0].size.width * kDpi / 72)), height = int(grey.size()) / std::max(1, width);
        ASSERT_EQ(std::size_t(width) * std::size_t(height), grey.size());
        for (std::size_t i = 0; i < words.size(); ++i) {
            const auto& box = words[i].box;
            // Starts at white, so a box that covers no pixels fails as well. The loops are clamped
            // to the picture because a box may reach past the page's edge, and a value under 128
            // means some dark ink shows within the box.
            int darkest = 255;
            for (int y = std::max(0, int(box.minY())); y < std::min(height, int(std::ceil(box.maxY()))); ++y)
                for (int x = std::max(0, int(box.minX())); x < std::min(width, int(std::ceil(box.maxX()))); ++x)
                    darkest = std::min<int>(darkest, grey[std::size_t(y) * std::size_t(width) + std::size_t(x)]);
            EXPECT_LT(darkest, 128) << words[i].text << " is in the text but painted over";
            // Starting at i + 1 tests each pair once. Both overlaps are negative for boxes that
            // lie apart. Neighbours may touch slightly, so a clash needs more than one point
            // across and more than 30% of the lower box's height: for heights 12 and 20, more than
            // 3.6 points down.
            for (std::size_t j = i + 1; j < words.size(); ++j) {
                const auto& other = words[j].box;
                const double across = std::min(box.maxX(), other.maxX()) - std::max(box.minX(), other.minX());
                const double down = std::min(box.maxY(), other.maxY()) - std::max(box.minY(), other.minY());
                EXPECT_FALSE(across > 1 && down > 0.3 * std::min(box.height, other.height))
                    << words[i].text << " is written over " << words[j].text;
            }
        }
    }
}

}  // namespace
}  // namespace quillo::pdf::test
