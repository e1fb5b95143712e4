/*
 * Checks how form fields are read from a PDF: their order, names, kinds, values, labels and
 * frames. Most tests fill an in-memory document with annotations and texts placed at points, read
 * it through PDFFormReader::fields and compare the resulting fields. That document builds its page
 * data afresh on each request, so a test can edit the pages and read again. The later tests write
 * real files into a test home and read them through the platform's Document, where inherited
 * entries, text decoding and filling come into play. Rectangles are x, y, width, height with y
 * growing upwards.
 */
#include "quillo/pdf/forms/PDFFormReader.h"

#include "quillo/pdf/forms/PDFFormFiller.h"

#include "platform/pdf/Document.h"
#include "tests/quillo/pdf/forms/FormFixtures.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <cmath>

namespace quillo::pdf {
namespace {

using graphics::Rect;
using Control = FormAnnotationInfo::Control;

// A document given as plain values; page text is looked up by probe.
class FakeDocument final : public FormDocumentSource {
public:
    // A page as a test describes it. Left alone it is an upright 600 × 800 page with no
    // annotations and no text, so a test sets only what it is about.
    struct Page {
        std::vector<FormAnnotationInfo> annotations;
        // Texts placed at points of page space: a probe containing the point reads the text.
        std::vector<std::pair<graphics::Point, std::string>> texts;
        Rect mediaBox { 0, 0, 600, 800 };
        int rotation = 0;
        // Makes page() return nothing for this index while pageCount() still counts it, so the
        // pages after it keep their own indexes.
        bool missing = false;
    };

    std::vector<Page> pages;
    // Counts the calls of every textIn handed out. It is mutable because page() is const and its
    // lambda captures a const this, yet must still count.
    mutable int probes = 0;

    int pageCount() const override { return static_cast<int>(pages.size()); }

