/*
 * Tests the model behind the form-filling screen against real PDF files: loading, questions and
 * focus, answers, page images and saving. The fixture writes a form into a library, builds a model
 * on a real engine and store, and records the events and haptics the model sends. Saves run in the
 * background, so the tests wait on the main executor until the model stops working. What was
 * written is then read back, through the engine and through outside tools such as qpdf, pdfinfo
 * and pdftoppm, so that a mistake of the engine cannot confirm itself.
 */
#include "quillo/editor/forms/FormFillModel.h"

#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/forms/PDFFormField.h"
#include "quillo/record/RecordEvent.h"

#include "tests/quillo/editor/forms/FormFillFixtures.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/quillo/pdf/objects/PdfBuilder.h"
#include "tests/quillo/storage/LibraryFixture.h"
#include "tests/support/Tools.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Json.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <tuple>

namespace quillo::forms {
namespace {

using Field = pdf::PDFFormField;
using Kind = Field::Kind;

// Makes widgets comparable as text: buttons show their on-state and other fields their kind, as in
// "pet/Dog" and "name/text". Widgets that share a name stay distinct only where their on-states
// differ.
std::vector<std::string> idsOf(const std::vector<Field>& fields)
{
    std::vector<std::string> ids;
    for (const Field& f : fields)
        ids.push_back(f.name + "/" + (f.onState.empty() ? std::string(pdf::rawValue(f.kind)) : f.onState));
    return ids;
}

// Binary mode keeps line endings as they are, so two results can be compared byte for byte.
std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What pdfinfo says of the file's form: "AcroForm", "none", ...
std::string pdfinfoForm(const std::filesystem::path& file)
{
    // pdfinfo pads its columns, so the blanks after the five characters of "Form:" are skipped and
    // the rest of the line is the answer. Without such a line the result is empty, which equals
    // neither "none" nor "AcroForm".
    const std::string out = quillo::test::runTool({"pdfinfo", file.string()}).output;
    const auto at = out.find("Form:");
    if (at == std::string::npos)
        return {};
    const auto begin = out.find_first_not_of(' ', at + 5);
    return out.substr(begin, out.find('\n', begin) - begin);
}

// A PNG of a dark scribble on white: a signature as the sheet hands it over.
std::vector<std::uint8_t> inkPNG()
{
    // "png:-" sends the picture to standard output, so the tool's output is the PNG itself. The
    // string has to keep zero bytes for this to work.
    const auto made = quillo::test::runTool({"convert", "-size", "240x80", "xc:white", "-stroke", "black",
                                             "-strokewidth", "8", "-draw", "line 10,40 230,40", "png:-"});
    return {made.output.begin(), made.output.end()};
}

// Owns the engine and the logs that its models write to. Tests that destroy a model early rely on
// this: the handlers hold the fixture and not the model, so a save still under way can report
// afterwards.
class FormFillModelTest : public storage::test::LibraryTest {
protected:
    FormFillModelTest()
        : engine([this](const std::string& name, const std::string& extension) {
              return files.temporaryURL(name, extension);
          })
    {
    }

    // The record comes from the store's own listing and is not made by hand, so the model gets the
    // same values as the app would.
    storage::StoredDocument put(const std::string& name, const std::string& bytes)
    {
        storage::test::writeFile(documents() / (name + ".pdf"), bytes);
        return recordOf(name + ".pdf");
    }

    storage::StoredDocument recordOf(const std::string& relativePath)
    {
        for (const auto& document : wait(store.documents("")))
            if (document.relativePath == relativePath)
                return document;
        // Marks the test as failed but lets it run on with an empty record, so later failures may
        // only be a result of this one.
        ADD_FAILURE() << "no document at " << relativePath;
        return {};
    }

