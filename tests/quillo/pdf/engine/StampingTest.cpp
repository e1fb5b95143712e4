/*
 * Checks what the engine draws onto pages: page numbers, watermarks, a signature with its caption,
 * and the shared pass that takes a drawing callback. The tests build small text PDFs, run an
 * operation on a scope of zero-based pages, and read the result back, mostly with outside tools
 * that count pages from 1 and measure from the top left. Expected positions are worked out from
 * page size and margins. Shared drawings are told from per-page ones by comparing object
 * references in qpdf's JSON. Label and caption rules are also checked directly, without a PDF.
 */
#include "platform/graphics/Canvas.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageScope.h"
#include "quillo/pdf/engine/Stamps.h"

#include "platform/concurrency/Spawn.h"
#include "tests/quillo/pdf/engine/EngineTestSupport.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/support/Tools.h"

#include <nlohmann/json.hpp>

namespace quillo::pdf::test {
namespace {

namespace fx = quillo::test::pdf;
using concurrency::syncWait;

PageNumberConfig numbers(std::string format, PageNumberPosition position = PageNumberPosition::bottomCenter,
                         PageScope scope = PageScope::allPages(), int start = 1)
{
    // The 20 and 30 are the horizontal and vertical margins that the expected positions rely on:
    // on a page 595 points wide, a right-hand label ends at 595 - 20 = 575.
    return PageNumberConfig{std::move(format), position, 12, false, graphics::Color::black(), std::nullopt, 20, 30,
                            start, std::move(scope)};
}

std::optional<ToolWord> findWord(const std::vector<ToolWord>& words, const std::string& text)
{
    // The first exact match wins. It is returned by value, so callers may pass a temporary list.
    for (const auto& word : words)
        if (word.text == text)
            return word;
    return std::nullopt;
}

// The forms each page draws, by name, as `qpdf --json` shows its resources:
// the object each name refers to, in name order.
std::vector<std::vector<std::string>> pageForms(const std::filesystem::path& file)
{
    using nlohmann::json;
    const auto result = quillo::test::runTool({"qpdf", "--json", "--json-key=pages", "--json-key=qpdf", file.string()});
    if (result.exitCode != 0) {
        // ASSERT macros need a function that returns void, so the failure is recorded and an empty
        // list returned.
        ADD_FAILURE() << result.output;
        return {};
    }
    const json all = json::parse(result.output);
    // The second element maps "obj:" plus a reference, such as "obj:5 0 R", to the object itself.
    const json& objects = all.at("qpdf").at(1);
    // Follows one reference: a string is taken as one, and anything else is already the value. For
    // a stream, its dictionary is returned. Values nested inside stay unresolved, so callers
    // resolve again at each level.
    const auto resolve = [&](const json& value) -> json {
        if (!value.is_string())
            return value;
        const json& object = objects.at("obj:" + value.get<std::string>());
        return object.contains("value") ? object.at("value") : object.at("stream").at("dict");
    };
    std::vector<std::vector<std::string>> out;
    for (const json& page : all.at("pages")) {
        // The page is given as a reference and its /Resources may be another, hence the two steps.
        // at() throws if the page has no /Resources of its own.
        const json resources = resolve(resolve(page.at("object")).at("/Resources"));
        std::vector<std::string> forms;
        if (resources.contains("/XObject")) {
            const json xobjects = resolve(resources.at("/XObject"));
            // nlohmann::json keeps object keys sorted, which gives the name order that the shared
            // form test indexes by. Equal strings mean the same object in the file.
            for (const auto& [name, ref] : xobjects.items())
                forms.push_back(ref.get<std::string>());
        }
        // Added even when empty, so that index i stays page i.
        out.push_back(std::move(forms));
    }
    return out;
}

class StampingTest : public EngineTest {
protected:
    void SetUp() override { three = textPDF("three.pdf", {{"First"}, {"Second"}, {"Third"}}); }
    std::filesystem::path three;
};

TEST_F(StampingTest, pageNumbersCountTheNumberedPagesAndTheWholeDocument)
{
    struct Case {
        const char* name;
        PageNumberConfig config;
        std::vector<std::string> texts;
    };
    // {n} starts at the configured number and counts the numbered pages, while {total} is the
    // length of the whole document. With indices 1, 2 and 8 selected out of three pages, the
    // second page reads "1 of 3" and index 8 is ignored.
    const Case cases[] = {
        {"every page", numbers("{n} of {total}"), {"First\n\n1 of 3", "Second\n\n2 of 3", "Third\n\n3 of 3"}},
        {"a scope without the first page starts there", numbers("{n} of {total}", PageNumberPosition::bottomCenter,
                                                                PageScope::pages({1, 2, 8})),
         {"First", "Second\n\n1 of 3", "Third\n\n2 of 3"}},
        {"a format without tokens stands as it is", numbers("Draft", PageNumberPosition::bottomCenter,
                                                            PageScope::pages({0}), 5),
         {"First\n\nDraft", "Second", "Third"}},
        {"a starting number", numbers("p{n}", PageNumberPosition::bottomCenter, PageScope::allPages(), 10),
         {"First\n\np10", "Second\n\np11", "Third\n\np12"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> progress;
        const auto numbered = syncWait(engine.addPageNumbers(three, c.config, std::nullopt, "Numbered",
                                                             [&](double f) { progress.push_back(f); }));
        expectQpdfCheck(numbered);
        EXPECT_EQ(toolPageTexts(numbered), c.texts);
        // One report for each page and a final 1.0 make four. The pages share 0.95, so the first
        // report is 0.95 / 3, about 0.317.
        ASSERT_EQ(progress.size(), 4u);
        EXPECT_NEAR(progress[0], 0.95 / 3, 1e-9);
        EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    }
}

TEST_F(StampingTest, labelsSitAtTheirPositionsAsTextThatToolsFind)
{
    const auto a4 = textPDF("a4.pdf", {{"Body", {595, 842}}});
    struct Case {
        const char* name;
        PageNumberPosition position;
        double left, top, right, bottom;  // expected edges; NaN: not checked
    };
    // NaN compares unequal even to itself, so the loop has to ask std::isnan.
    const double any = std::nan("");
    // The edges follow from the margins: 595 - 20 = 575 on the right and 842 - 30 = 812 at the
    // bottom, with y growing downwards.
    const Case cases[] = {
        {"bottom right", PageNumberPosition::bottomRight, any, any, 575, 812},
        {"bottom left", PageNumberPosition::bottomLeft, 20, any, any, 812},
        {"top left", PageNumberPosition::topLeft, 20, 30, any, any},
        {"top right", PageNumberPosition::topRight, any, 30, 575, any},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto numbered = syncWait(engine.addPageNumbers(a4, numbers("N{n}", c.position), std::nullopt, "Placed"));
        const auto word = findWord(toolWords(numbered, 1), "N1");
        ASSERT_TRUE(word);
        // The layout box of a line is a little taller than its glyphs.
        if (!std::isnan(c.left)) {
            EXPECT_NEAR(word->box.minX(), c.left, 1.5);
        }
        if (!std::isnan(c.right)) {
            EXPECT_NEAR(word->box.maxX(), c.right, 1.5);
        }
        if (!std::isnan(c.top)) {
            EXPECT_NEAR(word->box.minY(), c.top, 3);
        }
        if (!std::isnan(c.bottom)) {
            EXPECT_NEAR(word->box.maxY(), c.bottom, 3);
        }
    }
    const auto centred = syncWait(engine.addPageNumbers(a4, numbers("N{n}", PageNumberPosition::topCenter), std::nullopt, "C"));
    const auto word = findWord(toolWords(centred, 1), "N1");
    ASSERT_TRUE(word);
    EXPECT_NEAR(word->box.midX(), 297.5, 1);
}

TEST_F(StampingTest, labelGeometryFollowsTheTable)
{
    auto config = numbers("x", PageNumberPosition::bottomRight);
    // x is 595 - 20 - 40 = 535 and y is 842 - 30 - 14 = 798.
    EXPECT_EQ(config.labelRect({40, 14}, {595, 842}), (graphics::Rect{535, 798, 40, 14}));
    config.position = PageNumberPosition::topCenter;
    // Centring leaves the side margin out: (595 - 40) / 2 = 277.5. At the top, y is the margin
    // itself.
    EXPECT_EQ(config.labelRect({40, 14}, {595, 842}), (graphics::Rect{277.5, 30, 40, 14}));
    EXPECT_EQ(config.label(0, 3), "x");
    // The first argument counts from 0 and the starting number is added, so 1 + 1 = 2. Both
    // occurrences of {n} are replaced.
    EXPECT_EQ(numbers("{n}/{total} {n}").label(1, 9), "2/9 2");
    EXPECT_EQ(numbers("{n} / {total}").label(2, 3), "3 / 3");
    EXPECT_EQ(pageNumberPositionFromRawValue("bottomRight"), PageNumberPosition::bottomRight);
    EXPECT_EQ(pageNumberPositionFromRawValue("BottomRight"), std::nullopt);
    EXPECT_TRUE(isTopPosition(PageNumberPosition::topRight));
    EXPECT_FALSE(isTopPosition(PageNumberPosition::bottomLeft));
}

TEST_F(StampingTest, aTurnedPageIsRedrawnUprightAndStaysVector)
{
    const auto turned = textPDF("turned.pdf", {{"Sideways", {612, 792}, 90}, {"Plain"}});
    const auto numbered = syncWait(engine.addPageNumbers(turned, numbers("N{n}", PageNumberPosition::bottomRight),
                                                         std::nullopt, "Upright"));
    expectQpdfCheck(numbered);
    const auto pages = toolPages(numbered);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].size, (graphics::Size{792, 612}));
    EXPECT_EQ(pages[0].rotation, 0);
    const auto word = findWord(toolWords(numbered, 1), "N1");
    ASSERT_TRUE(word);
    // The label is placed on the upright page, whose sides are swapped: 792 - 20 = 772 and 612 -
    // 30 = 582.
    EXPECT_NEAR(word->box.maxX(), 772, 1.5);
    EXPECT_NEAR(word->box.maxY(), 582, 3);
    EXPECT_NE(toolPageText(numbered, 1).find("Sideways"), std::string::npos);
    // Nothing was rasterised: the source and the stamps are still text and shapes.
    EXPECT_TRUE(toolImages(numbered).empty());
}

TEST_F(StampingTest, pagesOutsideTheScopeKeepTheirAnnotationsAndTheOutputNoAttributes)
{
    {
        auto document = pdfdoc::Document::open(three);
        // The first two pages each get a note, so that a stamped page can be compared with one
        // that is not.
        for (int i = 0; i < 2; ++i) {
            pdfdoc::NewAnnotation note;
            note.subtype = "Square";
            note.rect = {50, 50, 100, 100};
            document->page(i)->addAnnotation(note);
        }
        document->setAttribute("Title", "Quarterly");
        ASSERT_TRUE(document->write(file("annotated.pdf")));
    }
    const auto stamped = syncWait(engine.addWatermark(file("annotated.pdf"),
                                                      WatermarkConfig{"DRAFT", 0.3, 40, 0, graphics::Color::black(),
                                                                      PageScope::pages({0})},
                                                      std::nullopt, "Marked"));
    expectQpdfCheck(stamped);
    const auto output = pdfdoc::Document::open(stamped);
    ASSERT_NE(output, nullptr);
    // The stamped page loses its annotation, while the page outside the scope keeps its own. The
    // title set on the source must not reach the output.
    EXPECT_TRUE(output->page(0)->annotations().empty());
    EXPECT_EQ(output->page(1)->annotations().size(), 1u);
    EXPECT_EQ(output->attributes().count("Title"), 0u);
}

TEST_F(StampingTest, watermarkIsCentredAndBlankTextFailsFirst)
{
    const auto marked = syncWait(engine.addWatermark(three, WatermarkConfig{"DRAFT", 0.3, 40, 0, graphics::Color::black(),
                                                                            PageScope::allPages()},
                                                     std::nullopt, "Marked"));
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const auto word = findWord(toolWords(marked, page), "DRAFT");
        ASSERT_TRUE(word);
        // The middle of a 612 × 792 page is 306, 396.
        EXPECT_NEAR(word->box.midX(), 306, 1);
        EXPECT_NEAR(word->box.midY(), 396, 4);
    }
    const auto turned = syncWait(engine.addWatermark(three, WatermarkConfig{"DRAFT", 0.3, 40, 90, graphics::Color::black(),
                                                                            PageScope::pages({2})},
                                                     std::nullopt, "Turned"));
    EXPECT_NE(toolPageText(turned, 3).find("DRAFT"), std::string::npos);
    EXPECT_EQ(toolPageText(turned, 1), "First");

