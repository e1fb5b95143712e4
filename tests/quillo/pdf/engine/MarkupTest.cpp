/*
 * Puts marks on pages through the engine and looks at the result from three sides: the annotation
 * dictionaries as qpdf reports them, the text as an outside tool extracts it, and the pixels
 * pdftoppm draws. Using other software shows that the marks are ordinary PDF annotations and not
 * something only the engine can read. Frames are fractions of the page as displayed, from its top
 * left, whereas the stored rectangles are in points from the bottom left, so many expected numbers
 * are converted between the two. The failure cases also check that nothing is left in the
 * workspace.
 */
#include "platform/graphics/Canvas.h"
#include "quillo/pdf/engine/NormalizedRect.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PDFMark.h"

#include "platform/concurrency/Spawn.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/engine/PDFGeometry.h"
#include "tests/quillo/pdf/engine/EngineTestSupport.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/support/Tools.h"

#include <nlohmann/json.hpp>

namespace quillo::pdf::test {
namespace {

namespace fx = quillo::test::pdf;
using concurrency::syncWait;
using graphics::Color;
using nlohmann::json;

const Color kYellow{1, 1, 0, 1};
const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};

// The page counts from 0 here, while toolAnnotations and rendered count from 1.
PDFMark mark(PDFMark::Kind kind, NormalizedRect frame, Color color = kRed, std::int64_t page = 0)
{
    return PDFMark{page, frame, std::move(kind), color};
}

// The annotation dictionaries of a page (1-based) as `qpdf --json` shows them.
std::vector<json> toolAnnotations(const std::filesystem::path& file, int page, const std::string& password = {})
{
    // Two keys are needed: "pages" names the object of a page, and "qpdf" holds the objects
    // themselves.
    const auto result = quillo::test::runTool(
        {"qpdf", "--password=" + password, "--json", "--json-key=pages", "--json-key=qpdf", file.string()});
    // A failed run is recorded and gives an empty list. Callers that expect no annotations still
    // fail, because of the recorded failure.
    if (result.exitCode != 0) {
        ADD_FAILURE() << result.output;
        return {};
    }
    const json all = json::parse(result.output);
    // The "qpdf" entry is a pair, with a header first and the table of objects second.
    const json& objects = all.at("qpdf").at(1);
    // Follows one reference: "5 0 R" is looked up as "obj:5 0 R", and a stream object yields its
    // dictionary. Other values come back unchanged. References nested inside the result are not
    // followed.
    auto resolve = [&](const json& value) -> json {
        if (value.is_string() && value.get<std::string>().size() > 2
            && value.get<std::string>().substr(value.get<std::string>().size() - 2) == " R") {
            const json& object = objects.at("obj:" + value.get<std::string>());
            return object.contains("value") ? object.at("value") : object.at("stream").at("dict");
        }
        return value;
    };
    const json pageObject = resolve(all.at("pages").at(page - 1).at("object"));
    std::vector<json> out;
    // The array may be stored in the page or as an object of its own, and so may its entries, so
    // both go through resolve. A page without the key simply has no annotations.
    if (pageObject.contains("/Annots"))
        for (const json& annotation : resolve(pageObject.at("/Annots")))
            out.push_back(resolve(annotation));
    return out;
}

class MarkupTest : public EngineTest {
protected:
    // pdftoppm's picture of a page (1-based) at 72 dpi: one pixel per point.
    imaging::Image rendered(const std::filesystem::path& pdf, int page = 1)
    {
        const auto prefix = home() / ("render-" + std::to_string(++m_renders));
        // With -singlefile the picture is named after the prefix alone, without a page number,
        // which is why ".png" can just be appended below.
        const auto result = quillo::test::runTool({"pdftoppm", "-r", "72", "-f", std::to_string(page), "-l",
                                                   std::to_string(page), "-png", "-singlefile", pdf.string(),
                                                   prefix.string()});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        auto image = imaging::decode(*imaging::readFile(prefix.string() + ".png"));
        EXPECT_TRUE(image);
        return image ? *image : imaging::Image{};
    }

private:
    // Gives each picture its own file name, so a failed run cannot pick up the picture of an
    // earlier one.
    int m_renders = 0;
};

// Pixels hold red at shift 16, green at 8 and blue at 0.
int channel(std::uint32_t p, int shift) { return int((p >> shift) & 0xFF); }

TEST_F(MarkupTest, marksOnMissingPagesAreSkippedAndProgressCountsAllMarks)
{
    const auto three = textPDF("three.pdf", {{"One"}, {"Two"}, {"Three"}});
    std::vector<double> progress;
    const auto marked =
        syncWait(engine.addMarks({mark(PDFMark::Highlight{}, {0.1, 0.1, 0.3, 0.05}, kYellow),
                                  mark(PDFMark::Box{}, {0.1, 0.1, 0.3, 0.05}, kRed, 7)},
                                 three, std::nullopt, "Marked", [&](double f) { progress.push_back(f); }));
    EXPECT_EQ(marked, workspace() / "Marked.pdf");
    // Two marks share 0.9, so the one that is drawn gives 0.45. The mark for page index 7 is
    // skipped without a report of its own, but it still counts in the total.
    EXPECT_EQ(progress, (std::vector<double>{0.45, 1.0}));
    expectQpdfCheck(marked);
    EXPECT_EQ(toolAnnotations(marked, 1).size(), 1u);
    EXPECT_TRUE(toolAnnotations(marked, 2).empty());
    EXPECT_EQ(fileNamesIn(workspace()), std::vector<std::string>{"Marked.pdf"}) << "no drawing file stays";
    ASSERT_FALSE(stamps().empty());
    EXPECT_EQ(stamps().back().file, marked);
}

TEST_F(MarkupTest, eachKindIsAStandardAnnotationWithItsOwnAppearance)
{
    const auto page = textPDF("page.pdf", {{"Marked up text"}});
    const NormalizedRect frame{0.25, 0.5, 0.5, 0.125};  // 306 × 99 points at (153, 396) from the top
    struct Case {
        const char* name;
        PDFMark::Kind kind;
        Color color;
        std::string subtype;
        std::vector<double> wantColor;
        std::optional<double> wantOpacity;
        bool quads;
        std::optional<double> border;
    };
    // A highlight gets opacity 0.45 although its colour is opaque, while the line and box marks
    // take the colour's own alpha, as the 0.8 of the underline shows. Its green of 0.5 is expected
    // as 0.502, which is 128 / 255.
    const Case cases[] = {
        {"a note", PDFMark::Note{"Check this"}, kBlue, "/FreeText", {0, 0, 1}, std::nullopt, false, std::nullopt},
        {"an empty note", PDFMark::Note{""}, kBlue, "/FreeText", {0, 0, 1}, std::nullopt, false, std::nullopt},
        {"a highlight", PDFMark::Highlight{}, kYellow, "/Highlight", {1, 1, 0}, 0.45, true, std::nullopt},
        {"an underline", PDFMark::Underline{}, Color{0, 0.5, 0, 0.8}, "/Underline", {0, 0.502, 0}, 0.8, true,
         std::nullopt},
        {"a strike-through", PDFMark::Strikeout{}, kRed, "/StrikeOut", {1, 0, 0}, 1.0, true, std::nullopt},
        {"a box", PDFMark::Box{}, kRed, "/Square", {1, 0, 0}, 1.0, false, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto marked = syncWait(engine.addMarks({mark(c.kind, frame, c.color)}, page, std::nullopt, "Marked"));
        expectQpdfCheck(marked);
        const auto annotations = toolAnnotations(marked, 1);
        ASSERT_EQ(annotations.size(), 1u);
        const json& a = annotations[0];
        EXPECT_EQ(a.at("/Subtype"), c.subtype);
        ASSERT_EQ(a.at("/C").size(), c.wantColor.size());
        for (std::size_t i = 0; i < c.wantColor.size(); ++i)
            EXPECT_NEAR(a.at("/C")[i].get<double>(), c.wantColor[i], 1e-3);
        if (c.wantOpacity) {
            EXPECT_NEAR(a.at("/CA").get<double>(), *c.wantOpacity, 1e-6);
        } else {
            EXPECT_FALSE(a.contains("/CA")) << "a note's text stays opaque";
        }
        // Only the marks that belong to text, which are highlight, underline and strike-through,
        // carry quadrilaterals.
        EXPECT_EQ(a.contains("/QuadPoints"), c.quads);
        if (c.border) {
            EXPECT_NEAR(a.at("/BS").at("/W").get<double>(), *c.border, 1e-6);
            EXPECT_FALSE(a.contains("/IC")) << "the box is not filled";
        }
        EXPECT_TRUE(a.contains("/AP")) << "every reader can show it as it is";
        // The frame starts 396 points from the top and is 99 high, so counted from the bottom it
        // runs from 792 - 396 - 99 = 297 up to 396. Across, it runs from 153 to 153 + 306 = 459.
        const auto rect = a.at("/Rect");
        EXPECT_NEAR(rect[0].get<double>(), 153, 0.01);
        EXPECT_NEAR(rect[1].get<double>(), 297, 0.01);
        EXPECT_NEAR(rect[2].get<double>(), 459, 0.01);
        EXPECT_NEAR(rect[3].get<double>(), 396, 0.01);
        if (std::holds_alternative<PDFMark::Note>(c.kind)) {
            const std::string text = std::get<PDFMark::Note>(c.kind).text;
            if (text.empty()) {
                // An empty note may leave the key out or store an empty string; qpdf puts "u:"
                // before text strings, so that one reads as "u:".
                EXPECT_FALSE(a.contains("/Contents") && a.at("/Contents") != "u:");
            } else {
                EXPECT_EQ(a.at("/Contents"), "u:" + text);
            }
        }
        // The page's own text comes first and unchanged; a note's appearance
        // is read as text too.
        const std::string note = std::holds_alternative<PDFMark::Note>(c.kind) ? std::get<PDFMark::Note>(c.kind).text : "";
        EXPECT_EQ(toolPageText(marked, 1), note.empty() ? "Marked up text" : "Marked up text\n\n" + note);
        // Clears the output so that the next case asks for the same name in an empty place.
        std::filesystem::remove(marked);
    }
}

TEST_F(MarkupTest, theMarksShowWhereTheyWerePut)
{
    const auto page = textPDF("page.pdf", {{"Text"}});
    const auto marked = syncWait(engine.addMarks(
        {
            mark(PDFMark::Highlight{}, {0.1, 0.25, 0.3, 0.05}, kYellow),   // x 61…245, y 198…238
            mark(PDFMark::Box{}, {0.5, 0.25, 0.3, 0.1}, kRed),             // x 306…490, y 198…277
            mark(PDFMark::Underline{}, {0.1, 0.5, 0.3, 0.05}, kBlue),      // x 61…245, y 396…436
            mark(PDFMark::Note{"Note"}, {0.5, 0.5, 0.3, 0.1}, kBlue),      // x 306…490, y 396…475
        },
        page, std::nullopt, "Shown"));
    const imaging::Image image = rendered(marked);
    ASSERT_EQ(image.width, 612);
    ASSERT_EQ(image.height, 792);
    // The highlight is yellow at 0.45 over the white page: blue 255 × 0.55.
    const std::uint32_t highlighted = image.at(150, 218);
    EXPECT_GT(channel(highlighted, 16), 240);
    EXPECT_GT(channel(highlighted, 8), 240);
    EXPECT_NEAR(channel(highlighted, 0), 140, 15) << std::hex << highlighted;
    // The box is a red outline with a clear inside.
    EXPECT_GT(channel(image.at(307, 240), 16), 200);
    EXPECT_LT(channel(image.at(307, 240), 8), 80);
    EXPECT_EQ(image.at(400, 240) & 0xFFFFFF, 0xFFFFFFu) << "nothing inside the box";
    // The underline runs along the bottom, not the middle.
    EXPECT_GT(channel(image.at(150, 432), 0), 200);
    EXPECT_LT(channel(image.at(150, 432), 16), 80);
    EXPECT_EQ(image.at(150, 416) & 0xFFFFFF, 0xFFFFFFu);
    // The note has a pale blue background with dark text.
    const std::uint32_t background = image.at(480, 470);
    EXPECT_GT(channel(background, 0), 230);
    EXPECT_LT(channel(background, 16), 230);
    EXPECT_GT(channel(background, 16), 150) << "a translucent background";
    // Counts dark pixels in the top left corner of the note. Blue has to be low as well as red, or
    // strong blue from the mark's own colour would pass for text.
    int dark = 0;
    for (int y = 396; y < 416; ++y)
        for (int x = 306; x < 350; ++x)
            dark += channel(image.at(x, y), 16) < 80 && channel(image.at(x, y), 0) < 80;
    EXPECT_GT(dark, 10) << "the note's text is drawn";
    // Outside the marks the page stays white.
    EXPECT_EQ(image.at(550, 700) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(MarkupTest, onATurnedPageTheMarkIsWhereTheUserSawIt)
{
    const auto turned = textPDF("turned.pdf", {{"Turned", {612, 792}, 90}});
    const NormalizedRect frame{0.1, 0.2, 0.3, 0.1};
    const auto marked = syncWait(engine.addMarks({mark(PDFMark::Underline{}, frame, kRed)}, turned, std::nullopt,
                                                 "Turned marks"));
    auto document = PDFEngine::openDocument(marked, std::nullopt);
    const auto annotations = document->page(0)->annotations();
    ASSERT_EQ(annotations.size(), 1u);
    // Mapping the stored rectangle back through the page's rotation must give the frame that was
    // asked for.
    const NormalizedRect back = PDFGeometry::normalizedRect(annotations[0].rect, *document->page(0));
    EXPECT_NEAR(back.x, frame.x, 1e-6);
    EXPECT_NEAR(back.y, frame.y, 1e-6);
    EXPECT_NEAR(back.width, frame.width, 1e-6);
    EXPECT_NEAR(back.height, frame.height, 1e-6);

    // Displayed 792 × 612: the mark spans x 79…317, y 122…184, and its line
    // runs along the bottom as the user sees it.
    const imaging::Image image = rendered(marked);
    ASSERT_EQ(image.width, 792);
    ASSERT_EQ(image.height, 612);
    // The frame ends at y 183.6, so row 179 meets the line. The page's own bottom edge is shown on
    // the left after a turn of 90, so a line placed without regard to the rotation would run up
    // near x 81.
    EXPECT_GT(channel(image.at(200, 179), 16), 200);
    EXPECT_LT(channel(image.at(200, 179), 8), 80);
    EXPECT_EQ(image.at(200, 150) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image.at(81, 150) & 0xFFFFFF, 0xFFFFFFu) << "no line up the side";
}

TEST_F(MarkupTest, existingAnnotationsAndTextStay)
{
    const auto source = textPDF("annotated.pdf", {{"Keep this text"}});
    {
        // The document is written back over its source and closed at the end of this block, before
        // the engine opens the same file.
        auto document = PDFEngine::openDocument(source, std::nullopt);
        pdfdoc::NewAnnotation old;
        old.subtype = "Text";
        old.rect = {20, 20, 20, 20};
        old.contents = "Earlier note";
        document->page(0)->addAnnotation(old);
        ASSERT_TRUE(document->write(source));
    }
    const auto marked = syncWait(engine.addMarks({mark(PDFMark::Strikeout{}, {0.1, 0.1, 0.3, 0.05}),
                                                  mark(PDFMark::Box{}, {0.1, 0.1, 0.3, 0.05})},
                                                 source, std::nullopt, "More"));
    const auto annotations = toolAnnotations(marked, 1);
    // The order in the array is the drawing order, so the old note has to stay first and the new
    // marks follow in the order they were passed.
    ASSERT_EQ(annotations.size(), 3u);
    EXPECT_EQ(annotations[0].at("/Subtype"), "/Text");
    EXPECT_EQ(annotations[0].at("/Contents"), "u:Earlier note");
    EXPECT_EQ(annotations[1].at("/Subtype"), "/StrikeOut");
    EXPECT_EQ(annotations[2].at("/Subtype"), "/Square") << "later marks lie above earlier ones";
    EXPECT_EQ(toolPageText(marked, 1), "Keep this text");
}

TEST_F(MarkupTest, failures)
{
    const auto page = textPDF("page.pdf", {{"Text"}});
    const auto locked = file("locked.pdf");
    fx::writeEncryptedCopy(page, locked, "user", "owner");
    const std::vector<PDFMark> one = {mark(PDFMark::Box{}, {0.1, 0.1, 0.2, 0.2})};
    // An empty list of marks is reported with the same code as an empty page selection.
    EXPECT_EQ(failureOf([&] { syncWait(engine.addMarks({}, page, std::nullopt, "Empty")); })->code(),
              PDFEngineError::emptyPageSelection);
    EXPECT_EQ(*failureOf([&] { syncWait(engine.addMarks(one, locked, std::nullopt, "Locked")); }),
              PDFEngineFailure(PDFEngineError::documentIsLocked, locked));
    EXPECT_EQ(*failureOf([&] { syncWait(engine.addMarks({}, file("missing.pdf"), std::nullopt, "Missing")); }),
              PDFEngineFailure(PDFEngineError::cannotOpenDocument, file("missing.pdf")))
        << "the document is opened before the marks are looked at";
    // Cancelled before the engine is awaited, so the call must stop before it creates its output.
    EXPECT_THROW(syncWait(concurrency::taskFrom([&]() -> Task<void> {
                     (co_await concurrency::currentCancellation()).cancel();
                     co_await engine.addMarks(one, page, std::nullopt, "Cancelled");
                 })),
                 concurrency::CancellationError);
    // Covers the three failures above as well: none of them may leave a file either.
    EXPECT_EQ(fileNamesIn(workspace()), std::vector<std::string>{}) << "a cancelled task writes nothing";

    // The same locked file succeeds once its user password is given, and the result is read back
    // with that password.
    const auto opened = syncWait(engine.addMarks(one, locked, "user", "Unlocked"));
    EXPECT_EQ(toolAnnotations(opened, 1, "user").size(), 1u) << "under the source's protection";
}

}  // namespace
}  // namespace quillo::pdf::test