    std::unique_ptr<FormFillModel> model(const storage::StoredDocument& document)
    {
        FormFillServices services{engine, store};
        // The handlers only append, so tests can check how often something was reported and not
        // just that it was.
        services.note = [this](record::RecordEvent event) { notes.push_back(std::move(event)); };
        services.haptics = [this](FormFillHaptic haptic) { haptics.push_back(haptic); };
        return std::make_unique<FormFillModel>(document, std::move(services));
    }

    // Loaded as the screen loads it, its first page shown.
    std::unique_ptr<FormFillModel> loaded(const storage::StoredDocument& document)
    {
        auto m = model(document);
        // `true` asks for page images as well; a plain load() reads the form without drawing
        // anything.
        wait(m->load(true));
        return m;
    }

    // Waits for the save to come back, a bounded wait on a condition.
    void saveAndWait(FormFillModel& m, bool flatten)
    {
        // The model counts as working from the moment save() returns, so the wait cannot end
        // before the save has begun. A save refused for lack of answers never starts working, and
        // the wait ends at once.
        m.save(flatten);
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return !m.isWorking(); },
                                                                 std::chrono::seconds(90)));
    }

    // Without an on-state the first widget of the name is taken, so "pet" means the Cat box and
    // "contact" the Email button. The result refers into the model's list and must not outlive the
    // model. An unknown name throws, which ends the test instead of comparing with a wrong field.
    const Field& field(const FormFillModel& m, const std::string& name, const std::string& onState = {})
    {
        for (const Field& f : m.fields())
            if (f.name == name && (onState.empty() || f.onState == onState))
                return f;
        throw std::runtime_error("no field " + name);
    }

    pdf::PDFEngine engine;
    std::vector<record::RecordEvent> notes;
    std::vector<FormFillHaptic> haptics;
};

TEST_F(FormFillModelTest, LoadsFieldsPagesAndTheAnswersTheFormAlreadyHolds)
{
    auto m = model(put("Crafted", test::craftedFormBytes()));
    // Attached before the load, so that both changes are seen: working turned on, then off.
    QSignalSpy working(m.get(), &FormFillModel::isWorkingChanged);
    wait(m->load(true));
    EXPECT_EQ(working.count(), 2);
    EXPECT_FALSE(m->isWorking());
    EXPECT_FALSE(m->errorMessage());
    EXPECT_EQ(m->pageCount(), 2);
    // Here an aspect is height over width: 792 / 612 is about 1.29 for an upright page. Pages are
    // counted from 0.
    EXPECT_EQ(m->pageAspects(), (std::map<int, double>{{0, 792.0 / 612}, {1, 792.0 / 612}}));
    // The first fillable field is focused; its page and the next are drawn.
    ASSERT_TRUE(m->focusedField());
    EXPECT_EQ(m->focusedField()->name, "name");
    EXPECT_EQ(m->visiblePage(), 0);
    ASSERT_EQ(m->renders().size(), 2u);
    EXPECT_TRUE(m->renders().at(0).startsWith("\x89PNG"));

    // The chosen radio button is not overwritten by the "Off" of the buttons
    // after it; a check box's "Off" is an empty answer; of the boxes named
    // "pet" the ticked one's on-state is the answer; read-only fields and
    // push buttons are not answered.
    const std::map<std::string, std::string> want{{"name", "Ada"}, {"agree", ""}, {"contact", "Email"}, {"pet", "Dog"}};
    // The whole map is compared, so "notes", "colour" and "sign" must be missing and not empty:
    // they hold no value in the file, while "agree" is stored as /Off and becomes "".
    EXPECT_EQ(m->values(), want);
}

