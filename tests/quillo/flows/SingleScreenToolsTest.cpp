// The single-screen tools through their real models, over a library of each
// test's own: pick, set, run, and the result in the library, the pictures
// folder or the print queue, checked with outside tools.

#include "quillo/kit/ChosenDocument.h"
#include "quillo/kit/DocumentPickerStep.h"
#include "quillo/flows/ExportImagesFlow.h"
#include "quillo/kit/FlowControls.h"
#include "quillo/flows/LongImageFlow.h"
#include "quillo/flows/PageNumbersFlow.h"
#include "quillo/flows/PrintFlow.h"
#include "quillo/flows/PropertiesFlow.h"
#include "quillo/flows/RedactFlow.h"
#include "quillo/flows/ReorderFlow.h"
#include "quillo/flows/SignaturesFlow.h"
#include "quillo/flows/ToolFlowHost.h"
#include "quillo/flows/WatermarkFlow.h"
#include "quillo/kit/arrival/ArrivalScreen.h"

#include "quillo/pdf/engine/PDFDocumentInfo.h"
#include "quillo/pdf/engine/ProtectionConfig.h"
#include "quillo/pdf/engine/Redaction.h"
#include "tests/platform/print/CupsPdfQueue.h"
#include "tests/quillo/flows/FlowTestSupport.h"
#include "tests/support/Tools.h"

#include "platform/foundation/Formatters.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/print/PrintServer.h"
#include "platform/foundation/Unicode.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace quillo::flows {
namespace {

namespace fs = std::filesystem;
using test::expectQpdfCheckPasses;
using test::FlowTest;
using test::kLetter;
using test::pageText;
using test::textPdf;
using namespace std::chrono_literals;

// The text without the white space and line breaks around it.
constexpr auto& trimmed = foundation::unicode::trimmingWhitespaceAndNewlines;

// The page's text without any white space: rotated text comes out in pieces.
std::string compactText(const fs::path& file, int page)
{
    // "-raw" keeps the text in the order of the content stream instead of rebuilding the layout,
    // so the letters of a slanted word still follow one another.
    std::string text = pageText(file, page, "-raw");
    // The parameter is unsigned char because isspace is undefined for negative values, which the
    // bytes of UTF-8 text can be where char is signed.
    std::erase_if(text, [](unsigned char c) { return std::isspace(c); });
    return text;
}

// "1275x16500" from jpeginfo, which reads JPEGs of any height.
std::string jpegSize(const fs::path& file)
{
    const auto r = quillo::test::runTool({"jpeginfo", file.string()});
    std::smatch m;
    // Without a match the tool's whole output is returned, so a failed comparison shows what
    // jpeginfo said instead of an empty string.
    if (!std::regex_search(r.output, m, std::regex(R"((\d+) x (\d+))")))
        return r.output;
    return m[1].str() + "x" + m[2].str();
}

std::string identify(const fs::path& file)
{
    // The format has no line break, so the result can be compared directly with a text such as
    // "816x1056".
    const auto r = quillo::test::runTool({"identify", "-format", "%wx%h", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.output;
}

bool workspaceIsEmpty(const storage::FileStore& files)
{
    const auto& workspace = files.workspaceURL();
    // A workspace that was never created counts as empty. The exists check must come first, since
    // is_empty throws for a missing path.
    return !fs::exists(workspace) || fs::is_empty(workspace);
}

std::vector<fs::path> filesIn(const fs::path& folder)
{
    std::vector<fs::path> found;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path());
    // A directory iterator gives no fixed order; sorting makes the result repeatable. A missing
    // folder gives an empty list.
    std::sort(found.begin(), found.end());
    return found;
}

// A library with the photo library, the signature store and the clock of
// the test, and the damaged, locked and empty documents every tool meets.
class ToolTest : public FlowTest {
protected:
    // The pictures folder lies inside the test's own home, so exports never reach the real one.
    // The texts of the flows show it as ~/Pictures/Quillo.
    ToolTest() : photos(home() / "Pictures" / "Quillo", home()) { }

    ToolFlow::Services toolServices()
    {
        auto s = services();
        // Services takes the address of fixture members. The flows are locals of the test bodies
        // and are gone before the fixture is, so the pointers stay valid for as long as a flow can
        // use them.
        s.photos = &photos;
        s.signatures = &signatures;
        return s;
    }

    storage::StoredDocument addTextPdf(const std::string& relativePath, const std::vector<std::string>& texts)
    {
        textPdf(documents() / relativePath, texts);
        // The file must be on disk before its record is looked up.
        return recordOf(relativePath);
    }

    // "Locked.pdf" (a password), "Broken.pdf" (not a PDF) and "Empty.pdf" (no pages).
    void addTroubleDocuments()
    {
        const auto source = textPdf(home() / "source.pdf", {"Secret"});
        pdf::ProtectionConfig protection;
        protection.userPassword = "secret";
        // The protected copy is moved, not copied, out of the place where the engine made it, so
        // that no second file stays behind for later checks to find.
        fs::rename(wait(engine.protect(source, protection, "locked", std::nullopt)), documents() / "Locked.pdf");
        // The header looks right and nothing after it does, so the document fails when it is
        // parsed and not by its first bytes.
        storage::test::writeFile(documents() / "Broken.pdf", "%PDF-1.4 not really");
        storage::test::writeFile(documents() / "Empty.pdf", storage::test::minimalPdf(0));
    }

    std::vector<std::string> libraryPaths()
    {
        std::vector<std::string> paths;
        for (const auto& document : wait(store.documents("")))
            paths.push_back(document.relativePath);
        // Sorted, so that lists taken before and after a run can be compared whatever order the
        // store returns.
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // Waits for the flow's preview to settle (made, or failed to nothing).
    void awaitPreview(ToolFlow& flow)
    {
        // Runs the main executor while waiting, since the preview's result arrives there; a plain
        // sleep would never see it. The 60 seconds are only an upper bound for slow machines.
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return !flow.isPreviewing(); }, 60s));
        settle();
    }

    photos::PhotoLibrary photos;
    storage::SignatureStore signatures{files, clock};
};

// --- the generic flow's preview ---

TEST_F(ToolTest, APreviewWaitsForTheSettingsToRestAndOnlyTheNewestOneShows)
{
    // The clock is the fixture's and moves only when the test advances it, so the delay is checked
    // without real waiting. made counts the calls of makePreview and currentKey is what the next
    // call turns into its "image".
    const auto document = addTextPdf("Letter.pdf", {"One"});
    int made = 0;
    std::vector<std::string> keysSeen;
    std::string currentKey;
    ToolFlow::Configuration configuration;
    configuration.kind = navigation::ToolFlowKind::watermark;
    // The lambda captures the test's locals by reference. They are declared before the flow, so
    // they are destroyed after it.
    configuration.makePreview = [&](storage::StoredDocument) -> concurrency::Task<std::optional<QByteArray>> {
        ++made;
        keysSeen.push_back(currentKey);
        co_return QByteArray::fromStdString(currentKey);
    };
    ToolFlow flow(configuration, toolServices());
    flow.document().choose(document);
    settle();
    EXPECT_EQ(made, 1) << "a chosen document is previewed at once";

    // Three changes, each followed by 100 ms. That step has to stay shorter than kPreviewDelay, or
    // a preview would be made between two keys and the count below would be wrong.
    for (const char* key : {"a", "ab", "abc"}) {
        currentKey = key;
        flow.setPreviewKey(key);
        clock.advance(100ms);
        settle();
    }
    EXPECT_EQ(made, 1) << "no preview while the settings keep changing";
    clock.advance(ToolFlow::kPreviewDelay);
    settle();
    EXPECT_EQ(made, 2);
    // One preview for three changes, made with the last key: "a" and "ab" were never rendered.
    EXPECT_EQ(keysSeen.back(), "abc");
    // The image is handed to the view as text ending in the Base64 of the bytes, so this shows
    // that the newest preview is the one on display.
    EXPECT_TRUE(flow.previewImage().endsWith(QString::fromLatin1(QByteArray("abc").toBase64())));
    flow.setPreviewKey("abc");
    clock.advance(1s);
    settle();
    EXPECT_EQ(made, 2) << "the same key makes no new preview";
}