    std::optional<FormPageInfo> page(int index) const override
    {
        // at() throws for an index outside the vector, so a reader that ran past pageCount() would
        // fail the test instead of reading stray memory.
        const Page& p = pages.at(static_cast<std::size_t>(index));
        if (p.missing)
            return std::nullopt;
        FormPageInfo info;
        info.mediaBox = p.mediaBox;
        info.rotation = p.rotation;
        info.annotations = p.annotations;
        // The texts are copied into the lambda, but the counter is reached through this, so a
        // FormPageInfo must not be probed after its FakeDocument is gone.
        info.textIn = [this, texts = p.texts](const Rect& r) {
            ++probes;
            std::string out;
            // A text counts as a single point, so a probe gets the whole of it or nothing, and the
            // edges of the rectangle belong to it. Several hits are joined in their stored order
            // with no space between them.
            for (const auto& [point, text] : texts)
                if (point.x >= r.minX() && point.x <= r.maxX() && point.y >= r.minY() && point.y <= r.maxY())
                    out += text;
            return out;
        };
        return info;
    }
};

// Builds a text field unless another type is given. Without a name the fieldName stays empty,
// which is what makes the reader invent one. Flags, control and stored labels are left for the
// caller to set.
FormAnnotationInfo widget(Rect bounds, std::optional<std::string> name = std::nullopt, std::string type = "Tx")
{
    FormAnnotationInfo a;
    a.typeName = "Widget";
    a.bounds = bounds;
    a.fieldType = std::move(type);
    a.fieldName = std::move(name);
    return a;
}

// Keeps the order of the fields, so that comparing the result checks the sorting as well as the
// names.
std::vector<std::string> namesOf(const std::vector<PDFFormField>& fields)
{
    std::vector<std::string> out;
    for (const auto& f : fields)
        out.push_back(f.name);
    return out;
}

TEST(PDFFormReaderTest, ReadingOrderWithinRowsAndAcross)
{
    struct Case {
        const char* name;
        double secondTop;
        std::vector<std::string> want;
    };
    // "right" stands right of "left" but its top is lower by `secondTop`.
    const Case cases[] = {
        { "5 points apart share a row", 5, { "left", "right" } },
        { "13 points apart are two rows", 13, { "left", "right" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDocument doc;
        doc.pages.push_back({});
        // The right widget is listed first, so the wanted order cannot come from the order of the
        // annotations. The left one has its top at 680 + 20 = 700. With 5 the right one starts at
        // 683 and has its top at 695; with 13 it starts at 687 and has its top at 699 - 12 + 12 -
        // 12 = 687 + 12 - 12, which is to say 13 points below 700.
        doc.pages[0].annotations = { widget({ 300, 700 - c.secondTop - 12, 100, 12 }, "right"),
            widget({ 100, 680, 100, 20 }, "left") };
        EXPECT_EQ(namesOf(PDFFormReader::fields(doc)), c.want);
    }
    FakeDocument doc;
    doc.pages.push_back({});
    // Lower-left comes after upper-right when the rows differ.
    doc.pages[0].annotations = { widget({ 50, 600, 100, 20 }, "below"), widget({ 300, 650, 100, 20 }, "above") };
    // The tops are 670 and 620, so height decides here, although the upper widget stands 250
    // points further right.
    EXPECT_EQ(namesOf(PDFFormReader::fields(doc)), (std::vector<std::string> { "above", "below" }));
}

TEST(PDFFormReaderTest, StaggeredWidgetsEndInSomeOrder)
{
    FakeDocument doc;
    doc.pages.push_back({});
    // Each widget stands 15 points left of the one before and 7 points lower. Sharing a row by
    // closeness does not carry over: w0 may be close to w1 and w1 to w2 while w0 and w2 are 14
    // points apart. Sorting directly with such a comparison would be undefined behaviour, so the
    // test asks that all 30 fields come back and leaves their order open.
    for (int i = 0; i < 30; ++i)
        doc.pages[0].annotations.push_back(widget({ 500.0 - i * 15, 700.0 - i * 7, 10, 12 }, "w" + std::to_string(i)));
    EXPECT_EQ(PDFFormReader::fields(doc).size(), 30u);
}

TEST(PDFFormReaderTest, NamesIdsAndSkippedWidgets)
{
    FakeDocument doc;
    doc.pages.resize(3);
    // Page 0 gives nothing and page 2 is empty, so all fields come from page index 1. The numbers
    // expected below show that a page that cannot be read does not shift the ones after it.
    doc.pages[0].missing = true;
    auto& page = doc.pages[1].annotations;
    page.push_back(widget({ 10, 790, 100, 1 }));  // 1 point high: sorts first, is skipped
    page.push_back(widget({ 10, 700, 100, 20 }, "email"));
    page.push_back(widget({ 10, 650, 100, 20 }));
    FormAnnotationInfo link;
    link.typeName = "Link";
    link.bounds = { 10, 10, 50, 50 };
    page.push_back(link);
    FormAnnotationInfo lower = widget({ 10, 600, 100, 20 });
    lower.typeName = "widget";  // any case
    page.push_back(lower);

    const auto fields = PDFFormReader::fields(doc);
    ASSERT_EQ(fields.size(), 3u);
    // Ids count pages and positions from 0, invented names count both from 1. The flat widget
    // holds position 0 although it yields no field, so "email" is at position 1. The unnamed
    // widget at position 2 of page index 1 becomes field_2_3, with the id 1-2-field_2_3.
    EXPECT_EQ(fields[0].id, "1-1-email");
    EXPECT_EQ(fields[1].name, "field_2_3");
    EXPECT_EQ(fields[1].id, "1-2-field_2_3");
    EXPECT_EQ(fields[2].name, "field_2_4");
    EXPECT_EQ(fields[2].pageIndex, 1);
    EXPECT_TRUE(PDFFormReader::hasFields(doc));

    FakeDocument tiny;
    tiny.pages.push_back({});
    tiny.pages[0].annotations = { widget({ 0, 0, 1, 1 }) };
    EXPECT_TRUE(PDFFormReader::fields(tiny).empty());
    EXPECT_TRUE(PDFFormReader::hasFields(tiny)) << "the size test is not applied";
    // A document with no pages at all is a plain no, not an error.
    FakeDocument none;
    EXPECT_FALSE(PDFFormReader::hasFields(none));
}

TEST(PDFFormReaderTest, KindsFromTypeControlAndFlags)
{
    struct Case {
        const char* name;
        std::string type;
        Control control;
        // An entry holds either a number or a text. An empty optional means that the widget, or
        // its parent, has no Ff entry at all.
        std::optional<FormEntry> flags;
        std::optional<FormEntry> parentFlags;
        PDFFormField::Kind want;
        bool required = false;
    };
    // A known control settles the kind of a Btn by itself; with an unknown one the flags decide,
    // and without flags it is a check box. Flags are sums of bits: 4098 is 4096 + 2, so the
    // inherited row is both multiline and required. The text "40 96" is no number, so the parent's
    // 2 is used instead, which gives a required field of plain text.
    const Case cases[] = {
        { "push button", "Btn", Control::pushButton, std::nullopt, std::nullopt, PDFFormField::Kind::button },
        { "radio control", "Btn", Control::radioButton, std::nullopt, std::nullopt, PDFFormField::Kind::radio },
        { "check box control", "Btn", Control::checkBox, std::nullopt, std::nullopt, PDFFormField::Kind::checkbox },
        { "unknown control, radio flags", "Btn", Control::unknown, 49152.0, std::nullopt, PDFFormField::Kind::radio },
        { "unknown control, no flags", "Btn", Control::unknown, std::nullopt, std::nullopt, PDFFormField::Kind::checkbox },
        { "combo", "Ch", Control::unknown, 131072.0, std::nullopt, PDFFormField::Kind::dropdown },
        { "list", "Ch", Control::unknown, 0.0, std::nullopt, PDFFormField::Kind::list },
        { "signature", "Sig", Control::unknown, std::nullopt, std::nullopt, PDFFormField::Kind::signature },
        { "multiline as text", "Tx", Control::unknown, std::string("4096"), std::nullopt, PDFFormField::Kind::multilineText },
        { "signed text flags", "Tx", Control::unknown, std::string("+4096"), std::nullopt, PDFFormField::Kind::multilineText },
        { "spaced text flags fall back to the parent", "Tx", Control::unknown, std::string("40 96"), 2.0,
            PDFFormField::Kind::text, true },
        { "inherited flags", "Tx", Control::unknown, std::nullopt, 4098.0, PDFFormField::Kind::multilineText, true },
        { "no type", "", Control::unknown, std::nullopt, std::nullopt, PDFFormField::Kind::text },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDocument doc;
        doc.pages.push_back({});
        FormAnnotationInfo a = widget({ 10, 10, 100, 20 }, "f", c.type);
        a.control = c.control;
        if (c.flags)
            a.entries["Ff"] = *c.flags;
        if (c.parentFlags)
            a.parentEntries = std::map<std::string, FormEntry> { { "Ff", *c.parentFlags } };
        doc.pages[0].annotations = { a };
        const auto fields = PDFFormReader::fields(doc);
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields[0].kind, c.want);
        // Rows that leave out the last value expect false, so they also check that their flags do
        // not make the field required by accident.
        EXPECT_EQ(fields[0].required, c.required);
    }
}

TEST(PDFFormReaderTest, ButtonStatesValuesAndEntries)
{
    FakeDocument doc;
    doc.pages.push_back({});
    FormAnnotationInfo on = widget({ 10, 700, 20, 20 }, "a", "Btn");
    on.control = Control::checkBox;
    on.entries["AS"] = std::string("/On");
    on.buttonState = "On";
    // This box is off and has no AS entry, so nothing in it names its on state. The reader then
    // reports "Yes", while the box above gives its own "On".
    FormAnnotationInfo bare = widget({ 10, 600, 20, 20 }, "b", "Btn");
    bare.control = Control::checkBox;
    bare.buttonState = "Off";
    FormAnnotationInfo text = widget({ 10, 500, 200, 20 }, "c");
    text.stringValue = "hello";
    // Numbers arrive as doubles, and the limit is expected back as the whole number 12. The flags
    // 3 are 1 + 2, the read-only and the required bit.
    text.entries["MaxLen"] = 12.0;
    text.entries["TU"] = std::string("  ");
    text.entries["Ff"] = 3.0;
    FormAnnotationInfo described = widget({ 10, 400, 200, 20 }, "d");
    described.entries["TU"] = std::string("Your name");
    described.entries["MaxLen"] = std::string("99999999999999999999");  // overflows: no limit

    // The widgets stand at 700, 600, 500 and 400, so sorting keeps them in this order and the
    // indexes below match it.
    doc.pages[0].annotations = { on, bare, text, described };
    const auto fields = PDFFormReader::fields(doc);
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].value, "On");
    EXPECT_EQ(fields[0].onState, "On");
    EXPECT_EQ(fields[1].value, "Off");
    EXPECT_EQ(fields[1].onState, "Yes");
    EXPECT_EQ(fields[2].value, "hello");
    EXPECT_EQ(fields[2].maxLength, 12);
    EXPECT_EQ(fields[2].label, "") << "a blank description is none";
    EXPECT_TRUE(fields[2].readOnly);
    EXPECT_TRUE(fields[2].required);
    EXPECT_EQ(fields[3].label, "Your name");
    EXPECT_FALSE(fields[3].maxLength);
}

// An office suite stores a control's own name as its tooltip; a label that
// only repeats the name gives way to what the page prints beside the field.
TEST(PDFFormReaderTest, ATooltipThatRepeatsTheNameGivesWayToThePage)
{
    struct Case {
        const char* name;
        std::string fieldName;
        std::optional<std::string> tooltip, userName;
        std::string wantTitle;
    };
    // The comparison ignores case and treats an underscore like a space, so "Full Name" only
    // repeats "full_name". The stored user name is held to the same rule as the tooltip.
    const Case cases[] = {
        {"the name as tooltip", "comments", "comments", std::nullopt, "Comments"},
        {"the name in other case and spacing", "full_name", "Full Name", std::nullopt, "Comments"},
        {"the name as stored user name", "contact", std::nullopt, "contact", "Comments"},
        {"a tooltip of its own", "comments", "Anything else we should know", std::nullopt,
         "Anything else we should know"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDocument doc;
        doc.pages.push_back({});
        FormAnnotationInfo a = widget({ 300, 600, 200, 20 }, c.fieldName);
        if (c.tooltip)
            a.entries["TU"] = *c.tooltip;
        a.userName = c.userName;
        doc.pages[0].annotations = { a };
        // Every row prints the same text left of the widget at its middle height. The capital C in
        // "Comments" tells the page's text from the field name "comments", and the last row shows
        // that a tooltip with words of its own still wins over the page.
        doc.pages[0].texts = { { { 200, 610 }, "Comments:" } };
        const auto fields = PDFFormReader::fields(doc);
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields[0].title(), c.wantTitle);
    }
}

TEST(PDFFormReaderTest, LabelGuesses)
{
    // Points at x 200 lie left of the widget, those at x 520 right of it, and (310, 630) lies 10
    // points above its top. In the one-letter row the left probe reads "A", which is too short for
    // a label, so the search goes on to the right and finds "Email". Of ten words the last seven
    // stay, since the words nearest the field stand at the end.
    struct Case {
        const char* name;
        std::vector<std::pair<graphics::Point, std::string>> texts;
        // The Q entry, where 2 means right-aligned in PDF. Left empty, the entry is missing and
        // the left side is probed first.
        std::optional<FormEntry> quadding;
        std::string wantLabel;
        bool wantRTL;
    };
    // The widget spans x 300..500 and y 600..620; the band is y 605..615.
    const Case cases[] = {
        { "left text with leaders", { { { 200, 610 }, "Full name ........" } }, std::nullopt, "Full name", false },
        { "colon dropped", { { { 200, 610 }, "Date of birth (dd/mm/yyyy):" } }, std::nullopt,
            "Date of birth (dd/mm/yyyy)", false },
        { "one letter is rejected for the next probe", { { { 200, 610 }, "A" }, { { 520, 610 }, "Email" } },
            std::nullopt, "Email", false },
        { "above probe last", { { { 310, 630 }, "Notes" } }, std::nullopt, "Notes", false },
        { "long text keeps its last seven words",
            { { { 200, 610 }, "one two three four five six seven eight nine ten" } }, std::nullopt,
            "four five six seven eight nine ten", false },
        { "right-aligned tries the right first", { { { 200, 610 }, "Left" }, { { 520, 610 }, "Right" } }, 2.0,
            "Right", true },
        { "Arabic label is right to left", { { { 200, 610 }, "\xD8\xA7\xD9\x84\xD8\xA7\xD8\xB3\xD9\x85:" } },
            std::nullopt, "\xD8\xA7\xD9\x84\xD8\xA7\xD8\xB3\xD9\x85", true },
        { "nothing near", {}, std::nullopt, "", false },
    };
    // A paragraph box spans y 560..620: its label sits beside its first line.
    const Case tallCases[] = {
        { "beside the first line of a paragraph", { { { 200, 612 }, "Comments:" } }, std::nullopt, "Comments", false },
        { "beside its middle first", { { { 200, 590 }, "Middle" }, { { 200, 612 }, "Top" } }, std::nullopt, "Middle", false },
    };
    // The middle of this box is at y 590, so a text at 612 is 22 points too high for a probe
    // around the middle. It is found only by a later probe along the first line. When both texts
    // exist, the one at the middle is taken and "Top" is never used.
    for (const Case& c : tallCases) {
        SCOPED_TRACE(c.name);
        FakeDocument doc;
        doc.pages.push_back({});
        doc.pages[0].annotations = { widget({ 300, 560, 200, 60 }, "f") };
        doc.pages[0].texts = c.texts;
        const auto fields = PDFFormReader::fields(doc);
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields[0].guessedLabel, c.wantLabel);
    }
    // The same widget serves each row, so the differences come from the texts and the alignment
    // alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDocument doc;
        doc.pages.push_back({});
        FormAnnotationInfo a = widget({ 300, 600, 200, 20 }, "f");
        if (c.quadding)
            a.entries["Q"] = *c.quadding;
        doc.pages[0].annotations = { a };
        doc.pages[0].texts = c.texts;
        const auto fields = PDFFormReader::fields(doc);
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields[0].guessedLabel, c.wantLabel);
        // Two things make a field right to left here: the alignment 2, even with an English label,
        // and a guessed label in Arabic script without any alignment.
        EXPECT_EQ(fields[0].isRTL, c.wantRTL);
    }
}

