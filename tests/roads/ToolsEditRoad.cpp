// The Protect tiles, and the tiles that open the editor or fill a form.

#include "tests/roads/ToolsRoad.h"

#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/quillo/pdf/forms/FormFixtures.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"

#include "quillo/design/Theme.h"

#include <QColor>
#include <QQmlEngine>
#include <QQuickWindow>

#include <algorithm>
#include <ostream>

namespace quillo::roads {
namespace {

namespace fs = std::filesystem;

TEST_F(ToolsRoad, Password)
{
    const std::string password = "Road-Pass-4821";
    drive([&] {
        skipOnboarding();
        openTile("password");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        step("type the password twice and protect");
        tap(item(names::passwordField, &cover, 60s));
        typeText(QString::fromStdString(password));
        // Letters, digits and a symbol: the meter shows the strong tone.
        QQmlEngine* engine = qmlEngine(&cover);
        ASSERT_TRUE(engine);
        const auto* theme = engine->singletonInstance<design::Theme*>(qmlTypeId("Quillo.Design", 1, 0, "Theme"));
        ASSERT_TRUE(theme);
        EXPECT_EQ(item(names::strengthMeter, &cover).property("tone").value<QColor>(), theme->success());
        tap(item(names::confirmationField, &cover));
        typeText(QString::fromStdString(password));
        tap(item(names::actionButton, &cover));
        waitForArrival(&cover);
    });
    const fs::path out = onlyNewDocument();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(pdf::test::qpdfCheck(out, password), "");
    EXPECT_NE(pdf::test::toolEncryption(out, password).find("AESv3"), std::string::npos)
        << pdf::test::toolEncryption(out, password);
    EXPECT_EQ(pdf::test::toolPageText(out, 1, password), kPages[0]);
    EXPECT_EQ(pdf::test::toolPageCount(out), -1) << "opens without the password";
}

// ---- The tiles that open the editor ----

// A tile that opens the editor on the library document with its tool: the
// tool's main control used as a person uses it, then the editor's Save, and
// what the saved document shows of it.
struct EditorTile;

class EditorTileRoad : public ToolsRoad, public ::testing::WithParamInterface<EditorTile> {
public:
    QQuickItem& page(QQuickItem& editor) { return item(names::pageCanvas(0), &editor); }
    // Arms a choice of a picker bar and taps the first page where it goes.
    void placeFromBar(QQuickItem& editor, const QString& bar, const QString& choice, QPointF at)
    {
        QQuickItem& picker = item(bar, &editor);
        tap(item(names::choice(choice), &picker));
        QQuickItem& first = page(editor);
        const auto before = findPrefixed(names::pageItem, &first).size();
        tapAt(first, QPointF(first.width() * at.x(), first.height() * at.y()));
        waitUntil([&] { return findPrefixed(names::pageItem, &first).size() == before + 1; },
                  "the " + choice.toStdString() + " is on the page");
        finishItem(editor);
    }

    // The placed item's inspector: Done, back to the editor's toolbar.
    void finishItem(QQuickItem& editor)
    {
        tap(item(names::inspectorDone, &editor));
        item(names::mainToolbar, &editor);
    }

    void useWatermark(QQuickItem& editor)
    {
        QQuickItem& bar = item(names::watermarkBar, &editor);
        tap(item(names::textButton, &bar));
        tap(names::draftField);
        key(Qt::Key_A, Qt::ControlModifier);
        typeText(QStringLiteral("CONFIDENTIAL"));
        tap(names::alertOK);
        waitUntil([&] { return find(names::draftField) == nullptr; }, "the text alert closes");
        tap(item(names::applyButton, &bar));
        waitUntil([&] { return find(names::watermarkBar, &editor) == nullptr; }, "the bar closes");
    }

    void useRedact(QQuickItem& editor)
    {
        // The blur is armed: a tap on the second page's line covers it (the
        // hint over the list lies on the first page's line).
        item(names::hintBanner, &editor);
        QQuickItem& second = item(names::pageCanvas(1), &editor);
        tapAt(second, QPointF(second.width() * 0.3, second.height() * 0.1));
        waitUntil([&] { return findPrefixed(names::pageItem, &second).size() == 1; }, "a blur is on the page");
        finishItem(editor);
    }

