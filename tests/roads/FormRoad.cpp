#include "tests/roads/Road.h"

#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/forms/PDFFormField.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"
#include "tests/support/SmallVolume.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace quillo::roads {
namespace {

namespace fs = std::filesystem;
using pdf::PDFFormField;

// The form as LibreOffice Writer made and exported it (tests/fixtures/forms).
constexpr const char* kForm = "Membership Form.pdf";

// An answer given through the screen, to the widget it goes to: a text, a
// check box's or radio's own on-state, or a drop-down's option.
struct Answer {
    const char* field;
    const char* value;
};

const Answer kAnswers[] = {
    {"full_name", "Grace Hopper"},
    {"notes", "Second floor, east wing"},
    {"agree", ""},  // the check box's own on-state
    {"contact", "Phone"},
    {"colour", "Blue"},
};

// How many pixels inside `box` (window or picture pixels, shrunk by one a
// side to stay clear of a drawn border) differ by more than a sixth of the
// brightness range between two pictures of the same size.
int changedPixels(const QImage& before, const QImage& after, QRectF box)
{
    const QImage a = before.convertToFormat(QImage::Format_RGB32);
    const QImage b = after.convertToFormat(QImage::Format_RGB32);
    const QRect inside = box.adjusted(1, 1, -1, -1).toAlignedRect().intersected(a.rect()).intersected(b.rect());
    const auto luma = [](QRgb c) { return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c); };
    int changed = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            changed += std::abs(luma(a.pixel(x, y)) - luma(b.pixel(x, y))) > 42;
    return changed;
}

class FormRoad : public Road {
protected:
    FormRoad()
    {
        fs::copy_file(QUILLO_WRITER_FORM_PDF, documents() / kForm);
        fields = pdf::PDFEngine::formFields(documents() / kForm, std::nullopt);
    }

    const PDFFormField& field(const std::string& name, const std::string& onState = {}) const
    {
        for (const auto& f : fields)
            if (f.name == name && (onState.empty() || f.onState == onState))
                return f;
        throw std::runtime_error("the form has no field " + name + " " + onState);
    }
    // The widget an answer goes to.
    const PDFFormField& widget(const Answer& answer) const
    {
        const auto& any = field(answer.field);
        if (any.kind == PDFFormField::Kind::radio)
            return field(answer.field, answer.value);
        return any;
    }
    // The value the file holds for an answer, as qpdf --json shows it.
    std::string stored(const Answer& answer) const
    {
        const auto& f = widget(answer);
        if (f.kind == PDFFormField::Kind::checkbox || f.kind == PDFFormField::Kind::radio)
            return "/" + f.onState;
        return answer.value;
    }

    // The fill screen's box over a widget, and what it shows.
    QQuickItem& box(const PDFFormField& f) { return item(names::field(f.id)); }
    static QVariantMap shown(QQuickItem& box) { return box.property("field").toMap(); }

    // Waits for the fill screen on the chosen document, its page drawn.
    QQuickItem& fillScreen()
    {
        QQuickItem& screen = item(names::fillingPhase, nullptr, 60s);
        QQuickItem& page = item(names::pageAt(0), &screen, 60s);
        // The page's picture (an Image with nothing to name it) has loaded.
        const std::function<bool(QQuickItem*)> drawn = [&](QQuickItem* under) {
            for (QQuickItem* child : under->childItems())
                if ((child->inherits("QQuickImage") && child->property("status").toInt() == 1) || drawn(child))
                    return true;
            return false;
        };
        waitUntil([&] { return !find(names::workingOverlay) && drawn(&page); }, "the form's page is drawn",
                  60s);
        return screen;
    }

    // Save → the way named; the copy's arrival screen, then back.
    void saveAs(QQuickItem& screen, const QString& way)
    {
        tap(item(names::saveButton, &screen));
        QQuickItem& dialog = item(names::saveDialog, &screen);
        QQuickItem* option = nullptr;
        for (QQuickItem* candidate : findPrefixed(names::saveOption, &dialog))
            if (candidate->property("title").toString() == way)
                option = candidate;
        if (!option)
            fail("the save dialog offers no \"" + way.toStdString() + "\"");
        tap(*option);
        QQuickItem& arrival = item(names::arrivalCover, nullptr, 90s);
        tap(item(names::backButton, &arrival));
        waitUntil([&] { return find(names::routeFlow) == nullptr; }, "the flow closes");
    }