// --- watermark and page numbers ---

TEST_F(ToolTest, WatermarkOnTheFirstPageOnlyMarksPageOneAlone)
{
    addTextPdf("Memo.pdf", {"Alpha", "Bravo", "Charlie"});
    WatermarkFlow watermark(toolServices());
    // These are the values a new flow starts with. The preview key joins them as plain text, so a
    // changed setting gives a different key, and that is what starts a new preview.
    EXPECT_EQ(watermark.textValue(), QStringLiteral("CONFIDENTIAL"));
    EXPECT_EQ(watermark.opacityText(), QStringLiteral("28%"));
    EXPECT_EQ(watermark.sizeText(), QStringLiteral("52 pt"));
    EXPECT_EQ(watermark.rotationText(), QStringLiteral("-32\u00b0"));
    EXPECT_EQ(watermark.previewKey(), "CONFIDENTIAL|0.28|52.0|-32.0|#FF808080|true");
    // A value below the range is raised to its floor instead of refused: 0.01 becomes 0.05. The
    // run below then uses this faint mark, whose text can still be extracted.
    watermark.setOpacity(0.01);
    EXPECT_EQ(watermark.opacity(), 0.05) << "the slider's floor";

    ToolFlow& flow = watermark.flow();
    // The recents are filled by loading the library; entry 0 can only be chosen afterwards.
    wait(flow.document().loadLibrary());
    flow.document().picker().chooseRecent(0);
    awaitPreview(flow);
    EXPECT_FALSE(flow.previewImage().isEmpty());
    EXPECT_TRUE(workspaceIsEmpty(files)) << "a preview writes no file";

    watermark.setAppliesToAllPages(false);
    wait(flow.runTool());
    // If nothing was saved, the flow's own error is printed, and the test ends before saved() is
    // dereferenced.
    ASSERT_TRUE(flow.saved()) << flow.errorMessage().value_or("");
    EXPECT_EQ(flow.saved()->name, "Memo \u2014 Watermark");
    const auto result = documents() / flow.saved()->relativePath;
    expectQpdfCheckPasses(result);
    // The mark is turned by -32 degrees and comes out of the extraction in pieces, hence the
    // comparison without white space.
    EXPECT_NE(compactText(result, 1).find("CONFIDENTIAL"), std::string::npos) << pageText(result, 1);
    EXPECT_NE(compactText(result, 1).find("Alpha"), std::string::npos);
    for (int page : {2, 3}) {
        SCOPED_TRACE(page);
        // Only the start of the word is looked for, so that a mark cut short on these pages would
        // be noticed as well.
        EXPECT_EQ(compactText(result, page).find("CONF"), std::string::npos);
        EXPECT_NE(compactText(result, page).find(page == 2 ? "Bravo" : "Charlie"), std::string::npos);
    }
    EXPECT_TRUE(workspaceIsEmpty(files));
}

TEST_F(ToolTest, BlankWatermarkTextShowsNoPreviewAndTheRunFails)
{
    const auto memo = addTextPdf("Memo.pdf", {"Alpha"});
    WatermarkFlow watermark(toolServices());
    // Three spaces count as no text. The preview then settles with no image, while the run reports
    // an error, and neither adds anything to the library.
    watermark.setTextValue(QStringLiteral("   "));
    ToolFlow& flow = watermark.flow();
    flow.document().choose(memo);
    awaitPreview(flow);
    EXPECT_TRUE(flow.previewImage().isEmpty());
    const auto before = libraryPaths();
    wait(flow.runTool());
    ASSERT_TRUE(flow.errorMessage());
    EXPECT_FALSE(flow.saved());
    EXPECT_EQ(libraryPaths(), before);
}

TEST_F(ToolTest, PageNumbersOfTotalAtTopRightSitFortyAndThirtyPointsIn)
{
    addTextPdf("Report.pdf", {"p1", "p2", "p3", "p4", "p5"});
    PageNumbersFlow numbers(toolServices());
    EXPECT_EQ(numbers.formatValue(), QStringLiteral("{n}"));
    EXPECT_EQ(numbers.positionName(), QStringLiteral("bottomCenter"));
    const auto chips = numbers.formatRows();
    ASSERT_EQ(chips.size(), 4);
    // The labels are samples, not the real document: "3 of 12" stands for the pattern {n} of
    // {total}, although the report has five pages.
    EXPECT_EQ(chips[2].toMap().value("label").toString(), QStringLiteral("3 of 12"));
    EXPECT_TRUE(chips[0].toMap().value("selected").toBool());
    // A size above the range is lowered to its ceiling: 40 becomes 28.
    numbers.setSize(40);
    EXPECT_EQ(numbers.size(), 28);

    numbers.setFormatValue(QStringLiteral("{n} of {total}"));
    numbers.setPositionName(QStringLiteral("topRight"));
    numbers.setSize(12);
    ToolFlow& flow = numbers.flow();
    wait(flow.document().loadLibrary());
    flow.document().picker().chooseRecent(0);
    wait(flow.runTool());
    ASSERT_TRUE(flow.saved()) << flow.errorMessage().value_or("");
    const auto result = documents() / flow.saved()->relativePath;
    expectQpdfCheckPasses(result);
    // The page's own text is "p2", so "2 of 5" can only come from the added number: page 2 of a
    // total of 5.
    EXPECT_NE(pageText(result, 2).find("2 of 5"), std::string::npos) << pageText(result, 2);

    // The words of the number on page 2, with their boxes.
    const auto bbox = quillo::test::runTool({"pdftotext", "-f", "2", "-l", "2", "-bbox", result.string(), "-"});
    ASSERT_EQ(bbox.exitCode, 0) << bbox.output;
    const std::regex word(R"rx(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)rx");
    // Start values for a maximum and a minimum: the first word found replaces both.
    double right = 0, top = 1e9;
    int found = 0;
    for (auto it = std::sregex_iterator(bbox.output.begin(), bbox.output.end(), word); it != std::sregex_iterator();
         ++it) {
        const std::string text = (*it)[5];
        // "2 of 5" arrives as three separate words, so each is matched by itself and their boxes
        // are joined below.
        if (text != "2" && text != "of" && text != "5")
            continue;
        if (std::stod((*it)[2]) > 100)
            continue;  // the page's own text lies lower
        ++found;
        top = std::min(top, std::stod((*it)[2]));
        right = std::max(right, std::stod((*it)[3]));
    }
    // Exactly three words, or the edges measured above would belong to something else.
    ASSERT_EQ(found, 3) << bbox.output;
    // The distance from the right edge of "5" to the right edge of the page. The tolerances allow
    // for the gap between the box the tool reports and the place where the text was set.
    EXPECT_NEAR(kLetter.width - right, PageNumbersFlow::kHorizontalMargin, 2.0);
    EXPECT_NEAR(top, PageNumbersFlow::kVerticalMargin, 3.0);
}