// A form as a word processor lays it out: labels on the line of their boxes
// but not at their middle, a row of choices above a drop-down. Each field
// is named by its own label, never by another field's options.
TEST(PDFFormReaderTest, LabelsAreTheTextOnTheFieldsLineBeforeTheLineAbove)
{
    FakeDocument doc;
    doc.pages.push_back({});
    FormAnnotationInfo name = widget({ 300, 700, 200, 20 }, "fullname");
    FormAnnotationInfo email = widget({ 300, 660, 200, 20 }, "email");
    // The two buttons span y 624 to 636, just above the drop-down, whose top is at 610. Their
    // captions at y 630 are thus the nearest text above it and would be an easy wrong answer.
    FormAnnotationInfo basic = widget({ 300, 624, 12, 12 }, "plan", "Btn");
    basic.control = Control::radioButton;
    FormAnnotationInfo pro = widget({ 380, 624, 12, 12 }, "plan", "Btn");
    pro.control = Control::radioButton;
    FormAnnotationInfo country = widget({ 300, 590, 200, 20 }, "country", "Ch");
    FormAnnotationInfo notes = widget({ 300, 540, 200, 20 }, "notes");
    doc.pages[0].annotations = { name, email, basic, pro, country, notes };
    // A band of 5 points to either side of the middle would miss the first labels: for the name
    // box it is 705 to 715 with the text at 702, for the email box 665 to 675 with the text at
    // 677. Both still lie within the height of their boxes, so the whole line has to be searched
    // before the line above.
    doc.pages[0].texts = {
        { { 240, 702 }, "Full name:" },   // on the box's line, near its bottom
        { { 250, 677 }, "Email:" },       // near its top
        { { 330, 630 }, "Basic" },        // the choices, right of their buttons
        { { 410, 630 }, "Pro" },
        { { 250, 593 }, "Country" },
        { { 520, 548 }, "(optional)" },   // right of the box: no label of its own on the left
    };
    std::map<std::string, std::string> labels;
    // emplace keeps the first entry of a name, so the second "plan" button does not replace the
    // first.
    for (const auto& f : PDFFormReader::fields(doc))
        labels.emplace(f.name, f.guessedLabel);
    EXPECT_EQ(labels["fullname"], "Full name");
    EXPECT_EQ(labels["email"], "Email");
    EXPECT_EQ(labels["country"], "Country") << "not the options on the line above";
    EXPECT_EQ(labels["notes"], "(optional)");

    // Without a label of its own, the drop-down takes nothing from the choices above.
    doc.pages[0].texts.erase(doc.pages[0].texts.begin() + 4);
    // The entry erased at index 4 is "Country". What remains near the drop-down are "Basic" and
    // "Pro" on the line above, and an empty guess is wanted rather than either of them.
    for (const auto& f : PDFFormReader::fields(doc)) {
        if (f.name == "country") {
            EXPECT_EQ(f.guessedLabel, "");
        }
    }
}