    // The library's PDFs but the form itself, oldest first.
    std::vector<fs::path> copies() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(documents()))
            if (entry.path().extension() == ".pdf" && entry.path().filename() != kForm)
                found.push_back(entry.path());
        std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
            return fs::last_write_time(a) < fs::last_write_time(b);
        });
        return found;
    }

    // The Files tab → the document's row; its viewer with the page drawn.
    // Returns the window as drawn and the page's rectangle in it.
    std::pair<QImage, QRectF> view(const fs::path& document, const std::string& name)
    {
        QQuickItem& page = item(names::readerPage, &openInViewer(document));
        const QRectF rect = page.mapRectToScene(QRectF(0, 0, page.width(), page.height()));
        return {screenshot(name), rect};
    }

    // A one-line text answer typed over whatever its box holds, until the
    // box shows it.
    void typeAnswer(QQuickItem& screen, const Answer& answer)
    {
        const PDFFormField& f = widget(answer);
        tap(box(f));
        QQuickItem& input = item(names::answerText, &screen);
        waitUntil([&] { return input.hasActiveFocus(); }, "the answer's input takes the keys");
        key(Qt::Key_A, Qt::ControlModifier);
        typeText(QString::fromUtf8(answer.value));
        waitUntil([&] { return shown(box(f)).value("text").toString() == QString::fromUtf8(answer.value); },
                  std::string("the box shows ") + answer.value);
    }

    // The fill screen's list of fields: every text of its rows (a row's
    // title and what its answer reads).
    std::vector<QString> listedTexts(QQuickItem& screen)
    {
        std::vector<QString> texts;
        step("list every field");
        tap(item(names::listToggle, &screen));
        QQuickItem& list = item(names::fieldList, &screen);
        waitUntil([&] { return find(names::rowAt(0), &list) != nullptr; }, "the fields are listed");
        for (int i = 0; i < 12; ++i) {
            QQuickItem* row = find(names::rowAt(i), &list);
            if (!row)
                break;
            scrollIntoView(*row);
            for (QQuickItem* text : findAll(QString(), row))
                if (text->inherits("QQuickText") && text->objectName().isEmpty()
                    && !text->property("text").toString().isEmpty())
                    texts.push_back(text->property("text").toString());
        }
        screenshot("listed");
        return texts;
    }

    std::vector<PDFFormField> fields;
};

// A box of a widget in a picture of its page.
QRectF inPicture(const PDFFormField& f, const QRectF& page)
{
    return {page.x() + f.frame.x * page.width(), page.y() + f.frame.y * page.height(), f.frame.width * page.width(),
            f.frame.height * page.height()};
}

