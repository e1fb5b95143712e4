/*
 * Exercises form filling, flattening and field placement, and judges the resulting files largely
 * with outside tools instead of the code that wrote them. The value tests work on structs in
 * memory; the fixture tests make a source PDF, list its fields into a FormFilling, run an engine
 * operation to its end with syncWait and inspect the file it returns. Flattening draws answers by
 * walking the fields listed in the filling, so they have to be read from the form first. Outputs
 * share one workspace per test, so the file names found there also tell which intermediate copies
 * remained.
 */
#include "platform/graphics/Canvas.h"
#include "quillo/pdf/engine/FormFilling.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageScope.h"
#include "quillo/pdf/engine/Stamps.h"
#include "quillo/pdf/forms/PDFFormField.h"

#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"
#include "quillo/pdf/objects/PDFFormWriter.h"
#include "quillo/pdf/forms/PDFFormFiller.h"
#include "quillo/pdf/forms/PlatformResaver.h"
#include "platform/pdf/Document.h"
#include "tests/quillo/pdf/engine/EngineTestSupport.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/quillo/pdf/engine/ProducedPDFs.h"
#include "tests/quillo/pdf/forms/FormFixtures.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"
#include "tests/support/Tools.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace quillo::pdf::test {
namespace {

namespace fx = quillo::test::pdf;
using concurrency::syncWait;
using Shape = FormFieldStyle::Shape;

// Sets the members that nearly every test cares about; the others are changed on the returned
// copy.
FormFieldStyle style(Shape shape, std::string name, std::string defaultValue = {})
{
    FormFieldStyle s(shape, 1, false);
    s.name = std::move(name);
    s.defaultValue = std::move(defaultValue);
    return s;
}

// Makes a field as a reader would report it. The frame is the same for all of them, so tests that
// use this helper tell fields apart by id, name, kind, page and on-state, not by position.
PDFFormField field(std::string id, std::string name, PDFFormField::Kind kind, std::int64_t page = 0,
                   std::string value = {}, std::string onState = {})
{
    PDFFormField f;
    f.id = std::move(id);
    f.name = std::move(name);
    f.kind = kind;
    f.pageIndex = page;
    // Fractions of the displayed page, not points: on a 612 by 792 page this box is 183.6 wide and
    // 39.6 high.
    f.frame = {0.1, 0.1, 0.3, 0.05};
    f.value = std::move(value);
    f.onState = std::move(onState);
    return f;
}

class FormOperationsTest : public EngineTest {
protected:
    std::filesystem::path sampleForm() { return writeSampleForm(file("form.pdf")); }