// --- properties ---

// A PDF with an information dictionary of the given entries, by hand.
std::string pdfWithInfo(const std::string& info)
{
    // The objects are numbered 1 to 4 in the order of the list, which the references 2 0 R, 3 0 R
    // and 4 0 R depend on. The entries are put in as they are, so brackets inside a value have to
    // be balanced or escaped.
    std::string body = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>", "<< " + info + " >>"};
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, as the table must point at its first
        // byte. The first one is 9, the length of "%PDF-1.4\n".
        offsets.push_back(body.size());
        body += std::to_string(i + 1) + " 0 obj " + objects[i] + " endobj\n";
    }
    const std::size_t xref = body.size();
    // Five entries for four objects: entry 0 is the head of the free list, which every
    // cross-reference table starts with. /Size in the trailer has to agree.
    body += "xref\n0 5\n0000000000 65535 f \n";
    for (const auto offset : offsets) {
        char line[32];
        // A table entry must be exactly 20 bytes, line end included, because readers find entry n
        // by multiplying: 10 digits, a space, 5 digits, a space, the letter, a space and the line
        // break. With the closing zero that fits the 32 bytes easily.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        body += line;
    }
    body += "trailer << /Size 5 /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return body;
}

std::map<std::string, std::string> pdfinfoFields(const fs::path& file)
{
    const auto r = quillo::test::runTool({"pdfinfo", "-isodates", file.string()});
    std::map<std::string, std::string> fields;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        // Split at the first colon only, so values that contain colons themselves, such as the
        // times of -isodates, stay whole. Lines without a colon are skipped.
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            fields[line.substr(0, colon)] = trimmed(line.substr(colon + 1));
    }
    return fields;
}

// The dates in the PDF are given in UTC and the rows show local time, so the time zone is set to
// UTC before anything is read; elsewhere 14:07 would appear as another hour. The setting holds for
// the whole process, not only for this test.
TEST_F(ToolTest, PropertiesShowWhatPdfinfoReads)
{
    ::setenv("TZ", "UTC", 1);
    storage::test::writeFile(documents() / "Described.pdf",
                             pdfWithInfo("/Title (Annual report) /Author (Ada Byron) /Subject (Numbers) "
                                         "/Keywords (money, time) /Creator (Writer) /Producer (Press) "
                                         "/CreationDate (D:20240305140700Z) /ModDate (D:20240306091500Z)"));
    storage::test::writeFile(documents() / "Bare.pdf", storage::test::minimalPdf(2));
    const auto described = documents() / "Described.pdf";
    // The copy is made from the described document, so it has the same entries, but behind a
    // password.
    const auto protectedCopy = wait(engine.protect(described, [] {
        pdf::ProtectionConfig c;
        c.userPassword = "pw";
        return c;
    }(), "Protected", std::nullopt));
    fs::rename(protectedCopy, documents() / "Protected.pdf");

    struct Case {
        const char* name;
        const char* file;
        // Whether rows 3 to 10 are compared with pdfinfo. It is false for the protected copy too,
        // which is not "Bare.pdf" either, so for that one these rows are not checked at all.
        bool hasInfo;
        const char* encrypted;
    };
    for (const Case c : {Case{"an information dictionary", "Described.pdf", true, "No"},
                         Case{"no information dictionary", "Bare.pdf", false, "No"},
                         Case{"encrypted: answers without the password", "Protected.pdf", false, "Yes"}}) {
        SCOPED_TRACE(c.name);
        PropertiesFlow properties(toolServices());
        const auto document = recordOf(c.file);
        properties.flow().document().choose(document);
        // Checked directly after choosing, before the executor has run: all twelve rows exist from
        // the start, and reading the file only fills in values.
        ASSERT_EQ(properties.rows().size(), 12u) << "what the library knows shows at once";
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return properties.info().has_value(); }, 60s));
        const auto rows = properties.rows();
        auto pdfinfo = pdfinfoFields(documents() / c.file);
        EXPECT_EQ(rows[0].value, document.name);
        // pdfinfo needs the password for this file, so the page count can't be compared as below.
        // The run with -upw only confirms that the file really is encrypted.
        if (std::string(c.encrypted) == "Yes") {
            const auto unlocked = quillo::test::runTool({"pdfinfo", "-upw", "pw", (documents() / c.file).string()});
            EXPECT_NE(unlocked.output.find("Encrypted:       yes"), std::string::npos) << unlocked.output;
        } else {
            EXPECT_EQ(rows[1].value, pdfinfo["Pages"]);
        }
        EXPECT_EQ(rows[2].value, foundation::formatByteCount(document.byteCount));
        EXPECT_EQ(rows[11].value, c.encrypted);
        if (c.hasInfo) {
            EXPECT_EQ(rows[3].value, pdfinfo["Title"]);
            EXPECT_EQ(rows[4].value, pdfinfo["Author"]);
            EXPECT_EQ(rows[5].value, pdfinfo["Subject"]);
            EXPECT_EQ(rows[6].value, pdfinfo["Keywords"]);
            EXPECT_EQ(rows[7].value, pdfinfo["Creator"]);
            EXPECT_EQ(rows[8].value, "Press");
            // Day first, without seconds: D:20240305140700Z is 5 March 2024, 14:07.
            EXPECT_EQ(rows[9].value, "05/03/2024 14:07");
            EXPECT_EQ(rows[10].value, "06/03/2024 09:15");
        } else if (std::string(c.file) == "Bare.pdf") {
            // A missing entry shows a dash, so the row stays and the positions used above do not
            // shift.
            for (std::size_t i = 3; i <= 10; ++i)
                EXPECT_EQ(rows[i].value, "\u2014") << rows[i].label;
        }
        const auto before = libraryPaths();
        // For this tool the run is only the closing button, so it must end with neither a result
        // nor an error.
        wait(properties.flow().runTool());
        EXPECT_FALSE(properties.flow().saved());
        EXPECT_FALSE(properties.flow().errorMessage());
        EXPECT_EQ(libraryPaths(), before) << "Done adds nothing";
    }
}

// --- export images and the long image ---