// A form LibreOffice Writer made: every field is filled through the fill
// screen with real input (typed text, a tick, a radio choice, a drop-down's
// option), saved keeping it fillable, opened in the viewer, where each answer
// shows inside its field against the unfilled form, then filled again from
// the viewer's more-sheet, where the answers are back, and saved flattened.
TEST_F(FormRoad, FillSaveFillableSeeTheAnswersThenFlatten)
{
    ASSERT_GE(fields.size(), 7u) << "the Writer form's widgets";
    for (const Answer& a : kAnswers)
        ASSERT_NO_THROW(widget(a)) << a.field;
    fs::path fillable;
    fs::path flattened;
    drive(
        [&] {
            skipOnboarding();
            step("turn the window to a tablet's size, where a form's small boxes show");
            window().resize(1000, 1000);
            waitUntil([&] { return window().width() == 1000 && window().height() == 1000; }, "the window is resized");
            settle(300ms);
            const auto [blank, blankPage] = view(documents() / kForm, "unfilled");
            tap(names::viewerBack);

            openTile("fillAForm");
            QQuickItem& picker = item(names::pickerPhase);
            tap(item(names::recent(0), &picker));
            QQuickItem& screen = fillScreen();

            for (const Answer& a : kAnswers) {
                const PDFFormField& f = widget(a);
                step(std::string("answer ") + a.field + " on the page");
                QQuickItem& target = box(f);
                scrollIntoView(target);
                tap(target);
                switch (f.kind) {
                case PDFFormField::Kind::text:
                case PDFFormField::Kind::multilineText: {
                    QQuickItem& input = item(QString::fromLatin1(f.kind == PDFFormField::Kind::text ? "answerText" : "answerTextArea"), &screen);
                    waitUntil([&] { return input.hasActiveFocus(); }, "the answer's input takes the keys");
                    key(Qt::Key_A, Qt::ControlModifier);
                    typeText(QString::fromUtf8(a.value));
                    waitUntil([&] { return shown(box(f)).value("text").toString() == QString::fromUtf8(a.value); },
                              std::string("the box shows ") + a.value);
                    break;
                }
                case PDFFormField::Kind::checkbox:
                case PDFFormField::Kind::radio:
                    waitUntil([&] { return shown(box(f)).value("on").toBool(); }, "the box is ticked");
                    break;
                case PDFFormField::Kind::dropdown: {
                    tap(item(names::answerMenu, &screen));
                    const auto at = std::find(f.options.begin(), f.options.end(), a.value);
                    if (at == f.options.end())
                        fail(std::string("the drop-down offers no ") + a.value);
                    tap(names::menuOption(at - f.options.begin()));
                    waitUntil([&] { return shown(box(f)).value("text").toString() == QString::fromUtf8(a.value); },
                              std::string("the box shows ") + a.value);
                    break;
                }
                default: fail(std::string("no way to answer ") + a.field);
                }
            }
            // The radio the form had chosen gave way to the one tapped.
            if (shown(box(field("contact", "Email"))).value("on").toBool())
                fail("Email stays chosen beside Phone");
            screenshot("filled-screen");

            step("save keeping it fillable");
            saveAs(screen, QStringLiteral("Save, keep it fillable"));
            if (copies().size() != 1)
                fail("the fillable copy is not in the library");
            fillable = copies().front();

            step("the fillable copy shows every answer in the viewer");
            const auto [filled, filledPage] = view(fillable, "fillable");
            if (filledPage != blankPage)
                fail("the two documents are laid out differently");
            for (const Answer& a : kAnswers) {
                const int changed = changedPixels(blank, filled, inPicture(widget(a), filledPage));
                if (changed < 8)
                    fail(std::string("the viewer shows no answer inside ") + a.field + " (" + std::to_string(changed) +
                         " pixels changed)");
            }

            step("fill it again from the viewer's more-sheet: the answers are there");
            tap(names::viewerMore);
            QQuickItem& sheet = item(names::documentMoreSheet);
            QQuickItem& fill = item(names::tile("fillForm"), &sheet);
            scrollIntoView(fill);
            tap(fill);
            QQuickItem& again = fillScreen();
            for (const Answer& a : kAnswers) {
                const QVariantMap now = shown(box(widget(a)));
                const bool kept = *a.value && widget(a).kind != PDFFormField::Kind::radio
                                      ? now.value("text").toString() == QString::fromUtf8(a.value)
                                      : now.value("on").toBool();
                if (!kept)
                    fail(std::string("the fill screen lost the answer to ") + a.field);
            }

            step("save flattened");
            saveAs(again, QStringLiteral("Save flattened"));
            if (copies().size() != 2)
                fail("the flattened copy is not in the library");
            flattened = copies().back();
        },
        Start{Platform::xcb, {}, 300s});
    ASSERT_FALSE(fillable.empty());
    ASSERT_FALSE(flattened.empty());

    // The fillable copy: sound, every answer stored, drawn by Poppler.
    const auto original = documents() / kForm;
    EXPECT_EQ(pdf::test::qpdfCheck(fillable), "");
    const auto form = pdf::test::acroForm(fillable);
    ASSERT_TRUE(form.hasForm);
    for (const Answer& a : kAnswers) {
        SCOPED_TRACE(a.field);
        const auto& f = widget(a);
        EXPECT_EQ(form.value(a.field), stored(a));
        if (!f.onState.empty()) {
            // The widget tapped shows its on-state, its siblings are off.
            for (const auto& entry : form.fields) {
                if (entry.fullName == a.field && entry.page == 1) {
                    EXPECT_TRUE(entry.appearanceState == "/" + f.onState || entry.appearanceState == "/Off")
                        << entry.appearanceState;
                }
            }
        }
    }
    const QImage before = renderPage(original, 1, 100);
    const QImage afterFillable = renderPage(fillable, 1, 100);
    const QImage afterFlat = renderPage(flattened, 1, 100);
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(afterFillable.isNull());
    ASSERT_FALSE(afterFlat.isNull());
    const QRectF picture(0, 0, before.width(), before.height());
    for (const Answer& a : kAnswers) {
        SCOPED_TRACE(a.field);
        EXPECT_GT(changedPixels(before, afterFillable, inPicture(widget(a), picture)), 8) << "pdftoppm, fillable";
        EXPECT_GT(changedPixels(before, afterFlat, inPicture(widget(a), picture)), 8) << "pdftoppm, flattened";
    }

    // The flattened copy: sound, no field left, the answers part of the page.
    EXPECT_EQ(pdf::test::qpdfCheck(flattened), "");
    EXPECT_TRUE(pdf::test::acroForm(flattened).fields.empty());
    const std::string text = pdf::test::pdfText(flattened);
    for (const char* answer : {"Grace Hopper", "Second floor, east wing", "Blue"})
        EXPECT_NE(text.find(answer), std::string::npos) << answer << " in\n" << text;
}

