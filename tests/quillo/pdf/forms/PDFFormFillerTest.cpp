/*
 * Fills fields of existing PDF forms, or removes the form, and checks both the raw objects and
 * what outside tools read from the result. Text and choice answers go to PDFFormFiller::apply as a
 * map from full field name to string, button states as a list of name and optional state, where no
 * state means off. A field's name and value may sit on a parent object while its widgets are kids,
 * so many tests look at both levels. The files are changed in place, and tests read them again
 * after each call instead of keeping earlier state.
 */
#include "quillo/pdf/forms/PDFFormFiller.h"

#include "platform/foundation/Files.h"
#include "platform/pdf/Document.h"
#include "quillo/pdf/forms/PDFFormReader.h"
#include "quillo/pdf/objects/PDFFormWriter.h"
#include "quillo/pdf/objects/PDFSource.h"
#include "tests/quillo/pdf/forms/FormFixtures.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

namespace quillo::pdf {
namespace {

using test::AcroForm;
using test::acroForm;

class PDFFormFillerTest : public quillo::test::HomeTest {
protected:
    // The tests rely on this sample's object numbers: 3 is the page, 4 the form, 5 "name", 6
    // "agree", 9 "colour", 15 "subscribe". "size" is parent 11 with kids 7, 8 and 10, and "city"
    // is parent 16 with kids 12 and 13. Each call writes the file anew, which undoes earlier
    // answers.
    std::filesystem::path form(int rotation = 0) { return test::writeSampleForm(home() / "form.pdf", rotation); }