    // The password serves only to list the fields and is not kept in the filling, so a caller with
    // an encrypted form has to pass it to fillForm again.
    FormFilling answers(const std::filesystem::path& form, const std::optional<std::string>& password = {})
    {
        FormFilling filling;
        filling.text = {{"name", "Ada Lovelace"}, {"colour", "Green"}};
        // A button answer gives the on-state to select, not a label or a flag; it reads back from
        // the file as the PDF name /Yes or /M.
        filling.buttons = {{"agree", "Yes"}, {"size", "M"}};
        filling.fields = PDFEngine::formFields(form, password);
        return filling;
    }
};

// Pins the mapping from a builder style to the kind of widget the form writer takes. Kinds are
// compared whole, so a row also fixes the flags that its title does not mention.
TEST(FormValuesTest, builderShapesBecomeWriterKinds)
{
    using Spec = FormWidgetSpec;
    // Both helpers take the style by value and return the changed copy, so that a row of the table
    // can adjust one member in place.
    auto withLimit = [](FormFieldStyle s, std::optional<std::int64_t> limit) {
        s.maxLength = limit;
        return s;
    };
    auto withExport = [](FormFieldStyle s, std::string exportValue) {
        s.exportValue = std::move(exportValue);
        return s;
    };
    FormFieldStyle dropdown = style(Shape::dropdown, "d");
    dropdown.options = {"Red", "Green"};
    struct Case {
        const char* name;
        FormFieldStyle style;
        Spec::Kind want;
    };
    // A check box compares its default with "Yes" in exact case. A radio starts selected when its
    // default equals its export value, and an empty export counts as "Option": default "Option"
    // with export "" is selected, default "a" with export "b" is not. A date without a limit gets
    // 10 characters, one with a limit of 6 keeps it.
    const Case cases[] = {
        {"text keeps its limit", withLimit(style(Shape::text, "t"), 12), Spec::Text{false, 12, false}},
        {"multi-line text", style(Shape::multiline, "m"), Spec::Text{true, std::nullopt, false}},
        {"\"Yes\" starts checked", style(Shape::checkbox, "c", "Yes"), Spec::Checkbox{true}},
        {"\"yes\" does not", style(Shape::checkbox, "c", "yes"), Spec::Checkbox{false}},
        {"an empty export is Option", withExport(style(Shape::radio, "r", "Option"), ""), Spec::Radio{"Option", true}},
        {"a radio selected by its export", withExport(style(Shape::radio, "r", "b"), "b"), Spec::Radio{"b", true}},
        {"a radio not selected", withExport(style(Shape::radio, "r", "a"), "b"), Spec::Radio{"b", false}},
        {"drop-downs are fixed lists", dropdown, Spec::Choice{{"Red", "Green"}, false, false}},
        {"dates take 10 characters", style(Shape::date, "d"), Spec::Text{false, 10, false}},
        {"unless they have a limit", withLimit(style(Shape::date, "d"), 6), Spec::Text{false, 6, false}},
        {"signatures", style(Shape::signature, "s"), Spec::Signature{}},
    };
    for (const auto& c : cases) {
        // Failures inside the loop then carry the title of their row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(widgetKind(c.style), c.want);
    }
}

// The widget's rectangle is the one passed to widgetSpec. The placed frame is in page fractions,
// and its 0.1 to 0.4 must not show up in the spec.
TEST(FormValuesTest, placedFieldsCarryTheirStyleIntoTheirWidget)
{
    FormFieldStyle rtl = style(Shape::text, "name", "default");
    rtl.label = "Name";
    rtl.required = true;
    rtl.fontSize = 11;
    rtl.isRTL = true;
    rtl.drawsBox = false;
    const PlacedFormField placed{2, {0.1, 0.2, 0.3, 0.4}, rtl};
    const FormWidgetSpec spec = placed.widgetSpec({10, 20, 30, 40});
    EXPECT_EQ(spec.name, "name");
    EXPECT_EQ(spec.label, "Name");
    EXPECT_EQ(spec.pageIndex, 2);
    EXPECT_EQ(spec.rect, (graphics::Rect{10, 20, 30, 40}));
    EXPECT_EQ(spec.value, "default");
    EXPECT_TRUE(spec.required);
    EXPECT_FALSE(spec.readOnly);
    EXPECT_EQ(spec.fontSize, 11);
    EXPECT_EQ(spec.alignment, 2) << "right-to-left text is right-aligned";
    EXPECT_FALSE(spec.drawsBox);

    // Only the direction differs from the first field, so nothing else can explain the alignment
    // going from 2 to 0.
    PlacedFormField ltr = placed;
    ltr.style.isRTL = false;
    EXPECT_EQ(ltr.widgetSpec({}).alignment, 0);

    // Equal fields hash alike, a negative zero like zero.
    PlacedFormField zero{0, {0, 0.5, 0.2, 0.1}, rtl};
    // 0.0 and -0.0 compare equal but differ in their sign bit, so a hash over the raw bits would
    // break the rule that equal keys have equal hashes, and an unordered container could miss the
    // field.
    PlacedFormField negativeZero{0, {-0.0, 0.5, 0.2, 0.1}, rtl};
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(std::hash<PlacedFormField>{}(zero), std::hash<PlacedFormField>{}(negativeZero));
    EXPECT_NE(zero, ltr);
}

// Checks that answers(page) returns, in the order of the fields, one entry for each field that has
// something to draw on that page.
TEST(FormValuesTest, answersDrawOnlyWhatWasGivenForThePage)
{
    using Kind = PDFFormField::Kind;
    FormFilling filling;
    filling.text = {{"name", "Ada"}, {"blank", "   "}};
    filling.buttons = {{"size", "M"}, {"size", "S"}, {"agree", ""}, {"ok", "Yes"}, {"pet", "Dog"}};
    // The first key is a field's id, the second that same field's name. Getting {1, 2, 3} back
    // proves the lookup by id; {9} would reveal a lookup by name.
    filling.signatures = {{"sig-id", {1, 2, 3}}, {"signature", {9}}};
    // Fields stand here for one rule or another: 4 has no answer and a value of white space only,
    // so it draws nothing; 5 and 6 share the name "size", and only 6 has the on-state M; 10 is a
    // push button and yields nothing; 8, 12 and 13 sit on page 1 and must stay out of the list for
    // page 0.
    filling.fields = {
        field("1", "name", Kind::text),
        field("2", "blank", Kind::text, 0, "kept"),
        field("3", "city", Kind::text, 0, "Paris"),
        field("4", "empty", Kind::multilineText, 0, " \n "),
        field("5", "size", Kind::radio, 0, {}, "S"),
        field("6", "size", Kind::radio, 0, {}, "M"),
        field("7", "agree", Kind::checkbox, 0, {}, "Yes"),
        field("8", "ok", Kind::checkbox, 1, {}, "Yes"),
        field("sig-id", "signature", Kind::signature),
        field("10", "push", Kind::button),
        field("11", "colour", Kind::dropdown, 0, "Red"),
        field("12", "pet", Kind::checkbox, 1, {}, "Cat"),
        field("13", "pet", Kind::checkbox, 1, {}, "Dog"),
    };
    const auto page0 = filling.answers(0);
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& a : page0)
        got.emplace_back(a.field.id, a.value);
    // A blank answer is drawn as nothing (not the current value); a field
    // without an answer keeps its own value; the first "size" answer wins;
    // an empty check-box state draws nothing; signatures go by id.
    const std::vector<std::pair<std::string, std::string>> want = {
        {"1", "Ada"}, {"3", "Paris"}, {"6", "M"}, {"sig-id", ""}, {"11", "Red"}};
    EXPECT_EQ(got, want);
    // A wrong count has to stop the test here, since the next lines index the vector.
    ASSERT_EQ(page0.size(), 5u);
    EXPECT_EQ(page0[3].image, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(page0[0].image);
    // Of check boxes that share a name, only the one whose on-state is the
    // answer is ticked.
    const auto page1 = filling.answers(1);
    ASSERT_EQ(page1.size(), 2u);
    EXPECT_EQ(page1[0].field.id, "8");
    EXPECT_EQ(page1[1].field.id, "13");
    // A page without fields gives an empty list, not an error.
    EXPECT_TRUE(filling.answers(2).empty());
    EXPECT_FALSE(filling.isEmpty());
    EXPECT_TRUE(FormFilling{}.isEmpty());
}

// Contrasts the two readers: formFields reports a locked document as an engine failure, whereas
// hasFormFields says false for a locked or missing file. A caller of hasFormFields therefore
// cannot tell a locked form from a document that has no form.
TEST_F(FormOperationsTest, readersListFieldsAndNeverFailToAnswer)
{
    const auto form = sampleForm();
    const auto encrypted = writeEncryptedSampleForm(file("locked.pdf"));
    const auto plain = textPDF("plain.pdf", {{"No form here"}});
    EXPECT_EQ(PDFEngine::formFields(form, std::nullopt).size(), 10u);
    EXPECT_EQ(PDFEngine::formFields(encrypted, "user").size(), 10u);
    EXPECT_EQ(failureOf([&] { PDFEngine::formFields(encrypted, std::nullopt); })->code(),
              PDFEngineError::documentIsLocked);

    struct Case {
        const char* name;
        std::filesystem::path file;
        std::optional<std::string> password;
        bool want;
    };
    const Case cases[] = {
        {"a form", form, std::nullopt, true},
        {"an encrypted form with its password", encrypted, "user", true},
        {"an encrypted form without", encrypted, std::nullopt, false},
        {"a document without form", plain, std::nullopt, false},
        {"a missing file", file("missing.pdf"), std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PDFEngine::hasFormFields(c.file, c.password), c.want);
    }
}

TEST_F(FormOperationsTest, fillingUpdatesACopyOfTheFormInPlace)
{
    const auto form = sampleForm();
    // Kept for two checks: the input must still equal these bytes, and the output must begin with
    // them, because an incremental update of a PDF appends to the file and leaves what is there
    // alone.
    const auto before = foundation::files::readFile(form);
    // The fourth argument asks for flattening; the last is the wanted file name without its
    // extension.
    const auto filled = syncWait(engine.fillForm(form, answers(form), std::nullopt, false, "Filled"));
    EXPECT_EQ(filled, workspace() / "Filled.pdf");
    EXPECT_EQ(fileNamesIn(workspace()), std::vector<std::string>{"Filled.pdf"}) << "the -filling copy was moved";
    EXPECT_EQ(foundation::files::readFile(form), before) << "the input is never changed";
    EXPECT_EQ(qpdfCheck(filled), "");
    // The very file, updated: its first bytes are the original's.
    EXPECT_EQ(foundation::files::readFile(filled).substr(0, before.size()), before);

    const auto json = acroForm(filled);
    EXPECT_EQ(json.value("name"), "Ada Lovelace");
    EXPECT_EQ(json.value("colour"), "Green");
    // The appearance state picks the picture that a viewer draws for the box, so a box with only
    // its value changed would still look unticked.
    EXPECT_EQ(json.appearanceState("agree"), "/Yes");
    // Button values are PDF names and read back with their slash, text values without one: the
    // answer M becomes /M, while Green stays Green.
    EXPECT_EQ(json.value("size"), "/M");
    EXPECT_EQ(pdfinfoForm(filled), "AcroForm");
    // More than one stamp may be asked for during a filling. What counts is that the last one
    // names the final file and not the working copy that was moved there.
    ASSERT_FALSE(stamps().empty());
    EXPECT_EQ(stamps().back().file, filled);
}

// Flattening turns widgets into page content, so the checks swap sides: the tools and the engine's
// own reader must find no form, while the answers must turn up in the extracted text.
TEST_F(FormOperationsTest, flatteningLeavesNoFormAndShowsTheAnswers)
{
    const auto form = sampleForm();
    FormFilling filling = answers(form);
    const auto flat = syncWait(engine.fillForm(form, filling, std::nullopt, true, "Flat"));
    EXPECT_EQ(flat, workspace() / "Flat.pdf");
    EXPECT_EQ(fileNamesIn(workspace()), std::vector<std::string>{"Flat.pdf"})
        << "neither the -filling nor the -flat copy stays";
    EXPECT_EQ(qpdfCheck(flat), "");
    EXPECT_EQ(pdfinfoForm(flat), "none");
    EXPECT_FALSE(acroForm(flat).hasForm);
    EXPECT_TRUE(PDFEngine::formFields(flat, std::nullopt).empty());
    const std::string text = pdfText(flat);
    // "Full name" is not among the answers. It has to come through from the source, so the loop
    // also catches a flattening that keeps the drawn answers and loses the rest.
    for (const char* shown : {"Ada Lovelace", "Green", "Full name"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << " in " << text;
    const auto pages = toolPages(flat);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].rotation, 0);
}

// Answers are drawn only on their own pages: a page whose field was left
// blank and a page without fields keep their content and their rotation.
TEST_F(FormOperationsTest, flatteningDrawsOnlyThePagesWithAnswers)
{
    const auto base = textPDF("three.pdf", {fx::FixturePage("Answered page"), fx::FixturePage("Blank page"),
                                            fx::FixturePage("Turned page", {612, 792}, 90)});
    // Two fields at the same place on pages 0 and 1; page 2, the turned one, gets none.
    const auto form = syncWait(engine.addFormFields({{0, {0.1, 0.3, 0.4, 0.05}, style(Shape::text, "given")},
                                                     {1, {0.1, 0.3, 0.4, 0.05}, style(Shape::text, "blank")}},
                                                    base, std::nullopt, "Three fields"));
    FormFilling filling;
    filling.fields = PDFEngine::formFields(form, std::nullopt);
    // "blank" is listed as a field but has neither an answer nor a value of its own, so page 1 has
    // nothing to draw, just like page 2.
    filling.text["given"] = "Ada Lovelace";
    const auto flat = syncWait(engine.fillForm(form, filling, std::nullopt, true, "Flat three"));
    EXPECT_EQ(qpdfCheck(flat), "");
    EXPECT_EQ(pdfinfoForm(flat), "none");
    EXPECT_TRUE(PDFEngine::formFields(flat, std::nullopt).empty());
    struct Page {
        const char* name;
        std::string text;
        int rotation;
    };
    const Page wanted[] = {
        {"answered", "Ada Lovelace", 0},
        {"blank field, kept", "Blank page", 0},
        {"no field, kept turned", "Turned page", 90},
    };
    const auto pages = toolPages(flat);
    ASSERT_EQ(pages.size(), std::size(wanted));
    for (std::size_t i = 0; i < std::size(wanted); ++i) {
        SCOPED_TRACE(wanted[i].name);
        // toolPageText counts pages from 1, while both arrays count from 0.
        EXPECT_NE(toolPageText(flat, static_cast<int>(i) + 1).find(wanted[i].text), std::string::npos);
        EXPECT_EQ(pages[i].rotation, wanted[i].rotation);
    }
}

// What a flattened page holds besides its answers, as outside tools see it.
struct PageHeld {
    int rotation = 0;
    graphics::Size shown;  // the displayed size
    std::vector<std::string> annotations;  // subtypes of the annotations other than widgets, in order
    std::string text;
};

// Takes stock of a file so that lists made before and after flattening can be compared page by
// page. Rotation, size and text come from the tools, the annotations from pdfdoc::Document; a
// document or page that it cannot open leaves the annotation list empty.
std::vector<PageHeld> pagesHeld(const std::filesystem::path& file)
{
    std::vector<PageHeld> out;
    const auto document = pdfdoc::Document::open(file);
    const auto pages = toolPages(file);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        PageHeld held;
        held.rotation = pages[i].rotation;
        // The tool gives the size before rotation, whereas field frames refer to the page as
        // displayed. A 612 by 792 page turned by 90 or 270 degrees is shown as 792 by 612; at 180
        // the remainder is 0 and the sides keep their order.
        held.shown = pages[i].rotation % 180 ? graphics::Size{pages[i].size.height, pages[i].size.width} : pages[i].size;
        // Widgets are left out because flattening is meant to remove them; whatever else is in the
        // list must be the same afterwards.
        if (const auto page = document ? document->page(static_cast<int>(i)) : std::nullopt)
            for (const auto& annotation : page->annotations())
                if (annotation.subtype != "Widget")
                    held.annotations.push_back(annotation.subtype);
        held.text = toolPageText(file, static_cast<int>(i) + 1);
        out.push_back(std::move(held));
    }
    return out;
}

