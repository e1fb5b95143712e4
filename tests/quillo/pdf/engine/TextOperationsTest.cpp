/*
 * Checks how the PDF engine recognises, extracts and adds text, by running it on small documents
 * built inside the tests. Helpers draw lines of text or empty pictures, the fixture writes them
 * out as a scanned PDF, and the tests compare the words, frames, progress values and failures that
 * come back. Asynchronous operations go through syncWait, so a progress list is complete by the
 * time it is inspected. Frames are judged as fractions of the page against the box recorded while
 * drawing, within a tolerance, because recognition does not return exactly the drawn box.
 */
#include "quillo/pdf/engine/NormalizedRect.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageScope.h"
#include "quillo/pdf/engine/RecognizedPage.h"
#include "quillo/pdf/engine/RecognizedText.h"

#include "platform/concurrency/Spawn.h"
#include "platform/imaging/Image.h"
#include "platform/vision/TextRecognition.h"
#include "tests/platform/vision/fixtures/TextImages.h"
#include "tests/quillo/pdf/engine/EngineTestSupport.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

namespace quillo::pdf::test {
namespace {

using concurrency::syncWait;
using quillo::test::vision::kArabicFamily;
using quillo::test::vision::kLatinFamily;
using quillo::test::vision::ScanPage;
using quillo::test::vision::textImage;
using quillo::test::vision::wordsFound;
using quillo::test::vision::writeScanPDF;

const std::vector<std::string> kEnglish{"en-US"};

// A scanned page of 360 × 180 points holding one line of text, drawn at
// 1000 × 500 pixels; `drawn` gets the line's box as fractions of the page.
ScanPage scanOf(const std::string& text, int rotation = 0, const std::string& family = kLatinFamily,
                NormalizedRect* drawn = nullptr)
{
    // textImage fills this with line boxes in pixels. A single line is passed in, so index 0 is
    // the box wanted below.
    std::vector<graphics::Rect> boxes;
    ScanPage page{textImage(1000, 500, {{text, {100, 180}}}, family, 64, &boxes), {360, 180}, rotation};
    // Dividing by the picture's own 1000 × 500 pixels takes its resolution out: a left edge at
    // pixel 100 becomes 0.1, which is 36 points on the 360-point page. The rotation plays no part
    // here, so for a turned page these remain fractions of the upright picture.
    if (drawn)
        *drawn = {boxes[0].x / 1000, boxes[0].y / 500, boxes[0].width / 1000, boxes[0].height / 500};
    return page;
}

// The 500 × 250 picture has the same 2:1 shape as the page, as the pictures from scanOf do, so it
// fits the page without distortion.
ScanPage blankScan() { return {imaging::Image(500, 250), {360, 180}, 0}; }

class TextOperationsTest : public EngineTest {
protected:
    std::filesystem::path scan(const std::string& name, const std::vector<ScanPage>& pages)
    {
        const auto path = file(name);
        writeScanPDF(path, pages);
        return path;
    }
};

// Compares the four edges instead of origin and size, so that a shift and a wrong width which add
// up are caught at the far edge. Tolerances are fractions of the page: 0.05 allows 18 points
// across and 9 points down on a 360 × 180 page.
void expectFrameNear(const NormalizedRect& got, const NormalizedRect& want, double tolerance)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.x + got.width, want.x + want.width, tolerance);
    EXPECT_NEAR(got.y + got.height, want.y + want.height, tolerance);
}