    // Blank text fails before the document is even looked at.
    const auto failure = failureOf([&] {
        // The file does not exist either, so getting noInputProvided shows which check comes
        // first.
        syncWait(engine.addWatermark(file("missing.pdf"), WatermarkConfig{" \n\t ", 0.3, 40, 0, graphics::Color::black(),
                                                                          PageScope::allPages()},
                                     std::nullopt, "Blank"));
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), PDFEngineError::noInputProvided);
}

// A watermark turned to a slant comes out of Extract Text as its words, one
// line, not as scattered letters; the page's own text reads as before.
TEST_F(StampingTest, aTurnedWatermarkReadsAsItsWords)
{
    // Splits at newlines and drops empty pieces. When no newline is left, find gives npos and min
    // turns it into text.size(), so the last line is still taken; begin then passes the end and
    // the loop stops.
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::size_t begin = 0;
        while (begin <= text.size()) {
            const std::size_t end = std::min(text.find('\n', begin), text.size());
            if (end > begin)
                out.push_back(text.substr(begin, end - begin));
            begin = end + 1;
        }
        return out;
    };
    const auto source = textPDF("body.pdf", {{"Body text here"}});
    for (const double turn : {-32.0, -45.0, 30.0, -60.0}) {
        for (const std::string words : {"DRAFT", "NOT FOR SALE"}) {
            SCOPED_TRACE(words + " at " + std::to_string(turn));
            const auto marked = syncWait(engine.addWatermark(
                source, WatermarkConfig{words, 0.3, 48, turn, graphics::Color::black(), PageScope::allPages()},
                std::nullopt, "Marked"));
            auto text = lines(syncWait(engine.extractText(marked, {}, std::nullopt)));
            // Sorting takes the order of the extracted lines out of the comparison. "Body text
            // here" sorts before both watermarks, so the expected list can be written in one fixed
            // order.
            std::sort(text.begin(), text.end());
            EXPECT_EQ(text, (std::vector<std::string>{"Body text here", words})) << testing::PrintToString(text);
            // All eight rounds use the same title, so each output is deleted before the next is
            // written.
            std::filesystem::remove(marked);
        }
    }
}