TEST_F(ToolTest, ExportImagesPutsOnePngPerPageIntoThePicturesFolder)
{
    const auto letter = addTextPdf("Letter.pdf", {"Page one", "Page two"});
    ExportImagesFlow exporter(toolServices());
    ToolFlow& flow = exporter.flow();
    EXPECT_EQ(exporter.destinationText().toStdString(), "One PNG per page, straight into ~/Pictures/Quillo.");
    flow.document().choose(letter);
    // The page count is read after choosing, without blocking, and the measures below depend on
    // the page size learned with it.
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return exporter.pageCount() == 2; }, 60s));
    const auto rows = exporter.resolutionRows();
    // Points times dpi / 72. A Letter page is 612 by 792 points: 612 * 96 / 72 = 816 and 792 * 96
    // / 72 = 1056; 150 dpi gives 1275 by 1650 and 300 dpi 2550 by 3300.
    const char* sizes[] = {"816 \u00d7 1056", "1275 \u00d7 1650", "2550 \u00d7 3300"};
    const char* dpis[] = {"96 dpi", "150 dpi", "300 dpi"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].toMap().value("measure").toString().toStdString(), sizes[i]);
        EXPECT_EQ(rows[i].toMap().value("dpiLabel").toString().toStdString(), dpis[i]);
    }
    EXPECT_EQ(exporter.destinationText().toStdString(), "2 pages \u2192 2 PNGs in ~/Pictures/Quillo.");

    const char* pixels[] = {"816x1056", "1275x1650", "2550x3300"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(pixels[i]);
        // The index is shared by kAllImageResolutions, the rows above and pixels, so the three
        // must stay in the same order.
        exporter.setResolution(kAllImageResolutions[i]);
        wait(flow.runTool());
        ASSERT_FALSE(flow.errorMessage()) << *flow.errorMessage();
        // savedFiles holds the latest run only: two in each round, although the folder collects
        // the files of all three.
        ASSERT_EQ(exporter.savedFiles().size(), 2u);
        for (const auto& file : exporter.savedFiles()) {
            EXPECT_EQ(file.parent_path(), photos.folder());
            EXPECT_EQ(identify(file), pixels[i]);
        }
        EXPECT_TRUE(workspaceIsEmpty(files)) << "the pictures leave the workspace";
    }
    EXPECT_EQ(exporter.destinationText().toStdString(), "Saved 2 images to ~/Pictures/Quillo.");
    // Three runs of two pages. Had a later run reused the names, it would have replaced the
    // earlier files and fewer than six would be left.
    EXPECT_EQ(filesIn(photos.folder()).size(), 6u) << "a second export of the same pages gets names of its own";
    EXPECT_FALSE(flow.saved()) << "nothing enters the library";

    // The same pixels as pdftoppm at that resolution.
    const auto first = exporter.savedFiles().front();
    const auto reference = home() / "reference";
    ASSERT_EQ(quillo::test::runTool({"pdftoppm", "-r", "300", "-f", "1", "-l", "1", "-png", "-singlefile",
                                     (documents() / "Letter.pdf").string(), reference.string()})
                  .exitCode,
              0);
    // The exit code is not checked: compare reports a difference between the images through it,
    // and two renderers rarely agree on every pixel.
    const auto compare = quillo::test::runTool(
        {"compare", "-metric", "RMSE", first.string(), reference.string() + ".png", "null:"});
    // The output has the form "absolute (normalised)". The text after the bracket is taken, and
    // stod stops at the closing one. The normalised value runs from 0 to 1, so 0.05 allows a 5%
    // deviation.
    const auto normalised = compare.output.substr(compare.output.find('(') + 1);
    EXPECT_LT(std::stod(normalised), 0.05) << compare.output;
}

TEST_F(ToolTest, ExportImagesFailsInTheAlertWhenThePicturesFolderCannotBeMade)
{
    const auto letter = addTextPdf("Letter.pdf", {"Page one"});
    // A plain file takes the folder's name, so the folder can't be created. Unlike removed write
    // permission, this also fails for a test run as root.
    storage::test::writeFile(photos.folder(), "a file where the folder should be");
    ExportImagesFlow exporter(toolServices());
    exporter.flow().document().choose(letter);
    wait(exporter.flow().runTool());
    ASSERT_TRUE(exporter.flow().errorMessage());
    EXPECT_FALSE(exporter.isSaved()) << "never \u201cSaved\u201d";
    // The pages rendered before the failure must be cleared away as well.
    EXPECT_TRUE(workspaceIsEmpty(files));
}

TEST_F(ToolTest, ExportedNamesStayInThePicturesFolder)
{
    const auto letter = addTextPdf("Letter.pdf", {"Page one"});
    // Names that would climb out of the folder, point into a subfolder, hide the file or leave it
    // without a name.
    for (const char* name : {"../x", "a/b", ".hidden", ""}) {
        SCOPED_TRACE(name);
        ExportImagesFlow exporter(toolServices());
        const auto saved = wait(exporter.exportPages(letter, name));
        // The returned list is empty even on success; the pictures are found through savedFiles.
        EXPECT_TRUE(saved.empty());
        ASSERT_EQ(exporter.savedFiles().size(), 1u);
        const auto file = exporter.savedFiles().front();
        // An equal parent shows that neither "../x" nor "a/b" was taken as a path.
        EXPECT_EQ(file.parent_path(), photos.folder());
        EXPECT_NE(file.filename().string().front(), '.');
        EXPECT_TRUE(fs::exists(file));
    }
}

TEST_F(ToolTest, LockedDamagedAndEmptyDocumentsWriteNothingAnywhere)
{
    addTroubleDocuments();
    for (const char* file : {"Locked.pdf", "Broken.pdf", "Empty.pdf"}) {
        SCOPED_TRACE(file);
        const auto document = recordOf(file);
        // Taken anew for each document, after the trouble files were added, so only what the tools
        // do can change it.
        const auto before = libraryPaths();
        ExportImagesFlow exporter(toolServices());
        exporter.flow().document().choose(document);
        awaitPreview(exporter.flow());
        EXPECT_TRUE(exporter.flow().previewImage().isEmpty());
        wait(exporter.flow().runTool());
        EXPECT_TRUE(exporter.flow().errorMessage());
        LongImageFlow longImage(toolServices());
        longImage.flow().document().choose(document);
        awaitPreview(longImage.flow());
        EXPECT_TRUE(longImage.flow().previewImage().isEmpty());
        wait(longImage.flow().runTool());
        EXPECT_TRUE(longImage.flow().errorMessage());
        // Three classes without a common flow interface, so each is held as a QObject and its
        // ToolFlow is reached through the "flow" property. They have no parent and are deleted by
        // hand at the end of the round; generic refers into the object and must not be used after
        // that.
        for (auto* flow : {static_cast<QObject*>(new WatermarkFlow(toolServices())),
                           static_cast<QObject*>(new PageNumbersFlow(toolServices())),
                           static_cast<QObject*>(new RedactFlow(toolServices()))}) {
            ToolFlow& generic = *qobject_cast<ToolFlow*>(flow->property("flow").value<QObject*>());
            generic.document().choose(document);
            wait(generic.runTool());
            EXPECT_TRUE(generic.errorMessage()) << navigation::rawValue(generic.kind());
            EXPECT_FALSE(generic.saved());
            delete flow;
        }
        // Reorder differs from the tools above: a document it can't open gives an empty page list
        // and no message, and saving then does nothing.
        ReorderFlow reorder(toolServices());
        reorder.choose(document);
        settle();
        // choose has already started a load of its own; this one is awaited, so the count below is
        // read after a load has certainly ended.
        wait(reorder.loadPages(document));
        EXPECT_EQ(reorder.pageModel().count(), 0) << "no pages and no message";
        EXPECT_FALSE(reorder.errorMessage());
        wait(reorder.save());
        EXPECT_FALSE(reorder.saved());
        EXPECT_EQ(libraryPaths(), before);
        EXPECT_TRUE(filesIn(photos.folder()).empty());
        EXPECT_TRUE(workspaceIsEmpty(files));
    }
}

