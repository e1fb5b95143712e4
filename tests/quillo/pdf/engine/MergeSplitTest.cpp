/*
 * Exercises the engine's merge, split and edit plan operations on small documents with known page
 * texts, then reads the results back with outside tools, so that an error the engine makes alike
 * in writing and reading still shows. One fixture builds plain text files plus a locked file and
 * one that is no PDF; a later one builds documents with page labels and takes qpdf's own result as
 * the expected labels. Page indices handed to the engine start at 0, while file names and tool
 * output count from 1. Asynchronous operations run to their end through syncWait, and the last
 * test checks the value types without an engine.
 */
#include "quillo/pdf/engine/PDFDocumentInfo.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageEdits.h"

#include "platform/concurrency/Spawn.h"
#include "tests/quillo/pdf/engine/EngineTestSupport.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/quillo/pdf/objects/PdfBuilder.h"
#include "tests/support/Tools.h"
#include "quillo/pdf/objects/PDFMetadataWriter.h"
#include "quillo/pdf/objects/PageCopy.h"

#include "tests/quillo/pdf/engine/ProducedPDFs.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <fstream>
#include <iterator>

namespace quillo::pdf::test {
namespace {

namespace fx = quillo::test::pdf;
using concurrency::syncWait;

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// string, so comparing two missing files would succeed.
std::string bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> words(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

// Every page text in the three plain documents is different, so a text read from an output tells
// both the source file and the page it came from. The tests rely on this to prove order and
// selection.
class MergeSplitTest : public EngineTest {
protected:
    void SetUp() override
    {
        two = textPDF("two.pdf", {{"Alpha"}, {"Bravo"}});
        three = textPDF("three.pdf", {{"Charlie"}, {"Delta"}, {"Echo"}});
        seven = textPDF("seven.pdf", {{"P1"}, {"P2"}, {"P3"}, {"P4"}, {"P5"}, {"P6"}, {"P7"}});
        // The locked file is a valid document behind a password and the notes file is no PDF at
        // all, so the two must fail with different errors: documentIsLocked and
        // cannotOpenDocument.
        fx::writeEncryptedCopy(two, file("locked.pdf"), "secret", "owner");
        fx::writeBytes(file("notes.pdf"), std::string("not a PDF at all"));
    }

    std::vector<std::string> workspaceNames() const { return fileNamesIn(workspace()); }

    // Splits with the base name "Doc", no password and no progress callback, for tests that look
    // only at the parts or at the failure.
    std::vector<std::filesystem::path> splitOf(const std::filesystem::path& source, const SplitMode& mode)
    {
        return syncWait(engine.split(source, mode, "Doc", std::nullopt));
    }

    std::filesystem::path two, three, seven;
};

// The two inputs hold 2 and 3 pages, so the output must have 5 in the order the files were given.
TEST_F(MergeSplitTest, mergeJoinsPagesInOrderWithProgressAndAStamp)
{
    std::vector<double> progress;
    const auto merged = syncWait(engine.merge({two, three}, "Joined", [&](double f) { progress.push_back(f); }));
    EXPECT_EQ(merged.filename(), "Joined.pdf");
    expectQpdfCheck(merged);
    EXPECT_EQ(toolPageTexts(merged), words({"Alpha", "Bravo", "Charlie", "Delta", "Echo"}));
    // The five pages share the first 0.95 of the progress, 0.95 / 5 = 0.19 for each, and the last
    // step to 1.0 comes once more after them. The count is asserted first, as the loop indexes
    // both lists.
    const std::vector<double> expected{0.19, 0.38, 0.57, 0.76, 0.95, 1.0};
    ASSERT_EQ(progress.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(progress[i], expected[i], 1e-9);
    ASSERT_EQ(stamps().size(), 1u);
    EXPECT_EQ(stamps()[0].file, merged);
}

// A merge of one file is a plain copy: the bytes equal the source, progress is reported once as
// 1.0, and no stamp is made because nothing was rewritten.
TEST_F(MergeSplitTest, mergingOneFileCopiesItsBytesAfterCheckingIt)
{
    std::vector<double> progress;
    const auto copy = syncWait(engine.merge({three}, "Only", [&](double f) { progress.push_back(f); }));
    EXPECT_EQ(bytesOf(copy), bytesOf(three));
    EXPECT_EQ(progress, std::vector<double>{1.0});
    EXPECT_TRUE(stamps().empty());

    // A single input is checked like several: it never passes unchecked.
    struct Case {
        const char* name;
        std::string file;
        PDFEngineError error;
    };
    const Case cases[] = {
        {"not a PDF", "notes.pdf", PDFEngineError::cannotOpenDocument},
        {"locked", "locked.pdf", PDFEngineError::documentIsLocked},
        {"missing", "missing.pdf", PDFEngineError::cannotOpenDocument},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failure = failureOf([&] { syncWait(engine.merge({file(c.file)}, "Only", {})); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(*failure, PDFEngineFailure(c.error, file(c.file)));
    }
    // The three failing merges used the same output name, so the single file left here is the copy
    // made above and no failed attempt added one.
    EXPECT_EQ(workspaceNames(), std::vector<std::string>{"Only.pdf"});
}

// The locked file stands between two good ones. The failure must name that file, and the workspace
// must stay empty although the first input could be read.
TEST_F(MergeSplitTest, mergeStopsAtTheFirstBadInputBeforeWriting)
{
    const auto failure = failureOf([&] { syncWait(engine.merge({two, file("locked.pdf"), three}, "Joined")); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, PDFEngineFailure(PDFEngineError::documentIsLocked, file("locked.pdf")));
    EXPECT_TRUE(workspaceNames().empty());
    EXPECT_EQ(failureOf([&] { syncWait(engine.merge({}, "Joined")); })->code(), PDFEngineError::noInputProvided);

    // Many inputs are read side by side: the failure is still the first
    // bad one's, whichever is read first.
    for (const std::size_t locked : {std::size_t(2), std::size_t(13)}) {
        SCOPED_TRACE(locked);
        // Sixteen inputs with the locked one at index 2 or 13. A broken file follows it directly
        // and another sits at index 15, so reporting whichever failure arrives first could give
        // cannotOpenDocument instead of the locked file's error.
        std::vector<std::filesystem::path> many(16, two);
        many[locked] = file("locked.pdf");
        many[locked + 1] = file("notes.pdf");
        many[15] = file("notes.pdf");
        const auto first = failureOf([&] { syncWait(engine.merge(many, "Joined")); });
        ASSERT_TRUE(first);
        EXPECT_EQ(*first, PDFEngineFailure(PDFEngineError::documentIsLocked, file("locked.pdf")));
        EXPECT_TRUE(workspaceNames().empty());
    }
}

// Checks names, page texts and progress for each way of grouping the seven pages. Ranges and
// selections are zero-based and ranges include both ends, so {4, 5} takes P5 and P6 and is named
// "pages 5-6".
TEST_F(MergeSplitTest, splitWritesOneFilePerGroupNamedBySuffix)
{
    struct Case {
        const char* name;
        SplitMode mode;
        std::vector<std::string> files;
        std::vector<std::vector<std::string>> texts;
    };
    const Case cases[] = {
        {"chunks of 3", SplitMode::chunks(3), {"Doc pages 1-3.pdf", "Doc pages 4-6.pdf", "Doc page 7.pdf"},
         {{"P1", "P2", "P3"}, {"P4", "P5", "P6"}, {"P7"}}},
        {"chunks of 0 count as 1", SplitMode::chunks(0),
         {"Doc page 1.pdf", "Doc page 2.pdf", "Doc page 3.pdf", "Doc page 4.pdf", "Doc page 5.pdf", "Doc page 6.pdf",
          "Doc page 7.pdf"},
         {{"P1"}, {"P2"}, {"P3"}, {"P4"}, {"P5"}, {"P6"}, {"P7"}}},
        {"selection drops pages outside", SplitMode::selection({1, 3, 9}), {"Doc selected pages.pdf"}, {{"P2", "P4"}}},
        {"ranges keep their order and drop the outside", SplitMode::ranges({{4, 5}, {2, 2}, {10, 12}}),
         {"Doc pages 5-6.pdf", "Doc page 3.pdf"}, {{"P5", "P6"}, {"P3"}}},
        {"a range to the largest index is cut at the document", SplitMode::ranges({{5, INT_MAX}}),
         {"Doc pages 6-7.pdf"}, {{"P6", "P7"}}},
        {"equal ranges get unique names", SplitMode::ranges({{1, 1}, {1, 1}}), {"Doc page 2.pdf", "Doc page 2 2.pdf"},
         {{"P2"}, {"P2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case without the files of the one before. Several cases expect the same
        // name, such as "Doc page 3.pdf", and a leftover could change which name is free or hide a
        // part that was not written.
        std::filesystem::remove_all(workspace());
        std::vector<double> progress;
        const auto outputs = syncWait(engine.split(seven, c.mode, "Doc", std::nullopt, [&](double f) { progress.push_back(f); }));
        ASSERT_EQ(outputs.size(), c.files.size());
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            EXPECT_EQ(outputs[i].filename(), c.files[i]);
            expectQpdfCheck(outputs[i]);
            EXPECT_EQ(toolPageTexts(outputs[i]), c.texts[i]);
        }
        ASSERT_FALSE(progress.empty());
        // Only the last value is fixed, since the number of steps differs with the mode.
        EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    }
}

// Parts are written side by side on a long document: each still holds its
// own pages, the list keeps the parts' order, and every part is stamped once.
TEST_F(MergeSplitTest, splitOfALongDocumentKeepsEveryPartInOrder)
{
    std::vector<fx::FixturePage> pages;
    std::vector<std::vector<std::string>> texts;
    for (int i = 1; i <= 60; ++i) {
        pages.push_back({"Page" + std::to_string(i)});
        texts.push_back({"Page" + std::to_string(i)});
    }
    const auto sixty = textPDF("sixty.pdf", pages);
    // The part count decides the expected names further down: 60 pages in chunks of 7 give 8 full
    // parts, 56 pages, and a ninth holding pages 57 to 60.
    struct Case {
        const char* name;
        SplitMode mode;
        std::size_t parts;
    };
    const Case cases[] = {{"each page", SplitMode::eachPage(), 60}, {"chunks of 7", SplitMode::chunks(7), 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(workspace());
        // Stamps add up over the whole test while the workspace is emptied for each case, so the
        // parts are counted as a difference.
        const std::size_t stampsBefore = stamps().size();
        const auto outputs = splitOf(sixty, c.mode);
        ASSERT_EQ(outputs.size(), c.parts);
        // Runs on across the parts instead of restarting in each, so a page that is lost, repeated
        // or placed in the wrong part shifts every comparison after it. Ending at 60 proves that
        // no page is missing at the end.
        std::size_t next = 0;
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            const auto partTexts = toolPageTexts(outputs[i]);
            ASSERT_FALSE(partTexts.empty());
            for (const auto& text : partTexts)
                EXPECT_EQ(std::vector<std::string>{text}, texts[next++]) << outputs[i];
        }
        EXPECT_EQ(next, 60u);
        expectQpdfCheck(outputs.front());
        expectQpdfCheck(outputs.back());
        EXPECT_EQ(outputs.front().filename(), c.parts == 60 ? "Doc page 1.pdf" : "Doc pages 1-7.pdf");
        EXPECT_EQ(outputs.back().filename(), c.parts == 60 ? "Doc page 60.pdf" : "Doc pages 57-60.pdf");
        EXPECT_EQ(stamps().size() - stampsBefore, c.parts);
    }
}

// A split whose groups all come out empty must fail with emptyPageSelection and leave no file. The
// cases are a range past the end, a reversed range, a selection of indices outside 0 to 6, and no
// range at all.
TEST_F(MergeSplitTest, splitThatSelectsNothingFails)
{
    // Ranges from outside may be reversed or lie beyond the document.
    const SplitMode modes[] = {SplitMode::ranges({{10, 12}}), SplitMode::ranges({{4, 2}}), SplitMode::selection({-1, 9}),
                               SplitMode::ranges({})};
    for (const auto& mode : modes) {
        const auto failure = failureOf([&] { splitOf(seven, mode); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->code(), PDFEngineError::emptyPageSelection);
    }
    EXPECT_TRUE(workspaceNames().empty());
}

// Parts written without their syncs reach the disk together; a part that
// cannot be synced fails the operation with its location, never passes as saved.
TEST_F(MergeSplitTest, partsThatCannotBeSyncedFailWithTheirLocation)
{
    // Seven pages in chunks of 3 give three parts, so the missing path can take the middle place
    // with a real file on either side. The failure must then name that path, not the first or last
    // of the list.
    const auto parts = splitOf(seven, SplitMode::chunks(3));
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_NO_THROW(PDFEngine::makeDurable(parts));
    const std::vector<std::filesystem::path> withMissing{parts[0], workspace() / "gone.pdf", parts[2]};
    const auto failure = failureOf([&] { PDFEngine::makeDurable(withMissing); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, PDFEngineFailure(PDFEngineError::writeFailed, workspace() / "gone.pdf"));
}

TEST_F(MergeSplitTest, filesOfEveryLayoutMergeAndSplitAlike)
{
    // Plain files have their pages copied as stored; one with
    // cross-reference streams, and one whose stream lengths are wrong, go
    // through the document layer, whole or page by page. The results are
    // the same.
    const auto packed = file("packed.pdf");
    // Generating object streams makes qpdf write a cross-reference stream as well, which gives the
    // same three pages in a layout that differs from the plain file.
    ASSERT_EQ(quillo::test::runTool({"qpdf", "--object-streams=generate", three.string(), packed.string()}).exitCode, 0);
    const auto page = [](int number) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Contents " + std::to_string(number)
            + " 0 R /Resources << /Font << /F1 6 0 R >> >> >>";
    };
    // A length of 0 means the true size of the drawing; any other value is written as it is.
    // "Golf" makes a drawing of 35 bytes, so declaring 5 ends the stream far too early for a
    // reader that believes the entry.
    const auto content = [](const std::string& text, std::size_t length) {
        const std::string drawing = "BT /F1 12 Tf 20 100 Td (" + text + ") Tj ET";
        return "<< /Length " + std::to_string(length ? length : drawing.size()) + " >>\nstream\n" + drawing + "\nendstream";
    };
    pdf::test::PdfBuilder builder;
    builder.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .object(2, "<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 2 >>")
        .object(3, page(7))
        .object(4, page(8))
        .object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
        .object(7, content("Foxtrot", 0))
        .object(8, content("Golf", 5));  // the length misses the data
    const auto damaged = file("damaged.pdf");
    fx::writeBytes(damaged, builder.build("/Root 1 0 R"));

    // One merge takes a plain, a packed and a damaged input together, so pages that arrive by
    // different routes must end up in a single valid file in the order given.
    const auto merged = syncWait(engine.merge({two, packed, damaged}, "Joined"));
    expectQpdfCheck(merged);
    EXPECT_EQ(toolPageTexts(merged), words({"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf"}));
    const auto copied = syncWait(engine.merge({two, three}, "Copied"));
    EXPECT_EQ(toolPageTexts(copied), words({"Alpha", "Bravo", "Charlie", "Delta", "Echo"}));
    // Copying pages as stored must not carry over the producer of a source: the output names the
    // one PDFMetadataWriter gives.
    EXPECT_EQ(syncWait(engine.info(copied, std::nullopt)).producer, PDFMetadataWriter::producer());

    for (const auto& [source, texts] : {std::pair{packed, words({"Charlie", "Delta", "Echo"})},
                                        std::pair{damaged, words({"Foxtrot", "Golf"})},
                                        std::pair{three, words({"Charlie", "Delta", "Echo"})}}) {
        SCOPED_TRACE(source.filename().string());
        // The count is taken anew for each source because stamps from the merges and the earlier
        // splits remain; removing the workspace below does not clear them.
        const std::size_t stampsBefore = stamps().size();
        const auto parts = splitOf(source, SplitMode::eachPage());
        ASSERT_EQ(parts.size(), texts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            expectQpdfCheck(parts[i]);
            EXPECT_EQ(toolPageTexts(parts[i]), std::vector<std::string>{texts[i]});
        }
        EXPECT_EQ(stamps().size() - stampsBefore, parts.size());
        std::filesystem::remove_all(workspace());
    }
}

// Placements at 7 and -1 lie outside the three pages and are dropped, which leaves Echo, Charlie,
// Echo. Both copies of Echo come from the same source page, yet each keeps its own turn: 90, and
// -90 read back as 270.
TEST_F(MergeSplitTest, editPlanReordersRepeatsAndTurnsPages)
{
    const auto planned = syncWait(engine.applyEditPlan(three, PageEditPlan{{{2, 90}, {0, 0}, {2, -90}, {7, 0}, {-1, 0}}},
                                                       "Planned", std::nullopt));
    expectQpdfCheck(planned);
    EXPECT_EQ(toolPageTexts(planned), words({"Echo", "Charlie", "Echo"}));
    const auto pages = toolPages(planned);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].rotation, 90);
    EXPECT_EQ(pages[1].rotation, 0);
    EXPECT_EQ(pages[2].rotation, 270);
}

// The delta is added to the rotation the page already has, here 90, and does not replace it.
// Deltas of 0 and -360 therefore leave 90, and 45 makes 135, which goes down to the quarter turn
// below.
TEST_F(MergeSplitTest, editPlanDeltaZeroKeepsATurnedPage)
{
    const auto turned = textPDF("turned.pdf", {{"Turned", {612, 792}, 90}});
    const auto planned = syncWait(engine.applyEditPlan(turned, PageEditPlan{{{0, 0}, {0, -360}, {0, 45}}}, "Kept",
                                                       std::nullopt));
    const auto pages = toolPages(planned);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].rotation, 90);
    EXPECT_EQ(pages[1].rotation, 90);
    EXPECT_EQ(pages[2].rotation, 90);  // 135 rounded down
}

// An empty plan and a plan whose placements all miss the document end the same way. Index 3 is
// just past the last page of the three, and -2 lies before the first.
TEST_F(MergeSplitTest, editPlanWithNothingToPlaceFails)
{
    for (const auto& plan : {PageEditPlan{}, PageEditPlan{{{3, 0}, {-2, 90}}}}) {
        const auto failure = failureOf([&] { syncWait(engine.applyEditPlan(three, plan, "None", std::nullopt)); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->code(), PDFEngineError::emptyPageSelection);
    }
}

// A file's page labels as qpdf reads them: each entry's first page and its
// dictionary.
nlohmann::json toolPageLabels(const std::filesystem::path& file)
{
    const auto result = quillo::test::runTool({"qpdf", "--json", "--json-key=pagelabels", file.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Parsing is told not to throw, so bad output becomes a discarded value, and asking that for a
    // key throws and fails the test. Valid output without the key counts as no labels.
    return nlohmann::json::parse(result.output, nullptr, false).value("pagelabels", nlohmann::json::array());
}

// What `qpdf --empty --pages` makes of the same pages: `pages` is a list of
// files, each followed by its pages ("2-4,1") or by nothing for all of them.
nlohmann::json qpdfPageLabels(const std::filesystem::path& folder, const std::vector<std::string>& pages)
{
    // The file goes to the caller's folder under a fixed name, so each call replaces the result of
    // the last one. The labels are read before returning, so nothing depends on the file
    // afterwards.
    const auto out = folder / "qpdf-pages.pdf";
    std::vector<std::string> argv{"qpdf", "--empty", "--pages"};
    argv.insert(argv.end(), pages.begin(), pages.end());
    argv.insert(argv.end(), {"--", out.string()});
    const auto result = quillo::test::runTool(argv);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    auto labels = toolPageLabels(out);
    // qpdf labels a page that had none with its number in the new file but
    // no style, which reads as an empty label; ours says the number.
    for (auto& entry : labels) {
        auto& label = entry["label"];
        // The index counts from 0 and /St from 1: an entry at index 5 holding nothing but /St 6 is
        // such a page number and gains the decimal style. An entry with a style or prefix has more
        // than one key and stays as qpdf wrote it.
        if (label.size() == 1 && label.value("/St", 0) == entry.value("index", -1) + 1)
            label["/S"] = "/D";
    }
    return labels;
}

// Pages labelled by the programs that write labels, and pages without:
// pdfLaTeX's front matter in Roman numerals then the body in figures (object
// streams), its appendix "A-1"…, the same front matter rewritten by qpdf with
// a classic table, cairo's named pages ("Cover", "Map 1", "Map 2"), and a
// browser's print, which has no labels.
class PageLabelsTest : public EngineTest {
protected:
    void SetUp() override
    {
        // These documents need programs that a machine may lack. Skipping in SetUp also keeps the
        // test body from running, so no test meets empty paths.
        if (const auto missing = missingProducers(); !missing.empty())
            GTEST_SKIP() << missing;
        front = latexPDF(home(), "front", "", "\\pagenumbering{roman}Preface\\newpage Contents\\newpage"
                                              "\\pagenumbering{arabic}Chapter one\\newpage Chapter two\\newpage Chapter three");
        appendix = latexPDF(home(), "appendix", "", "\\renewcommand{\\thepage}{A-\\arabic{page}}Tables\\newpage Figures");
        frontTable = file("front-table.pdf");
        // Same pages and labels as the LaTeX file but without object streams, so one set of labels
        // can be tested on both ways of writing pages.
        ASSERT_EQ(quillo::test::runTool({"qpdf", "--object-streams=disable", front.string(), frontTable.string()}).exitCode, 0);
        maps = cairoPDF(home(), "maps", {{"Cover", "Cover"}, {"North", "Map 1"}, {"South", "Map 2"}});
        plain = browserPDF(home(), "plain", "<html><body><p>Plain one</p>"
                                            "<p style=\"page-break-before: always\">Plain two</p></body></html>");

        // Both ways of writing pages are met: copied as stored, and through
        // the document layer.
        ASSERT_TRUE(PageCopySource::open(frontTable) && PageCopySource::open(maps) && PageCopySource::open(plain));
        // Guards the fixture itself: if the LaTeX file could be copied as stored, or the browser's
        // print came with labels, the tests would still pass but would no longer cover the cases
        // they are named for.
        ASSERT_FALSE(PageCopySource::open(front));
        ASSERT_FALSE(toolPageLabels(front).empty());
        ASSERT_TRUE(toolPageLabels(plain).empty());
    }

    // Like splitOf in the other fixture, but with the base name "Part"; the label tests do not
    // look at file names.
    std::vector<std::filesystem::path> splitOfLabelled(const std::filesystem::path& source, const SplitMode& mode)
    {
        return syncWait(engine.split(source, mode, "Part", std::nullopt));
    }

    std::filesystem::path front, appendix, frontTable, maps, plain;
};

// Each case is merged by the engine and assembled by qpdf from the same files in the same order,
// and the two label lists must be equal. With no labels in any input, the comparison covers the
// absence of labels too.
TEST_F(PageLabelsTest, aMergeKeepsEachDocumentsLabelsRenumberedAsQpdfDoes)
{
    struct Case {
        const char* name;
        std::vector<std::filesystem::path> files;
    };
    const Case cases[] = {
        {"two labelled documents", {front, appendix}},
        {"pages copied as stored, one without labels first", {plain, frontTable, maps}},
        {"a document without labels between two with", {front, plain, appendix}},
        {"named pages before numbered ones", {maps, front}},
        {"the same document twice", {appendix, appendix}},
        {"no document with labels", {plain, plain}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> pages;
        for (const auto& f : c.files)
            pages.push_back(f.string());
        const auto merged = syncWait(engine.merge(c.files, "Joined"));
        expectQpdfCheck(merged);
        // The reference file is written to home(), outside the workspace that the engine's output
        // uses and that is removed after each case.
        EXPECT_EQ(toolPageLabels(merged), qpdfPageLabels(home(), pages));
        std::filesystem::remove_all(workspace());
    }
}

TEST_F(PageLabelsTest, aSplitPartAndAnEditPlanKeepTheirPagesLabels)
{
    for (const auto& source : {front, frontTable, maps}) {
        SCOPED_TRACE(source.filename().string());
        // The ranges overlap and are out of order, so every part must work out its labels from the
        // source and not from the part before it. The last one runs to INT_MAX and is cut at the
        // end of the document.
        const auto parts = splitOfLabelled(source, SplitMode::ranges({{1, 2}, {0, 0}, {2, INT_MAX}}));
        ASSERT_EQ(parts.size(), 3u);
        // The same ranges in qpdf's notation, which counts from 1 and writes the last page as z:
        // {1, 2} is "2-3" and {2, INT_MAX} is "3-z".
        const std::vector<std::string> selections{"2-3", "1", "3-z"};
        for (std::size_t i = 0; i < parts.size(); ++i) {
            SCOPED_TRACE(selections[i]);
            expectQpdfCheck(parts[i]);
            EXPECT_EQ(toolPageLabels(parts[i]), qpdfPageLabels(home(), {source.string(), selections[i]}));
        }
        std::filesystem::remove_all(workspace());
    }
    // Indices 4, 0, 1, 1 are pages 5, 1, 2, 2 for qpdf. The repeated page must keep its label both
    // times, and the turn of 90 must not affect any label.
    const auto planned = syncWait(engine.applyEditPlan(front, PageEditPlan{{{4, 0}, {0, 90}, {1, 0}, {1, 0}}},
                                                       "Planned", std::nullopt));
    expectQpdfCheck(planned);
    EXPECT_EQ(toolPageLabels(planned), qpdfPageLabels(home(), {front.string(), "5,1,2,2"}));
}

// Checks the plain values behind the operations, mainly at the limits of int, where adding to an
// index or an angle without care would overflow.
TEST(PageEditValues, groupsSuffixesAndRotations)
{
    EXPECT_TRUE(SplitMode::chunks(3).pageGroups(0).empty());
    EXPECT_EQ(SplitMode::chunks(3).pageGroups(7), (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4, 5}, {6}}));
    // A chunk size or range end of INT_MAX must be cut to the page count before it is added to
    // anything. Both calls give the one group {0, 1} for two pages.
    EXPECT_EQ(SplitMode::chunks(INT_MAX).pageGroups(2), (std::vector<std::vector<int>>{{0, 1}}));
    EXPECT_EQ(SplitMode::ranges({{INT_MIN, INT_MAX}}).pageGroups(2), (std::vector<std::vector<int>>{{0, 1}}));
    // A suffix is made from the zero-based group: {3, 4, 5} reads "pages 4-6" and {2} reads "page
    // 3". With an empty group, chunks fall back to the part index plus one, so index 1 gives "part
    // 2".
    EXPECT_EQ(SplitMode::ranges({{3, 5}}).fileSuffix({3, 4, 5}, 0), " pages 4-6");
    EXPECT_EQ(SplitMode::ranges({{2, 2}}).fileSuffix({2}, 0), " page 3");
    EXPECT_EQ(SplitMode::chunks(2).fileSuffix({}, 1), " part 2");
    EXPECT_EQ(SplitMode::eachPage().fileSuffix({}, 4), " page 1");
    EXPECT_EQ(SplitMode::selection({1}).fileSuffix({1}, 0), " selected pages");

    EXPECT_EQ(SplitMode::chunks(2), SplitMode::chunks(2));
    EXPECT_NE(SplitMode::chunks(2), SplitMode::chunks(3));
    // One page per file and chunks of 1 group the pages alike but are different values, and the
    // hash must tell them apart.
    EXPECT_NE(std::hash<SplitMode>{}(SplitMode::eachPage()), std::hash<SplitMode>{}(SplitMode::chunks(1)));

    EXPECT_EQ(PageEditPlan::identity(3), (PageEditPlan{{{0, 0}, {1, 0}, {2, 0}}}));
    EXPECT_TRUE(PageEditPlan::identity(0).placements.empty());
    // A plan is the identity when each placement holds its own position and turns by whole
    // circles, so 360 and -720 count as no turn. A quarter turn, or page 1 in the first place,
    // breaks it.
    EXPECT_TRUE(PageEditPlan{}.isIdentity());
    EXPECT_TRUE((PageEditPlan{{{0, 360}, {1, -720}}}.isIdentity()));
    EXPECT_FALSE((PageEditPlan{{{0, 90}}}.isIdentity()));
    EXPECT_FALSE((PageEditPlan{{{1, 0}}}.isIdentity()));

    struct Case {
        int rotation, delta, want;
    };
    // The sum is brought into 0 to 359 and then down to a quarter turn. INT_MAX leaves 127 after
    // whole circles, so 0 becomes 90; INT_MIN leaves -128, the same as 232, and 90 + 232 = 322
    // becomes 270.
    for (const auto& c : {Case{0, 45, 0}, Case{90, -360, 90}, Case{0, -90, 270}, Case{270, 180, 90}, Case{0, INT_MAX, 90},
                          Case{90, INT_MIN, 270}}) {
        SCOPED_TRACE(std::to_string(c.rotation) + " + " + std::to_string(c.delta));
        EXPECT_EQ(rotatedBy(c.rotation, c.delta), c.want);
    }
}

}  // namespace
}  // namespace quillo::pdf::test