// Radio buttons with their own captions beside them, as an office suite
// draws them: the group is titled by the text before its first button, else
// by the line above the group, however far left that label starts; never by
// the first option's caption.
TEST(PDFFormReaderTest, ACaptionedRadioGroupIsTitledAsAWhole)
{
    FakeDocument doc;
    doc.pages.push_back({});
    // Setting the control makes these radio buttons without any flags. Buttons form a group by
    // sharing a name.
    const auto radio = [](Rect bounds, const char* name) {
        FormAnnotationInfo a = widget(bounds, name, "Btn");
        a.control = Control::radioButton;
        return a;
    };
    doc.pages[0].annotations = {
        radio({ 140, 700, 8, 8 }, "size"), radio({ 240, 700, 8, 8 }, "size"), radio({ 340, 700, 8, 8 }, "size"),
        radio({ 140, 640, 8, 8 }, "speed"), radio({ 240, 640, 8, 8 }, "speed"),
        radio({ 140, 580, 8, 8 }, "bare"), radio({ 240, 580, 8, 8 }, "bare"),
    };
    // The buttons are 8 points high, so the tops of the groups are at 708, 648 and 588. "Size:" at
    // 716 is 8 points above its group and is taken, although it starts 80 points left of the first
    // button. "Notes" at 676 is 28 points above the "speed" group and is not. Each caption starts
    // 12 points right of its button's edge, for example 160 against 148.
    doc.pages[0].texts = {
        { { 60, 716 }, "Size:" },  // on the line above, well left of the group
        { { 160, 704 }, "Small" }, { { 260, 704 }, "Medium" }, { { 360, 704 }, "Large" },
        { { 60, 676 }, "Notes" },  // a line between the groups, too far above either
        { { 160, 644 }, "Slow" }, { { 260, 644 }, "Fast" },
        { { 160, 584 }, "Yes" }, { { 260, 584 }, "No" },
    };
    // Collects the different titles within each group. A set with one element proves that all
    // buttons of the group agree, which a check of the first button alone would not.
    std::map<std::string, std::set<std::string>> titles;
    for (const auto& f : PDFFormReader::fields(doc))
        titles[f.name].insert(f.title());
    EXPECT_EQ(titles["size"], std::set<std::string>{"Size"}) << "every button of the group, not a caption";
    EXPECT_EQ(titles["speed"], std::set<std::string>{"speed"}) << "no label: the name, not \"Slow\"";
    EXPECT_EQ(titles["bare"], std::set<std::string>{"bare"});

    // This text lies left of the first "speed" button at 140 and at its middle height, 644, so the
    // group now has a label on its own line.
    doc.pages[0].texts.push_back({ { 70, 644 }, "Speed" });
    // Without clearing, the title "speed" from the first read would stay in the set beside the new
    // "Speed" and the comparison would fail.
    titles.clear();
    for (const auto& f : PDFFormReader::fields(doc))
        titles[f.name].insert(f.title());
    EXPECT_EQ(titles["speed"], std::set<std::string>{"Speed"}) << "the text before the first button";
    EXPECT_EQ(titles["size"], std::set<std::string>{"Size"});
}