    void useMarkup(QQuickItem& editor)
    {
        item(names::markupBar, &editor);
        QQuickItem& first = page(editor);
        const QPointF from = first.mapToScene(QPointF(first.width() * 0.3, first.height() * 0.5));
        const QPointF to = from + QPointF(first.width() * 0.4, first.height() * 0.1);
        // The band the stroke crosses, as the window draws it.
        const QRect band = QRectF(from, to).toAlignedRect().adjusted(-4, -4, 4, 4);
        const auto bandLuminance = [&] { return meanLuminance(window().grabWindow().copy(band)); };
        const double blank = bandLuminance();
        dragWindow(from, to, 16);
        waitUntil([&] { return bandLuminance() < blank - 2; }, "the stroke shows on the page");
        tap(item(names::markupDone, &editor));
        waitUntil([&] { return find(names::markupBar, &editor) == nullptr; }, "the markup bar closes");
    }

    void usePaperSize(QQuickItem& editor)
    {
        QQuickItem& sheet = item(names::paperSizeSheet, &editor);
        QQuickItem& a4 = item(names::paper("a4"), &sheet);
        scrollIntoView(a4);
        tap(a4);
        QQuickItem& resize = item(names::resizeButton, &sheet);
        tap(resize);
        waitUntil([&] { return find(names::paperSizeSheet, &editor) == nullptr; }, "the sheet closes", 60s);
        waitUntil([&] { return find(names::workingOverlay, &editor) == nullptr; }, "the pages are resized",
                  60s);
    }

    void useCreateAForm(QQuickItem& editor)
    {
        placeFromBar(editor, names::fieldsBar, QStringLiteral("Text"), {0.5, 0.6});
    }

    void useWriteOnAForm(QQuickItem& editor)
    {
        placeFromBar(editor, names::formsBar, QStringLiteral("Tick"), {0.5, 0.6});
    }

