// Filled forms as readers draw them: Poppler, MuPDF and the app's own reader
// view each show every kind of answer inside its widget, for the form
// LibreOffice made and for one made by our form builder, in Latin and Arabic
// script; and page tools keep the fields of the pages they keep.

#include "platform/concurrency/Spawn.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "platform/pdf/Document.h"
#include "tests/quillo/design/QmlHarness.h"
#include "tests/quillo/editor/forms/FormFillFixtures.h"
#include "tests/quillo/library/viewer/ReaderTestSupport.h"
#include "tests/quillo/pdf/engine/EngineTestSupport.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"
#include "tests/support/Tools.h"
#include "quillo/pdf/engine/FormFilling.h"
#include "quillo/pdf/forms/PDFFormField.h"
#include "quillo/pdf/engine/PageEdits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using namespace quillo;
using concurrency::syncWait;
using pdf::FormFieldStyle;
using pdf::FormFilling;
using pdf::PDFEngine;
using pdf::PDFFormField;
using Shape = FormFieldStyle::Shape;

// Shared by all three readers: the command-line tools get it as an option, and the app's picture
// width is worked out from it, so pages come out at a comparable scale.
constexpr int kDPI = 100;

// The tests loop over kReaders, so a new reader has to be listed there as well as handled in
// nameOf() and render().
enum class Reader { poppler, mupdf, app };
constexpr Reader kReaders[] = {Reader::poppler, Reader::mupdf, Reader::app};

const char* nameOf(Reader reader)
{
    switch (reader) {
    case Reader::poppler: return "pdftoppm";
    case Reader::mupdf: return "mutool draw";
    case Reader::app: return "the app's reader";
    }
    return "";
}

