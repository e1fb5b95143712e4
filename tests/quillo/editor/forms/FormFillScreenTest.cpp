/*
 * Runs the form-fill screen against a small crafted PDF, and its text helpers against tables of
 * cases. The fixture writes the PDF into the documents folder; screen() then takes a stored
 * document, builds a screen on it and waits until its model has loaded, so a test starts with the
 * fields in place. Tests act through the screen as a user would, or set answers directly on the
 * model, and read the result back from the screen's lines, rows and panel.
 */
#include "quillo/editor/forms/FormFillScreen.h"

#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/forms/PDFFormField.h"
#include "quillo/record/RecordEvent.h"

#include "tests/quillo/editor/forms/FormFillFixtures.h"
#include "tests/quillo/storage/LibraryFixture.h"

#include "platform/concurrency/Executor.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quillo::forms {
namespace {

using Field = pdf::PDFFormField;
using Kind = Field::Kind;

Field named(std::string name, Kind kind, std::string label = {}, std::string guessed = {})
{
    Field f;
    // The id is built before the name is moved from; after the move the parameter could no longer
    // be relied on. "n" gives "n-id".
    f.id = name + "-id";
    f.name = std::move(name);
    f.kind = kind;
    f.label = std::move(label);
    f.guessedLabel = std::move(guessed);
    return f;
}

TEST(FormFillTextsTest, TitlesFallBackFromLabelToNameToField)
{
    struct Case {
        const char* name;
        Field field;
        std::string panel;
        std::string row;
    };
    // Cleaning turns underscores and dots into spaces and trims the ends, so " first_name.given\t"
    // reads "first name given". A name of underscores cleans to nothing, and there the two titles
    // part: the panel says "Field", the row shows the raw name.
    const Case cases[] = {
        {"the label first", named("n", Kind::text, "Full name", "Name"), "Full name", "Full name"},
        {"then the guessed label", named("n", Kind::text, "", "Name"), "Name", "Name"},
        {"then the cleaned name", named(" first_name.given\t", Kind::text), "first name given", "first name given"},
        {"a name of underscores", named("___", Kind::text), "Field", "___"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(panelTitle(c.field), c.panel);
        EXPECT_EQ(rowTitle(c.field), c.row);
    }
}

TEST(FormFillTextsTest, LengthsAreCutByWhatTheUserSeesAsCharacters)
{
    struct Case {
        const char* name;
        std::string text;
        std::int64_t limit;
        std::string want;
    };
    // Limits count visible characters, not bytes or code points: each emoji is four bytes, and e
    // with a combining accent is two code points in three bytes, yet each uses up one. A limit of
    // 0 cuts nothing. The accent literal is split in two because "a" and "b" are hex digits and
    // would be read as part of the escape before them.
    const Case cases[] = {
        {"a paste of six into four", "abcdef", 4, "abcd"},
        {"shorter stays", "ab", 4, "ab"},
        {"no limit below one", "abcdef", 0, "abcdef"},
        {"an emoji is one", "\xF0\x9F\x98\x80\xF0\x9F\x98\x81x", 2, "\xF0\x9F\x98\x80\xF0\x9F\x98\x81"},
        {"a letter with its accent is one", "e\xCC\x81" "ab", 1, "e\xCC\x81"},
        {"Arabic letters", "\xD9\x85\xD8\xB1\xD8\xAD", 2, "\xD9\x85\xD8\xB1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cutToLength(c.text, c.limit), c.want);
    }
}

class FormFillScreenTest : public storage::test::LibraryTest {
protected:
    FormFillScreenTest()
        : engine([this](const std::string& name, const std::string& extension) {
              return files.temporaryURL(name, extension);
          })
    {
        // Written in the constructor so that the file exists before screen() lists the folder. A
        // test that needs another form overwrites it before calling screen().
        storage::test::writeFile(documents() / "Crafted.pdf", test::craftedFormBytes());
    }

    std::unique_ptr<FormFillScreen> screen(FormFillScreen::Sheet sheet = {})
    {
        storage::StoredDocument document;
        // Keeps the last document listed. With the one file the fixture writes, that is
        // Crafted.pdf; a second file in the folder would make the choice depend on the listing
        // order.
        for (const auto& d : wait(store.documents("")))
            document = d;
        FormFillServices services{engine, store};
        services.note = [](record::RecordEvent) {};
        auto s = std::make_unique<FormFillScreen>(document, std::move(services), std::move(sheet));
        wait(s->model().load());
        return s;
    }

    // Radio options share one name, so the on-state picks between them; without it the first field
    // of that name is returned. An unknown name throws, which fails the test with the name in its
    // message.
    const Field& field(const FormFillScreen& s, const std::string& name, const std::string& onState = {})
    {
        for (const Field& f : s.model().fields())
            if (f.name == name && (onState.empty() || f.onState == onState))
                return f;
        throw std::runtime_error("no field " + name);
    }

    QString id(const FormFillScreen& s, const std::string& name, const std::string& onState = {})
    {
        return QString::fromStdString(field(s, name, onState).id);
    }

    pdf::PDFEngine engine;
};

TEST_F(FormFillScreenTest, TheHeaderCountsQuestionsAndCanReachAll)
{
    auto s = screen();
    EXPECT_EQ(s->progressLine(), QStringLiteral("3 of 7 filled"));
    EXPECT_EQ(s->progressTotal(), 7);
    EXPECT_EQ(s->requiredBadge(), QStringLiteral("1 REQUIRED"));
    auto& m = s->model();
    // These are the four questions that start empty, so 3 + 4 reaches 7. Notes is also the one
    // required field still open, which is why the badge ends up empty.
    m.setValue("x", field(*s, "notes"));
    m.setValue("Red", field(*s, "colour"));
    m.toggle(field(*s, "agree"));
    m.setSignature(std::vector<std::uint8_t>{1}, field(*s, "sign"));
    EXPECT_EQ(s->progressLine(), QStringLiteral("7 of 7 filled"));
    EXPECT_EQ(s->progressValue(), s->progressTotal());
    EXPECT_EQ(s->requiredBadge(), QString());
}

TEST_F(FormFillScreenTest, ListRowsSummariseEachAnswer)
{
    auto s = screen();
    auto& m = s->model();
    // The stored option is "Pick_Up", and the row is expected to show it as "Pick Up".
    m.setValue("Pick_Up", field(*s, "contact"));
    QStringList summaries;
    QStringList pages;
    for (const auto& row : s->rows()) {
        summaries << row.toMap().value("summary").toString();
        pages << row.toMap().value("pageLabel").toString();
    }
    EXPECT_EQ(summaries, (QStringList{"Ada", "Empty", "Not ticked", "Pick Up", "Empty", "Ticked", "Not signed"}));
    EXPECT_EQ(pages, (QStringList{"P1", "P1", "P1", "P1", "P1", "P2", "P2"}));
    const auto notes = s->rows().at(1).toMap();
    EXPECT_TRUE(notes.value("showsRequired").toBool());
    m.setValue("done", field(*s, "notes"));
    EXPECT_FALSE(s->rows().at(1).toMap().value("showsRequired").toBool()) << "answered: the badge goes";
}

TEST_F(FormFillScreenTest, NextFinishAndReturnMoveTheFocusAndTheKeyboard)
{
    auto s = screen();
    EXPECT_FALSE(s->panel().value("canMoveBack").toBool());
    // The panel counts nine stops where the header counts seven questions: name, for one, is
    // stopped at twice but has a single row.
    EXPECT_EQ(s->panel().value("position").toString(), QStringLiteral("1/9"));
    s->submitText();  // name → name, typing raised
    EXPECT_TRUE(s->typing());
    EXPECT_EQ(s->model().focusedIndex(), 1);
    s->next();  // → notes, a text kind: typing stays up
    s->next();  // → agree: the flag is left as it was
    EXPECT_EQ(s->panel().value("kind").toString(), QStringLiteral("checkbox"));
    EXPECT_TRUE(s->typing());
    // Lowered by hand so that the step to contact shows the other half of the rule: a button kind
    // leaves the flag down as well as up, and only a text or menu kind raises it.
    s->setTyping(false);
    s->next();  // → contact
    EXPECT_EQ(s->panel().value("radioOptions").toList().size(), 3);
    EXPECT_FALSE(s->typing());
    s->next();  // → colour, a menu: typing raised
    EXPECT_TRUE(s->typing());
    s->tapField(id(*s, "sign"));
    EXPECT_TRUE(s->panel().value("isLast").toBool());
    QSignalSpy saveOptions(s.get(), &FormFillScreen::showsSaveOptionsChanged);
    s->next();  // Finish
    EXPECT_FALSE(s->typing());
    EXPECT_TRUE(s->showsSaveOptions());
    // Finish has just lowered the flag, so it is raised again; otherwise the check after
    // submitText would pass whatever that call did.
    s->setTyping(true);
    s->submitText();  // return on the last stop lowers the keyboard
    EXPECT_FALSE(s->typing());
    EXPECT_EQ(s->model().focusedIndex(), 8);
}

TEST_F(FormFillScreenTest, TapsAnswerByKindAndReadOnlyBoxesDoNothing)
{
    // Both are declared before the screen because the sheet's callback refers to them, and locals
    // are destroyed in reverse order.
    int made = 0;
    FormFillScreen::SheetDone done;
    auto s = screen({"sheet.qml", [&](FormFillScreen::SheetDone d, QObject* parent) -> QObject* {
                         ++made;
                         done = std::move(d);
                         return new QObject(parent);
                     }});
    const auto focusedBefore = s->model().focused();
    s->tapField(id(*s, "ref"));
    s->tapField(id(*s, "print"));
    EXPECT_EQ(s->model().focused(), focusedBefore);
    s->tapField(id(*s, "agree"));
    s->tapField(id(*s, "agree"));
    EXPECT_FALSE(s->model().isOn(field(*s, "agree"))) << "twice leaves it empty";
    s->tapField(id(*s, "contact", "Post"));
    EXPECT_TRUE(s->model().isOn(field(*s, "contact", "Post")));
    EXPECT_FALSE(s->model().isOn(field(*s, "contact", "Email")));

    // The signature sheet: a cancel stores nothing, a drawing is kept for
    // the field the sheet was opened for.
    s->tapField(id(*s, "sign"));
    ASSERT_TRUE(s->isSigning());
    ASSERT_TRUE(s->sheet());
    done(std::nullopt);
    // Lets work queued on the main executor run before the state is read, since the sheet's result
    // may be handled there.
    concurrency::MainExecutor::shared().runUntilIdle();
    EXPECT_FALSE(s->isSigning());
    EXPECT_TRUE(s->model().signatures().empty());
    s->startSigning();
    s->model().focus(field(*s, "name"));  // the focus may move meanwhile
    done(std::vector<std::uint8_t>{1, 2});
    concurrency::MainExecutor::shared().runUntilIdle();
    // One opening came from the tap, the other from startSigning().
    EXPECT_EQ(made, 2);
    EXPECT_EQ(s->model().signatures().at(field(*s, "sign").id), (std::vector<std::uint8_t>{1, 2}));
    // A signature leaves a single way to save; the unsigned form in the next test offers two.
    EXPECT_EQ(s->saveOptions().size(), 1);
    EXPECT_EQ(s->saveOptions().front().toMap().value("title").toString(), QStringLiteral("Save signed copy"));
    EXPECT_TRUE(s->saveMessage().startsWith(QStringLiteral("A signed form is always flattened")));
}

TEST_F(FormFillScreenTest, TheSaveMessageNamesTheRequiredFieldsStillEmpty)
{
    auto s = screen();
    const QString tail = QStringLiteral("Flattened is what you send someone");
    EXPECT_TRUE(s->saveMessage().startsWith(QStringLiteral("One required field is still empty. ") + tail));
    // An empty value counts as no answer. Name starts filled, so clearing it takes the required
    // fields still open from one, spelled out, to two, written as a digit; with none left the
    // sentence is dropped.
    s->model().setValue("", field(*s, "name"));
    EXPECT_TRUE(s->saveMessage().startsWith(QStringLiteral("2 required fields are still empty. ") + tail));
    s->model().setValue("a", field(*s, "name"));
    s->model().setValue("b", field(*s, "notes"));
    EXPECT_TRUE(s->saveMessage().startsWith(tail));
    EXPECT_EQ(s->saveOptions().size(), 2);
}

TEST_F(FormFillScreenTest, TypedAnswersKeepToTheFieldsLimit)
{
    storage::test::writeFile(documents() / "Crafted.pdf", test::craftedFormBytes(4));
    auto s = screen();
    EXPECT_EQ(s->panel().value("placeholder").toString(), QStringLiteral("Up to 4 characters"));
    // The answer goes to the focused field, which on opening is name, and is cut to its limit of
    // 4.
    s->setAnswer(QStringLiteral("abcdef"));
    EXPECT_EQ(s->model().answer(field(*s, "name")), "abcd");
}

}  // namespace
}  // namespace quillo::forms