TEST_F(TextOperationsTest, RecognizePagesReadsTheScopeInAscendingOrderWithFrames)
{
    NormalizedRect drawn;
    // `drawn` is filled while this list is being built, so it must not be read before this
    // statement has finished.
    const auto pdf = scan("Scan.pdf", {scanOf("Alpha invoice", 0, kLatinFamily, &drawn), blankScan(),
                                       scanOf("Gamma receipt")});
    std::vector<double> progress;
    // The scope is out of order and names page 9 of a three-page document. The engine is expected
    // to drop that index, sort the rest and leave page 1 unread because nobody asked for it.
    const auto pages = syncWait(engine.recognizePages(pdf, PageScope::pages({2, 0, 9}), kEnglish, 150, std::nullopt,
                                                      [&](double f) { progress.push_back(f); }));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].pageIndex, 0);
    EXPECT_EQ(pages[1].pageIndex, 2);
    EXPECT_EQ(pages[0].text(), "Alpha invoice");
    EXPECT_EQ(pages[1].text(), "Gamma receipt");
    ASSERT_EQ(pages[0].blocks.size(), 1u);
    expectFrameNear(pages[0].blocks[0].frame, drawn, 0.05);
    // Progress counts the pages in the scope, not those in the document: two pages give 1/2 and
    // 2/2. Both values are exact in binary, so plain equality works.
    EXPECT_EQ(progress, (std::vector<double>{0.5, 1.0}));

    // With three pages the valid indexes are 0 to 2, so nothing of this scope is left. That must
    // be a failure, not an empty result that looks like pages without text.
    auto failure = failureOf([&] {
        syncWait(engine.recognizePages(pdf, PageScope::pages({3, 7}), kEnglish, 150, std::nullopt));
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, PDFEngineFailure::emptyPageSelection());
}

TEST_F(TextOperationsTest, TurnedPagesAreRecognisedUpright)
{
    NormalizedRect drawn;
    const auto pdf = scan("Turned.pdf", {scanOf("Sideways memo", 90, kLatinFamily, &drawn)});
    const auto pages = syncWait(engine.recognizePages(pdf, PageScope::allPages(), kEnglish, 150, std::nullopt));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].text(), "Sideways memo");
    ASSERT_EQ(pages[0].blocks.size(), 1u);
    // `drawn` was measured on the upright picture, so a match means the frame was turned along
    // with the text and not left in the unturned page's directions.
    expectFrameNear(pages[0].blocks[0].frame, drawn, 0.05);
}

TEST_F(TextOperationsTest, ExtractTextPrefersTheTextLayer)
{
    // Pages with a text layer are joined by one line break, whereas recognised pages in the next
    // test are joined by two. Code that splits the result into pages has to know which case it
    // has.
    const auto pdf = textPDF("Typed.pdf", {{"Typed words"}, {"Second page"}});
    std::vector<double> progress;
    const auto text = syncWait(engine.extractText(pdf, kEnglish, std::nullopt, [&](double f) { progress.push_back(f); }));
    EXPECT_EQ(text, "Typed words\nSecond page");
    // A single report of 1.0 shows that the text layer is taken in one step, without the
    // page-by-page progress of recognition.
    EXPECT_EQ(progress, (std::vector<double>{1.0}));
}

TEST_F(TextOperationsTest, ExtractTextRecognisesScansPageByPageKeepingEmptyPages)
{
    const auto pdf = scan("Scanned.pdf", {scanOf("First page"), blankScan(), scanOf("Third page")});
    std::vector<double> progress;
    const auto text = syncWait(engine.extractText(pdf, kEnglish, std::nullopt, [&](double f) { progress.push_back(f); }));
    // The empty middle page keeps both of its separators.
    EXPECT_EQ(text, "First page\n\n\n\nThird page");
    // Here the empty page counts as a step too, giving 1/3, 2/3 and 1. Thirds have no exact binary
    // form, hence the comparison with a small allowance.
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_DOUBLE_EQ(progress[0], 1.0 / 3);
    EXPECT_DOUBLE_EQ(progress[2], 1.0);
}

TEST_F(TextOperationsTest, CancellationStopsBetweenPages)
{
    const auto pdf = scan("Long.pdf", {scanOf("One"), scanOf("Two"), scanOf("Three")});
    int calls = 0;
    // The task cancels itself from its own progress callback. The first page's report asks for
    // cancellation, and the engine has to notice before it reports a second page, so the count
    // stays at 1 and the wait ends in CancellationError.
    EXPECT_THROW(syncWait(concurrency::taskFrom([&]() -> Task<void> {
                     // Named, both: g++ 12 destroys temporaries of a co_await
                     // expression twice when an exception leaves it.
                     auto current = concurrency::currentCancellation();
                     const auto token = co_await current;
                     auto pages = engine.recognizePages(pdf, PageScope::allPages(), kEnglish, 100, std::nullopt,
                                                        [&, token](double) {
                                                            // `calls` is captured by reference so the test can
                                                            // read it afterwards, while the token is captured by
                                                            // value, so the callback holds its own copy.
                                                            ++calls;
                                                            token.cancel();
                                                        });
                     co_await pages;
                 })),
                 concurrency::CancellationError);
    EXPECT_EQ(calls, 1);
}