// The share of dark pixels of a grey render inside a rectangle of the
// displayed page given as fractions of it.
double darkShare(const std::vector<std::uint8_t>& grey, int width, int height, const graphics::Rect& frame)
{
    // Clamping keeps a frame that reaches past the page from indexing outside the buffer. The
    // casts drop fractions: in a render 306 pixels wide, a frame from 0.1 to 0.15 gives 30 and 45,
    // which covers columns 30 to 44 because the end is exclusive.
    const int x0 = std::clamp(static_cast<int>(frame.x * width), 0, width);
    const int x1 = std::clamp(static_cast<int>((frame.x + frame.width) * width), 0, width);
    const int y0 = std::clamp(static_cast<int>(frame.y * height), 0, height);
    const int y1 = std::clamp(static_cast<int>((frame.y + frame.height) * height), 0, height);
    int dark = 0, all = 0;
    // Rows follow one another without padding, so a pixel's index is y * width + x. Grey values
    // below 128, the middle of the range, count as dark.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all)
            dark += grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] < 128;
    // An empty rectangle gives 0 instead of a division by zero, so a check that expects ink fails
    // on it and does not pass by accident.
    return all ? double(dark) / all : 0;
}

// A form flattens the same way whoever made it: each answer is drawn inside
// its field's rectangle, nothing of the form is left, and every page keeps
// its content, its links and other annotations and its rotation; outside the
// fields the first page looks as the form's own page without its widgets.
TEST_F(FormOperationsTest, flatteningKeepsWhatEveryProducersPagesHold)
{
    // The producers and mutool are looked for before anything is built. Without them the cases
    // cannot be made, and the test is skipped, not failed.
    if (const std::string missing = missingProducers(); !missing.empty())
        GTEST_SKIP() << missing;
    if (!quillo::test::haveTool("mutool"))
        GTEST_SKIP() << "mutool is not installed";
    const auto run = [](std::vector<std::string> argv) {
        const auto result = quillo::test::runTool(argv);
        EXPECT_EQ(result.exitCode, 0) << argv.front();
    };

    // Our own writer's fields on an upright page, a page turned 270 degrees
    // whose media box does not start at the origin, and a page without fields.
    const auto base = textPDF("ours-base.pdf", {fx::FixturePage("Upright page"),
                                                fx::FixturePage("Turned page", {612, 792}, 270, graphics::Rect{40, 90, 500, 700}),
                                                fx::FixturePage("Plain page", {612, 792}, 90)});
    // Frames are fractions of the page as displayed, so on the page turned by 270 degrees the
    // width of 0.6 is measured along the height of the unrotated page.
    const auto ours = syncWait(engine.addFormFields({{0, {0.1, 0.3, 0.5, 0.05}, style(Shape::text, "given")},
                                                     {0, {0.1, 0.5, 0.05, 0.04}, style(Shape::checkbox, "agree")},
                                                     {1, {0.2, 0.6, 0.6, 0.06}, style(Shape::text, "turned")}},
                                                    base, std::nullopt, "Ours"));
    // pdfLaTeX's hyperref form with a link, kept in object streams.
    const auto latex = latexPDF(home(), "hyperref",
                                "",
                                "Visit \\href{https://example.org/form}{our site}.\\par\\vspace{1cm}"
                                "\\begin{Form}\\TextField[name=given,width=6cm,height=0.8cm]{Name}\\par\\vspace{1cm}"
                                "\\CheckBox[name=agree,width=0.6cm,height=0.6cm]{Agree}\\end{Form}"
                                "\\newpage Second page with \\href{https://example.org/more}{another link}.");
    // qpdf's turn of that form's first page, in a file of object streams.
    const auto turned = file("qpdf-turned.pdf");
    // The plus sign adds to the rotation the page already has, and ":1" limits it to page 1, so
    // the second page of the same file stays upright.
    run({"qpdf", "--rotate=+90:1", "--object-streams=generate", latex.string(), turned.string()});
    // mutool's rewrite of our form, its objects renumbered and compressed.
    const auto cleaned = file("mutool-clean.pdf");
    run({"mutool", "clean", "-gggg", "-z", ours.string(), cleaned.string()});

    struct Case {
        const char* name;
        std::filesystem::path form;
    };
    const Case cases[] = {
        {"our writer", ours},
        {"pdfLaTeX hyperref", latex},
        {"qpdf turned, object streams", turned},
        {"mutool clean", cleaned},
    };
    // Keeps the outputs of the cases apart, from "Flat 1" to "Flat 4", and their bare copies
    // likewise.
    int ordinal = 0;
    int links = 0, turnedFields = 0;  // what the table holds, so that it checks something
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++ordinal;
        FormFilling filling;
        filling.fields = PDFEngine::formFields(c.form, std::nullopt);
        // With an empty list the loops over the fields would pass without checking anything.
        ASSERT_FALSE(filling.fields.empty());
        // A word of its own for every text field, and every box ticked.
        std::map<std::string, std::string> wordOf;
        for (const PDFFormField& field : filling.fields) {
            // A name can occur more than once in the list when fields share it; the first
            // occurrence fixes the word, and the others reuse it.
            if (field.kind == PDFFormField::Kind::text && !wordOf.count(field.name)) {
                // The right side of an assignment is evaluated first since C++17, so the size is
                // read before the new key goes in: the first field gets AnswerA, the second
                // AnswerB. The word has no space because it is later compared with single words
                // from the page.
                wordOf[field.name] = "Answer" + std::string(1, static_cast<char>('A' + wordOf.size()));
                filling.text[field.name] = wordOf[field.name];
            } else if (field.kind == PDFFormField::Kind::checkbox) {
                // The on-state is read from the field, since it differs between producers; a fixed
                // "Yes" would leave a box unticked whose on-state has another name.
                filling.buttons.push_back({field.name, field.onState});
            }
        }
        ASSERT_FALSE(wordOf.empty());
        const auto before = pagesHeld(c.form);
        const auto flat = syncWait(engine.fillForm(c.form, filling, std::nullopt, true, "Flat " + std::to_string(ordinal)));

        EXPECT_EQ(qpdfCheck(flat), "");
        EXPECT_EQ(pdfinfoForm(flat), "none");
        EXPECT_TRUE(PDFEngine::formFields(flat, std::nullopt).empty());
        const auto after = pagesHeld(flat);
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i + 1));
            EXPECT_EQ(after[i].rotation, before[i].rotation);
            links += static_cast<int>(std::count(before[i].annotations.begin(), before[i].annotations.end(), "Link"));
            EXPECT_EQ(after[i].annotations, before[i].annotations) << "links and other annotations stay";
            // The page's own text comes first and stays whole.
            const std::string own = before[i].text.substr(0, before[i].text.find('\n'));
            // Only the first line of the source page is looked for, anywhere in the new text,
            // since the drawn answers may change what is extracted after it. For a text without a
            // line break find gives npos, and substr then takes the whole of it.
            EXPECT_NE(after[i].text.find(own), std::string::npos) << own << " in " << after[i].text;
        }

        // Every answer is read where its field was.
        for (const PDFFormField& field : filling.fields) {
            if (field.kind != PDFFormField::Kind::text)
                continue;
            const graphics::Size shown = after[static_cast<std::size_t>(field.pageIndex)].shown;
            // Adds 1 when the field's page is turned. The total is checked after the loop over the
            // cases.
            turnedFields += after[static_cast<std::size_t>(field.pageIndex)].rotation != 0;
            // Turns the fractions into points of the displayed page, the space in which the word
            // boxes are compared. A frame at 0.1 on a page shown 792 wide starts at 79.2.
            const graphics::Rect place{field.frame.x * shown.width, field.frame.y * shown.height,
                                       field.frame.width * shown.width, field.frame.height * shown.height};
            bool found = false;
            // A word counts when its centre lies in the field, with one point to spare on each
            // side. Using the centre lets a word's box stick out a little without harm. Once found
            // is true, later words cannot reset it.
            for (const ToolWord& word : toolWords(flat, static_cast<int>(field.pageIndex) + 1))
                found = found
                    || (word.text == wordOf[field.name] && word.box.midX() >= place.minX() - 1
                        && word.box.midX() <= place.maxX() + 1 && word.box.midY() >= place.minY() - 1
                        && word.box.midY() <= place.maxY() + 1);
            EXPECT_TRUE(found) << field.name << " answered " << wordOf[field.name] << " inside its field";
        }

        // The first page: ticks inside the boxes, and as the form's page
        // without its widgets everywhere outside the fields.
        const auto bare = file("bare " + std::to_string(ordinal) + ".pdf");
        // removeForm works on the file it is given, so the form is copied first and stays as it
        // was. The copy serves as reference: the page with its widgets gone and nothing drawn in
        // their place.
        std::filesystem::copy_file(c.form, bare, std::filesystem::copy_options::overwrite_existing);
        PDFFormFiller::removeForm(bare, {&PlatformResaver::shared(), std::nullopt});
        // At 36 dpi a pixel is two points wide, so a 612 by 792 page becomes 306 by 396 pixels.
        constexpr int kDpi = 36;
        const auto flatRender = toolGreyRender(flat, kDpi);
        const auto bareRender = toolGreyRender(bare, kDpi);
        ASSERT_EQ(flatRender.size(), bareRender.size());
        // The render is plain grey bytes without dimensions: the width follows from the page size,
        // the height from the number of bytes. std::max avoids a division by zero when the width
        // rounds to 0, and the assertion below stops the test when the width does not divide the
        // buffer evenly, as every index after it would be off.
        const int width = static_cast<int>(std::lround(after[0].shown.width * kDpi / 72));
        const int height = static_cast<int>(flatRender.size()) / std::max(width, 1);
        ASSERT_EQ(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), flatRender.size());
        // Marks the pixels where the two renders are allowed to differ.
        std::vector<bool> inField(flatRender.size(), false);
        for (const PDFFormField& field : filling.fields) {
            if (field.pageIndex != 0)
                continue;
            if (field.kind == PDFFormField::Kind::checkbox) {
                EXPECT_GT(darkShare(flatRender, width, height, field.frame), 0.05) << field.name << " is ticked";
            }
            // Two pixels more on each side, four points at this resolution, take in outlines and
            // smoothed edges that reach just past the frame. The widened range can leave the page,
            // which is why the loops below clip it.
            const int x0 = static_cast<int>(field.frame.x * width) - 2;
            const int x1 = static_cast<int>((field.frame.x + field.frame.width) * width) + 2;
            const int y0 = static_cast<int>(field.frame.y * height) - 2;
            const int y1 = static_cast<int>((field.frame.y + field.frame.height) * height) + 2;
            for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
                for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
                    inField[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = true;
        }
        // Differences of up to 8 grey levels are let pass, so slight changes in edge smoothing do
        // not count while a lost line or letter does. Not a single pixel may exceed that.
        int differing = 0;
        for (std::size_t p = 0; p < flatRender.size(); ++p)
            differing += !inField[p] && std::abs(int(flatRender[p]) - int(bareRender[p])) > 8;
        EXPECT_EQ(differing, 0) << "pixels outside the fields changed";
    }
    // The LaTeX form has a link on each of its two pages, and qpdf's copy of it has the same two,
    // which makes 4. Turned text fields are "turned" in our form and in mutool's rewrite, and
    // "given" on the page that qpdf rotated, which makes 3. Smaller totals would mean that the
    // comparisons above had nothing to compare.
    EXPECT_GE(links, 4);
    EXPECT_GE(turnedFields, 3);
}

