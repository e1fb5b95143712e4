/*
 * Pins the small rules of the form model that need no PDF file: names made from labels, defaults
 * for each shape, raw-value round trips, title fallbacks, Arabic detection and widget ids. Most
 * tests are tables or loops in which a trace names the failing case. Several expected strings
 * serve as identifiers, so changing them changes how fields are named or told apart.
 */
#include "quillo/pdf/forms/ArabicScript.h"
#include "quillo/pdf/forms/FormFieldStyle.h"
#include "quillo/pdf/forms/FormWidgetSpec.h"
#include "quillo/pdf/forms/PDFFormField.h"

#include <gtest/gtest.h>

namespace quillo::pdf {
namespace {

TEST(FormFieldStyleTest, FieldNamesFromLabels)
{
    struct Case {
        const char* name;
        std::string label;
        std::int64_t number;
        std::string want;
    };
    // 39 letters, a space and five more letters make 45 characters. The space becomes a low line
    // at position 40, and the expected name keeps it, so trimming at the ends does not happen
    // after the cut.
    const std::string fortyLetters = std::string(39, 'a') + " bcdef";
    // Runs of other characters fold into one low line, and those at the ends vanish: "Name
    // (first)" gives name_first. The number matters just when nothing is left of the label. The
    // kelvin sign case needs lowering to come before the ASCII test, or its k would be lost.
    const Case cases[] = {
        { "colon dropped", "Date of birth:", 3, "date_of_birth" },
        { "brackets folded", "Name (first)", 9, "name_first" },
        { "empty label", "", 7, "field_7" },
        { "Arabic punctuation only", "\xD8\x9F!", 7, "field_7" },  // ؟!
        { "Arabic letters", "\xD8\xA7\xD9\x84\xD8\xA7\xD8\xB3\xD9\x85", 2, "field_2" },
        { "accented letters become low lines", "\xC3\x9Cn\xC3\xAF" "code", 1, "n_code" },  // Ünïcode
        { "cut at forty characters", fortyLetters, 1, std::string(39, 'a') + "_" },
        { "capitals lowered", "E-Mail ADDRESS", 1, "e_mail_address" },
        { "kelvin sign lowers to k", "\xE2\x84\xAA" "m", 1, "km" },
        { "combining accent is not ASCII", "e\xCC\x81" "t\xC3\xA9", 4, "t" },  // e + U+0301, t, é
        { "digits kept", "Line 2", 1, "line_2" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormFieldStyle::fieldName(c.label, c.number), c.want);
    }
}

TEST(FormFieldStyleTest, DefaultsDependOnShape)
{
    // Buttons of a radio group are told apart by export value, so this shape starts with one while
    // the others start empty.
    const FormFieldStyle radio(FormFieldStyle::Shape::radio, 4, false);
    EXPECT_EQ(radio.name, "choice_4");
    EXPECT_EQ(radio.exportValue, "option_1");
    for (const auto shape : allShapes()) {
        if (shape == FormFieldStyle::Shape::radio)
            continue;
        SCOPED_TRACE(std::string(rawValue(shape)));
        const FormFieldStyle style(shape, 4, true);
        EXPECT_EQ(style.name, "field_4");
        EXPECT_EQ(style.exportValue, "");
        EXPECT_TRUE(style.isRTL);
        EXPECT_TRUE(style.drawsBox);
        EXPECT_EQ(style.fontSize, 0);
        EXPECT_FALSE(style.maxLength);
    }
}

TEST(FormFieldStyleTest, ShapesByRawValue)
{
    // The count makes a newly added shape fail here until its expectations have been looked at.
    EXPECT_EQ(allShapes().size(), 7u);
    for (const auto shape : allShapes())
        EXPECT_EQ(formFieldShape(rawValue(shape)), shape);
    EXPECT_FALSE(formFieldShape("Text"));
    EXPECT_FALSE(formFieldShape("paragraph"));
    EXPECT_EQ(title(FormFieldStyle::Shape::checkbox), "Tick box");
    EXPECT_EQ(symbol(FormFieldStyle::Shape::dropdown), "chevron.down.square");
    EXPECT_TRUE(isToggle(FormFieldStyle::Shape::radio));
    EXPECT_TRUE(isToggle(FormFieldStyle::Shape::checkbox));
    EXPECT_FALSE(isToggle(FormFieldStyle::Shape::date));
}

TEST(PDFFormFieldTest, TitleFallsBackToTheName)
{
    PDFFormField field;
    field.name = "first_name.1";
    EXPECT_EQ(field.title(), "first name 1");
    field.guessedLabel = "Given name";
    EXPECT_EQ(field.title(), "Given name");
    // Set while a guess is present, so this also shows that the label outranks the guess and that
    // no trimming takes place.
    field.label = "   ";
    EXPECT_EQ(field.title(), "   ");  // a label of spaces is still the label
}

TEST(PDFFormFieldTest, KindsByRawValueAndFillable)
{
    // The kinds are listed by hand, so a new one has to be added here to be covered.
    for (auto kind : { PDFFormField::Kind::text, PDFFormField::Kind::multilineText, PDFFormField::Kind::checkbox,
             PDFFormField::Kind::radio, PDFFormField::Kind::dropdown, PDFFormField::Kind::list,
             PDFFormField::Kind::signature, PDFFormField::Kind::button })
        EXPECT_EQ(formFieldKind(rawValue(kind)), kind);
    EXPECT_FALSE(formFieldKind("Radio"));
    PDFFormField field;
    EXPECT_TRUE(field.isFillable());
    field.kind = PDFFormField::Kind::button;
    EXPECT_FALSE(field.isFillable());
    // Back to a fillable kind, so that the read-only flag alone decides the next result.
    field.kind = PDFFormField::Kind::text;
    field.readOnly = true;
    EXPECT_FALSE(field.isFillable());
}

TEST(ArabicScriptTest, ContainsArabic)
{
    struct Case {
        const char* name;
        std::string text;
        bool want;
    };
    // The answer goes by code block, not by whether a letter is Arabic: U+0700 comes right after
    // the basic block and is refused, U+0750 is accepted, and Extended-A is refused although it
    // holds Arabic letters.
    const Case cases[] = {
        { "Arabic word and digits", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 123", true },
        { "Persian yeh U+06CC", "\xDB\x8C", true },
        { "presentation form U+FE8D", "\xEF\xBA\x8D", true },
        { "supplement U+0750", "\xDD\x90", true },
        { "Hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", false },
        { "Syriac U+0700", "\xDC\x80", false },
        { "Extended-A U+08A0", "\xE0\xA2\xA0", false },
        { "empty", "", false },
        { "Latin", "Name", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(containsArabic(c.text), c.want);
    }
}

TEST(FormWidgetSpecTest, IdNamesPageNameAndExport)
{
    // Radio buttons of one group share page and name, so the export value is what keeps their ids
    // distinct. Other kinds leave the last part empty but keep its colon.
    FormWidgetSpec radio;
    radio.name = "size";
    radio.kind = FormWidgetSpec::Radio { "L", false };
    EXPECT_EQ(radio.id(), "0:size:L");
    FormWidgetSpec text;
    text.name = "size";
    EXPECT_EQ(text.id(), "0:size:");
    text.pageIndex = 2;
    text.name = "agree";
    text.kind = FormWidgetSpec::Checkbox { true };
    EXPECT_EQ(text.id(), "2:agree:");
}

}  // namespace
}  // namespace quillo::pdf