// Fill a Form on the form LibreOffice Writer made, whose controls carry
// their own names as tooltips ("notes", "contact"): the multi-line field and
// the radio group are titled in the list of fields as the page prints them
// beside the field, as pdftotext reads the page.
TEST_F(FormRoad, TitlesFromThePage)
{
    const auto printed = pdf::test::pdfText(documents() / kForm);
    ASSERT_NE(printed.find("Notes"), std::string::npos) << printed;
    ASSERT_NE(printed.find("Contact by"), std::string::npos) << printed;
    std::vector<QString> titles;
    drive([&] {
        skipOnboarding();
        openTile("fillAForm");
        QQuickItem& picker = item(names::pickerPhase);
        tap(item(names::recent(0), &picker));
        titles = listedTexts(fillScreen());
    });
    const auto has = [&](const char* title) {
        return std::find(titles.begin(), titles.end(), QString::fromLatin1(title)) != titles.end();
    };
    std::string seen;
    for (const auto& t : titles)
        seen += t.toStdString() + " | ";
    EXPECT_TRUE(has("Notes")) << seen;
    EXPECT_TRUE(has("Contact by")) << seen;
    EXPECT_FALSE(has("notes")) << "the control's own name: " << seen;
    EXPECT_FALSE(has("contact")) << "the control's own name: " << seen;
}

// A form LibreOffice Writer makes at test time, whose radio buttons carry
// their own captions ("Small", "Medium", "Large") under a printed "Size:":
// the group is titled "Size" in the list of fields, its answer reads the
// chosen caption, and no title joins the two.
TEST_F(FormRoad, TitlesOfACaptionedRadioGroup)
{
    fs::remove(documents() / kForm);
    const auto form = documents() / "Order Form.pdf";
    const auto made = test::runTool({"/usr/bin/python3", (test::fixturesDir() / "forms" / "make_order_form.py").string(),
                                     form.string()});
    ASSERT_TRUE(fs::exists(form)) << made.output;
    std::vector<QString> texts;
    drive([&] {
        skipOnboarding();
        openTile("fillAForm");
        tap(item(names::recent(0), &item(names::pickerPhase)));
        texts = listedTexts(fillScreen());
    });
    std::string seen;
    for (const auto& t : texts)
        seen += t.toStdString() + " | ";
    const auto has = [&](const char* text) {
        return std::find(texts.begin(), texts.end(), QString::fromLatin1(text)) != texts.end();
    };
    EXPECT_TRUE(has("Size")) << seen;
    for (const auto& t : texts)
        EXPECT_FALSE(t.contains(QLatin1String("Size")) && t.contains(QLatin1String("Small"))) << seen;
}