// The call asks for no flattening, yet the result has no form: a drawn signature ends up as an
// image in the page content, and the form goes with it.
TEST_F(FormOperationsTest, aDrawnSignatureFlattensEvenWhenNotAsked)
{
    // A form with one signature field.
    PdfBuilder b = PdfBuilder::basic();
    const auto base = file("base.pdf");
    writeFile(base, b.build("/Root 1 0 R"));
    const auto signable =
        syncWait(engine.addFormFields({{0, {0.1, 0.1, 0.4, 0.1}, style(Shape::signature, "sign_here")}}, base,
                                      std::nullopt, "Signable"));
    FormFilling filling;
    filling.fields = PDFEngine::formFields(signable, std::nullopt);
    ASSERT_EQ(filling.fields.size(), 1u);
    ASSERT_EQ(filling.fields[0].kind, PDFFormField::Kind::signature);
    // The key is the id that the reader gave the field. The name "sign_here" would match nothing,
    // because signatures are looked up by id.
    filling.signatures[filling.fields[0].id] = fx::makePNG(40, 20);

    const auto signedCopy = syncWait(engine.fillForm(signable, filling, std::nullopt, false, "Signed"));
    EXPECT_EQ(pdfinfoForm(signedCopy), "none");
    const auto images = toolImages(signedCopy);
    ASSERT_EQ(images.size(), 1u) << "the signature is page content";
    EXPECT_EQ(images[0].page, 1);
}