// The first page of `file` drawn by `reader` at kDPI into `png`.
void render(Reader reader, const std::filesystem::path& file, const std::filesystem::path& png)
{
    // The same picture names are used for one reader after another. Without this, a reader that
    // wrote nothing would pass the check at the end on the picture left by the one before.
    std::filesystem::remove(png);
    switch (reader) {
    case Reader::poppler: {
        // pdftoppm adds ".png" to the name it is given, and -singlefile keeps it from adding a
        // page number, so it gets the path without its extension: "made.png" is asked for as
        // "made".
        const std::string base = (png.parent_path() / png.stem()).string();
        const auto result = test::runTool({"pdftoppm", "-r", std::to_string(kDPI), "-f", "1", "-l", "1", "-png",
                                           "-singlefile", file.string(), base});
        // ASSERT macros return from the function they stand in, so they need one that returns
        // void. A failure here ends render(), while the caller carries on with its next statement.
        ASSERT_EQ(result.exitCode, 0) << result.output;
        break;
    }
    case Reader::mupdf: {
        const auto result = test::runTool(
            {"mutool", "draw", "-q", "-r", std::to_string(kDPI), "-o", png.string(), file.string(), "1"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        break;
    }
    case Reader::app: {
        // The reader view fits the page to its width, 7 points below the top.
        static design::test::QmlHarness harness;
        const auto document = pdfdoc::Document::open(file);
        ASSERT_NE(document, nullptr);
        const auto box = document->page(0)->bounds(pdfdoc::Box::media);
        // Points are 72 to the inch. A page of 595 by 842 points becomes 826 pixels wide (826.4
        // rounded); its height then follows from the rounded width, as in a view that fits the
        // width: 842 * 826 / 595, rounded to 1169.
        const int width = static_cast<int>(std::lround(box.width * kDPI / 72));
        const int height = static_cast<int>(std::lround(box.height * width / box.width));
        const QString url = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString();
        // The window is 20 pixels taller than the page, so the page still fits whole when it
        // starts 7 pixels down. The copy below cuts that strip off, which puts the page's top-left
        // corner at the picture's, as the fractions of a field's frame require.
        const QImage frame = harness.render(QStringLiteral("import Quillo.Reader\nPdfReaderView { url: \"%1\" }").arg(url),
                                            width, height + 20, QStringLiteral("light"), viewer::test::pagesDrawn);
        ASSERT_FALSE(frame.isNull());
        ASSERT_TRUE(frame.copy(0, 7, width, height).save(QString::fromStdString(png.string())));
        break;
    }
    }
    ASSERT_TRUE(std::filesystem::exists(png)) << nameOf(reader);
}

// How many pixels inside a box (fractions of the picture, top-left origin,
// shrunk by two pixels a side to stay clear of a drawn border) differ between
// two pictures of the same size, by ImageMagick.
int changedPixels(const std::filesystem::path& before, const std::filesystem::path& after, const graphics::Rect& box)
{
    // Only the first picture is measured, and the crop worked out from it is used on both. That
    // holds because both come from the same reader and the same page size.
    const auto size = test::runTool({"identify", "-format", "%w %h", before.string()});
    int w = 0;
    int h = 0;
    if (size.exitCode != 0 || std::sscanf(size.output.c_str(), "%d %d", &w, &h) != 2)
        throw std::runtime_error("identify failed: " + size.output);
    // On a picture of 800 by 1000, a box at 0.25, 0.5 that is 0.5 wide and 0.25 high starts at 200
    // + 2 and 500 + 2 and measures 400 - 4 by 250 - 4, so the crop reads "396x246+202+502". The
    // lower bound of 1 keeps a very small box from giving a zero or negative size.
    const int left = static_cast<int>(box.x * w) + 2;
    const int top = static_cast<int>(box.y * h) + 2;
    const int width = std::max(1, static_cast<int>(box.width * w) - 4);
    const int height = std::max(1, static_cast<int>(box.height * h) - 4);
    const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(left) + "+"
        + std::to_string(top);
    // AE counts the pixels that differ, and the fuzz lets small shifts of colour pass as equal.
    // Each crop is followed by +repage, which drops the offset the cropped picture would otherwise
    // keep, and null: discards the difference picture.
    const auto result = test::runTool({"compare", "-metric", "AE", "-fuzz", "25%", "(", before.string(), "-crop",
                                       crop, "+repage", ")", "(", after.string(), "-crop", crop, "+repage", ")",
                                       "null:"});
    // compare exits 1 when the pictures differ; its count goes to standard error.
    if (result.exitCode > 1)
        throw std::runtime_error("compare failed: " + result.output);
    // Read as a double because ImageMagick can write a large count with an exponent; an integer
    // parse of "1.2e+06" would stop at 1.
    return static_cast<int>(std::stod(result.output));
}

// One answer and the field it goes to.
struct Answer {
    // A plain pointer, not owned; the tables in the tests fill it with string literals.
    const char* field;
    std::string value;  // text, option, or the on-state of a button
};

class FormReadersTest : public pdf::test::EngineTest {
protected:
    // The result refers into the vector passed in, so that vector has to outlive it. The options
    // of a radio group are separate entries under one name, told apart by onState.
    static const PDFFormField& field(const std::vector<PDFFormField>& fields, const std::string& name,
                                     const std::string& onState = {})
    {
        for (const auto& f : fields)
            if (f.name == name && (onState.empty() || f.onState == onState))
                return f;
        throw std::runtime_error("no field " + name);
    }

    // Splits the answers the way FormFilling holds them: {"plan", "pro"} becomes a button pair,
    // {"colour", "Green"} an entry in the text map. The kind is taken from the first field of that
    // name, which is enough as the options of a group share it. Two text answers for one field
    // would leave the later one.
    static FormFilling filling(const std::vector<PDFFormField>& fields, const std::vector<Answer>& answers)
    {
        FormFilling out;
        out.fields = fields;
        for (const Answer& a : answers) {
            const PDFFormField& f = field(fields, a.field);
            if (f.kind == PDFFormField::Kind::checkbox || f.kind == PDFFormField::Kind::radio)
                out.buttons.push_back({a.field, a.value});
            else
                out.text[a.field] = a.value;
        }
        return out;
    }

    // Fills `form`, saves it fillable, and expects every reader to draw each
    // answer inside its widget, where the unfilled form looked different.
    void expectReadersShow(const std::filesystem::path& form, const std::vector<Answer>& answers,
                           const std::string& name)
    {
        // Read from the unfilled form and used for both pictures, so the comparison looks at the
        // places where the form itself puts its widgets.
        const auto fields = PDFEngine::formFields(form, std::nullopt);
        const auto filled = syncWait(engine.fillForm(form, filling(fields, answers), std::nullopt, false, name));
        EXPECT_EQ(pdf::test::qpdfCheck(filled), "");
        const auto json = pdf::test::acroForm(filled);
        // With this flag set a reader may build its own look for the answers, and the pictures
        // would no longer show what fillForm wrote.
        EXPECT_FALSE(json.needAppearances) << "readers draw the appearances written";
        for (const Reader reader : kReaders) {
            SCOPED_TRACE(nameOf(reader));
            const auto before = home() / (name + "-before.png");
            const auto after = home() / (name + "-after.png");
            // Drawn anew by each reader, because two readers never need to agree on how they draw
            // a form; only before and after from the same one are compared.
            render(reader, form, before);
            render(reader, filled, after);
            for (const Answer& a : answers) {
                // A button is looked up by its on-state as well, so for "plan" = "pro" the box
                // compared is that of the "pro" option and not the first one in the group. An
                // on-state the form lacks makes field() throw.
                const bool button = a.value.size() > 0 && (field(fields, a.field).kind == PDFFormField::Kind::radio
                                                           || field(fields, a.field).kind == PDFFormField::Kind::checkbox);
                const PDFFormField& f = button ? field(fields, a.field, a.value) : field(fields, a.field);
                // More than 8 changed pixels are asked for, so a few stray ones don't pass for an
                // answer.
                EXPECT_GT(changedPixels(before, after, f.frame), 8) << a.field << " = " << a.value;
            }
        }
    }

    // Builds one field of each kind the answers need on a single blank page and returns its path
    // under home(). Frames are fractions of the page, measured from the top left.
    std::filesystem::path builderForm(const std::string& name, bool rtl)
    {
        const auto blank = textPDF(name + "-blank.pdf", {{rtl ? "" : "Application"}});
        auto styled = [&](Shape shape, const std::string& fieldName) {
            FormFieldStyle style(shape, 1, rtl);
            style.name = fieldName;
            style.label = fieldName;
            style.isRTL = rtl;
            return style;
        };
        FormFieldStyle colour = styled(Shape::dropdown, "colour");
        colour.options = {"Red", "Green", "Blue", "أزرق"};
        // The two radio styles share the name "plan" and so form one group. Their export values
        // become the on-states that answers refer to.
        FormFieldStyle yes = styled(Shape::radio, "plan");
        yes.exportValue = "basic";
        FormFieldStyle no = styled(Shape::radio, "plan");
        no.exportValue = "pro";
        const std::vector<pdf::PlacedFormField> placed = {
            {0, {0.1, 0.15, 0.5, 0.04}, styled(Shape::text, "name")},
            {0, {0.1, 0.25, 0.6, 0.12}, styled(Shape::multiline, "notes")},
            {0, {0.1, 0.42, 0.04, 0.03}, styled(Shape::checkbox, "agree")},
            {0, {0.1, 0.5, 0.04, 0.03}, yes},
            {0, {0.2, 0.5, 0.04, 0.03}, no},
            {0, {0.1, 0.6, 0.4, 0.04}, colour},
        };
        // The engine picks the path of its output, so the form is moved to a name the test
        // controls. A rename doesn't copy, so both places have to be on the same filesystem.
        const auto made = syncWait(engine.addFormFields(placed, blank, std::nullopt, name + "-form"));
        const auto kept = home() / (name + "-form.pdf");
        std::filesystem::rename(made, kept);
        return kept;
    }
};

TEST_F(FormReadersTest, everyReaderShowsTheAnswersOfTheOfficeForm)
{
    const auto form = forms::test::writeWriterForm(engine, home() / "office.pdf");
    struct Case {
        const char* name;
        std::vector<Answer> answers;
    };
    const Case cases[] = {
        {"latin", {{"full_name", "Grace Hopper"}, {"notes", "First line\nSecond line"}, {"agree", "on"},
                   {"contact", "Phone"}, {"colour", "Blue"}}},
        {"arabic", {{"full_name", "سلمى الحسيني"}, {"notes", "ملاحظة أولى"}}},
    };
    // Needed here only to learn the on-state of checkboxes: the office form names its own, and the
    // "on" in the table below merely marks the box as ticked.
    const auto fields = PDFEngine::formFields(form, std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const, so the on-state is filled into a copy.
        std::vector<Answer> answers = c.answers;
        for (Answer& a : answers)
            if (field(fields, a.field).kind == PDFFormField::Kind::checkbox)
                a.value = field(fields, a.field).onState;  // the form's own on-state name
        // The case name goes into the file names, which keeps the outputs of the two cases apart.
        expectReadersShow(form, answers, std::string("office-") + c.name);
    }
}

TEST_F(FormReadersTest, everyReaderShowsTheAnswersOfABuiltForm)
{
    struct Case {
        const char* name;
        bool rtl;
        std::vector<Answer> answers;
    };
    // "Yes" is used as it stands, since it is the on-state the builder gives its checkbox. The
    // Arabic case picks the one Arabic option of the menu, which checks that choices as well as
    // typed text are drawn in that script.
    const Case cases[] = {
        {"latin", false, {{"name", "Ada Lovelace"}, {"notes", "Line one\nLine two"}, {"agree", "Yes"},
                          {"plan", "pro"}, {"colour", "Green"}}},
        {"arabic", true, {{"name", "مرحبا بالعالم"}, {"notes", "سطر أول\nسطر ثان"}, {"colour", "أزرق"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto form = builderForm(std::string("built-") + c.name, c.rtl);
        expectReadersShow(form, c.answers, std::string("built-") + c.name);
    }
}

TEST_F(FormReadersTest, theBuilderDrawsTheDefaultValuesItWrites)
{
    const auto blank = textPDF("blank.pdf", {{"Defaults"}});
    FormFieldStyle text(Shape::text, 1, false);
    text.name = "city";
    text.defaultValue = "Lisbon";
    const auto made = syncWait(engine.addFormFields({{0, {0.1, 0.2, 0.5, 0.05}, text}}, blank, std::nullopt, "made"));
    // Nothing is filled in here: the default value alone has to make the field's box differ from
    // the blank page.
    const auto fields = PDFEngine::formFields(made, std::nullopt);
    // Stops the test before fields[0] is read from an empty list.
    ASSERT_EQ(fields.size(), 1u);
    for (const Reader reader : kReaders) {
        SCOPED_TRACE(nameOf(reader));
        render(reader, blank, home() / "blank.png");
        render(reader, made, home() / "made.png");
        EXPECT_GT(changedPixels(home() / "blank.png", home() / "made.png", fields[0].frame), 8);
    }
}

// Gives one name for each entry the form lists, not for each distinct field: a radio group with
// two options yields its name twice, which the last test relies on.
std::vector<std::string> fieldNames(const std::filesystem::path& file)
{
    std::vector<std::string> names;
    for (const auto& f : pdf::test::acroForm(file).fields)
        names.push_back(f.fullName);
    return names;
}

TEST_F(FormReadersTest, pageToolsKeepTheFieldsOfThePagesTheyKeep)
{
    using ::testing::ElementsAre;
    using ::testing::UnorderedElementsAre;
    const auto pages = textPDF("pages.pdf", {{"First"}, {"Second"}, {"Third"}});
    std::vector<pdf::PlacedFormField> placed;
    // Each page gets a field named after it, so the names found in an output tell which pages'
    // fields came along.
    for (const auto& [page, name] : std::vector<std::pair<int, std::string>>{{0, "first"}, {1, "second"}, {2, "third"}}) {
        FormFieldStyle style(Shape::text, 1, false);
        style.name = name;
        placed.push_back({page, {0.1, 0.3, 0.5, 0.05}, style});
    }
    const auto form = home() / "three.pdf";
    // The form is moved to a fixed path because the split, the extraction and the merge below all
    // read it again.
    std::filesystem::rename(syncWait(engine.addFormFields(placed, pages, std::nullopt, "three")), form);

    // Split page by page: each part is a form of its own page's field.
    const auto parts = syncWait(engine.split(form, pdf::SplitMode::eachPage(), "part", std::nullopt));
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_THAT(fieldNames(parts[0]), ElementsAre("first"));
    EXPECT_THAT(fieldNames(parts[1]), ElementsAre("second"));
    EXPECT_THAT(fieldNames(parts[2]), ElementsAre("third"));

    // Extracted pages keep theirs and only theirs.
    const auto extracted = syncWait(engine.split(form, pdf::SplitMode::selection({0, 2}), "picked", std::nullopt));
    ASSERT_EQ(extracted.size(), 1u);
    // The order of the two names is left open; what matters is that "second" is gone.
    EXPECT_THAT(fieldNames(extracted[0]), UnorderedElementsAre("first", "third"));

    // A merge of two forms keeps both sets; a name taken already is renamed.
    const auto merged = syncWait(engine.merge({form, parts[1]}, "merged"));
    const auto names = fieldNames(merged);
    // Three fields from the form and one from the part. Both sets survive only if there are four
    // entries, and with "second" found exactly once, the other must carry a new name.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "second"), 1);
    EXPECT_EQ(pdf::test::qpdfCheck(merged), "");

    // Filling the outputs works as it does on the form itself.
    for (const auto& [file, field] : std::vector<std::pair<std::filesystem::path, std::string>>{
             {parts[1], "second"}, {extracted[0], "third"}, {merged, "first"}}) {
        SCOPED_TRACE(field);
        FormFilling answers;
        // The fields are read from each output and not from the first form, since a page tool may
        // drop or rename them.
        answers.fields = PDFEngine::formFields(file, std::nullopt);
        answers.text[field] = "Filled in";
        const auto filled = syncWait(engine.fillForm(file, answers, std::nullopt, false, "filled-" + field));
        EXPECT_EQ(pdf::test::acroForm(filled).value(field), "Filled in");
        EXPECT_EQ(pdf::test::qpdfCheck(filled), "");
    }
}

TEST_F(FormReadersTest, aFieldShownOnSeveralPagesStaysOneField)
{
    // One radio group with an option on each of two pages.
    const auto pages = textPDF("two.pdf", {{"First"}, {"Second"}});
    std::vector<pdf::PlacedFormField> placed;
    // Both options get the name "plan", which makes them one group although they sit on different
    // pages.
    for (const auto& [page, option] : std::vector<std::pair<int, std::string>>{{0, "basic"}, {1, "pro"}}) {
        FormFieldStyle style(Shape::radio, 1, false);
        style.name = "plan";
        style.exportValue = option;
        placed.push_back({page, {0.1, 0.3, 0.05, 0.05}, style});
    }
    const auto form = home() / "two-form.pdf";
    std::filesystem::rename(syncWait(engine.addFormFields(placed, pages, std::nullopt, "two")), form);

    // Merging a single form still passes it through the merge, which is the step that could tear
    // the group apart.
    const auto merged = syncWait(engine.merge({form}, "merged"));
    EXPECT_THAT(fieldNames(merged), ::testing::ElementsAre("plan", "plan"));
    const auto json = pdf::test::acroForm(merged);
    ASSERT_EQ(json.fields.size(), 2u);
    // Pages count from 1 in this listing but from 0 when fields are placed, so the option placed
    // on page 0 is found on page 1.
    EXPECT_EQ(json.fields[0].page, 1);
    EXPECT_EQ(json.fields[1].page, 2);

    FormFilling answers;
    answers.fields = PDFEngine::formFields(merged, std::nullopt);
    answers.buttons.push_back({"plan", "pro"});
    const auto filled = pdf::test::acroForm(syncWait(engine.fillForm(merged, answers, std::nullopt, false, "filled")));
    ASSERT_EQ(filled.fields.size(), 2u);
    // The value is a PDF name, hence the slash. One group holds one value, so choosing "pro" turns
    // on the option on the second page and leaves the one on the first page at /Off.
    EXPECT_EQ(filled.value("plan"), "/pro");
    EXPECT_EQ(filled.fields[0].appearanceState, "/Off");
    EXPECT_EQ(filled.fields[1].appearanceState, "/pro");
}

}  // namespace
