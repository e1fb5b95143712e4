/*
 * Writes form fields into small PDF files and then checks the result twice: by comparing the raw
 * text of numbered objects, and by having outside tools or the project's own reader open the file.
 * A test builds a file, hands a list of field specs to PDFFormWriter::write, and reads the same
 * path again, since the writer changes the file in place. The expected object numbers depend on
 * the builder: its highest object is 20, so the two fonts take 21 and 22, the field objects
 * follow, and a new form dictionary comes last. Changing the builder's objects or the writer's
 * order of allocation therefore shifts the numbers in most exact comparisons here.
 */
#include "quillo/pdf/forms/PDFFormFieldWriter.h"

#include "platform/foundation/Files.h"
#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"
#include "quillo/pdf/forms/PDFFormFiller.h"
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

using Spec = FormWidgetSpec;

// The page index is 0-based, so 0 lands on page object 5. The rectangle is x, y, width and height,
// while the file stores corners: the default { 100, 700, 200, 20 } is written as [ 100 700 300 720
// ]. The kind is left at its default, which the writer turns into a text field.
Spec textSpec(std::string name, std::int64_t page = 0, graphics::Rect rect = { 100, 700, 200, 20 })
{
    Spec spec;
    spec.name = std::move(name);
    spec.pageIndex = page;
    spec.rect = rect;
    return spec;
}

// Options of one group share a name and differ in export value. Callers that put two on a page
// pass another x, because the boxes are 14 wide: 100 to 114 and 130 to 144 do not touch.
Spec radioSpec(std::string name, std::int64_t page, std::string exportValue, bool selected, double x = 100)
{
    Spec spec = textSpec(std::move(name), page, { x, 600, 14, 14 });
    spec.kind = Spec::Radio { std::move(exportValue), selected };
    return spec;
}

// Catalogue 1, page tree 2, pages 5, 6 and 7, and a filler object 20.
test::PdfBuilder threePages(const std::string& catalogExtra = "", const std::string& firstPageExtra = "")
{
    test::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + ">>")
        .object(2, "<< /Type /Pages /Kids [ 5 0 R 6 0 R 7 0 R ] /Count 3 >>")
        .object(5, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] " + firstPageExtra + ">>")
        .object(6, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] >>")
        .object(7, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] >>")
        .object(20, "<< /Filler true >>");
    return b;
}

// Gives the tests a file on disk, a way to read one object back, and a way to turn a thrown
// failure into a code that can be compared.
class PDFFormFieldWriterTest : public quillo::test::HomeTest {
protected:
    // The default name is written over on each call, which gives every case of a loop a fresh
    // file. A test that needs two files side by side has to name the second. The trailer names
    // object 1 as the root, so the builder must hold the catalogue there.
    std::filesystem::path fileOf(const test::PdfBuilder& b, const std::string& name = "doc.pdf")
    {
        const auto file = home() / name;
        test::writeFile(file, b.build("/Root 1 0 R"));
        return file;
    }

    // Opens the file again on each call and so sees the latest update of an object. The text is
    // copied within the same statement, while the temporary source still exists. A missing object
    // reads as an empty string.
    static std::string body(const std::filesystem::path& file, std::int64_t number)
    {
        std::string text(PDFSource::open(file).body(number).value_or(""));
        // The outer white space is cut so that whole bodies can be compared with EXPECT_EQ. A
        // blank body is handled apart because substr throws when it starts at npos.
        const auto first = text.find_first_not_of(" \r\n");
        return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \r\n") - first + 1);
    }

    // Only the writer's own Failure is caught; another exception leaves the helper and fails the
    // test by itself.
    static PDFFormWriter::Failure::Code failureOf(const std::vector<Spec>& specs, const std::filesystem::path& file)
    {
        try {
            PDFFormWriter::write(specs, file);
        } catch (const PDFFormWriter::Failure& failure) {
            return failure.code();
        }
        // The return below only satisfies the signature. A test that expects unsupportedLayout
        // still fails when nothing is thrown, because of the failure recorded here.
        ADD_FAILURE() << "no failure";
        return PDFFormWriter::Failure::Code::unsupportedLayout;
    }
};

