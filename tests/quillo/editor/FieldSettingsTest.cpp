/*
 * Checks how the settings of a form field are loaded from the selection, changed by setters and
 * written back with commit() as one undo step. open() builds a document with the given fields,
 * selects the first and loads the settings; a test then calls setters and reads either the draft
 * through style() or, after commit(), the session through stored(). Much of it is about names: how
 * they are cleaned, made from a label, kept apart and shared by the radios of a group. The last
 * test writes fields into a PDF and lets qpdf judge the file.
 */
#include "quillo/editor/FieldSettings.h"
#include "quillo/pdf/overlay/OverlayItem.h"
#include "tests/quillo/editor/EditorTestSupport.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

namespace quillo::editor::test {
namespace {

using Shape = pdf::FormFieldStyle::Shape;
using quillo::test::runTool;

// Radios with the same name form one group, so the tests make groups by repeating a name here.
pdf::FormFieldStyle field(Shape shape, const std::string& name, const std::string& label = {})
{
    pdf::FormFieldStyle style(shape, 1, false);
    style.name = name;
    style.label = label;
    return style;
}

// A one-page document whose page 0 holds the fields given; the first is selected.
class FieldSettingsTest : public EditorTest {
protected:
    // Needs at least one style, because the first id is selected. A test may call it again to
    // start over with a new document and session; earlier edits and undo steps are then gone.
    void open(std::vector<pdf::FormFieldStyle> styles)
    {
        session = EditorTest::open(makeDocument("Form", std::vector<std::string>{"Form"}));
        std::vector<OverlayItem> items;
        // Each field sits 0.05 of the page below the one before: the third is at 0.1 + 2 * 0.05 =
        // 0.2.
        for (std::size_t i = 0; i < styles.size(); ++i)
            items.push_back(fieldItem(styles[i], {0.5, 0.1 + 0.05 * static_cast<double>(i)}));
        ids.clear();
        // The ids are copied before the items are moved into the session, and keep the order of
        // the styles, so stored(1) is the second field given.
        for (const auto& item : items)
            ids.push_back(item.id);
        session->commit(std::move(items), 0);
        session->select(ids.front(), 0);
        settings = std::make_unique<FieldSettings>(*session);
        settings->load();
    }
    // Reads the session and not the draft, so changes show here only after commit(). An unknown id
    // marks the test failed and returns an empty text field.
    pdf::FormFieldStyle stored(std::size_t index) const
    {
        for (const auto& item : session->items(0))
            if (item.id == ids[index])
                return *item.fieldStyle();
        ADD_FAILURE() << "no field " << index;
        return field(Shape::text, "");
    }