TEST_F(FormFillModelTest, CountsAsksAndStepsByQuestionAndStop)
{
    auto m = loaded(put("Crafted", test::craftedFormBytes()));
    // Questions are counted by name, so the two "name" widgets, the three contact buttons and the
    // two pet boxes make one question each, shown by its first widget. "ref" and "print" ask
    // nothing.
    EXPECT_EQ(idsOf(m->questions()), (std::vector<std::string>{"name/text", "notes/multilineText", "agree/Yes",
                                                                "contact/Email", "colour/dropdown", "pet/Cat",
                                                                "sign/signature"}));
    // Both widgets named "name" are stops; the radio group is one.
    EXPECT_EQ(idsOf(m->navigableFields()),
              (std::vector<std::string>{"name/text", "name/text", "notes/multilineText", "agree/Yes", "contact/Email",
                                        "colour/dropdown", "pet/Cat", "pet/Dog", "sign/signature"}));
    EXPECT_EQ(idsOf(m->fields(1)), (std::vector<std::string>{"pet/Cat", "pet/Dog", "sign/signature"}));
    EXPECT_EQ(m->fields(0).size(), 10u) << "read-only and push buttons are drawn too";
    // "name", "contact" and "pet" have answers; the empty answer of "agree" does not count as one.
    EXPECT_EQ(m->filledCount(), 3);
    EXPECT_EQ(idsOf(m->missingRequired()), (std::vector<std::string>{"notes/multilineText"}));

    struct OnCase {
        const char* name;
        const char* field;
        const char* onState;
        bool want;
    };
    const OnCase on[] = {
        {"the chosen radio button", "contact", "Email", true},
        {"another button of its group", "contact", "Phone", false},
        {"the box whose on-state is the answer", "pet", "Dog", true},
        {"a box of the same name with another on-state", "pet", "Cat", false},
        {"an unticked box", "agree", "Yes", false},
        {"a text field", "name", "", false},
    };
    for (const auto& c : on) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m->isOn(field(*m, c.field, c.onState)), c.want);
    }

    // Steps: a second radio button stands at its group's stop, and the ends
    // hold.
    struct StepCase {
        const char* name;
        const char* focus;
        const char* onState;
        int offset;
        int wantIndex;
        const char* wantName;
    };
    // Indexes refer to the nine stops listed above. "Post" stands at its group's stop 4, so one
    // step on is 5, "colour"; from "sign" at 8, five steps would reach 13 and are held at 8.
    const StepCase steps[] = {
        {"back from the first stays", "name", "", -1, 0, "name"},
        {"a radio button's stop is its group's", "contact", "Post", 1, 5, "colour"},
        {"back from the group", "contact", "Phone", -1, 3, "agree"},
        {"past the end stays on the last", "sign", "", 5, 8, "sign"},
        {"the second box of a name is its own stop", "pet", "Dog", -1, 6, "pet"},
    };
    for (const auto& c : steps) {
        SCOPED_TRACE(c.name);
        // Focus is set anew for each case, so no case depends on where the last one ended.
        m->focus(field(*m, c.focus, c.onState));
        m->moveFocus(c.offset);
        EXPECT_EQ(m->focusedIndex(), c.wantIndex);
        EXPECT_EQ(m->focusedField()->name, c.wantName);
    }
    m->focus(field(*m, "contact", "Post"));
    EXPECT_EQ(m->focusedIndex(), 4);
    EXPECT_TRUE(m->canMoveBack());
    // Ten steps back from stop 4 are held at stop 0, where going back is no longer offered.
    m->moveFocus(-10);
    EXPECT_FALSE(m->canMoveBack());
}