TEST_F(ToolTest, TenLetterPagesAtGoodMakeOneJpegOf1275By16500)
{
    std::vector<std::string> texts;
    for (int i = 1; i <= 10; ++i)
        texts.push_back("Page " + std::to_string(i));
    const auto document = addTextPdf("Ten.pdf", texts);
    LongImageFlow longImage(toolServices());
    ToolFlow& flow = longImage.flow();
    EXPECT_EQ(longImage.gapText(), QStringLiteral("None"));
    // The label drops the fraction and does not round: 12.7 reads "12 pt", not "13 pt". The gap is
    // set back to 0 below, because it would add to the height checked at the end.
    longImage.setGap(12.7);
    EXPECT_EQ(longImage.gapText(), QStringLiteral("12 pt"));
    longImage.setGap(0);
    flow.document().choose(document);
    // The heights shown in the rows are sums over all pages, so they are only right once every
    // page size is known.
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return longImage.pageSizes().size() == 10; }, 60s));
    const auto rows = longImage.resolutionRows();
    // Ten pages of 1056, 1650 and 3300 pixels, without gaps: 10 * 1056 = 10,560.
    EXPECT_EQ(rows[0].toMap().value("measure").toString().toStdString(), "10,560 px tall");
    EXPECT_EQ(rows[1].toMap().value("measure").toString().toStdString(), "16,500 px tall");
    EXPECT_EQ(rows[2].toMap().value("measure").toString().toStdString(), "33,000 px tall");
    awaitPreview(flow);
    EXPECT_FALSE(flow.previewImage().isEmpty());

    wait(flow.runTool());
    ASSERT_FALSE(flow.errorMessage()) << *flow.errorMessage();
    ASSERT_TRUE(longImage.savedImage());
    const auto image = *longImage.savedImage();
    EXPECT_EQ(image.parent_path(), photos.folder());
    // No resolution was set, so this is the default, 150 dpi: 1275 wide and 10 * 1650 = 16,500
    // tall, the same height as the second row promised.
    EXPECT_EQ(jpegSize(image), "1275x16500");
    // -c decodes the whole file, so a picture that was cut short fails here although its header
    // gives the right size.
    const auto check = quillo::test::runTool({"jpeginfo", "-c", image.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(longImage.savedText().toStdString().find("~/Pictures/Quillo"), std::string::npos);
    EXPECT_TRUE(workspaceIsEmpty(files)) << "neither the image nor a preview stays behind";
}

TEST_F(ToolTest, ThreeHundredPagesAtPrintStayWithinWhatJpegHolds)
{
    storage::test::writeFile(documents() / "Long.pdf", storage::test::minimalPdf(300));
    LongImageFlow longImage(toolServices());
    // 300 pages within 65,500 pixels leave about 218 pixels for each, far less than a page has at
    // print resolution, so the picture has to be scaled down to fit.
    longImage.setResolution(ImageResolution::print);
    const auto saved = wait(longImage.createImage(recordOf("Long.pdf"), "Long"));
    ASSERT_EQ(saved.size(), 1u);
    const auto size = jpegSize(saved.front());
    const auto x = size.find('x');
    // JPEG stores width and height in 16 bits, and libjpeg stops at 65,500, a little below that.
    // Both sides are checked, since either one over the limit would prevent the file from being
    // written.
    EXPECT_LE(std::stoi(size.substr(0, x)), 65'500) << size;
    EXPECT_LE(std::stoi(size.substr(x + 1)), 65'500) << size;
    const auto check = quillo::test::runTool({"jpeginfo", "-c", saved.front().string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

// --- redaction ---

TEST_F(ToolTest, RedactingTurnsPageOneIntoOnePictureAndLeavesPageTwo)
{
    const auto source = documents() / "Statement.pdf";
    {
        // The context lives in a block of its own, so it is finished and closed before the flow
        // opens the file.
        graphics::PDFContext context(source, kLetter);
        graphics::Canvas& first = context.beginPage(kLetter);
        graphics::TextStyle style;
        style.font.size = 24;
        first.drawText("ACCOUNT 12345", style, {320, 80, 250, 40});  // inside the top-right band
        // This line lies outside the band, and it too must be gone as text afterwards, since the
        // whole page becomes a picture.
        first.drawText("Summary below", style, {72, 500, 400, 40});
        graphics::Canvas& second = context.beginPage(kLetter);
        second.drawText("Second page stays", style, {72, 300, 400, 40});
        ASSERT_TRUE(context.finish());
    }
    RedactFlow redact(toolServices());
    // The styles are chosen by index. One that does not exist, such as 7, falls back to solid, the
    // style that shows nothing of what is below it.
    EXPECT_EQ(RedactFlow::redactionStyle(1).amount, 24);
    EXPECT_EQ(RedactFlow::redactionStyle(2).amount, 18);
    EXPECT_EQ(RedactFlow::redactionStyle(7).kind, pdf::RedactionStyle::Kind::solid);
    ToolFlow& flow = redact.flow();
    flow.document().choose(recordOf("Statement.pdf"));
    // No style was set, so the run uses the initial one, which the pixel check at the end expects
    // to be solid black.
    wait(flow.runTool());
    ASSERT_TRUE(flow.saved()) << flow.errorMessage().value_or("");
    const auto result = documents() / flow.saved()->relativePath;
    expectQpdfCheckPasses(result);
    EXPECT_EQ(trimmed(pageText(result, 1)), "") << "no text is left on page 1";
    // Page 2 is compared with the source, not with a fixed text, so any change to its extracted
    // text would show.
    EXPECT_EQ(trimmed(pageText(result, 2)), trimmed(pageText(source, 2)));
    const auto images = quillo::test::runTool({"pdfimages", "-list", "-f", "1", "-l", "1", result.string()});
    int imageRows = 0;
    std::istringstream lines(images.output);
    // pdfimages prints a heading and a rule before its rows. Only the rows start with a digit, the
    // page number, so counting those gives the number of images.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(trimmed(line)[0])))
            ++imageRows;
    EXPECT_EQ(imageRows, 1) << images.output;

    // The band is one colour.
    const auto picture = home() / "page1";
    // At 72 dpi one pixel is one point, enough for a plain area. The image is made from the
    // result, so it shows what a reader would see.
    ASSERT_EQ(quillo::test::runTool({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile",
                                     result.string(), picture.string()})
                  .exitCode,
              0);
    std::ifstream in(picture.string() + ".png", std::ios::binary);
    const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(in), {}};
    const auto image = imaging::decode(png);
    ASSERT_TRUE(image);
    const auto r = RedactFlow::kRegion;
    // kRegion is given in fractions of the page, so it is multiplied by the size of the image. Two
    // pixels are left out on each side, where the edge of the band may be blended with the page.
    const int x0 = int(r.x * image->width) + 2, x1 = int((r.x + r.width) * image->width) - 2;
    const int y0 = int(r.y * image->height) + 2, y1 = int((r.y + r.height) * image->height) - 2;
    // One pixel sets the colour and all others are compared with it. This shows the band is even,
    // so no trace of the account number is left; the last check shows that the colour is black.
    // The mask leaves out the top byte.
    const std::uint32_t colour = image->at(x0, y0);
    int others = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            others += image->at(x, y) != colour;
    EXPECT_EQ(others, 0);
    EXPECT_EQ(colour & 0xFFFFFF, 0u) << "solid black";
}

// --- reorder ---

class ReorderTest : public ToolTest {
protected:
    void loaded(ReorderFlow& flow)
    {
        // Waits for the page list and for each thumbnail. The check for an empty list is needed
        // because all_of is true for no elements, and the wait would end before the pages arrive.
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil(
            [&] {
                const auto& pages = flow.pageModel().pages();
                return !pages.empty() && std::all_of(pages.begin(), pages.end(),
                                                     [](const ReorderPage& p) { return p.thumbnail.has_value(); });
            },
            60s));
    }
};

TEST_F(ReorderTest, ABCDBecomesBCDAWithATurnedPage)
{
    addTextPdf("Letters.pdf", {"AAAA", "BBBB", "CCCC", "DDDD"});
    ReorderFlow reorder(toolServices());
    wait(reorder.loadDocuments());
    reorder.picker().chooseRecent(0);
    ASSERT_TRUE(reorder.chosen());
    EXPECT_EQ(reorder.name(), "Letters \u2014 reordered");
    loaded(reorder);
    auto& pages = reorder.pageModel();
    EXPECT_EQ(reorder.saveTitle(), QStringLiteral("Save 4 pages"));

    // The id belongs to the entry and moves with it, while the position changes, so a drag is
    // described by ids. idOf looks the id up at the moment of the call.
    const auto idOf = [&](int position) { return pages.pages()[static_cast<std::size_t>(position)].id; };
    const auto order = [&] {
        std::string letters;
        // Builds the order from the source indices, so it shows which original page stands where:
        // indices 1, 2, 3, 0 read "BCDA".
        for (const auto& page : pages.pages())
            letters += char('A' + page.sourceIndex);
        return letters;
    };
    // A over D's tile: B, C, D, A; dragging over itself changes nothing.
    pages.startDrag(idOf(0));
    pages.dragEntered(idOf(0));
    EXPECT_EQ(order(), "ABCD");
    // Entering a tile moves the dragged page to that tile's place at once, and the ones between
    // move up: A goes from 0 to 3. endDrag only ends the drag; the order is already final.
    pages.dragEntered(idOf(3));
    EXPECT_EQ(order(), "BCDA");
    pages.endDrag();
    EXPECT_FALSE(pages.dragging());
    // The badge counts positions, not original pages: A is the first page of the source, but now
    // stands fourth.
    EXPECT_EQ(pages.data(pages.index(3), ReorderPageModel::badgeRole).toString(), QStringLiteral("4"));

    pages.select(1);
    for (int i = 0; i < 4; ++i)
        pages.rotate(1);
    EXPECT_EQ(pages.pages()[1].rotation, 0) << "four turns come full circle";
    // Position 0 holds B after the drag, so the saved file must have its first page turned by 90
    // degrees and no other.
    pages.rotate(0);
    EXPECT_EQ(pages.selected(), 1) << "turning leaves the selection";

    QSignalSpy saved(&reorder, &ReorderFlow::savedChanged);
    reorder.saveResult();
    reorder.saveResult();  // a second tap while saving is ignored
    // Waits for both conditions: isWorking alone could be false before the save has begun. The
    // count of 1 below shows that the second call started no second save.
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return !reorder.isWorking() && saved.count(); }, 60s));
    settle();
    EXPECT_EQ(saved.count(), 1);
    ASSERT_TRUE(reorder.saved());
    // A space sorts before a full stop, so the reordered copy comes first. Exactly two entries
    // also show that the ignored second tap left no extra file.
    EXPECT_EQ(libraryPaths(), (std::vector<std::string>{"Letters \u2014 reordered.pdf", "Letters.pdf"}));
    const auto result = documents() / reorder.saved()->relativePath;
    expectQpdfCheckPasses(result);
    const char* expected[] = {"BBBB", "CCCC", "DDDD", "AAAA"};
    for (int page = 1; page <= 4; ++page)
        EXPECT_NE(pageText(result, page).find(expected[page - 1]), std::string::npos) << page;
    // Reads the rotation stored for each page. Page 1 is B, turned once; the page turned four
    // times must be back at 0.
    const auto info = quillo::test::runTool({"pdfinfo", "-f", "1", "-l", "4", result.string()});
    EXPECT_TRUE(std::regex_search(info.output, std::regex(R"(Page +1 rot: +90\n)"))) << info.output;
    for (const char* page : {"2", "3", "4"})
        EXPECT_TRUE(std::regex_search(info.output, std::regex(std::string("Page +") + page + " rot: +0\n")))
            << info.output;
    ASSERT_TRUE(reorder.arrival());
    // Closing the arrival screen also closes the tool, and that must happen once.
    reorder.arrival()->close();
    EXPECT_EQ(dismissals, 1);
}

TEST_F(ReorderTest, ThumbnailsLandInTheEntryThatAskedWhilePagesMove)
{
    addTextPdf("Letters.pdf", {"AAAA", "BBBB", "CCCC", "DDDD", "EEEE"});
    const auto document = recordOf("Letters.pdf");
    ReorderFlow reorder(toolServices());
    reorder.choose(document);
    auto& pages = reorder.pageModel();
    // Waits only for the entries, not for their pictures, so that the moves below happen while
    // thumbnails are still being made.
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return pages.count() == 5; }, 60s));
    // Moved and removed before most thumbnails arrive.
    pages.startDrag(pages.pages()[4].id);
    pages.dragEntered(pages.pages()[0].id);
    pages.endDrag();
    pages.remove(2);
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil(
        [&] {
            return std::all_of(pages.pages().begin(), pages.pages().end(),
                               [](const ReorderPage& p) { return p.thumbnail.has_value(); });
        },
        60s));
    settle();
    ASSERT_EQ(pages.count(), 4);
    for (const auto& page : pages.pages()) {
        SCOPED_TRACE(page.sourceIndex);
        // Renders the page again from its source index and compares the bytes. The width of 200
        // has to match what the flow asks for, or no page would be equal.
        const auto own = wait(engine.thumbnail(documents() / "Letters.pdf", page.sourceIndex, std::nullopt, 200));
        EXPECT_EQ(*page.thumbnail, QByteArray(reinterpret_cast<const char*>(own.data()), qsizetype(own.size())));
    }
    // Position 0 is removed each time, as the rest move up and a rising index would skip every
    // second page.
    while (pages.count() > 0)
        pages.remove(0);
    EXPECT_EQ(reorder.saveTitle(), QStringLiteral("Save 0 pages"));
    wait(reorder.save());
    EXPECT_FALSE(reorder.saved()) << "no pages: nothing happens";
}