    // The settings are built on *session and declared after it, so they are destroyed first.
    std::unique_ptr<EditorSession> session;
    std::unique_ptr<FieldSettings> settings;
    std::vector<foundation::Uuid> ids;
};

TEST_F(FieldSettingsTest, DoneCleansTheNameOrMakesOneThatJoinsNoOtherField)
{
    // Field 0 is edited and the others only take up names. In the case that is cut, 30 letters,
    // the underscore and 9 letters make 40. "***" leaves nothing to name the field by and the
    // label is empty, so a number is used: two other fields lead to 3, and to 4 when field_3 is
    // taken.
    struct Case {
        const char* name;
        std::string typedName, label;
        std::vector<pdf::FormFieldStyle> others;
        std::string want;
    } cases[] = {
        {"typed words", "Customer ID", "", {}, "customer_id"},
        {"empty: made from the label", "", "Your e-mail", {}, "your_e_mail"},
        {"cut to 40 characters", std::string(30, 'a') + " " + std::string(30, 'b'), "", {},
         std::string(30, 'a') + "_" + std::string(9, 'b')},
        {"asterisks: one above the fields in use", "***", "", {field(Shape::text, "a"), field(Shape::text, "b")},
         "field_3"},
        // Two other fields, one of them already field_3: the count alone would collide with it.
        {"never an existing made-up name", "***", "", {field(Shape::text, "field_3"), field(Shape::text, "x")},
         "field_4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<pdf::FormFieldStyle> styles{field(Shape::text, "start")};
        styles.insert(styles.end(), c.others.begin(), c.others.end());
        open(styles);
        settings->setName(c.typedName);
        settings->setLabel(c.label);
        // Counted after the setters and before commit(), which must add exactly one step however
        // many values changed.
        const auto before = session->undoStack().size();
        settings->commit();
        EXPECT_EQ(stored(0).name, c.want);
        EXPECT_EQ(session->undoStack().size(), before + 1);
        EXPECT_EQ(session->undoStack().back().label, "Edit field");
    }
}

TEST_F(FieldSettingsTest, ALabelNamesOnlyAFieldWhoseNameTheAppMadeUp)
{
    // field_3 and choice_2 have the form of made-up names and give way to the label; customer_id
    // does not. The Arabic label holds nothing a name can use, and as this is the only field,
    // number 1 is free for it again.
    struct Case {
        const char* name;
        std::string current, label, want;
    } cases[] = {
        {"made up", "field_3", "Date of birth", "date_of_birth"},
        {"a choice", "choice_2", "Shirt size", "shirt_size"},
        {"typed by the user", "customer_id", "Date of birth", "customer_id"},
        {"an Arabic label falls back to a free number", "field_1", "\u0627\u0644\u0627\u0633\u0645", "field_1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open({field(Shape::text, c.current)});
        settings->setLabel(c.label);
        settings->nameFromLabel();
        // Taken from the draft, as nothing is committed here.
        EXPECT_EQ(settings->style()->name, c.want);
    }
}

TEST_F(FieldSettingsTest, RenamingAGroupTakesItsRadiosAlongWhileAMovedRadioGoesAlone)
{
    // Renamed through its label: the whole of choice_2 follows with the question.
    open({field(Shape::radio, "choice_2"), field(Shape::radio, "choice_2"), field(Shape::radio, "other")});
    settings->setLabel("Shirt size");
    settings->nameFromLabel();
    settings->commit();
    EXPECT_EQ(stored(0).name, "shirt_size");
    // Only the first radio was selected; commit() carries the new name and label over to the
    // second because both were in choice_2.
    EXPECT_EQ(stored(1).name, "shirt_size");
    EXPECT_EQ(stored(1).label, "Shirt size");
    EXPECT_EQ(stored(2).name, "other");

    // Moved with the Group picker: only the selected radio changes group.
    open({field(Shape::radio, "size"), field(Shape::radio, "size"), field(Shape::radio, "colour")});
    EXPECT_TRUE(settings->showsGroupPicker());
    settings->chooseGroup("colour");
    settings->commit();
    EXPECT_EQ(stored(0).name, "colour");
    EXPECT_EQ(stored(1).name, "size") << "the rest of the group stays";

    // A new group takes a number no group uses, even when the count would land on one.
    open({field(Shape::radio, "choice_2"), field(Shape::radio, "choice_2"), field(Shape::radio, "choice_1")});
    // choice_2 and choice_1 are two groups, so counting on gives 3, which is free. The three
    // radios do not count one by one, or the number would be 4.
    settings->startNewGroup();
    EXPECT_EQ(settings->style()->name, "choice_3");
    open({field(Shape::radio, "choice_1"), field(Shape::radio, "choice_3")});
    settings->startNewGroup();
    EXPECT_EQ(settings->style()->name, "choice_4") << "two groups, but choice_3 is taken";
    settings->commit();
    // Starting a group renames the selected radio only.
    EXPECT_EQ(stored(1).name, "choice_3");
}

TEST_F(FieldSettingsTest, TheSectionsRowsAndFooters)
{
    open({field(Shape::radio, "size"), field(Shape::radio, "size"), field(Shape::radio, "size")});
    EXPECT_FALSE(settings->showsGroupPicker()) << "the only group of the document is its own";
    EXPECT_NE(settings->groupFooter().find("This group has 3 options."), std::string::npos);
    settings->startNewGroup();
    EXPECT_NE(settings->groupFooter().find("This group has 1 option."), std::string::npos) << "no such group yet";
    // Blanks alone count as no value, and commit() puts option_1 in their place. A value with
    // other characters keeps even its outer blanks, as the next case shows.
    settings->setExportValue("   ");
    settings->commit();
    EXPECT_EQ(stored(0).exportValue, "option_1");
    open({field(Shape::radio, "a")});
    settings->setExportValue(" Large ");
    settings->commit();
    EXPECT_EQ(stored(0).exportValue, " Large ") << "stored as typed";

    open({field(Shape::checkbox, "tick")});
    settings->setStartsTicked(true);
    EXPECT_EQ(settings->style()->defaultValue, "Yes");
    settings->setStartsTicked(false);
    EXPECT_EQ(settings->style()->defaultValue, "");

    open({field(Shape::dropdown, "menu")});
    EXPECT_EQ(settings->optionsFooter(), "A menu with no answers is an empty box. Add at least two.");
    settings->setNewOption("   ");
    EXPECT_FALSE(settings->canAddOption());
    settings->addOption();
    EXPECT_EQ(settings->newOption(), "   ") << "nothing added, nothing cleared";
    // An option, unlike an export value, loses its outer blanks, here two spaces and a tab. The
    // same text may be added twice.
    settings->setNewOption("  Red\t");
    settings->addOption();
    settings->setNewOption("Red");
    settings->addOption();
    EXPECT_EQ(settings->style()->options, (std::vector<std::string>{"Red", "Red"}));
    EXPECT_TRUE(settings->newOption().empty());
    // Index 5 is past the two options and changes nothing; index 0 removes the first, which leaves
    // one.
    settings->removeOption(5);
    settings->removeOption(0);
    EXPECT_EQ(settings->style()->options.size(), 1u);

    // Whole numbers above zero count, with or without a plus sign. The last text is about 1e20,
    // more than 64 bits hold, and gives no limit instead of a wrapped number.
    struct Limit {
        const char* text;
        std::optional<std::int64_t> want;
    } limits[] = {{"12", 12}, {"+7", 7}, {"0", std::nullopt}, {"-3", std::nullopt}, {"", std::nullopt},
                  {"1e3", std::nullopt}, {"99999999999999999999", std::nullopt}};
    for (const auto& l : limits) {
        SCOPED_TRACE(l.text);
        EXPECT_EQ(FieldSettings::maxLengthFrom(l.text), l.want);
    }
}

TEST_F(FieldSettingsTest, NothingReachesTheEditorBeforeDoneAndNothingIsLoadedWithoutAField)
{
    open({field(Shape::text, "name")});
    const auto before = session->undoStack().size();
    settings->setLabel("Changed");
    settings->setRequired(true);
    // Destroying the settings without commit() must drop the draft and leave no undo step.
    settings.reset();  // dragged away
    EXPECT_EQ(stored(0).label, "");
    EXPECT_EQ(session->undoStack().size(), before);

    // The list given to commit() becomes the page's content, so the shape is now its first item,
    // and the selection is no form field.
    session->commit({shapeItem({0.5, 0.5})}, 0);
    session->select(session->items(0)[0].id, 0);
    FieldSettings none(*session);
    none.load();
    EXPECT_FALSE(none.style());
    EXPECT_EQ(none.title(), "Field");
    // With no field loaded, setters and commit() must be harmless calls that add no undo step.
    none.setLabel("dropped");
    none.commit();
    EXPECT_EQ(session->undoStack().size(), before + 1) << "only the commit above";
}

TEST_F(FieldSettingsTest, AFieldOfAwkwardTextsIsWrittenIntoAValidFile)
{
    // Each of these means something in PDF syntax: parentheses enclose strings, the backslash
    // escapes, # starts a code in names and >> ends a dictionary.
    const std::string awkward = ") ( \\ # >>\nsecond line";
    open({field(Shape::dropdown, "menu"), field(Shape::radio, "group")});
    settings->setLabel(awkward);
    settings->setNewOption(awkward);
    settings->addOption();
    settings->setNewOption("plain");
    settings->addOption();
    settings->commit();
    // Selecting alone is not enough: load() has to run again for the settings to take up the
    // radio.
    session->select(ids[1], 0);
    settings->load();
    settings->setLabel(awkward);
    settings->setExportValue(awkward);
    settings->commit();

    const auto document = libraryFile(session->stored());
    const auto output = syncWait(engine.addFormFields(session->allFields(), document, std::nullopt, "awkward"));
    const auto check = runTool({"qpdf", "--check", output.string()});
    // qpdf exits with 0 only when it has neither errors nor warnings.
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const auto json = runTool({"qpdf", "--json", output.string()});
    EXPECT_EQ(json.exitCode, 0);
    // These words come after the line break and all the special characters, so finding them shows
    // that a text was not cut short at one of those.
    EXPECT_NE(json.output.find("second line"), std::string::npos);
}

}  // namespace
}  // namespace quillo::editor::test