TEST_F(FormFillModelTest, FocusBringsItsPageAndTogglingFollowsTheButtonsOwnState)
{
    auto m = loaded(put("Crafted", test::craftedFormBytes()));
    // Attached after the load, which has already set a page, so only the changes made by focusing
    // are counted.
    QSignalSpy visible(m.get(), &FormFillModel::visiblePageChanged);
    m->focus(field(*m, "sign"));
    EXPECT_EQ(m->visiblePage(), 1);
    m->focus(field(*m, "pet", "Cat"));
    EXPECT_EQ(visible.count(), 1) << "the page in view is not set again";

    // A box sharing its name: ticking it answers its own on-state, so the
    // other box goes off.
    m->toggle(field(*m, "pet", "Cat"));
    // Asked through the first widget of the name; the answer is kept per name and so is the same
    // for both boxes.
    EXPECT_EQ(m->answer(field(*m, "pet")), "Cat");
    EXPECT_FALSE(m->isOn(field(*m, "pet", "Dog")));
    // Choosing the chosen radio button again leaves the group unanswered.
    m->toggle(field(*m, "contact", "Email"));
    EXPECT_EQ(m->answer(field(*m, "contact")), "");
    m->toggle(field(*m, "contact", "Phone"));
    EXPECT_TRUE(m->isOn(field(*m, "contact", "Phone")));
    m->toggle(field(*m, "name"));  // not a button: only the feedback
    EXPECT_EQ(m->answer(field(*m, "name")), "Ada");
    // Four toggles, one haptic each, the one on the text field included. Focusing and setting
    // values add none.
    EXPECT_EQ(haptics.size(), 4u);

    // Spaces are kept but are no answer.
    m->setValue("   ", field(*m, "notes"));
    EXPECT_FALSE(m->isFilled(field(*m, "notes")));
    // One byte is no picture, yet the field counts as filled: at this point only the presence of
    // data matters, and it is not decoded.
    m->setSignature(std::vector<std::uint8_t>{1}, field(*m, "sign"));
    EXPECT_TRUE(m->isFilled(field(*m, "sign")));
    m->setSignature(std::nullopt, field(*m, "sign"));
    EXPECT_FALSE(m->isFilled(field(*m, "sign")));
}