// A choice starts the page load detached, on the main queue; a flow closed
// before that queue runs must not be read when the load starts (AddressSanitizer
// reports the read of the freed flow; the load now takes the flow at the call).
TEST_F(ReorderTest, AFlowClosedBeforeItsPagesStartLoadingIsNotRead)
{
    addTextPdf("Letters.pdf", {"AAAA", "BBBB"});
    const auto document = recordOf("Letters.pdf");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto reorder = std::make_unique<ReorderFlow>(toolServices());
        reorder->choose(document);
        reorder.reset();
        // Runs what choose put on the queue. This is the moment when a load that still pointed to
        // the closed flow would read it.
        settle();
    }
    ReorderFlow reorder(toolServices());
    reorder.choose(document);
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return reorder.pageModel().count() == 2; }, 60s))
        << "a flow that stays loads as before";
}

TEST_F(ReorderTest, AVaultDocumentsResultStaysInTheVault)
{
    // The marker file makes its folder a vault. It has to exist before the document is used, so
    // that the folder is treated as one from the start.
    storage::test::writeFile(documents() / "Locked/.locked", "");
    textPdf(documents() / "Locked/Secret.pdf", {"AAAA", "BBBB"});
    ReorderFlow reorder(toolServices());
    const auto secret = recordOf("Locked/Secret.pdf");
    reorder.choose(secret);
    loaded(reorder);
    wait(reorder.save());
    ASSERT_TRUE(reorder.saved()) << reorder.errorMessage().value_or("");
    // The result takes the folder of its source. The check below looks for the same name at the
    // top of the library, where the pages of a locked document would lie open.
    EXPECT_EQ(reorder.saved()->relativePath, "Locked/Secret \u2014 reordered.pdf");
    EXPECT_FALSE(fs::exists(documents() / "Secret \u2014 reordered.pdf"));
}