// A watermark is one form shared by every page of a size; page numbers,
// different on every page, are written into each page's own content.
TEST_F(StampingTest, aWatermarkIsOneFormForThePagesOfASize)
{
    const auto mixed = textPDF("mixed.pdf", {{"One"}, {"Two"}, {"Small", {300, 400}}, {"Four"}});
    const auto marked = syncWait(engine.addWatermark(mixed, WatermarkConfig{"DRAFT", 0.3, 40, 0, graphics::Color::black(),
                                                                            PageScope::allPages()},
                                                     std::nullopt, "Marked"));
    expectQpdfCheck(marked);
    const auto forms = pageForms(marked);
    ASSERT_EQ(forms.size(), 4u);
    for (std::size_t i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(forms[i].size(), 2u);  // the page's own content and the watermark
        EXPECT_NE(toolPageText(marked, static_cast<int>(i) + 1).find("DRAFT"), std::string::npos);
    }
    // In name order the watermark comes second, at index 1. Equal references mean one object drawn
    // on three pages, not three equal copies.
    EXPECT_EQ(forms[0][1], forms[1][1]);
    EXPECT_EQ(forms[0][1], forms[3][1]);
    EXPECT_NE(forms[0][1], forms[2][1]);  // the small page's is drawn for its size
    EXPECT_NE(forms[0][0], forms[1][0]);

    const auto numbered = syncWait(engine.addPageNumbers(mixed, numbers("{n}"), std::nullopt, "Numbered"));
    // One form is left, the page's own content, because a page number does not get a form of its
    // own.
    for (const auto& page : pageForms(numbered))
        EXPECT_EQ(page.size(), 1u);
    EXPECT_NE(toolPageText(numbered, 2).find("Two"), std::string::npos);
}