TEST_F(FormOperationsTest, anEncryptedFormIsFilledUnderItsOwnProtection)
{
    const auto encrypted = writeEncryptedSampleForm(file("locked.pdf"));
    const FormFilling filling = answers(encrypted, "user");
    const auto filled = syncWait(engine.fillForm(encrypted, filling, "user", false, "Locked filled"));
    EXPECT_EQ(qpdfCheck(filled, "user"), "");
    // qpdf answers through its exit code, and 0 means that a password is required.
    EXPECT_EQ(quillo::test::runTool({"qpdf", "--requires-password", filled.string()}).exitCode, 0)
        << "it still needs its password";
    // Opened with the owner password this time, which shows that it still works. R = 6 is the
    // revision of the security handler that goes with 256-bit AES.
    EXPECT_NE(toolEncryption(filled, "owner").find("R = 6"), std::string::npos)
        << "the owner password and the method survive";
    // The raw bytes are searched, not the parsed text. Strings of an encrypted PDF are ciphertext
    // in the file, so a hit would mean that the update was added without encryption.
    EXPECT_EQ(foundation::files::readFile(filled).find("Ada Lovelace"), std::string::npos)
        << "no answer is written in the clear";
    const auto json = acroForm(filled, "user");
    EXPECT_EQ(json.value("name"), "Ada Lovelace");
    EXPECT_EQ(json.appearanceState("agree"), "/Yes");
    EXPECT_EQ(fileNamesIn(workspace()), std::vector<std::string>{"Locked filled.pdf"})
        << "no clear copy is left behind";

    // Comes after the check of the file list above, because it puts a second file into the
    // workspace.
    const auto flat = syncWait(engine.fillForm(encrypted, filling, "user", true, "Locked flat"));
    EXPECT_EQ(pdfinfoForm(flat, "user"), "none");
    EXPECT_NE(pdfText(flat, "user").find("Ada Lovelace"), std::string::npos);

    // Without the password nothing can be filled, and nothing clear appears.
    EXPECT_THROW(syncWait(engine.fillForm(encrypted, filling, std::nullopt, false, "No password")),
                 PDFFormWriter::Failure);
    // The copy may or may not exist after the failure, and both are accepted. rfind from position
    // 0 tests for the prefix, which covers the final name as well as one with a suffix such as
    // "-filling"; any such file must not contain the answer.
    for (const auto& name : fileNamesIn(workspace())) {
        if (name.rfind("No password", 0) == 0) {
            EXPECT_EQ(foundation::files::readFile(workspace() / name).find("Ada Lovelace"), std::string::npos);
        }
    }
}