// --- signatures ---

std::vector<std::uint8_t> signaturePng(std::uint32_t colour)
{
    imaging::Image image(40, 20);
    // The top byte makes the picture opaque; the colour is the only difference between two
    // signatures. Calls with the same colour have to give the same bytes, since the tests
    // recognise a signature by comparing them.
    std::fill(image.pixels.begin(), image.pixels.end(), 0xFF000000u | colour);
    return *imaging::encodePNG(image);
}

TEST_F(ToolTest, SignaturesListMakeAndDelete)
{
    SignaturesFlow empty(toolServices());
    // Before the first load the flow can't know whether there are signatures, so it must not claim
    // there are none.
    EXPECT_FALSE(empty.showsEmptyState()) << "an empty grid until the first load ends";
    wait(empty.load());
    EXPECT_TRUE(empty.showsEmptyState());

    wait(signatures.save(signaturePng(0x112233)));
    // The clock stands still on its own. Without this step both signatures would carry the same
    // time, and "the newest first" would decide nothing.
    clock.advance(1min);
    wait(signatures.save(signaturePng(0x445566)));
    SignaturesFlow flow(toolServices());
    wait(flow.load());
    ASSERT_EQ(flow.signatureList().size(), 2u);
    EXPECT_EQ(flow.signatureList()[0].data, signaturePng(0x445566)) << "the newest first";

    // A sheet that saves what it made, then says it is done.
    SignaturesFlow::registerSheet("qrc:/test/Sheet.qml", [this](SignaturesFlow::SheetDone done, QObject* parent) {
        auto* sheet = new QObject(parent);
        // The store and the callback are passed as arguments and not captured: the lambda is gone
        // after this statement while the coroutine still runs, and only its parameters live on in
        // its frame. The store is a member of the fixture and outlives both.
        concurrency::detach([](storage::SignatureStore& store, SignaturesFlow::SheetDone finish) -> concurrency::Task<void> {
            // Saved first, reported second: the flow reads the list again once the sheet is done,
            // and must find the new signature there.
            co_await store.save(signaturePng(0x778899));
            finish(signaturePng(0x778899));
        }(signatures, std::move(done)));
        return sheet;
    });
    flow.startMaking();
    EXPECT_TRUE(flow.isMaking());
    EXPECT_TRUE(flow.sheet());
    EXPECT_EQ(flow.sheetView(), QStringLiteral("qrc:/test/Sheet.qml"));
    // Closing the sheet and reading the list again are two steps, so each gets its own wait; the
    // list may still have two entries when isMaking turns false.
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return !flow.isMaking(); }, 30s));
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return flow.signatureList().size() == 3; }, 30s));
    EXPECT_FALSE(flow.sheet());

    // Swiped away: closed, nothing read again.
    SignaturesFlow::registerSheet("qrc:/test/Sheet.qml", [](SignaturesFlow::SheetDone, QObject* parent) {
        // This sheet drops its callback and so never says it is done; only dismissSheet can close
        // it.
        return new QObject(parent);
    });
    flow.startMaking();
    // Created after startMaking, so it counts only what the dismissal causes.
    QSignalSpy listed(&flow, &SignaturesFlow::signaturesChanged);
    flow.dismissSheet();
    settle();
    EXPECT_FALSE(flow.isMaking());
    EXPECT_EQ(listed.count(), 0);
    // The registration belongs to the class and not to this flow. It is cleared because its first
    // factory captured the fixture, and because the check for a flow without a sheet further down
    // needs it gone.
    SignaturesFlow::registerSheet({}, {});

    while (!flow.signatureList().empty()) {
        // Deleting runs in the background. Waiting for the size to drop by one keeps the next call
        // from deleting at an index that is about to change.
        const auto before = flow.signatureList().size();
        flow.deleteSignature(0);
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil(
            [&] { return flow.signatureList().size() == before - 1; }, 30s));
    }
    EXPECT_TRUE(flow.showsEmptyState());
    flow.startMaking();
    EXPECT_TRUE(flow.isMaking());
    EXPECT_FALSE(flow.sheet()) << "without a registered sheet the view shows its stand-in";
    // With no sheet there is no callback, so the view ends the making through this call.
    flow.sheetDone();
    EXPECT_FALSE(flow.isMaking());
}

// --- the host ---