// Fill a Form closed half-way: Close asks before the typed answer is
// dropped; keeping on leaves the answer in place, a form with nothing typed
// closes without asking (what the form held when it was read is not an
// answer of the person's), and Discard closes the flow with nothing saved.
TEST_F(FormRoad, CloseAsksBeforeDroppingTheAnswers)
{
    const QString kDiscardQuestion = QStringLiteral("Discard your answers?");
    const Answer name = kAnswers[0];
    drive([&] {
        skipOnboarding();
        openTile("fillAForm");
        tap(item(names::recent(0), &item(names::pickerPhase)));
        QQuickItem& screen = fillScreen();

        step("answer the name, then Close");
        const PDFFormField& f = widget(name);
        typeAnswer(screen, name);
        tap(item(names::closeButton, &screen));
        itemWithText(kDiscardQuestion);
        screenshot("asked");

        step("keep filling: the answer stays");
        tap(itemWithText(QStringLiteral("Keep Filling")));
        waitUntil([&] { return findText(kDiscardQuestion) == nullptr; }, "the question closes");
        if (!find(names::fillingPhase) ||
            shown(box(f)).value("text").toString() != QString::fromUtf8(name.value))
            fail("the answer went with the question");

        step("Escape asks too; Discard closes the flow");
        key(Qt::Key_Escape);
        itemWithText(kDiscardQuestion);
        tap(itemWithText(QStringLiteral("Discard")));
        waitUntil([&] { return find(names::routeFlow) == nullptr; }, "the flow closes");

        step("a form with nothing typed closes without asking");
        openTile("fillAForm");
        tap(item(names::recent(0), &item(names::pickerPhase)));
        QQuickItem& again = fillScreen();
        if (shown(box(f)).value("text").toString() == QString::fromUtf8(name.value))
            fail("the discarded answer is back");
        tap(item(names::closeButton, &again));
        waitUntil([&] { return find(names::routeFlow) == nullptr; }, "the flow closes at once");
        if (findText(kDiscardQuestion))
            fail("an untouched form asks before closing");
    });
    EXPECT_EQ(libraryFiles(), std::vector<fs::path>{kForm}) << "nothing was saved";
}

// Fill a Form while the device runs out of room: the app's whole home is a
// small volume, filled up once the form is answered. Save tells that the
// device is out of room, the library keeps the form alone, and once room is
// made again the same answers are saved.
TEST_F(FormRoad, SaveOnAFullDisk)
{
    test::SmallVolume volume(32u << 20, home());
    if (!volume.mounted())
        GTEST_SKIP() << volume.refusal();
    fs::create_directories(documents());
    fs::copy_file(QUILLO_WRITER_FORM_PDF, documents() / kForm);
    const Answer name = kAnswers[0];
    const auto original = test::fileDigests(documents());
    std::string told;
    drive(
        [&] {
            skipOnboarding();
            openTile("fillAForm");
            QQuickItem& picker = item(names::pickerPhase);
            tap(item(names::recent(0), &picker));
            QQuickItem& screen = fillScreen();

            step("answer the name");
            const PDFFormField& f = widget(name);
            typeAnswer(screen, name);

            step("the device fills up; save keeping it fillable");
            volume.leaveFree(24u << 10);
            tap(item(names::saveButton, &screen));
            QQuickItem& dialog = item(names::saveDialog, &screen);
            for (QQuickItem* option : findPrefixed(names::saveOption, &dialog))
                if (option->property("title").toString() == QStringLiteral("Save, keep it fillable"))
                    tap(*option);
            QObject* model = screen.property("item").value<QObject*>()->property("screen").value<QObject*>();
            waitUntil([&] { return model->property("hasError").toBool(); }, "the save fails", 90s);
            const QString message = model->property("errorMessage").toString();
            told = message.toStdString();
            itemWithText(message);
            screenshot("full-disk");
            if (copies().size() != 0)
                fail("a copy arrived on a full disk");

            step("make room, dismiss the alert and save again");
            volume.leaveFree(16u << 20);
            tap(itemWithText(QStringLiteral("OK")));
            waitUntil([&] { return !model->property("hasError").toBool(); }, "the alert closes");
            if (shown(box(f)).value("text").toString() != QString::fromUtf8(name.value))
                fail("the answer was lost with the failed save");
            saveAs(screen, QStringLiteral("Save, keep it fillable"));
        },
        Start{Platform::xcb, {}, 300s});
    EXPECT_NE(told.find("not be enough free space"), std::string::npos) << told;
    EXPECT_EQ(told.find("structure"), std::string::npos) << told;
    EXPECT_EQ(told.find(home().string()), std::string::npos) << "no internal path: " << told;
    ASSERT_EQ(copies().size(), 1u) << "the copy saved once room was made, and nothing else";
    EXPECT_EQ(test::fileDigests(documents()).at(kForm), original.at(kForm)) << "the form is left as it was";
    EXPECT_EQ(pdf::test::qpdfCheck(copies().front()), "");
    EXPECT_EQ(pdf::test::acroForm(copies().front()).value(name.field), stored(name));
}

}  // namespace
}  // namespace quillo::roads