// Every output of a protected form carries the form's encryption over as it
// is: the same method, permissions and passwords, with or without a user
// password, and no answer readable in the clear.
TEST_F(FormOperationsTest, outputsOfAProtectedFormKeepItsProtection)
{
    const auto clear = sampleForm();
    // An empty user password gives a file that opens without asking but is still encrypted and
    // restricted. Extraction, assembly and other changes are denied and printing is limited, so a
    // copy encrypted anew with full permissions would differ from its source.
    auto encrypted = [&](const char* name, const std::string& user) {
        const auto out = file(name);
        const auto result = quillo::test::runTool({"qpdf", "--encrypt", user, "owner", "256", "--extract=n",
                                                   "--print=low", "--assemble=n", "--modify-other=n", "--",
                                                   clear.string(), out.string()});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return out;
    };
    struct Source {
        const char* name;
        std::filesystem::path file;
        std::optional<std::string> password;  // what the operations get
        int requiresPassword;                 // qpdf --requires-password: 0 yes, 3 encrypted but open
    };
    const Source sources[] = {
        {"user and owner passwords", encrypted("locked.pdf", "user"), "user", 0},
        {"owner password only", encrypted("restricted.pdf", ""), std::nullopt, 3},
    };
    using Operation = std::function<std::filesystem::path(const Source&)>;
    // An operation gets the whole source, so that it can list the fields and write the output with
    // the same password. Each output name is asked for once per source, and the fixture's naming
    // function adds a number when the name is taken.
    const std::pair<const char*, Operation> operations[] = {
        {"filled", [&](const Source& s) {
             return syncWait(engine.fillForm(s.file, answers(s.file, s.password), s.password, false, "Filled"));
         }},
        {"filled and flattened", [&](const Source& s) {
             return syncWait(engine.fillForm(s.file, answers(s.file, s.password), s.password, true, "Flat"));
         }},
        {"page-numbered", [&](const Source& s) {
             return syncWait(engine.addPageNumbers(
                 s.file, PageNumberConfig{"{n}", PageNumberPosition::bottomCenter, 12, false, graphics::Color::black(),
                                          std::nullopt, 20, 30, 1, PageScope::allPages()},
                 s.password, "Numbered"));
         }},
        {"watermarked", [&](const Source& s) {
             return syncWait(engine.addWatermark(s.file, WatermarkConfig{"DRAFT"}, s.password, "Marked"));
         }},
        {"given a new field", [&](const Source& s) {
             const std::vector<PlacedFormField> one = {{0, {0.1, 0.8, 0.2, 0.05}, style(Shape::text, "extra")}};
             return syncWait(engine.addFormFields(one, s.file, s.password, "Extended"));
         }},
    };
    for (const Source& source : sources) {
        // The outside tools take an empty string for no password, the engine an empty optional.
        const std::string user = source.password.value_or("");
        for (const auto& [name, operation] : operations) {
            SCOPED_TRACE(std::string(source.name) + ", " + name);
            const auto out = operation(source);
            EXPECT_EQ(qpdfCheck(out, user), "");
            EXPECT_EQ(quillo::test::runTool({"qpdf", "--requires-password", out.string()}).exitCode,
                      source.requiresPassword);
            // The source's own report is the yardstick for both comparisons, not a fixed text. The
            // first opens the files as the user, the second as the owner, so it also relies on the
            // owner password still opening the output.
            EXPECT_EQ(toolEncryption(out, user), toolEncryption(source.file, user)) << "the same permissions";
            EXPECT_EQ(toolEncryption(out, "owner"), toolEncryption(source.file, "owner")) << "the same owner";
            EXPECT_EQ(foundation::files::readFile(out).find("Ada Lovelace"), std::string::npos);
        }
    }
}