    // Not trimmed, as the bodies are only searched here. A missing object gives an empty string,
    // so a check that something is absent also passes when the object itself is gone; such checks
    // are best paired with one that finds something.
    static std::string body(const std::filesystem::path& file, std::int64_t number)
    {
        const PDFSource source = PDFSource::open(file);
        return std::string(source.body(number).value_or(""));
    }
};

// The path does not exist, so a call that opened it would throw. Unlike the writer with an empty
// list, the filler treats having no answers as success.
TEST_F(PDFFormFillerTest, NoAnswersDoesNotReadTheFile)
{
    EXPECT_NO_THROW(PDFFormFiller::apply({}, {}, home() / "missing.pdf"));
}

// Covers three places for a value: on a widget that is its own field, on a parent above its
// widgets, and on a choice field.
TEST_F(PDFFormFillerTest, TextAnswersGoOnTheFieldThatHoldsTheName)
{
    const auto file = form();
    const std::string before = foundation::files::readFile(file);
    PDFFormFiller::apply({ { "name", "Ada Lovelace" }, { "city", "Z\xC3\xBCrich" }, { "colour", "Green" } }, {}, file);

    const std::string after = foundation::files::readFile(file);
    ASSERT_GT(after.size(), before.size());
    // The old bytes must stay as they were, as the update only adds newer versions of the changed
    // objects after them.
    EXPECT_EQ(after.substr(0, before.size()), before) << "the update is appended";

    // A plain Latin answer is written as a readable string. With its old appearance removed, the
    // field relies on the form's /NeedAppearances, checked below, to have viewers draw the new
    // text.
    const std::string name = body(file, 5);
    EXPECT_NE(name.find("/V (Ada Lovelace)"), std::string::npos) << name;
    EXPECT_EQ(name.find("/AP"), std::string::npos) << "the stale appearance goes";
    // The kids of "city" carry no /T: the value belongs to their parent, and
    // both widgets lose their appearances.
    EXPECT_NE(body(file, 16).find("/V <FEFF005A00FC0072006900630068>"), std::string::npos) << body(file, 16);
    EXPECT_EQ(body(file, 12).find("/AP"), std::string::npos);
    EXPECT_EQ(body(file, 13).find("/AP"), std::string::npos);
    // A value on the kid as well would leave two places that could disagree.
    EXPECT_EQ(body(file, 12).find("/V"), std::string::npos);
    EXPECT_NE(body(file, 4).find("/NeedAppearances true"), std::string::npos);

    EXPECT_EQ(test::qpdfCheck(file), "");
    const AcroForm json = acroForm(file);
    EXPECT_EQ(json.value("name"), "Ada Lovelace");
    EXPECT_EQ(json.value("city"), "Z\xC3\xBCrich");
    EXPECT_EQ(json.value("colour"), "Green");
}

// Four ways an answer can relate to the options in the file, each tried on a newly written form.
TEST_F(PDFFormFillerTest, AChoiceTakesTheOptionAsTheFileWritesIt)
{
    // Readers find the chosen option by its bytes: the value must be the
    // option's own string, in its encoding, and a pair's export string.
    struct Case {
        const char* name;
        const char* options;
        const char* answer;
        const char* value;
    };
    // In a pair such as [ (g) (Green) ] the first string is exported and the second shown; either
    // one as the answer leads to (g). In the first case the answer is matched by its text, but the
    // file's own UTF-16 string is written, not (Green). An answer that matches no option is still
    // written, as given.
    const Case cases[] = {
        {"option in UTF-16", "<FEFF005200650064> <FEFF0047007200650065006E>", "Green", "<FEFF0047007200650065006E>"},
        {"pair by its shown text", "[ (r) (Red) ] [ (g) (Green) ]", "Green", "(g)"},
        {"pair by its export text", "[ (r) (Red) ] [ (g) (Green) ]", "g", "(g)"},
        {"no such option", "(Red) (Green)", "Mauve", "(Mauve)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = home() / "choice.pdf";
        // The options are placed into the choice field, object 9, and the file is replaced for
        // each case.
        test::writeFile(file, test::sampleFormBytes(0, c.options));
        PDFFormFiller::apply({{"colour", c.answer}}, {}, file);
        const std::string colour = body(file, 9);
        EXPECT_NE(colour.find(std::string("/V ") + c.value), std::string::npos) << colour;
        EXPECT_EQ(test::qpdfCheck(file), "");
    }
}

// The answer for "name" finds a text field, so the call as a whole succeeds and the one for the
// check box is passed over. The box keeps its /Off, and no string value appears on it.
TEST_F(PDFFormFillerTest, TextAnswerForAButtonIsIgnored)
{
    const auto file = form();
    PDFFormFiller::apply({ { "agree", "Yes" }, { "name", "x" } }, {}, file);
    EXPECT_EQ(body(file, 6).find("/V (Yes)"), std::string::npos);
    EXPECT_NE(body(file, 6).find("/V /Off"), std::string::npos);
}

// If no answer reaches a field of the right type, the call fails instead of silently doing
// nothing. The file is made once for the three cases, which works only because a failed call
// leaves its bytes alone.
TEST_F(PDFFormFillerTest, AnswersThatReachNoFieldFail)
{
    const auto file = form();
    const std::string before = foundation::files::readFile(file);
    struct Case {
        const char* name;
        std::map<std::string, std::string> text;
        std::vector<PDFFormFiller::Update> buttons;
    };
    const Case cases[] = {
        { "unknown text field", { { "nobody", "x" } }, {} },
        { "text answer for a button only", { { "agree", "x" } }, {} },
        { "unknown button", {}, { { "nothing", "Yes" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            PDFFormFiller::apply(c.text, c.buttons, file);
            ADD_FAILURE() << "no failure";
        } catch (const PDFFormWriter::Failure& failure) {
            EXPECT_EQ(failure.code(), PDFFormWriter::Failure::Code::unsupportedLayout);
        }
        EXPECT_EQ(foundation::files::readFile(file), before);
    }
}

// Choosing an option touches the whole group: the parent takes the value, the chosen kid its own
// state, and the other kids are set to off. Otherwise two options could look selected at once.
TEST_F(PDFFormFillerTest, RadioGroupTakesTheStateOnItsParent)
{
    struct Case {
        const char* name;
        std::optional<std::string> state;
        std::string parentValue;
        std::vector<std::string> kidStates;  // objects 7, 8, 10
    };
    const Case cases[] = {
        { "middle option", "M", "/V /M", { "/AS /Off", "/AS /M", "/AS /Off" } },
        { "no option", std::nullopt, "/V /Off", { "/AS /Off", "/AS /Off", "/AS /Off" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each case, so the second does not start with "M" already chosen.
        const auto file = form();
        PDFFormFiller::apply({}, { { "size", c.state } }, file);
        EXPECT_NE(body(file, 11).find(c.parentValue), std::string::npos) << body(file, 11);
        const std::int64_t kids[] = { 7, 8, 10 };
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NE(body(file, kids[i]).find(c.kidStates[i]), std::string::npos) << body(file, kids[i]);
        EXPECT_EQ(test::qpdfCheck(file), "");
        const AcroForm json = acroForm(file);
        // qpdf shows a name with its slash, so "M" is expected as "/M", and a group with nothing
        // chosen as "/Off".
        EXPECT_EQ(json.value("size"), c.state ? "/" + *c.state : "/Off");
    }
}

// For a check box, a state that the file does not know still means ticked: "anything" becomes the
// box's own on state, /Yes. Only a missing state clears it.
TEST_F(PDFFormFillerTest, CheckBoxTakesItsOnStateOrOff)
{
    const auto file = form();
    PDFFormFiller::apply({}, { { "agree", "anything" } }, file);
    EXPECT_NE(body(file, 6).find("/V /Yes"), std::string::npos);
    EXPECT_NE(body(file, 6).find("/AS /Yes"), std::string::npos);
    EXPECT_EQ(acroForm(file).appearanceState("agree"), "/Yes");

    // Works on the file as the first call left it, so a second appended update has to win over the
    // first.
    PDFFormFiller::apply({}, { { "agree", std::nullopt } }, file);
    EXPECT_NE(body(file, 6).find("/V /Off"), std::string::npos);
    EXPECT_NE(body(file, 6).find("/AS /Off"), std::string::npos);
    EXPECT_EQ(test::qpdfCheck(file), "");
}

// The "subscribe" box comes without appearances, so ticking it must supply them, or there would be
// nothing to draw for either state.
TEST_F(PDFFormFillerTest, MissingButtonAppearancesAreBuiltOnce)
{
    const auto file = form();
    const std::int64_t highest = PDFSource::open(file).highestObjectNumber();
    PDFFormFiller::apply({}, { { "subscribe", "Yes" } }, file);
    const PDFSource source = PDFSource::open(file);
    // An exact count, so a duplicate font or appearance would fail. In order, the new objects are
    // the font, the off appearance and the on appearance, and the widget below refers to the last
    // two.
    EXPECT_EQ(source.highestObjectNumber(), highest + 3) << "font, off and on appearances";
    EXPECT_NE(source.body(highest + 1)->find("/ZapfDingbats"), std::string::npos);
    EXPECT_NE(source.body(highest + 2)->find("/BBox [ 0 0 12 12 ]"), std::string::npos);
    const std::string widget(*source.body(15));
    EXPECT_NE(widget.find("/AP << /N << /Off " + std::to_string(highest + 2) + " 0 R /Yes "
                  + std::to_string(highest + 3) + " 0 R >> >>"),
        std::string::npos)
        << widget;
    EXPECT_EQ(test::qpdfCheck(file), "");
    EXPECT_EQ(acroForm(file).appearanceState("subscribe"), "/Yes");
}

// The on state is taken from the keys of the widget's appearance dictionary and must be escaped
// again when written. As "/Extra large" it would be read as the name /Extra followed by a stray
// word. Both states share one empty stream, since only their names matter here.
TEST_F(PDFFormFillerTest, StateWithASpaceIsAnEscapedName)
{
    test::PdfBuilder b = test::PdfBuilder::basic();
    b.object(4, "<< /Type /Annot /Subtype /Widget /FT /Btn /T (opt) /Rect [ 0 0 10 10 ] "
                "/AP << /N << /Off 5 0 R /Extra#20large 5 0 R >> >> >>")
        .object(5, "<< /Length 0 >>\nstream\n\nendstream");
    const auto file = home() / "space.pdf";
    test::writeFile(file, b.build("/Root 1 0 R"));
    PDFFormFiller::apply({}, { { "opt", "x" } }, file);
    EXPECT_NE(body(file, 4).find("/AS /Extra#20large"), std::string::npos) << body(file, 4);
}

// One call carries both a text and a button answer through the re-saver. The form must still open
// with the same password afterwards and show both values.
TEST_F(PDFFormFillerTest, EncryptedFormIsFilledAndStaysEncrypted)
{
    const auto file = test::writeEncryptedSampleForm(home() / "locked.pdf");
    test::QpdfToolResaver resaver;
    PDFFormFiller::apply({ { "name", "Grace" } }, { { "size", "L" } }, file, { &resaver, "user" });
    EXPECT_EQ(test::qpdfCheck(file, "user"), "");
    EXPECT_TRUE(PDFSource::mentionsEncryption(foundation::files::readFile(file)));
    const AcroForm json = acroForm(file, "user");
    EXPECT_EQ(json.value("name"), "Grace");
    EXPECT_EQ(json.value("size"), "/L");
}

// One check box field with two widgets, neither of which has appearances. The value belongs on the
// parent, object 5, and both widgets must switch on together, or the two places would show
// different answers for one field.
TEST_F(PDFFormFillerTest, CheckBoxShownTwiceTakesItsValueOnTheField)
{
    test::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>")
        .object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
        .object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Annots [ 6 0 R 7 0 R ] >>")
        .object(4, "<< /Fields [ 5 0 R ] >>")
        .object(5, "<< /FT /Btn /T (ok) /V /Off /Kids [ 6 0 R 7 0 R ] >>")
        .object(6, "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [ 10 10 22 22 ] /AS /Off >>")
        .object(7, "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [ 50 10 62 22 ] /AS /Off >>");
    const auto file = home() / "twice.pdf";
    test::writeFile(file, b.build("/Root 1 0 R"));
    PDFFormFiller::apply({}, { { "ok", "Yes" } }, file);
    EXPECT_NE(body(file, 5).find("/V /Yes"), std::string::npos) << body(file, 5);
    EXPECT_NE(body(file, 6).find("/AS /Yes"), std::string::npos);
    EXPECT_NE(body(file, 7).find("/AS /Yes"), std::string::npos);
    EXPECT_NE(body(file, 7).find("/Yes"), std::string::npos);
    EXPECT_EQ(test::qpdfCheck(file), "");
    const AcroForm json = acroForm(file);
    EXPECT_EQ(json.value("ok"), "/Yes");
    EXPECT_EQ(json.appearanceState("ok"), "/Yes");
}

// The array mixes four entries: a referenced link, a referenced widget, an inline widget and an
// inline note. Removal has to recognise widgets in both shapes and leave the rest in order. The
// form dictionary is inline here, so it goes by rewriting the catalogue.
TEST_F(PDFFormFillerTest, RemovingTheFormKeepsOtherAnnotations)
{
    test::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [ 9 0 R ] >> >>")
        .object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
        .object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Annots [ 4 0 R 9 0 R "
                   "<< /Subtype /Widget /Rect [ 0 0 5 5 ] >> << /Subtype /Text /Rect [ 0 0 5 5 ] >> ] >>")
        .object(4, "<< /Type /Annot /Subtype /Link /Rect [ 10 10 20 20 ] >>")
        .object(9, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (a) /Rect [ 30 30 90 50 ] >>");
    const auto file = home() / "flat.pdf";
    test::writeFile(file, b.build("/Root 1 0 R"));
    PDFFormFiller::removeForm(file);
    const std::string page = body(file, 3);
    EXPECT_NE(page.find("/Annots [ 4 0 R << /Subtype /Text /Rect [ 0 0 5 5 ] >> ]"), std::string::npos) << page;
    EXPECT_EQ(body(file, 1).find("/AcroForm"), std::string::npos);
    EXPECT_EQ(test::qpdfCheck(file), "");
    EXPECT_EQ(test::pdfinfoForm(file), "none");
}

// First a file without form or widgets, which must not even gain an empty update; then the sample,
// whose page holds only widgets and so ends with an empty array.
TEST_F(PDFFormFillerTest, RemovingTheFormFromASharedArrayAndWithoutWidgets)
{
    const auto file = home() / "plain.pdf";
    test::writeFile(file, test::sharedAnnotationsBytes());
    const std::string before = foundation::files::readFile(file);
    PDFFormFiller::removeForm(file);
    EXPECT_EQ(foundation::files::readFile(file), before) << "nothing to remove, nothing written";

    const auto sample = form();
    PDFFormFiller::removeForm(sample);
    EXPECT_NE(body(sample, 3).find("/Annots [ ]"), std::string::npos) << body(sample, 3);
    EXPECT_EQ(test::qpdfCheck(sample), "");
    EXPECT_TRUE(acroForm(sample).fields.empty());
}

// Uses the reader's names, options and states as the filler's input, then reads the result back,
// so the two must agree on how a field is identified. The page is rotated by 90 degrees.
TEST_F(PDFFormFillerTest, RoundTripReadFillReadBack)
{
    const auto file = form(90);
    auto document = pdfdoc::Document::open(file);
    ASSERT_TRUE(document);
    std::vector<PDFFormField> fields = PDFFormReader::fields(*document);
    ASSERT_FALSE(fields.empty());

    std::map<std::string, std::string> text;
    std::vector<PDFFormFiller::Update> buttons;
    for (const PDFFormField& field : fields) {
        switch (field.kind) {
        case PDFFormField::Kind::text:
            text[field.name] = "answer " + field.name;
            break;
        case PDFFormField::Kind::dropdown:
            // Takes the last option, which requires the menu to have at least one.
            text[field.name] = field.options.back();
            break;
        case PDFFormField::Kind::checkbox:
            buttons.push_back({ field.name, field.onState });
            break;
        case PDFFormField::Kind::radio:
            // The reader lists each radio option as a field of the same name, so just one may be
            // sent; pushing them all would give the group several competing states.
            if (field.onState == "L")
                buttons.push_back({ field.name, field.onState });
            break;
        default:
            break;
        }
    }
    PDFFormFiller::apply(text, buttons, file);
    EXPECT_EQ(test::qpdfCheck(file), "");

    // The document opened earlier was read before the update, so it is opened again.
    document = pdfdoc::Document::open(file);
    ASSERT_TRUE(document);
    for (const PDFFormField& field : PDFFormReader::fields(*document)) {
        SCOPED_TRACE(field.id);
        // The key is tested with count first because the index operator would add an empty entry
        // for a button's name and disturb the last check.
        if (text.count(field.name)) {
            EXPECT_EQ(field.value, text[field.name]);
        } else if (field.kind == PDFFormField::Kind::checkbox) {
            EXPECT_EQ(field.value, field.onState);
        } else if (field.kind == PDFFormField::Kind::radio) {
            // Each option reports a value of its own: "L" for the chosen one, "Off" for its
            // siblings.
            EXPECT_EQ(field.value, field.onState == "L" ? "L" : "Off");
        }
    }
    // The loops above would pass without complaint if the reader had skipped this field, so its
    // presence is checked separately.
    EXPECT_EQ(text.count(test::kArabicName), 1u) << "the Arabic field is read and filled by its name";
}

}  // namespace
}  // namespace quillo::pdf
