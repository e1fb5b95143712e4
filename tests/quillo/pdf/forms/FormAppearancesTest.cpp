/*
 * Checks how form fields get their drawn appearances: the size and font parsed from a field's
 * strings, and the update that draw appends to a file. The file tests write a small PDF, note its
 * bytes or objects, call draw with a scratch path and then read the file back. Objects are looked
 * up by the numbers given in the fixtures, so renumbering one breaks the checks here. draw returns
 * how many widgets it drew, and zero goes with an untouched file.
 */
#include "quillo/pdf/forms/FormAppearances.h"

#include "platform/foundation/Files.h"
#include "quillo/pdf/objects/PDFSource.h"
#include "tests/quillo/pdf/forms/FormFixtures.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

namespace quillo::pdf {
namespace {

class FormAppearancesTest : public quillo::test::HomeTest {
protected:
    static std::string body(const std::filesystem::path& file, std::int64_t number)
    {
        // The file is opened anew on each call, so the text is what the file holds now. An object
        // that is not there reads as empty text.
        const PDFSource source = PDFSource::open(file);
        return std::string(source.body(number).value_or(""));
    }
};

TEST(FormAppearanceValuesTest, defaultAppearancesGiveTheirSize)
{
    struct Case {
        const char* da;
        double size;
    };
    // The size is the operand right before Tf, so in the second case 8.5 is taken and the colour's
    // zeros are passed over. A missing Tf and a negative size give 0, the same as a 0 written out.
    const Case cases[] = {
        {"/Helv 9 Tf 0 g", 9},
        {"0 0 0 rg /He 8.5 Tf", 8.5},
        {"/Helv 0 Tf 0 g", 0},
        {"0 g", 0},
        {"/F1 -3 Tf", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormAppearances::fontSize(c.da), c.size) << c.da;
}

TEST(FormAppearanceValuesTest, fontNamesGiveFamilyWeightAndSlant)
{
    using Choice = FormAppearances::FontChoice;
    struct Case {
        const char* base;
        Choice want;
    };
    // A subset prefix such as ABCDEF+ is dropped, and the style is read after a hyphen or a comma.
    // Bold gives 700, the other cases 400, and an empty name falls back to Helvetica.
    const Case cases[] = {
        {"Helvetica", {"Helvetica", 400, false}},
        {"Helvetica-BoldOblique", {"Helvetica", 700, true}},
        {"ABCDEF+LiberationSerif-Italic", {"LiberationSerif", 400, true}},
        {"Arial,Bold", {"Arial", 700, false}},
        {"", {"Helvetica", 400, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormAppearances::fontChoice(c.base), c.want) << c.base;
}

TEST_F(FormAppearancesTest, textAndChoiceWidgetsGetAppearancesInOneAppendedUpdate)
{
    const auto file = test::writeSampleForm(home() / "form.pdf");
    const std::string before = foundation::files::readFile(file);
    const std::string checkBox = body(file, 6);
    const auto scratch = home() / "drawings.pdf";
    // name, colour, the two widgets of city and the Arabic-named field.
    EXPECT_EQ(FormAppearances::draw(file, scratch), 5);
    EXPECT_FALSE(std::filesystem::exists(scratch));
    const std::string after = foundation::files::readFile(file);
    EXPECT_EQ(after.substr(0, before.size()), before) << "the update is appended";
    EXPECT_EQ(test::qpdfCheck(file), "");

    // 5, 12 and 13 start with an /AP and 9 and 14 with none, so the five cover both kinds.
    for (const std::int64_t widget : {5, 9, 12, 13, 14})
        EXPECT_NE(body(file, widget).find("/AP << /N "), std::string::npos) << widget << ": " << body(file, widget);
    EXPECT_EQ(body(file, 6), checkBox) << "buttons keep their states";
    const auto json = test::acroForm(file);
    EXPECT_TRUE(json.hasForm);
    EXPECT_FALSE(json.needAppearances);
}

TEST_F(FormAppearancesTest, attributesComeFromAncestorsAndTheFormGainsTheFontsItsFieldsName)
{
    // The text widget's type, value and /DA sit on its grandparent; the check
    // box names ZapfDingbats by its usual short name; /DR has no font.
    test::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>")
        .object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
        .object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 300 ] /Annots [ 7 0 R 8 0 R ] >>")
        .object(4, "<< /Fields [ 5 0 R 8 0 R ] /DR << >> /NeedAppearances true >>")
        .object(5, "<< /T (person) /FT /Tx /V (Zo\\353) /DA (/Cour 11 Tf 0 g) /Kids [ 6 0 R ] >>")
        .object(6, "<< /T (name) /Parent 5 0 R /Kids [ 7 0 R ] >>")
        .object(7, "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [ 20 250 220 270 ] /P 3 0 R >>")
        .object(8, "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /Rect [ 20 200 32 212 ] /P 3 0 R "
                   "/DA (/ZaDb 0 Tf 0 g) >>");
    const auto file = home() / "tree.pdf";
    test::writeFile(file, b.build("/Root 1 0 R"));
    // The check box names a font but is no text or choice widget, so it is not counted.
    EXPECT_EQ(FormAppearances::draw(file, home() / "drawings.pdf"), 1);
    EXPECT_EQ(test::qpdfCheck(file), "");
    EXPECT_NE(body(file, 7).find("/AP << /N "), std::string::npos) << body(file, 7);
    const std::string form = body(file, 4);
    EXPECT_NE(form.find("/NeedAppearances false"), std::string::npos) << form;
    for (const char* font : {"/Cour", "/ZaDb"})
        EXPECT_NE(form.find(font), std::string::npos) << font << " in " << form;
    const auto shown = quillo::test::runTool({"pdftotext", "-layout", file.string(), "-"});
    // Octal 353 in the value is 0xEB, the letter ë, and C3 AB is that letter in UTF-8. The page
    // has no content of its own, so the text can come from the appearance alone.
    EXPECT_NE(shown.output.find("Zo\xC3\xAB"), std::string::npos) << "the inherited value is drawn: " << shown.output;
}

TEST_F(FormAppearancesTest, aFileWithoutTextOrChoiceWidgetsIsLeftAsItWas)
{
    const auto file = home() / "plain.pdf";
    test::writeFile(file, test::sharedAnnotationsBytes());
    const std::string before = foundation::files::readFile(file);
    EXPECT_EQ(FormAppearances::draw(file, home() / "drawings.pdf"), 0);
    EXPECT_EQ(foundation::files::readFile(file), before);
}

}  // namespace
}  // namespace quillo::pdf