// Object streams pack objects into compressed data and need a cross-reference stream in place of
// the classic table. A scan of the plain bytes would not find such objects, so both reading and
// updating have to go through the stream.
TEST_F(FormOperationsTest, formsWithCrossReferenceStreamsAreFilledToo)
{
    const auto form = sampleForm();
    const auto packed = file("packed.pdf");
    ASSERT_EQ(quillo::test::runTool({"qpdf", "--object-streams=generate", form.string(), packed.string()}).exitCode, 0);
    // The fields are listed from the packed copy and not from the original form, so that the
    // reader meets this layout too.
    const auto filled = syncWait(engine.fillForm(packed, answers(packed), std::nullopt, false, "Packed"));
    EXPECT_EQ(qpdfCheck(filled), "");
    EXPECT_EQ(acroForm(filled).value("name"), "Ada Lovelace");
}

// Failures from below the engine arrive with their own types, FileError and
// PDFFormWriter::Failure, and are not wrapped in a PDFEngineFailure. Callers have to be ready for
// all three.
TEST_F(FormOperationsTest, fillingFailuresPassThrough)
{
    FormFilling filling;
    // An answer that matches no field must be an error, since a reported success would let the
    // user believe that the input was kept.
    filling.text = {{"nowhere", "x"}};
    const auto form = sampleForm();
    EXPECT_THROW(syncWait(engine.fillForm(file("missing.pdf"), filling, std::nullopt, false, "Missing")),
                 foundation::files::FileError);
    // The failure's code has to be looked at, which EXPECT_THROW does not allow. Reaching the line
    // after the call means that nothing was thrown.
    try {
        syncWait(engine.fillForm(form, filling, std::nullopt, false, "Unmatched"));
        ADD_FAILURE() << "answers for no field were taken as saved";
    } catch (const PDFFormWriter::Failure& failure) {
        EXPECT_EQ(failure.code(), PDFFormWriter::Failure::Code::unsupportedLayout);
    }
    // The copy still has its working suffix, as it gets the final name only once the filling has
    // succeeded. The exact list also shows that the missing input above left no file.
    EXPECT_EQ(fileNamesIn(workspace()), std::vector<std::string>{"Unmatched-filling.pdf"}) << "the copy stays";
    // Flattening goes by the fields, so they are listed here. None of them is called "nowhere",
    // and the call must fail with the same code as plain filling does.
    filling.fields = PDFEngine::formFields(form, std::nullopt);
    try {
        syncWait(engine.fillForm(form, filling, std::nullopt, true, "Unmatched flat"));
        ADD_FAILURE() << "answers for no field were taken as drawn";
    } catch (const PDFFormWriter::Failure& failure) {
        EXPECT_EQ(failure.code(), PDFFormWriter::Failure::Code::unsupportedLayout);
    }
}