TEST_F(TextOperationsTest, OpeningFailuresEndTheOperations)
{
    quillo::test::pdf::writeBytes(file("note.txt"), std::string("not a pdf"));
    auto failure = failureOf([&] { syncWait(engine.extractText(file("note.txt"), kEnglish, std::nullopt)); });
    ASSERT_TRUE(failure);
    // The whole failure is compared here, path included, so the error must name the file that
    // could not be opened.
    EXPECT_EQ(*failure, PDFEngineFailure(PDFEngineError::cannotOpenDocument, file("note.txt")));

    std::vector<double> progress;
    failure = failureOf([&] {
        syncWait(engine.makeSearchable(file("note.txt"), "Copy", std::nullopt, [&](double f) { progress.push_back(f); }));
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), PDFEngineError::cannotOpenDocument);
    // Progress is reported before the document is opened.
    EXPECT_EQ(progress, (std::vector<double>{0.1}));
}

TEST_F(TextOperationsTest, RecognizeTextReadsImageDataAndRefusesOtherBytes)
{
    // The picture is encoded first so that the overload taking file bytes is tested, decoding
    // included.
    const auto png = imaging::encodePNG(textImage(520, 90, {{"Photo text", {20, 15}}}, kLatinFamily, 40));
    ASSERT_TRUE(png);
    const auto lines = PDFEngine::recognizeText(*png, kEnglish);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].string, "Photo text");

    const std::vector<std::uint8_t> junk{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    // The two refusals differ in type. Bytes that do not decode give an engine failure, with "/"
    // standing where a file's path would be, but an empty Image passed directly gives a
    // VisionError. Callers of both overloads must handle both.
    auto failure = failureOf([&] { PDFEngine::recognizeText(junk, kEnglish); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, PDFEngineFailure(PDFEngineError::unreadableImage, "/"));
    EXPECT_THROW(PDFEngine::recognizeText(imaging::Image(), kEnglish), vision::VisionError);
}

TEST_F(TextOperationsTest, HasSelectableTextTellsTextLayersApart)
{
    const auto typed = textPDF("Typed.pdf", {{"Words"}});
    quillo::test::pdf::writeEncryptedCopy(typed, file("Locked.pdf"), "open", "owner");
    quillo::test::pdf::writeBytes(file("note.txt"), std::string("not a pdf"));
    const auto scanned = scan("Scan.pdf", {blankScan()});
    // One row per kind of file. The question is answered with plain false for files that are
    // missing, locked or not PDFs at all, so no row expects an exception.
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::optional<std::string> password;
        bool want;
    };
    const Case cases[] = {
        {"text layer", typed, std::nullopt, true},
        {"pictures only", scanned, std::nullopt, false},
        {"not a PDF", file("note.txt"), std::nullopt, false},
        {"missing", file("missing.pdf"), std::nullopt, false},
        {"locked without password", file("Locked.pdf"), std::nullopt, false},
        {"locked, wrong password", file("Locked.pdf"), std::string("nope"), false},
        {"locked, right password", file("Locked.pdf"), std::string("open"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PDFEngine::hasSelectableText(c.file, c.password), c.want);
    }
}

TEST_F(TextOperationsTest, SearchableCopyCarriesTheWordsWhereTheyShow)
{
    NormalizedRect latin, arabic;
    const auto source = scan("Scan.pdf", {scanOf("Searchable words", 0, kLatinFamily, &latin),
                                          scanOf("مرحبا بالعالم", 0, kArabicFamily, &arabic),
                                          scanOf("Turned scan", 90)});
    std::vector<double> progress;
    // No language is named in this call, yet the English and the Arabic page must both be read in
    // the same run.
    const auto copy = syncWait(engine.makeSearchable(source, "Searchable", std::nullopt,
                                                     [&](double f) { progress.push_back(f); }));
    EXPECT_EQ(copy, workspace() / "Searchable.pdf");
    expectQpdfCheck(copy);
    EXPECT_FALSE(PDFEngine::hasSelectableText(source, std::nullopt));
    EXPECT_TRUE(PDFEngine::hasSelectableText(copy, std::nullopt));
    ASSERT_GE(progress.size(), 2u);
    EXPECT_DOUBLE_EQ(progress.front(), 0.1);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    // Equal neighbours pass this check; what is ruled out is progress that goes backwards.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_TRUE(stamps().empty());

    const auto words = wordsFound(copy);
    // Looks up a word by text and zero-based page. A miss is recorded as a failure but does not
    // end the test, so callers check for null before using the box. The pointer leads into
    // `words`, which must stay unchanged while it is in use.
    auto found = [&](const std::string& text, int page) -> const quillo::test::vision::FoundWord* {
        for (const auto& w : words)
            if (w.text == text && w.page == page)
                return &w;
        ADD_FAILURE() << "pdftotext finds no " << text << " on page " << page;
        return nullptr;
    };
    // The line's two words split the drawn box between them.
    const auto* first = found("Searchable", 0);
    const auto* second = found("words", 0);
    if (first && second) {
        // Word boxes are in points, so they are divided by the page's 360 × 180 to meet the
        // recorded fractions. The outer edges of the two words are tested, with 0.03 allowing 10.8
        // points, since where the gap between them falls was not recorded.
        EXPECT_NEAR(first->box.minX() / 360, latin.x, 0.03);
        EXPECT_NEAR(second->box.maxX() / 360, latin.x + latin.width, 0.03);
        EXPECT_NEAR(first->box.midY() / 180, latin.y + latin.height / 2, 0.05);
    }
    const auto text = quillo::test::runTool({"pdftotext", copy.string(), std::string("-")}).output;
    // The plain output must hold the phrase as it is typed, while the word list below is searched
    // by the form drawnOrder gives.
    EXPECT_NE(text.find("مرحبا بالعالم"), std::string::npos) << text;
    const auto* hello = found(quillo::test::vision::drawnOrder("مرحبا"), 1);
    const auto* world = found(quillo::test::vision::drawnOrder("بالعالم"), 1);
    if (hello && world) {
        // Right to left: the first word stands on the right.
        EXPECT_NEAR(hello->box.maxX() / 360, arabic.x + arabic.width, 0.04);
        // The second word must end before the first begins, give or take one point for boxes that
        // touch.
        EXPECT_LT(world->box.maxX(), hello->box.minX() + 1);
    }
    // The results are dropped on purpose: the lookup itself records a failure when a word is
    // absent.
    found("Turned", 2);
    found("scan", 2);
}

TEST_F(TextOperationsTest, SearchableCopyLeavesTypedPagesAlone)
{
    const auto typed = textPDF("Typed.pdf", {{"Typed once"}});
    const auto copy = syncWait(engine.makeSearchable(typed, "Typed copy", std::nullopt));
    expectQpdfCheck(copy);
    const auto text = quillo::test::runTool({"pdftotext", copy.string(), std::string("-")}).output;
    // Searching again from one character past the first hit cannot find that hit a second time, so
    // a further match would mean that a recognised layer was added over text already there.
    const auto at = text.find("Typed once");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.find("Typed", at + 1), std::string::npos);
}

TEST_F(TextOperationsTest, SupportedLanguagesAreTheInstalledOnes)
{
    const auto tags = PDFEngine::supportedRecognitionLanguages();
    // Membership is tested instead of the full list, which leaves room for other languages and any
    // order.
    EXPECT_NE(std::find(tags.begin(), tags.end(), "en-US"), tags.end());
    EXPECT_NE(std::find(tags.begin(), tags.end(), "ar-SA"), tags.end());
}

}  // namespace
}  // namespace quillo::pdf::test