TEST(PDFFormReaderTest, StoredLabelReadsNoPageText)
{
    FakeDocument doc;
    doc.pages.push_back({});
    FormAnnotationInfo a = widget({ 300, 600, 200, 20 }, "f");
    a.userName = "Stored";
    doc.pages[0].annotations = { a };
    // This text stands where the left probe would find it, so an empty guess means that no one
    // looked, not that nothing was there. The stored "Stored" differs from the name "f" and so is
    // not dropped as a repetition.
    doc.pages[0].texts = { { { 200, 610 }, "Full name" } };
    const auto fields = PDFFormReader::fields(doc);
    EXPECT_EQ(fields[0].label, "Stored");
    EXPECT_EQ(fields[0].guessedLabel, "");
    EXPECT_EQ(doc.probes, 0);
}

TEST(PDFFormReaderTest, LeftProbeAtThePageEdgeIsSkipped)
{
    FakeDocument doc;
    doc.pages.push_back({});
    // Only 3 points are left between the widget and the edge of the page. "Edge" at x 1 lies in
    // that strip but is not read. Nothing stands to the right, so the text 10 points above the top
    // at 620 is used.
    doc.pages[0].annotations = { widget({ 3, 600, 200, 20 }, "f") };
    doc.pages[0].texts = { { { 1, 610 }, "Edge" }, { { 100, 630 }, "Above" } };
    EXPECT_EQ(PDFFormReader::fields(doc)[0].guessedLabel, "Above");
}