TEST_F(FormFillModelTest, FilesThatDoNotLoadShowTheEnginesText)
{
    // Written straight into the library folder, so its record is looked up by recordOf() while
    // put() handles the damaged file.
    test::writeLocked(test::craftedFormBytes(), documents() / "Locked.pdf");
    struct Case {
        const char* name;
        storage::StoredDocument document;
    };
    const Case cases[] = {
        {"damaged", put("Damaged", "%PDF-1.7\nnot a document")},
        {"locked: no password is sent", recordOf("Locked.pdf")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The load itself comes to a normal end; the failure is reported through errorMessage(),
        // and no half-read fields or focus may remain.
        auto m = loaded(c.document);
        ASSERT_TRUE(m->errorMessage());
        EXPECT_FALSE(m->errorMessage()->empty());
        EXPECT_FALSE(m->isWorking());
        EXPECT_TRUE(m->fields().empty());
        EXPECT_FALSE(m->focused());
    }
}

TEST_F(FormFillModelTest, KeepsOnlyTheImagesNearThePageInView)
{
    // Twelve pages with one field on the last.
    quillo::pdf::test::PdfBuilder b;
    std::string kids;
    // Page i is object 10 + i, so the twelve pages are objects 10 to 21 and the last is the one
    // that the field's /P names.
    for (int i = 0; i < 12; ++i)
        kids += std::to_string(10 + i) + " 0 R ";
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [ 5 0 R ] >> >>")
        .object(2, "<< /Type /Pages /Kids [ " + kids + "] /Count 12 >>")
        .object(5, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (last) /Rect [ 10 10 100 30 ] /P 21 0 R >>");
    for (int i = 0; i < 12; ++i)
        b.object(10 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 300 ]" +
                             std::string(i == 11 ? " /Annots [ 5 0 R ]" : "") + " >>");
    auto m = loaded(put("Long", b.build("/Root 1 0 R")));
    // The only field is on the last page, so focusing it on load brings page 11 into view and not
    // page 0.
    EXPECT_EQ(m->visiblePage(), 11);
    auto kept = [&] {
        std::vector<int> pagesKept;
        for (const auto& [page, png] : m->renders())
            pagesKept.push_back(page);
        return pagesKept;
    };
    // The page in view and its neighbour are drawn; there is no page 12.
    EXPECT_EQ(kept(), (std::vector<int>{10, 11}));
    // Each page is shown and then drawn, as when scrolling up. All twelve get an image on the way,
    // so what is left at the end shows what was dropped.
    for (int page = 10; page >= 0; --page) {
        m->setVisiblePage(page);
        wait(m->render(page));
    }
    // With page 0 in view, pages up to four away are kept: 4 stays and 5 is gone.
    EXPECT_EQ(kept(), (std::vector<int>{0, 1, 2, 3, 4}));
    // A page dropped is made again when it comes back.
    m->setVisiblePage(11);
    wait(m->render(11));
    // The jump leaves pages 0 to 4 more than four pages behind, so they are dropped and the
    // neighbour 10 is drawn again along with 11.
    EXPECT_EQ(kept(), (std::vector<int>{10, 11}));
}

TEST_F(FormFillModelTest, NothingToSaveIsSaidAndUntickedBoxesStillSave)
{
    auto readOnly = loaded(put("Read only", test::readOnlyFormBytes()));
    EXPECT_FALSE(readOnly->focused());
    EXPECT_EQ(readOnly->visiblePage(), 0);
    EXPECT_TRUE(readOnly->questions().empty());
    // With no stop to go to, moving must leave the focus unset and not pick a read-only field.
    readOnly->moveFocus(1);
    EXPECT_FALSE(readOnly->focused());
    // No wait is needed here: the refusal comes within save() itself.
    readOnly->save(false);
    EXPECT_EQ(readOnly->errorMessage(), "Nothing has been filled in yet.");
    EXPECT_FALSE(readOnly->isWorking());

    // The crafted form has check-box and radio questions: they are sent off.
    auto crafted = loaded(put("Crafted", test::craftedFormBytes()));
    // Clears the answers the file came with. An unticked box is a valid choice, so the save must
    // go ahead even though no question counts as filled.
    for (const char* name : {"name", "contact", "pet", "agree"})
        crafted->setValue("", field(*crafted, name));
    saveAndWait(*crafted, false);
    EXPECT_FALSE(crafted->errorMessage()) << *crafted->errorMessage();
    ASSERT_TRUE(crafted->finished());
    // Read from the file on disk and not from the model, with no password.
    const auto filled = pdf::PDFEngine::formFields(documents() / crafted->finished()->relativePath, std::nullopt);
    for (const Field& f : filled)
        if (f.kind == Kind::checkbox || f.kind == Kind::radio) {
            EXPECT_EQ(f.value, "Off") << f.name << " " << f.onState;
        }
}

// Answers that PDF strings, names and dictionaries must escape, a line
// break, Arabic and emoji come back as typed; a pre-filled answer that was
// cleared is written empty; the copy is a new library document and the
// source is untouched.
TEST_F(FormFillModelTest, SavesAFillableCopyWhoseAnswersReadBackUnchanged)
{
    const auto source = put("Lease", test::craftedFormBytes());
    // Taken before the model opens the file, so the comparison after saving covers the load too.
    const std::string before = readFile(documents() / "Lease.pdf");
    auto m = loaded(source);
    // Holds the characters that delimit or escape PDF strings and names. It is none of the listed
    // colours, so it also shows that a drop-down's value is written as given.
    const std::string tricky = "a) (b \\ c / #d >> e";
    const std::string lines = "first line\nsecond line";
    const std::string arabic = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xF0\x9F\x98\x80";  // مرحبا 😀
    m->setValue("", field(*m, "name"));
    m->setValue(lines, field(*m, "notes"));
    m->setValue(tricky, field(*m, "colour"));
    m->toggle(field(*m, "agree"));
    // The model takes the value without complaint; the check on "ref" further down shows that the
    // copy still says "R-1".
    m->setValue(arabic, field(*m, "ref"));  // read-only: never sent
    saveAndWait(*m, false);
    ASSERT_FALSE(m->errorMessage()) << *m->errorMessage();
    ASSERT_TRUE(m->finished());
    EXPECT_EQ(m->finished()->name, "Lease \u2014 Filled");
    // Comparing the whole list shows that the save was recorded once and not twice.
    EXPECT_EQ(notes, (std::vector<record::RecordEvent>{record::RecordEvent::filledForm()}));
    EXPECT_EQ(haptics.back(), FormFillHaptic::success);
    EXPECT_EQ(readFile(documents() / "Lease.pdf"), before);

    const auto copy = documents() / m->finished()->relativePath;
    EXPECT_EQ(quillo::test::runTool({"qpdf", "--check", copy.string()}).exitCode, 0);
    std::map<std::string, std::string> got;
    // Keyed by name and on-state because widgets of one group report separately: the chosen button
    // gives its on-state, the others "Off".
    for (const Field& f : pdf::PDFEngine::formFields(copy, std::nullopt))
        got[f.name + "/" + f.onState] = f.value;
    EXPECT_EQ(got["name/"], "") << "the cleared answer is written";
    EXPECT_EQ(got["notes/"], lines);
    EXPECT_EQ(got["colour/"], tricky);
    EXPECT_EQ(got["agree/Yes"], "Yes");
    EXPECT_EQ(got["contact/Email"], "Email") << "the untouched group keeps its choice";
    EXPECT_EQ(got["contact/Phone"], "Off");
    EXPECT_EQ(got["pet/Dog"], "Dog");
    EXPECT_EQ(got["pet/Cat"], "Off");
    EXPECT_EQ(got["ref/"], "R-1");

    // Arabic and emoji through a second save of a copy of its own.
    auto again = loaded(source);
    // Starts again from the source and not from the first copy. That copy already has the name
    // "Lease — Filled", so this one gets a 2 at the end.
    again->setValue(arabic, field(*again, "notes"));
    saveAndWait(*again, false);
    ASSERT_TRUE(again->finished());
    EXPECT_EQ(again->finished()->name, "Lease \u2014 Filled 2");
    for (const Field& f : pdf::PDFEngine::formFields(documents() / again->finished()->relativePath, std::nullopt))
        if (f.name == "notes") {
            EXPECT_EQ(f.value, arabic);
        }
}

TEST_F(FormFillModelTest, ASignedSaveIsFlattenedAndOutlivesTheModel)
{
    auto m = loaded(put("Signed", test::craftedFormBytes()));
    m->setValue("Grace Hopper", field(*m, "name"));
    m->setSignature(inkPNG(), field(*m, "sign"));
    // Flattening is not asked for; the signature alone brings it about, as the missing form in the
    // copy shows.
    m->save(false);
    ASSERT_TRUE(m->isWorking());
    m.reset();  // the screen went away while the copy was written
    // The model is gone and cannot say where the copy went, so the path is put together from the
    // naming rule.
    const auto copy = documents() / "Signed \u2014 Filled.pdf";
    // Waits for the file and for the event, because the file can exist before the save has been
    // reported.
    ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil(
        [&] { return std::filesystem::exists(copy) && !notes.empty(); }, std::chrono::seconds(90)));
    EXPECT_EQ(quillo::test::runTool({"qpdf", "--check", copy.string()}).exitCode, 0);
    EXPECT_EQ(pdfinfoForm(copy), "none");
    EXPECT_NE(pdf::test::toolPageText(copy, 1).find("Grace Hopper"), std::string::npos);
    EXPECT_EQ(notes, (std::vector<record::RecordEvent>{record::RecordEvent::filledForm()}));
}