TEST_F(FormOperationsTest, addedFieldsLandOnExistingPagesOnly)
{
    const auto three = textPDF("three.pdf", {{"One"}, {"Two", {612, 792}, 90}, {"Three"}});
    // With an empty export the radio falls back to "Option", which equals its default, so it
    // starts selected and reads back as /Option.
    FormFieldStyle radio = style(Shape::radio, "choice", "Option");
    radio.exportValue = "";
    FormFieldStyle rtl = style(Shape::text, "rtl_name");
    rtl.isRTL = true;
    // "lost" asks for page 7 of a three-page document and is dropped while the others are placed.
    // "corner" starts at 0.9 with a size of 0.3 and would end at 1.2, so it is moved back to 0.7
    // with its size kept.
    const std::vector<PlacedFormField> fields = {
        {7, {0.1, 0.1, 0.2, 0.05}, style(Shape::text, "lost")},
        {0, {0.9, 0.9, 0.3, 0.3}, style(Shape::text, "corner")},
        {0, {0.1, 0.3, 0.05, 0.05}, style(Shape::checkbox, "yes_box", "Yes")},
        {0, {0.2, 0.3, 0.05, 0.05}, style(Shape::checkbox, "lower_box", "yes")},
        {2, {0.1, 0.4, 0.05, 0.05}, radio},
        {2, {0.1, 0.5, 0.3, 0.05}, rtl},
        {1, {0.1, 0.2, 0.3, 0.05}, style(Shape::date, "when")},
    };
    const auto output = syncWait(engine.addFormFields(fields, three, std::nullopt, "With fields"));
    EXPECT_EQ(output, workspace() / "With fields.pdf");
    EXPECT_EQ(qpdfCheck(output), "");
    // The pages' own text stays (the ticked boxes' appearances come after
    // it; the radio's dot is drawn as a path, no text).
    const auto texts = toolPageTexts(output);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].substr(0, 5), "One\n\n");
    EXPECT_EQ(texts[1], "Two");
    EXPECT_EQ(texts[2], "Three");

    const auto json = acroForm(output);
    EXPECT_EQ(json.count("lost"), 0u);
    EXPECT_EQ(json.count("corner"), 1u);
    EXPECT_EQ(json.value("yes_box"), "/Yes");
    // Asks only that the box is not ticked and leaves open how an unticked one is stored.
    EXPECT_NE(json.value("lower_box"), "/Yes");
    EXPECT_EQ(json.value("choice"), "/Option");
    // The tool counts pages from 1: fields placed on page index 2 are reported on page 3, the one
    // on index 1 on page 2.
    for (const auto& f : json.fields) {
        if (f.fullName == "choice" || f.fullName == "rtl_name") {
            EXPECT_EQ(f.page, 3);
        }
        if (f.fullName == "when") {
            EXPECT_EQ(f.page, 2);
        }
    }

    const auto read = PDFEngine::formFields(output, std::nullopt);
    // A name that is not found records a failure and yields a default field, so the checks after
    // it still run and report their own differences.
    auto find = [&](const std::string& name) {
        for (const auto& f : read)
            if (f.name == name)
                return f;
        ADD_FAILURE() << name << " not read back";
        return PDFFormField{};
    };
    // The frame is clamped into the page before it is placed.
    expectNear(find("corner").frame, {0.7, 0.7, 0.3, 0.3}, 1e-3);
    // On the turned page the frame is where the user put it.
    expectNear(find("when").frame, {0.1, 0.2, 0.3, 0.05}, 1e-3);
    // No limit was set on the date, so this is its default of 10. It and the text direction have
    // to survive being written to the file and read back.
    EXPECT_EQ(find("when").maxLength, 10);
    EXPECT_TRUE(find("rtl_name").isRTL);
}

// An empty list, a page past the end and a negative page all leave nothing to place. The engine
// then throws instead of writing an unchanged copy; unusable fields are dropped quietly only when
// at least one usable field is among them.
TEST_F(FormOperationsTest, addingFieldsNeedsAFieldOnAPage)
{
    const auto three = textPDF("three.pdf", {{"One"}, {"Two"}, {"Three"}});
    for (const auto& fields : {std::vector<PlacedFormField>{},
                               std::vector<PlacedFormField>{{7, {0.1, 0.1, 0.2, 0.05}, style(Shape::text, "lost")}},
                               std::vector<PlacedFormField>{{-1, {0.1, 0.1, 0.2, 0.05}, style(Shape::text, "x")}}}) {
        const auto failure = failureOf([&] { syncWait(engine.addFormFields(fields, three, std::nullopt, "None")); });
        EXPECT_EQ(failure->code(), PDFEngineError::noInputProvided);
    }
    const auto locked = file("locked.pdf");
    fx::writeEncryptedCopy(three, locked, "user", "owner");
    // A usable field this time, so the lock alone can make the call below fail.
    const std::vector<PlacedFormField> one = {{0, {0.1, 0.1, 0.2, 0.05}, style(Shape::text, "x")}};
    EXPECT_EQ(failureOf([&] { syncWait(engine.addFormFields(one, locked, std::nullopt, "Locked")); })->code(),
              PDFEngineError::documentIsLocked);
    // With its password the copy is written under the source's protection
    // and takes the field through the re-saver's table.
    const auto packed = file("packed.pdf");
    ASSERT_EQ(quillo::test::runTool({"qpdf", "--object-streams=generate", three.string(), packed.string()}).exitCode, 0);
    // In this table an empty string stands for no password and is turned into an empty optional
    // for the engine, while the tools take the string as it is.
    for (const auto& [input, password] : {std::pair{locked, std::string("user")}, std::pair{packed, std::string()}}) {
        SCOPED_TRACE(input.filename().string());
        const auto output = syncWait(engine.addFormFields(
            one, input, password.empty() ? std::nullopt : std::optional<std::string>(password), "Opened"));
        EXPECT_EQ(qpdfCheck(output, password), "");
        EXPECT_EQ(acroForm(output, password).count("x"), 1u);
    }
}

}  // namespace
}  // namespace quillo::pdf::test