TEST(PDFFormReaderTest, CleaningLabels)
{
    // The line break, the underscores that draw a blank line, the colon and the spaces around them
    // all go, in whatever order they trail the name.
    EXPECT_EQ(PDFFormReader::cleanedLabel("Name\n____ : "), "Name");
    // The literal is split before the b because a hex escape takes every hex digit that follows,
    // and b is one. The run of two dashes becomes a single space, so the words do not grow
    // together.
    EXPECT_EQ(PDFFormReader::cleanedLabel("a\xE2\x80\x94\xE2\x80\x94" "b"), "a b");  // em dashes
    EXPECT_EQ(PDFFormReader::cleanedLabel("| Phone |"), "Phone");
    EXPECT_EQ(PDFFormReader::cleanedLabel("x  \t y"), "x y");
}

TEST(PDFFormReaderTest, FramesFollowPageRotation)
{
    struct Case {
        const char* name;
        int rotation;
        // The frame is given in fractions of the page as shown, measured from its top left corner.
        // Upright, the widget's top is at 600, so y is (800 - 600) / 800. After a quarter turn the
        // shown page is 800 wide and 600 high: x comes from the old y, 500 / 800, y from the old
        // x, 100 / 600, and width and height change places.
        Rect want;
    };
    // A 200 × 100 widget at (100, 500) on a 600 × 800 page.
    const Case cases[] = {
        { "upright", 0, { 100.0 / 600, 200.0 / 800, 200.0 / 600, 100.0 / 800 } },
        { "turned a quarter", 90, { 500.0 / 800, 100.0 / 600, 100.0 / 800, 200.0 / 600 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDocument doc;
        doc.pages.push_back({});
        doc.pages[0].rotation = c.rotation;
        doc.pages[0].annotations = { widget({ 100, 500, 200, 100 }, "f") };
        test::expectNear(PDFFormReader::fields(doc)[0].frame, c.want);
    }
}

// The generated form read through the PDF platform layer.
class PDFFormReaderFileTest : public quillo::test::HomeTest { };

TEST_F(PDFFormReaderFileTest, ReadsTheSampleForm)
{
    const auto file = test::writeSampleForm(home() / "form.pdf");
    const auto document = pdfdoc::Document::open(file);
    ASSERT_TRUE(document);
    const auto fields = PDFFormReader::fields(*document);
    // Fields are grouped because names repeat: the three "size" buttons and the two "city" widgets
    // each come back as fields of their own. Within a group the reading order is kept, which is
    // why the first button is "S" and the last "L".
    std::map<std::string, std::vector<PDFFormField>> byName;
    for (const auto& f : fields)
        byName[f.name].push_back(f);
    // The operator creates an empty list for an unknown name, so the count is asserted before the
    // first element is used.
    ASSERT_EQ(byName["name"].size(), 1u);
    EXPECT_EQ(byName["name"][0].value, "old");
    EXPECT_EQ(byName["name"][0].guessedLabel, "Full name");
    EXPECT_EQ(byName["agree"][0].kind, PDFFormField::Kind::checkbox);
    EXPECT_EQ(byName["agree"][0].value, "Off");
    ASSERT_EQ(byName["size"].size(), 3u);
    EXPECT_EQ(byName["size"][0].kind, PDFFormField::Kind::radio);
    EXPECT_EQ(byName["size"][0].onState, "S");
    EXPECT_EQ(byName["size"][2].onState, "L");
    EXPECT_EQ(byName["colour"][0].kind, PDFFormField::Kind::dropdown);
    EXPECT_EQ(byName["colour"][0].options, (std::vector<std::string> { "Red", "Green" }));
    EXPECT_EQ(byName["city"].size(), 2u);
    EXPECT_EQ(byName[test::kArabicName].size(), 1u);
    EXPECT_EQ(fields.front().name, "name") << "top row, left first";
    EXPECT_EQ(fields[1].name, test::kArabicName);
    EXPECT_TRUE(PDFFormReader::hasFields(*document));
}

// Every field probes up to three rectangles of the page's text for its
// label: the text the page draws is read once for all of them, and the page
// is never laid out.
TEST_F(PDFFormReaderFileTest, ReadsEachPagesTextOnceForAllItsLabels)
{
    const auto file = test::writeSampleForm(home() / "form.pdf");
    const auto document = pdfdoc::Document::open(file);
    ASSERT_TRUE(document);
    // The counter is shared by all pages and keeps running across tests, so only the difference
    // over this one read says anything.
    const std::uint64_t before = pdfdoc::Page::textLayoutsMade();
    const auto fields = PDFFormReader::fields(*document);
    const std::uint64_t layouts = pdfdoc::Page::textLayoutsMade() - before;
    // A count of zero would also come out if no label had been looked for. At least one guessed
    // label shows that page text was really read.
    std::set<int> pagesWithGuesses;
    for (const auto& f : fields)
        if (!f.guessedLabel.empty())
            pagesWithGuesses.insert(f.pageIndex);
    ASSERT_GE(fields.size(), 5u);
    ASSERT_FALSE(pagesWithGuesses.empty()) << "the labels were read from the page";
    EXPECT_EQ(layouts, 0u);
}

// A form whose fields keep their label, alignment and length limit on their
// parents: "person" holds "address" (the label, right-aligned, at most 30
// characters, multiline) whose widget carries no /T, and the widget "zip"
// with a label in UTF-16BE, its own limit and the required flag. A last
// widget's label is in PDFDocEncoding.
std::string nestedFormBytes()
{
    // The page lists the widgets 5, 6 and 7, while the form lists the fields 12 and 7, so 5 and 6
    // are reached from the form only through their parents. Widget 5 has neither name nor type and
    // takes both from 11. The alignment stands on 12 alone, two levels above widget 5 and one
    // above 6. The mark FEFF at the start of a text says that it is UTF-16BE; without it, the byte
    // 351 octal is a single character.
    test::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>")
        .object(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
        .object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Annots [ 5 0 R 6 0 R 7 0 R ] >>")
        .object(4, "<< /Fields [ 12 0 R 7 0 R ] /DA (/Helv 0 Tf 0 g) >>")
        .object(5, "<< /Type /Annot /Subtype /Widget /Parent 11 0 R /Rect [ 100 700 300 720 ] /F 4 /P 3 0 R >>")
        .object(6, "<< /Type /Annot /Subtype /Widget /Parent 12 0 R /T (zip) /FT /Tx /Ff 2 /MaxLen 5 "
                   "/TU <FEFF0050006F007300740020006300F6006400650020062A> /Rect [ 100 600 200 620 ] /F 4 /P 3 0 R >>")
        .object(7, "<< /Type /Annot /Subtype /Widget /T (cafe) /FT /Tx /TU (Caf\351) "
                   "/Rect [ 100 500 200 520 ] /F 4 /P 3 0 R >>")
        .object(11, "<< /Parent 12 0 R /T (address) /FT /Tx /Ff 4096 /TU (Street address) /MaxLen 30 "
                    "/Kids [ 5 0 R ] >>")
        .object(12, "<< /T (person) /Q 2 /Kids [ 11 0 R 6 0 R ] >>");
    return b.build("/Root 1 0 R");
}

TEST_F(PDFFormReaderFileTest, ReadsInheritedEntriesOfNestedFields)
{
    const auto file = home() / "nested.pdf";
    test::writeFile(file, nestedFormBytes());
    // Opens the file anew on each call, so the second read sees what the filler wrote. The check
    // is an EXPECT because a fatal assertion cannot be used in a function that returns a value; an
    // empty list then stops the test at the size check.
    const auto read = [&file] {
        const auto document = pdfdoc::Document::open(file);
        EXPECT_TRUE(document);
        return document ? PDFFormReader::fields(*document) : std::vector<PDFFormField> {};
    };
    const auto fields = read();
    ASSERT_EQ(fields.size(), 3u);

    struct Case {
        const char* name;
        std::string label;
        std::optional<std::int64_t> maxLength;
        bool isRTL;
        PDFFormField::Kind kind;
        bool required;
    };
    // "address" gets its label, limit 30 and multiline flag from its parent, "zip" keeps its own
    // limit 5 and required flag. Both are right to left through the alignment 2 on "person".
    // "cafe" has no parent and no limit, so its limit stays empty.
    const Case cases[] = {
        { "address", "Street address", 30, true, PDFFormField::Kind::multilineText, false },
        { "zip", "Post c\xC3\xB6" "de \xD8\xAA", 5, true, PDFFormField::Kind::text, true },
        { "cafe", "Caf\xC3\xA9", std::nullopt, false, PDFFormField::Kind::text, false },
    };
    // The widgets stand at 700, 600 and 500, so the rows can be matched to the fields by index.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const PDFFormField& f = fields[i];
        EXPECT_EQ(f.name, c.name) << "the widget's /T, else its parent's, never the full name";
        EXPECT_EQ(f.label, c.label);
        EXPECT_EQ(f.guessedLabel, "");
        EXPECT_EQ(f.maxLength, c.maxLength);
        EXPECT_EQ(f.isRTL, c.isRTL);
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.required, c.required);
    }

    // Filling by the names the reader reports reaches the fields.
    PDFFormFiller::apply({ { fields[0].name, "1 Main Street" }, { fields[1].name, "12345" } }, {}, file);
    // An empty result means that qpdf had nothing to report about the filled file.
    EXPECT_EQ(test::qpdfCheck(file), "");
    const auto filled = read();
    ASSERT_EQ(filled.size(), 3u);
    EXPECT_EQ(filled[0].value, "1 Main Street");
    EXPECT_EQ(filled[1].value, "12345");
    // "cafe" was not among the names given to the filler, so it must come through the update
    // without a value.
    EXPECT_EQ(filled[2].value, "");
}

}  // namespace
}  // namespace quillo::pdf