TEST_F(StampingTest, theSharedPassDrawsSelectedPagesInOrder)
{
    std::vector<std::pair<int, int>> calls;
    const auto out = syncWait(engine.stampPages(three, std::nullopt, PageScope::pages({0, 2}), "Pass", {},
                                                [&](graphics::Canvas& canvas, int ordinal, int count, graphics::Size size) {
                                                    calls.emplace_back(ordinal, count);
                                                    EXPECT_EQ(size, (graphics::Size{612, 792}));
                                                    canvas.setFillColor(graphics::Color::rgb(0xFF0000));
                                                    canvas.fillRect({0, 0, 10, 10});
                                                }));
    // The ordinal runs over the selected pages, but the count is that of the whole document: pages
    // 0 and 2 of three give (0, 3) and (1, 3), not (2, 3).
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}}));
    EXPECT_EQ(toolPageTexts(out), (std::vector<std::string>{"First", "Second", "Third"}));
    const auto failure = failureOf([&] {
        // A scope with no existing page at all fails, whereas missing pages beside existing ones
        // are merely skipped.
        syncWait(engine.stampPages(three, std::nullopt, PageScope::pages({5}), "None", {},
                                   [](graphics::Canvas&, int, int, graphics::Size) {}));
    });
    EXPECT_EQ(failure->code(), PDFEngineError::emptyPageSelection);
    // Only the result is left behind, not the drawings.
    EXPECT_EQ(fileNamesIn(workspace()), std::vector<std::string>{"Pass.pdf"});
}