// A form filled and flattened without being shown: no page is drawn for a
// screen, and the copy is still whole.
TEST_F(FormFillModelTest, AFormFilledUnseenDrawsNoPage)
{
    auto m = model(put("Unseen", test::craftedFormBytes()));
    // No argument, so no images are made; the fields and the focus must be there all the same.
    wait(m->load());
    EXPECT_EQ(m->pageCount(), 2);
    ASSERT_TRUE(m->focusedField());
    EXPECT_EQ(m->focusedField()->name, "name");
    EXPECT_TRUE(m->renders().empty());
    m->setValue("Ada Lovelace", field(*m, "name"));
    m->setSignature(inkPNG(), field(*m, "sign"));
    saveAndWait(*m, true);
    ASSERT_TRUE(m->finished());
    // Checked again after the save, since flattening must not leave page images in the model
    // either.
    EXPECT_TRUE(m->renders().empty());
    const auto copy = documents() / m->finished()->relativePath;
    EXPECT_EQ(quillo::test::runTool({"qpdf", "--check", copy.string()}).exitCode, 0);
    EXPECT_EQ(pdfinfoForm(copy), "none");
    EXPECT_NE(pdf::test::toolPageText(copy, 1).find("Ada Lovelace"), std::string::npos);
}

// The form LibreOffice Writer made: every kind answered, saved fillable
// (without a signature) and flattened (signed), each checked by qpdf,
// pdftotext, pdfinfo and, on pdftoppm's pages, ImageMagick.
TEST_F(FormFillModelTest, FillsTheWriterFormFillableAndFlattened)
{
    test::writeWriterForm(engine, documents() / "Membership.pdf");
    const auto document = recordOf("Membership.pdf");

    // Gives both models the same answers, so the two copies differ by the signature alone. The
    // pre-filled values are checked first: clearing the name proves something only if it was
    // there, and "contact" is left alone on purpose.
    auto fill = [&](FormFillModel& m, bool sign) {
        EXPECT_EQ(m.answer(field(m, "full_name")), "Ada Lovelace");
        EXPECT_EQ(m.answer(field(m, "contact")), "Email") << "the first option is chosen";
        m.setValue("", field(m, "full_name"));
        m.setValue("Fortran\nCOBOL", field(m, "notes"));
        m.toggle(field(m, "agree"));
        m.setValue("Green", field(m, "colour"));
        if (sign)
            m.setSignature(inkPNG(), field(m, "signature"));
    };
    // Returns copies in the order of the names; for a group that is its first widget.
    auto boxes = [&](FormFillModel& m, const std::vector<std::string>& names) {
        std::vector<Field> out;
        for (const auto& name : names)
            out.push_back(field(m, name));
        return out;
    };

    auto fillable = loaded(document);
    ASSERT_FALSE(fillable->errorMessage()) << *fillable->errorMessage();
    std::set<Kind> kinds;
    for (const Field& f : fillable->fields())
        kinds.insert(f.kind);
    // Comparing the set of kinds makes sure that the form still covers all seven; a kind lost from
    // the fixture would otherwise go untested without notice.
    EXPECT_EQ(kinds, (std::set<Kind>{Kind::text, Kind::multilineText, Kind::checkbox, Kind::radio, Kind::dropdown,
                                    Kind::button, Kind::signature}));
    fill(*fillable, false);
    saveAndWait(*fillable, false);
    ASSERT_TRUE(fillable->finished()) << fillable->errorMessage().value_or("");
    const auto fillableCopy = documents() / fillable->finished()->relativePath;

    // Loaded from the same source document and not from the first copy, so its name is still
    // filled in when the answers are given.
    auto flat = loaded(document);
    fill(*flat, true);
    // The same call as for the fillable copy; the signature decides that this one is flattened.
    saveAndWait(*flat, false);
    ASSERT_TRUE(flat->finished()) << flat->errorMessage().value_or("");
    const auto flatCopy = documents() / flat->finished()->relativePath;

    for (const auto& copy : {fillableCopy, flatCopy}) {
        SCOPED_TRACE(copy.filename().string());
        EXPECT_EQ(quillo::test::runTool({"qpdf", "--check", copy.string()}).exitCode, 0);
    }

    // The fillable copy's form: the answers as /V, each widget's /AS.
    const auto json = foundation::parseJson(
        quillo::test::runTool({"qpdf", "--json", "--json-key=acroform", fillableCopy.string()}).output);
    std::map<std::string, std::string> values;
    // qpdf lists one entry per widget, so "contact" comes three times. A multimap keeps the states
    // of all three, while the map of values needs just one of them.
    std::multimap<std::string, std::string> states;
    for (const auto& f : json.at("acroform").at("fields")) {
        const std::string name = f.at("fullname").get<std::string>();
        // A field without a value has a JSON null here, which cannot be read as a string. In the
        // others, qpdf marks text with "u:" and names with a leading slash.
        values[name] = f.at("value").is_null() ? std::string("null") : f.at("value").get<std::string>();
        states.emplace(name, f.at("annotation").at("appearancestate").get<std::string>());
    }
    EXPECT_EQ(values["full_name"], "u:") << "the cleared text is empty";
    EXPECT_EQ(values["notes"], "u:Fortran\nCOBOL");
    EXPECT_EQ(values["agree"], "/Yes");
    EXPECT_EQ(values["colour"], "u:Green");
    EXPECT_EQ(values["contact"], "/Email") << "the untouched group is unchanged";
    const auto contact = states.equal_range("contact");
    std::vector<std::string> contactStates;
    // Entries with equal keys keep the order they were added in, so this is the order of the form:
    // Email, Phone, Post.
    for (auto it = contact.first; it != contact.second; ++it)
        contactStates.push_back(it->second);
    EXPECT_EQ(contactStates, (std::vector<std::string>{"/Email", "/Off", "/Off"}));
    EXPECT_EQ(states.find("agree")->second, "/Yes");

    // The flattened copy: the answers are page text and no form is left.
    const std::string text = pdf::test::toolPageText(flatCopy, 1);
    // Checked word by word, since the two lines of the notes need not be next to each other in the
    // extracted text.
    for (const char* answer : {"Fortran", "COBOL", "Green"})
        EXPECT_NE(text.find(answer), std::string::npos) << answer << " in " << text;
    EXPECT_EQ(text.find("Ada Lovelace"), std::string::npos) << "the cleared name is gone";
    EXPECT_EQ(pdfinfoForm(flatCopy), "none");

    // Ink in every answered box, on both copies; the signature on the signed
    // one. The fillable copy leaves its pictures to the viewer (the form asks
    // for appearances to be made), which finds the chosen drop-down option.
    const auto pictures = files.temporaryURL("pages", "d");
    // temporaryURL() is used here for a path only; pdftoppm needs the folder to exist before it
    // writes into it.
    std::filesystem::create_directories(pictures);
    for (const auto& [copy, prefix, names] :
         {std::tuple{fillableCopy, "fillable", std::vector<std::string>{"notes", "agree", "colour"}},
          std::tuple{flatCopy, "flat", std::vector<std::string>{"notes", "agree", "colour", "contact", "signature"}}}) {
        SCOPED_TRACE(prefix);
        const auto base = pictures / prefix;
        // With -singlefile the picture is the prefix plus ".png", without a page number, which is
        // why the path can be built by hand below. At 72 dpi one pixel is one point, so a frame is
        // about as many pixels wide as the field has points.
        ASSERT_EQ(quillo::test::runTool({"pdftoppm", "-r", "72", "-png", "-singlefile", copy.string(), base.string()})
                      .exitCode,
                  0);
        // The frames come from the flat model for both copies. They are fractions of the page, and
        // both copies were made from one document, so the boxes lie in the same places.
        for (const Field& f : boxes(*flat, names)) {
            SCOPED_TRACE(f.name);
            EXPECT_TRUE(test::hasInk(base.string() + ".png", f.frame.x, f.frame.y, f.frame.width, f.frame.height));
        }
        // The counterpart to the ink checks: if the crop caught borders or labels, this box would
        // show ink too and the checks above would mean nothing.
        const Field& cleared = field(*flat, "full_name");
        EXPECT_FALSE(test::hasInk(base.string() + ".png", cleared.frame.x, cleared.frame.y, cleared.frame.width,
                                  cleared.frame.height))
            << "the cleared box is empty";
    }
}

}  // namespace
}  // namespace quillo::forms