TEST_F(ToolTest, TheHostShowsEachToolOfThisAreaWithItsOwnView)
{
    using navigation::ToolFlowKind;
    // The class name is the only thing given for each kind: the loop derives the view from it,
    // "PrintFlow" becoming "PrintFlowView.qml", and also the full name the object must report. A
    // renamed class or view therefore fails here.
    const std::pair<ToolFlowKind, const char*> flows[] = {
        {ToolFlowKind::watermark, "WatermarkFlow"},       {ToolFlowKind::pageNumbers, "PageNumbersFlow"},
        {ToolFlowKind::properties, "PropertiesFlow"},     {ToolFlowKind::exportImages, "ExportImagesFlow"},
        {ToolFlowKind::longImage, "LongImageFlow"},       {ToolFlowKind::redact, "RedactFlow"},
        {ToolFlowKind::print, "PrintFlow"},               {ToolFlowKind::reorder, "ReorderFlow"},
        {ToolFlowKind::signatures, "SignaturesFlow"},     {ToolFlowKind::blankDocument, "BlankDocumentFlow"},
        {ToolFlowKind::split, "ExtractPagesFlow"},        {ToolFlowKind::password, "PasswordFlow"},
    };
    for (const auto& [kind, flow] : flows) {
        SCOPED_TRACE(flow);
        ToolFlowHost host(kind, toolServices());
        EXPECT_EQ(host.screen(), ToolFlowHost::Screen::OwnFlow);
        EXPECT_EQ(host.view(), QUrl(QString::fromLatin1(flow) + QStringLiteral("View.qml")));
        ASSERT_TRUE(host.flowObject());
        // The name in the meta object includes the namespaces, and it comes from the real class,
        // so a flow without its own Q_OBJECT would report its base class.
        EXPECT_EQ(host.flowObject()->metaObject()->className(), std::string("quillo::flows::") + flow);
        EXPECT_EQ(host.compress(), nullptr);
    }
    // Compress is the exception: it has an object and a screen of its own, so the general flow
    // object and the view stay empty, the reverse of the kinds above.
    ToolFlowHost compress(ToolFlowKind::compress, toolServices());
    EXPECT_EQ(compress.screen(), ToolFlowHost::Screen::Compress);
    EXPECT_NE(compress.compress(), nullptr);
    EXPECT_EQ(compress.flowObject(), nullptr);
    EXPECT_TRUE(compress.view().isEmpty());
    // A fresh host starts from the initial state.
    ToolFlowHost first(ToolFlowKind::redact, toolServices());
    // The setting belongs to the flow of one host. The first host is still alive when the second
    // is made, so a shared flow would show the 2 here.
    first.flowObject()->setProperty("style", 2);
    ToolFlowHost second(ToolFlowKind::redact, toolServices());
    EXPECT_EQ(second.flowObject()->property("style").toInt(), 0);
}

// A flow of an area above registers its view with its factory; the host
// hands both to its view, and a kind nobody registered stays a placeholder.
TEST_F(ToolTest, TheHostShowsARegisteredFlowInTheViewItsAreaGave)
{
    using navigation::ToolFlowKind;
    const QUrl view(QStringLiteral("qrc:/qt/qml/Quillo/Above/AboveFlowView.qml"));
    // Registered through the class, before the host is made, as the host looks for the factory
    // when it is constructed. The check without a registration uses another kind, toExcel, since
    // this one is taken.
    ToolFlowHost::registerFlow(ToolFlowKind::toPowerPoint, view,
                               [](const ToolFlow::Services&, QObject* owner) -> QObject* { return new QObject(owner); });
    ToolFlowHost registered(ToolFlowKind::toPowerPoint, toolServices());
    EXPECT_EQ(registered.screen(), ToolFlowHost::Screen::RegisteredFlow);
    EXPECT_EQ(registered.view(), view);
    ASSERT_TRUE(registered.flowObject());
    // The factory gets the host as owner. As its Qt child the flow is deleted together with the
    // host.
    EXPECT_EQ(registered.flowObject()->parent(), &registered);

    ToolFlowHost unregistered(ToolFlowKind::toExcel, toolServices());
    EXPECT_EQ(unregistered.screen(), ToolFlowHost::Screen::Placeholder);
    EXPECT_TRUE(unregistered.view().isEmpty());
    EXPECT_EQ(unregistered.flowObject(), nullptr);
}

// --- print ---

// The flow frame's services over a library of its own, for tests that need
// another fixture.
struct Library final : FlowTest {
    // gtest leaves TestBody pure virtual, and the struct could not be created without it. As a
    // plain object it is not run by gtest, so SetUp and TearDown are not called; the library
    // depends on its constructor and destructor alone. The using lines make the protected helpers
    // reachable from outside.
    void TestBody() override { }
    using FlowTest::recordOf;
    using FlowTest::services;
    using LibraryTest::documents;
    using HomeTest::home;
};

using PrintFlowTest = quillo::test::CupsPdfQueueTest;

TEST_F(PrintFlowTest, PrintsToTheDefaultQueueUnderTheDocumentsNameAndAlertsWhenRefused)
{
    Library library;
    // Points at the test's own scheduler by its address, so nothing reaches a real printer. The
    // server is declared before the flow, which keeps a pointer to it through the services.
    const print::PrintServer server(s_queue->address());
    textPdf(library.documents() / "Rent letter.pdf", {"Dear landlord"});
    auto services = library.services();
    services.printer = &server;
    PrintFlow printFlow(services);
    ToolFlow& flow = printFlow.flow();
    EXPECT_EQ(flow.actionTitle(), QStringLiteral("Print"));
    // The line naming the queue is filled by this call, so it has to end before the text is read.
    concurrency::syncWait(printFlow.loadQueue());
    EXPECT_NE(printFlow.queueLine().toStdString().find(quillo::test::CupsPdfQueue::kQueue), std::string::npos);

    flow.document().choose(library.recordOf("Rent letter.pdf"));
    concurrency::syncWait(flow.runTool());
    ASSERT_FALSE(flow.errorMessage()) << *flow.errorMessage();
    ASSERT_TRUE(printFlow.lastJob());
    // The run ends when the scheduler has taken the job, not when it is printed, so the output
    // file is waited for by its job number.
    const auto output = s_queue->waitForOutput(*printFlow.lastJob());
    ASSERT_TRUE(output);
    EXPECT_NE(s_queue->jobRecord(*printFlow.lastJob()).find("Rent letter"), std::string::npos);
    expectQpdfCheckPasses(*output);
    EXPECT_FALSE(flow.saved()) << "printing adds nothing to the library";

    // A queue that rejects jobs: the scheduler's words reach the alert.
    ASSERT_EQ(quillo::test::runTool({"cupsreject", "-h", s_queue->address(), "-r", "Out of paper",
                                     quillo::test::CupsPdfQueue::kQueue})
                  .exitCode,
              0);
    concurrency::syncWait(flow.runTool());
    // The queue accepts jobs again before the first check. An ASSERT that fails leaves the test at
    // once, and the shared queue would go on refusing the jobs of later tests.
    quillo::test::runTool({"cupsaccept", "-h", s_queue->address(), quillo::test::CupsPdfQueue::kQueue});
    ASSERT_TRUE(flow.errorMessage());
    // Only the opening sentence is compared, since the scheduler's own words follow it.
    EXPECT_NE(flow.errorMessage()->find("The printer didn\u2019t take the document."), std::string::npos)
        << *flow.errorMessage();
}

TEST(PrintFlowWithoutPrintingTest, SaysPrintingIsUnavailableAndTheRunAlerts)
{
    Library library;
    // Nothing listens at this path, so the scheduler can't be reached, whatever printers the
    // machine running the test has.
    const print::PrintServer server((library.home() / "no-scheduler.sock").string());
    textPdf(library.documents() / "Note.pdf", {"Note"});
    auto services = library.services();
    services.printer = &server;
    PrintFlow printFlow(services);
    // Already true straight after construction, without loadQueue.
    EXPECT_EQ(printFlow.flow().actionTitle(), QStringLiteral("Printing Unavailable"));
    printFlow.flow().document().choose(library.recordOf("Note.pdf"));
    // The run can still be started although the title says printing is unavailable, and it must
    // then end with a message instead of passing silently.
    concurrency::syncWait(printFlow.flow().runTool());
    ASSERT_TRUE(printFlow.flow().errorMessage());
    EXPECT_EQ(*printFlow.flow().errorMessage(), "Printing isn\u2019t available. No printer is set up on this computer.");
}

}  // namespace
}  // namespace quillo::flows