// The first path does not exist, so getting nothingToWrite instead of a file error shows that the
// empty list is checked first. The second half shows that an existing file keeps its bytes.
TEST_F(PDFFormFieldWriterTest, NoSpecsIsAnErrorBeforeTheFileIsRead)
{
    EXPECT_EQ(failureOf({}, home() / "missing.pdf"), PDFFormWriter::Failure::Code::nothingToWrite);
    const auto file = fileOf(threePages());
    const std::string before = foundation::files::readFile(file);
    EXPECT_EQ(failureOf({}, file), PDFFormWriter::Failure::Code::nothingToWrite);
    EXPECT_EQ(foundation::files::readFile(file), before);
}

// Pins the smallest complete update: two fonts, one widget that is also its own field, a form
// dictionary, and new versions of the catalogue and the page that point to them.
TEST_F(PDFFormFieldWriterTest, TextWidgetBodyAndNumbering)
{
    const auto file = fileOf(threePages());
    Spec spec = textSpec("Name");
    spec.label = "Your name";
    PDFFormWriter::write({ spec }, file);
    EXPECT_EQ(body(file, 21), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    EXPECT_EQ(body(file, 22), "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");
    // Compared as a whole, double spaces included, so a mere change of spacing in the writer fails
    // here too. The 4194304 is 2^22, the flag that turns spell checking off, and it is present
    // although the spec asks for no flag.
    EXPECT_EQ(body(file, 23),
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /TU (Your name) /P 5 0 R /Rect [ 100 700 300 720 ] /F 4 "
        "/Ff 4194304  /Q 0 /MK << /BC [ 0.55 0.6 0.65 ] /BG [ 0.965 0.98 0.99 ] >> /BS << /W 1 /S /S >> "
        "/DA (/Helv 0 Tf 0 g) >>");
    EXPECT_EQ(body(file, 24),
        "<< /Fields [ 23 0 R ] /NeedAppearances true /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 21 0 R /ZaDb 22 0 R >> >> >>");
    // The catalogue and page had neither entry before, so both must be written again under their
    // old numbers; without them the widget would exist but belong to no form and show on no page.
    EXPECT_NE(body(file, 1).find("/AcroForm 24 0 R"), std::string::npos);
    EXPECT_NE(body(file, 5).find("/Annots [ 23 0 R ]"), std::string::npos);
    EXPECT_EQ(test::qpdfCheck(file), "");
    EXPECT_EQ(test::acroForm(file).count("Name"), 1u);
}

// Computes the flags from a spec alone, without a file, so each sum can be checked apart from the
// layout of the objects.
TEST_F(PDFFormFieldWriterTest, FieldFlags)
{
    struct Case {
        const char* name;
        Spec::Kind kind;
        bool required;
        bool readOnly;
        std::int64_t want;
    };
    // Each wanted number is a sum of PDF flag bits. The first is 4194304 (no spell check) + 8192
    // (password) + 4096 (multiline) + 2 (required) = 4206594. The combo box is 4194304 + 262144
    // (editable) + 131072 (combo) = 4587520. The radio option gives just 16384 (cannot be switched
    // off by a click); the bit that marks a radio button is added when the group's parent is
    // written.
    const Case cases[] = {
        { "required multiline password", Spec::Text { true, std::nullopt, true }, true, false, 4206594 },
        { "list box", Spec::Choice { {}, false, true }, false, false, 4194304 },
        { "editable combo box", Spec::Choice { {}, true, false }, false, false, 4587520 },
        { "radio option", Spec::Radio { "a", false }, false, false, 16384 },
        { "read-only check box", Spec::Checkbox { true }, false, true, 1 },
        { "required signature", Spec::Signature {}, true, false, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spec spec;
        spec.kind = c.kind;
        spec.required = c.required;
        spec.readOnly = c.readOnly;
        EXPECT_EQ(PDFFormWriter::fieldFlags(spec), c.want);
    }
}

// Three specs with one name become one parent field with three kids, even though the kids sit on
// two pages. Two of them claim to be selected, which a radio group cannot hold, so the first claim
// wins.
TEST_F(PDFFormFieldWriterTest, RadioGroupAcrossPages)
{
    const auto file = fileOf(threePages());
    Spec first = radioSpec("size", 0, "S", false);
    first.required = true;
    PDFFormWriter::write(
        { first, radioSpec("size", 0, "Extra large", true, 130), radioSpec("size", 1, "L", true) }, file);
    // 21, 22 fonts; 23 parent; 24-26, 27-29, 30-32 appearances and kids.
    const std::string parent = body(file, 23);
    // The flags are 32768 (radio) + 16384 (no toggle to off) + 2 (required) = 49154; the required
    // bit comes from the first spec, the only one that sets it. The space in the export value must
    // be written as #20, since a bare space would end the name.
    EXPECT_EQ(parent, "<< /FT /Btn /T (size)  /Ff 49154 /V /Extra#20large /DV /Extra#20large /Kids [ 26 0 R 29 0 R 32 0 R ] >>");
    EXPECT_NE(body(file, 29).find("/AP << /N << /Off 27 0 R /Extra#20large 28 0 R >> >> /AS /Extra#20large"),
        std::string::npos)
        << body(file, 29);
    EXPECT_NE(body(file, 32).find("/AS /Off"), std::string::npos) << "only the first selected option is on";
    EXPECT_NE(body(file, 5).find("/Annots [ 26 0 R 29 0 R ]"), std::string::npos);
    EXPECT_NE(body(file, 6).find("/Annots [ 32 0 R ]"), std::string::npos);
    // The form lists the parent alone; the kids are reached through its /Kids.
    EXPECT_NE(body(file, 33).find("/Fields [ 23 0 R ]"), std::string::npos);
    EXPECT_EQ(test::qpdfCheck(file), "");
    const auto json = test::acroForm(file);
    EXPECT_EQ(json.count("size"), 3u);
    EXPECT_EQ(json.value("size"), "/Extra large");  // qpdf shows names decoded
}

// With no option selected, the group still writes an explicit /Off as value and default. Objects
// 26 and 29 are the two kids, each preceded by its off and on appearances.
TEST_F(PDFFormFieldWriterTest, UnselectedRadioGroupIsOff)
{
    const auto file = fileOf(threePages());
    PDFFormWriter::write({ radioSpec("c", 0, "a", false), radioSpec("c", 0, "b", false, 130) }, file);
    EXPECT_NE(body(file, 23).find("/V /Off /DV /Off"), std::string::npos);
    EXPECT_NE(body(file, 26).find("/AS /Off"), std::string::npos);
    EXPECT_NE(body(file, 29).find("/AS /Off"), std::string::npos);
}

// For text fields, name and page together identify a spec. The second "a" on page 0 is dropped
// although its rectangle differs, and it uses up no number: the widget on the last page is 24,
// right after 23. Radio specs differ here, as a repeated name on one page adds an option.
TEST_F(PDFFormFieldWriterTest, SameNameOnOnePageIsWrittenOnce)
{
    const auto file = fileOf(threePages());
    PDFFormWriter::write({ textSpec("a", 0), textSpec("a", 0, { 10, 10, 50, 20 }), textSpec("a", 2) }, file);
    const auto json = test::acroForm(file);
    EXPECT_EQ(json.count("a"), 2u);
    EXPECT_NE(body(file, 5).find("/Annots [ 23 0 R ]"), std::string::npos);
    EXPECT_NE(body(file, 7).find("/Annots [ 24 0 R ]"), std::string::npos);
}

// A page may hold its annotations inline or through a reference, and the new widget has to join
// those already there. The first two blocks cover the valid forms, the last two the ones that must
// be refused.
TEST_F(PDFFormFieldWriterTest, AnnotationsOfEveryForm)
{
    {
        SCOPED_TRACE("inline array");
        const auto file = fileOf(threePages("", "/Annots [ 20 0 R ] "));
        PDFFormWriter::write({ textSpec("a") }, file);
        EXPECT_NE(body(file, 5).find("/Annots [ 20 0 R 23 0 R ]"), std::string::npos) << body(file, 5);
    }
    {
        SCOPED_TRACE("array object");
        test::PdfBuilder b = threePages("", "/Annots 12 0 R ");
        // Number 12 lies below the filler object, so the widget is still 23.
        b.object(12, "[ 20 0 R ]");
        const auto file = fileOf(b);
        PDFFormWriter::write({ textSpec("a") }, file);
        // The array object itself is rewritten, and the page goes on pointing to it.
        EXPECT_EQ(body(file, 12), "[ 20 0 R 23 0 R ]");
        EXPECT_NE(body(file, 5).find("/Annots 12 0 R"), std::string::npos);
    }
    {
        SCOPED_TRACE("array object missing");
        const auto file = fileOf(threePages("", "/Annots 12 0 R "));
        // The page refers to object 12, which this file does not define. Treating that as an empty
        // list would hide a damaged file, so the writer reports it.
        EXPECT_EQ(failureOf({ textSpec("a") }, file), PDFFormWriter::Failure::Code::noSuchObject);
    }
    {
        SCOPED_TRACE("annotations of another type");
        const auto file = fileOf(threePages("", "/Annots /None "));
        EXPECT_EQ(failureOf({ textSpec("a") }, file), PDFFormWriter::Failure::Code::unsupportedLayout);
    }
}

// Appending to the shared array itself would show each widget on both pages. The sample's highest
// object is 6, hence fonts 7 and 8 and widgets 9 and 10; objects 3 and 4 are the pages.
TEST_F(PDFFormFieldWriterTest, PagesSharingOneAnnotationArrayKeepBothWidgets)
{
    const auto file = home() / "shared.pdf";
    test::writeFile(file, test::sharedAnnotationsBytes());
    PDFFormWriter::write({ textSpec("first", 0, { 10, 100, 100, 20 }), textSpec("second", 1, { 10, 100, 100, 20 }) }, file);
    // Each page gets its own copy of the shared array: the link stays on both,
    // and each widget shows on its own page only.
    EXPECT_EQ(body(file, 5), "[ 6 0 R ]");
    EXPECT_NE(body(file, 3).find("/Annots [ 6 0 R 9 0 R ]"), std::string::npos) << body(file, 3);
    EXPECT_NE(body(file, 4).find("/Annots [ 6 0 R 10 0 R ]"), std::string::npos) << body(file, 4);
    EXPECT_EQ(test::qpdfCheck(file), "");
    const auto json = test::acroForm(file);
    ASSERT_EQ(json.count("first"), 1u);
    ASSERT_EQ(json.count("second"), 1u);
    // Pages count from 1, so one widget on each gives 1 + 2 = 3 whatever order they are listed in,
    // while two on the same page would give 2 or 4.
    EXPECT_EQ(json.fields[0].page + json.fields[1].page, 3) << "one widget on each page";
}

// A file that already has a form keeps its dictionary, and the writer only adds what is lacking. A
// referenced form is rewritten under its own number; an inline one moves to a new object, here 24,
// after fonts 21 and 22 and widget 23.
TEST_F(PDFFormFieldWriterTest, ExistingFormDictionaries)
{
    struct Case {
        const char* name;
        std::string catalog;
        std::string formObject;  // object 19 when not empty
        std::int64_t formNumber;
        std::string want;
    };
    // When the form already defines /Helv, its font list stays as it was, yet the widget is still
    // 23, so numbers 21 and 22 are spent anyway. When only other fonts exist, both of the writer's
    // fonts are added beside them. A /NeedAppearances of false is turned to true in place, since
    // the new text field has no appearance of its own.
    const Case cases[] = {
        { "referenced form with fonts", "/AcroForm 19 0 R ", "<< /Fields [ 20 0 R ] /DR << /Font << /Helv 20 0 R >> >> >>", 19,
            "<< /Fields [ 20 0 R 23 0 R ] /DR << /Font << /Helv 20 0 R >> >>  /NeedAppearances true >>" },
        { "other fonts get ours", "/AcroForm 19 0 R ", "<< /Fields [ ] /DR << /Font << /F1 20 0 R >> >> /NeedAppearances false >>", 19,
            "<< /Fields [  23 0 R ] /DR << /Font << /F1 20 0 R /Helv 21 0 R /ZaDb 22 0 R >> >> /NeedAppearances true >>" },
        { "inline form becomes an object", "/AcroForm << /Fields [ ] >> ", "", 24,
            "<< /Fields [  23 0 R ]  /NeedAppearances true  /DR << /Font << /Helv 21 0 R /ZaDb 22 0 R >> >> >>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PdfBuilder b = threePages(c.catalog);
        if (!c.formObject.empty())
            b.object(19, c.formObject);
        const auto file = fileOf(b);
        PDFFormWriter::write({ textSpec("a") }, file);
        EXPECT_EQ(body(file, c.formNumber), c.want);
        // Holds in each case: the catalogue names the form by reference afterwards, whether it did
        // so before or held it inline.
        EXPECT_NE(body(file, 1).find("/AcroForm " + std::to_string(c.formNumber) + " 0 R"), std::string::npos)
            << body(file, 1);
        EXPECT_EQ(test::qpdfCheck(file), "");
    }
}

// When the catalogue already refers to the form, only the form object needs a new version. The
// test also shows that signature flags are set for a new form but left alone in an existing one.
TEST_F(PDFFormFieldWriterTest, ReferencedFormKeepsTheCatalogue)
{
    test::PdfBuilder b = threePages("/AcroForm 30 0 R ");
    b.object(30, "<< /Fields [ ] /SigFlags 1 >>");
    const auto file = fileOf(b);
    const std::string before = foundation::files::readFile(file);
    Spec signature = textSpec("sign");
    signature.kind = Spec::Signature {};
    PDFFormWriter::write({ signature }, file);
    // Cutting off the original length leaves just the appended update, which works because the
    // writer adds to the end and keeps the earlier bytes.
    const std::string update = foundation::files::readFile(file).substr(before.size());
    // The leading newline matters: new objects start at 31 here, and "31 0 obj" contains "1 0
    // obj".
    EXPECT_EQ(update.find("\n1 0 obj"), std::string::npos) << "the catalogue already names the form";
    EXPECT_NE(body(file, 30).find("/SigFlags 1"), std::string::npos);
    EXPECT_EQ(body(file, 30).find("/SigFlags 3"), std::string::npos);

    const auto fresh = fileOf(threePages(), "fresh.pdf");
    PDFFormWriter::write({ signature }, fresh);
    EXPECT_NE(body(fresh, 24).find("/SigFlags 3"), std::string::npos);
}

// Valid indexes are 0 to 2. The exception is caught here and not through failureOf because its
// payload, the offending index, is checked as well. The unchanged bytes show that the failure
// comes before anything is written.
TEST_F(PDFFormFieldWriterTest, PageOutOfRange)
{
    const auto file = fileOf(threePages());
    const std::string before = foundation::files::readFile(file);
    try {
        PDFFormWriter::write({ textSpec("a", 5) }, file);
        ADD_FAILURE() << "no failure";
    } catch (const PDFFormWriter::Failure& failure) {
        EXPECT_EQ(failure.code(), PDFFormWriter::Failure::Code::pageOutOfRange);
        EXPECT_EQ(failure.payload(), 5);
    }
    EXPECT_EQ(foundation::files::readFile(file), before);
}

// A check box half a point wide gets an appearance box one unit wide, while its rectangle keeps
// the true size: 100 + 0.5 is written as 100.50. Objects 23 and 24 are the off and on appearances,
// and 25 is the widget.
TEST_F(PDFFormFieldWriterTest, CheckBoxAppearancesFollowItsSize)
{
    const auto file = fileOf(threePages());
    Spec box = textSpec("tiny", 0, { 100, 100, 0.5, 12 });
    box.kind = Spec::Checkbox { true };
    PDFFormWriter::write({ box }, file);
    EXPECT_NE(body(file, 23).find("/BBox [ 0 0 1 12 ]"), std::string::npos) << body(file, 23);
    EXPECT_NE(body(file, 25).find("/Rect [ 100 100 100.50 112 ]"), std::string::npos) << body(file, 25);
    EXPECT_NE(body(file, 25).find("/V /Yes /DV /Yes /AS /Yes /AP << /N << /Off 23 0 R /Yes 24 0 R >> >>"),
        std::string::npos);
}

// Names and options outside Latin text must survive both qpdf and the project's own reader. The
// hex escapes are UTF-8 bytes; an escape takes in every hex digit that follows it, and "mega" can
// follow directly only because m is not one.
TEST_F(PDFFormFieldWriterTest, NonLatinNamesAndOptionsAreTextStrings)
{
    const auto file = fileOf(threePages());
    Spec text = textSpec(test::kArabicName);
    Spec choice = textSpec("\xCE\xA9mega", 0, { 100, 600, 100, 20 });  // Ωmega
    choice.kind = Spec::Choice { { "\xD9\x86\xD8\xB9\xD9\x85", "No" }, false, false };  // نعم
    choice.value = "No";
    PDFFormWriter::write({ text, choice }, file);
    EXPECT_EQ(test::qpdfCheck(file), "");
    const auto json = test::acroForm(file);
    EXPECT_EQ(json.count(test::kArabicName), 1u);
    EXPECT_EQ(json.value("\xCE\xA9mega"), "No");
    auto document = pdfdoc::Document::open(file);
    ASSERT_TRUE(document);
    const auto fields = PDFFormReader::fields(*document);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].name, test::kArabicName);
    EXPECT_EQ(fields[1].options, (std::vector<std::string> { "\xD9\x86\xD8\xB9\xD9\x85", "No" }));
}

// The writer cannot append to an encrypted file or to one with object streams as it stands, so it
// needs a re-saver, passed by pointer and alive for the whole call. The locked file must end up
// encrypted again under the same password.
TEST_F(PDFFormFieldWriterTest, EncryptedAndStreamedFilesAreResavedFirst)
{
    const auto locked = test::writeEncryptedSampleForm(home() / "locked.pdf");
    test::QpdfToolResaver resaver;
    PDFFormWriter::write({ textSpec("added") }, locked, { &resaver, "user" });
    EXPECT_EQ(test::qpdfCheck(locked, "user"), "");
    EXPECT_TRUE(PDFSource::mentionsEncryption(foundation::files::readFile(locked)));
    const auto json = test::acroForm(locked, "user");
    EXPECT_EQ(json.count("added"), 1u);
    EXPECT_EQ(json.count("name"), 1u) << "the form's own fields stay";

    // Object streams and a cross-reference stream: the reader cannot open it as it is.
    const auto clear = test::writeSampleForm(home() / "clear.pdf");
    const auto streamed = home() / "streamed.pdf";
    ASSERT_EQ(quillo::test::runTool({ "qpdf", "--object-streams=generate", clear.string(), streamed.string() }).exitCode, 0);
    EXPECT_THROW(PDFFormWriter::write({ textSpec("added") }, streamed), PDFFormWriter::Failure) << "no re-saver, no change";
    // This file is not encrypted, so the re-saver gets no password.
    PDFFormWriter::write({ textSpec("added") }, streamed, { &resaver, std::nullopt });
    EXPECT_EQ(test::qpdfCheck(streamed), "");
    EXPECT_EQ(test::acroForm(streamed).count("added"), 1u);
}

// A filled field of a written form shows ink inside its rectangle once a
// viewer builds its appearance.
TEST_F(PDFFormFieldWriterTest, WrittenFieldsReadFillAndRender)
{
    const auto file = fileOf(threePages());
    Spec name = textSpec("name", 0, { 100, 600, 300, 40 });
    Spec agree = textSpec("agree", 0, { 100, 500, 20, 20 });
    agree.kind = Spec::Checkbox { false };
    Spec colour = textSpec("colour", 1, { 100, 600, 120, 20 });
    colour.kind = Spec::Choice { { "Red", "Green" }, false, false };
    // The two "pick" specs form one group but are read back as two fields, one for each option,
    // which makes five fields from four names.
    PDFFormWriter::write({ name, agree, colour, radioSpec("pick", 2, "x", false), radioSpec("pick", 2, "y", false, 150) }, file);
    EXPECT_EQ(test::qpdfCheck(file), "");

    auto document = pdfdoc::Document::open(file);
    ASSERT_TRUE(document);
    const auto fields = PDFFormReader::fields(*document);
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[0].kind, PDFFormField::Kind::text);
    EXPECT_EQ(fields[1].kind, PDFFormField::Kind::checkbox);
    EXPECT_EQ(fields[1].onState, "Yes");
    EXPECT_EQ(fields[2].kind, PDFFormField::Kind::dropdown);
    EXPECT_EQ(fields[3].kind, PDFFormField::Kind::radio);
    EXPECT_EQ(fields[4].onState, "y");

    // Text and choice answers go in the first argument, button states in the second, because a
    // button takes a state name and not a string.
    PDFFormFiller::apply({ { "name", "WWWWWWWW" }, { "colour", "Green" } }, { { "agree", "Yes" }, { "pick", "y" } }, file);
    EXPECT_EQ(test::qpdfCheck(file), "");
    const auto json = test::acroForm(file);
    EXPECT_EQ(json.value("name"), "WWWWWWWW");
    EXPECT_EQ(json.appearanceState("agree"), "/Yes");
    EXPECT_EQ(json.value("pick"), "/y");

    const auto prefix = home() / "page";
    // At 72 dpi one pixel is one point, so field coordinates can be used on the image directly.
    // Just the first page is rendered, which leaves one PNG; the tool adds a page number to the
    // name, so the file is found by its extension.
    ASSERT_EQ(quillo::test::runTool({ "pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-png", file.string(), prefix.string() })
                  .exitCode,
        0);
    std::filesystem::path png;
    for (const auto& entry : std::filesystem::directory_iterator(home()))
        if (entry.path().extension() == ".png")
            png = entry.path();
    const auto bytes = imaging::readFile(png);
    ASSERT_TRUE(bytes);
    const auto image = imaging::decode(*bytes);
    ASSERT_TRUE(image);
    // Looks at the lowest byte of a pixel, one colour channel. The field's own decoration does not
    // count: its border of 0.55 to 0.65 is about 140 to 166 out of 255 and its fill is above 245,
    // both over the limit of 100.
    auto darkPixels = [&](int x0, int y0, int x1, int y1) {
        int dark = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                dark += (image->at(x, y) & 0xFF) < 100;
        return dark;
    };
    // Page space y 600..640 is image rows 152..192 at 72 dpi on a 792-point page.
    EXPECT_GT(darkPixels(102, 154, 398, 190), 50) << "the text answer is drawn";
    // The box covers y 500 to 520, so rows 792 - 520 = 272 to 792 - 500 = 292; the area is drawn
    // in by one pixel on each side to leave out the border.
    EXPECT_GT(darkPixels(101, 273, 119, 291), 10) << "the ticked box is drawn";
    // The field ends at x 400, so text that ran past its right edge would show up here.
    EXPECT_LT(darkPixels(420, 154, 600, 190), 5) << "nothing outside the field";
}

}  // namespace
}  // namespace quillo::pdf