TEST_F(StampingTest, signatureGoesOnItsPageWithItsCaption)
{
    // The rectangle reaches 0.9 + 0.3 = 1.2, past the edge of the page, yet the image and the
    // caption must still turn up on page 2.
    SignaturePlacement placement{fx::makePNG(120, 60, true), 1, {0.9, 0.9, 0.3, 0.3}, std::string("Ann Lee"), false};
    const auto signedCopy = syncWait(engine.stampSignature(three, placement, std::nullopt, "Signed"));
    expectQpdfCheck(signedCopy);
    const auto images = toolImages(signedCopy);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].page, 2);
    EXPECT_NE(toolPageText(signedCopy, 2).find("Signed by Ann Lee"), std::string::npos);
    EXPECT_EQ(toolPageText(signedCopy, 1), "First");

    // Three pages have the indices 0 to 2, so 3 is the first one out of range.
    placement.pageIndex = 3;
    auto failure = failureOf([&] { syncWait(engine.stampSignature(three, placement, std::nullopt, "Signed")); });
    EXPECT_EQ(*failure, PDFEngineFailure::pageIndexOutOfRange(3, 3));
    // Three bytes are no image. The page index is still out of range and the file is missing, so
    // this error shows that the image is checked before both.
    placement.imageData = {1, 2, 3};
    failure = failureOf([&] { syncWait(engine.stampSignature(file("missing.pdf"), placement, std::nullopt, "Signed")); });
    EXPECT_EQ(*failure, PDFEngineFailure(PDFEngineError::unreadableImage, file("missing.pdf")));
}

TEST(SignatureCaption, joinsNameAndDate)
{
    SignaturePlacement placement;
    // A name of nothing but whitespace counts as no name, and without a date either there is no
    // caption at all.
    placement.signerName = "  \n";
    EXPECT_EQ(placement.caption(), std::nullopt);
    placement.signerName = " Ann ";
    // The name is printed as given, without trimming: " Ann " keeps both its spaces.
    EXPECT_EQ(placement.caption(), "Signed by  Ann ");
    placement.includesDate = true;
    const auto both = placement.caption();
    ASSERT_TRUE(both);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(both->rfind("Signed by  Ann  · ", 0), 0u);
    // The date changes from day to day, so the test asks only that something follows the
    // separator.
    EXPECT_GT(both->size(), std::string("Signed by  Ann  · ").size());
    placement.signerName.reset();
    // includesDate is still true from above, so a caption must exist here even without a name.
    EXPECT_EQ(placement.caption()->find("Signed by"), std::string::npos);
}

}  // namespace
}  // namespace quillo::pdf::test