    void useAddImage(QQuickItem& editor)
    {
        chooseInFileDialog(outside() / "Logo.png");
        QQuickItem& first = page(editor);
        tapAt(first, QPointF(first.width() * 0.5, first.height() * 0.5));
        waitUntil([&] { return findPrefixed(names::pageItem, &first).size() == 1; }, "the picture is on the page");
        finishItem(editor);
    }
};

struct EditorTile {
    const char* key;
    void (EditorTileRoad::*use)(QQuickItem& editor);
    void (*check)(const fs::path& saved);
};

// gtest names the case by its key.
void PrintTo(const EditorTile& tile, std::ostream* out) { *out << tile.key; }

// How much ink the page shows around a point (fractions of the page): the
// mean darkness, 0 on white paper.
double inkAround(const fs::path& file, QPointF centre, QSizeF size = {0.2, 0.1}, int page = 1)
{
    const QImage picture = renderPage(file, page, 50);
    if (picture.isNull())
        return -1;
    const QRect box(int(picture.width() * (centre.x() - size.width() / 2)),
                    int(picture.height() * (centre.y() - size.height() / 2)), int(picture.width() * size.width()),
                    int(picture.height() * size.height()));
    return 255 - meanLuminance(picture.copy(box));
}

const EditorTile kEditorTiles[] = {
    {"watermark", &EditorTileRoad::useWatermark,
     [](const fs::path& saved) {
         // The watermark lies at a slant over every page.
         for (int page = 1; page <= 3; ++page) {
             SCOPED_TRACE(page);
             const std::string text = pdf::test::toolPageTextInDrawingOrder(saved, page);
             EXPECT_NE(text.find("CONFIDENTIAL"), std::string::npos) << text;
             EXPECT_NE(text.find(kPages[std::size_t(page) - 1]), std::string::npos) << text;
         }
     }},
    {"redact", &EditorTileRoad::useRedact,
     [](const fs::path& saved) {
         // The blurred line has no text left under it; the other pages keep theirs.
         EXPECT_EQ(pdf::test::toolPageText(saved, 2).find("page two"), std::string::npos)
             << pdf::test::toolPageText(saved, 2);
         EXPECT_EQ(pdf::test::toolPageText(saved, 1), kPages[0]);
         EXPECT_EQ(pdf::test::toolPageText(saved, 3), kPages[2]);
     }},
    {"markup", &EditorTileRoad::useMarkup,
     [](const fs::path& saved) {
         // Drawn from 30 % to 70 % across and 50 % to 60 % down; on a loaded
         // machine the list may move a little as the stroke starts.
         EXPECT_GT(inkAround(saved, {0.5, 0.62}, {0.6, 0.44}), 1.0) << "the stroke drawn across the middle of the page";
         EXPECT_EQ(pdf::test::toolPageText(saved, 1), kPages[0]);
     }},
    {"paperSize", &EditorTileRoad::usePaperSize,
     [](const fs::path& saved) {
         const auto pages = pdf::test::toolPages(saved);
         ASSERT_EQ(pages.size(), 3u);
         for (const auto& page : pages) {
             EXPECT_NEAR(page.size.width, 595.3, 1);
             EXPECT_NEAR(page.size.height, 841.9, 1);
         }
         EXPECT_EQ(pdf::test::toolPageText(saved, 1), kPages[0]);
     }},
    {"createAForm", &EditorTileRoad::useCreateAForm,
     [](const fs::path& saved) {
         const auto form = pdf::test::acroForm(saved);
         ASSERT_EQ(form.fields.size(), 1u);
         EXPECT_EQ(form.fields[0].fieldType, "/Tx");
         EXPECT_EQ(form.fields[0].page, 1);
     }},
    {"writeOnAForm", &EditorTileRoad::useWriteOnAForm,
     [](const fs::path& saved) {
         const auto words = pdf::test::toolWords(saved, 1);
         const auto tick = std::find_if(words.begin(), words.end(), [](const auto& w) { return w.text == "\u2713"; });
         ASSERT_NE(tick, words.end()) << pdf::test::toolPageText(saved, 1);
         EXPECT_NEAR(tick->box.midY() / 792, 0.6, 0.05) << "the tick where the page was tapped";
         EXPECT_FALSE(pdf::test::acroForm(saved).hasForm) << "a mark written on the page, not a field";
     }},
    {"addImage", &EditorTileRoad::useAddImage,
     [](const fs::path& saved) {
         const auto images = pdf::test::toolImages(saved);
         ASSERT_EQ(images.size(), 1u);
         EXPECT_EQ(images[0].page, 1);
     }},
};

TEST_P(EditorTileRoad, Saves)
{
    const EditorTile& tile = GetParam();
    test::pdf::writeBytes(outside() / "Logo.png", test::pdf::makePNG(320, 200));
    drive([&] {
        skipOnboarding();
        QQuickItem& editor = openInEditor(tile.key);
        step(std::string("use the tool of ") + tile.key);
        settle(300ms);
        const auto before = fs::last_write_time(documents() / kDocument);
        (this->*tile.use)(editor);
        step("save the document in the editor");
        QQuickItem& save = item(names::savePill, &editor);
        // A whole-document change (the paper size) is saved as it is made.
        if (save.isEnabled())
            tap(save);
        waitUntil([&] { return fs::last_write_time(documents() / kDocument) != before; }, "the document is written",
                  60s);
        settle(300ms);
    });
    const auto file = documents() / kDocument;
    EXPECT_EQ(pdf::test::qpdfCheck(file), "");
    EXPECT_EQ(pdf::test::toolPageCount(file), 3);
    tile.check(file);
}

INSTANTIATE_TEST_SUITE_P(ToolsRoad, EditorTileRoad, ::testing::ValuesIn(kEditorTiles),
                         [](const auto& tile) { return std::string(tile.param.key); });

// Fill a Form: a form in the library, its name field typed into from the
// answer panel once the form has loaded, the filled form saved as a copy that
// stays fillable.
TEST_F(ToolsRoad, FillAForm)
{
    // The report older, so the form is the newest document in the picker.
    fs::last_write_time(documents() / kDocument, fs::file_time_type::clock::now() - std::chrono::hours(1));
    pdf::test::writeSampleForm(documents() / "Application.pdf");
    drive([&] {
        skipOnboarding();
        openTile("fillAForm");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        step("type a name into the form's name field");
        QQuickItem& filling = item(names::fillingPhase, &cover, 60s);
        QQuickItem& field = item(names::answerText, &filling, 60s);
        waitUntil([&] { return find(names::workingOverlay, &filling) == nullptr; }, "the form has loaded",
                  60s);
        tap(field);
        key(Qt::Key_A, Qt::ControlModifier);
        typeText(QStringLiteral("Rosa Lindqvist"));
        step("save the filled form");
        tap(item(names::saveButton, &filling));
        tap(itemWithText(QStringLiteral("Save, keep it fillable"), &filling));
        waitForArrival(&cover);
    });
    std::vector<fs::path> filled;
    for (const auto& file : newDocuments())
        if (file.filename() != "Application.pdf")
            filled.push_back(file);
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_EQ(pdf::test::qpdfCheck(filled[0]), "");
    const auto form = pdf::test::acroForm(filled[0]);
    EXPECT_EQ(form.value("name"), "Rosa Lindqvist");
    EXPECT_NE(pdf::test::toolPageText(filled[0], 1).find("Rosa Lindqvist"), std::string::npos)
        << "the answer is drawn in the field's appearance";
}

}  // namespace
}  // namespace quillo::roads
