#include "tests/roads/Road.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/platform/print/CupsPdfQueue.h"
#include "tests/quillo/pdf/forms/FormFixtures.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"
#include "tests/platform/vision/fixtures/SyntheticPictures.h"

#include "platform/imaging/Image.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace quillo::roads {
namespace {

namespace fs = std::filesystem;

// The library document every tool works on.
constexpr const char* kDocument = "Quarterly Report.pdf";
const std::vector<std::string> kPages{"Quarterly report page one", "Quarterly report page two",
                                      "Quarterly report page three"};

class ToolsRoad : public Road {
protected:
    ToolsRoad() { test::pdf::writeTextPDF(documents() / kDocument, kPages); }

    // The flow's picker: the library document among the recent ones.
    void chooseDocument(QQuickItem* cover)
    {
        step("choose the library document in the picker");
        QQuickItem& picker = item(names::pickerPhase, cover);
        tap(item(names::recent(0), &picker));
        // The picker is a Loader that goes inactive once a document is chosen.
        waitUntil([&] { return !picker.property("active").toBool(); }, "the picker gives way");
    }

    // Waits for the arrival screen a saved result lands on.
    void waitForArrival(QQuickItem* cover)
    {
        step("the result is saved and arrives");
        // The cover is a Loader, there (and visible) before it loads the screen.
        waitUntil(
            [&] {
                QQuickItem* arrival = find(names::arrivalCover, cover);
                return arrival && arrival->property("item").value<QObject*>() != nullptr;
            },
            "the arrival screen shows the saved result", 90s);
        screenshot("arrival");
    }

    // An editor tile: its picker over the library, then the editor with the
    // tool open on the chosen document.
    QQuickItem& openInEditor(const char* key)
    {
        openTile(key);
        step("choose the library document for the editor");
        tap(item(names::recent(0)));
        QQuickItem& editor = item(names::routeEditor, nullptr, 60s);
        item(names::pageCanvas(0), &editor, 60s);
        return editor;
    }

    // The editor's Save; the library document is written again in place.
    void saveInEditor(QQuickItem& editor)
    {
        step("save the document in the editor");
        const auto file = documents() / kDocument;
        const auto before = fs::last_write_time(file);
        tap(item(names::savePill, &editor));
        waitUntil([&] { return fs::last_write_time(file) != before; }, "the document is written", 60s);
        settle(300ms);
    }

    // The PDFs the road added to the library (the document itself left out).
    std::vector<fs::path> newDocuments() const
    {
        std::vector<fs::path> found;
        for (const auto& file : libraryFiles())
            if (file.extension() == ".pdf" && file != kDocument)
                found.push_back(documents() / file);
        return found;
    }

    // The one PDF the road added to the library, waited for.
    fs::path newDocumentWithin(const char* what, std::chrono::milliseconds deadline)
    {
        fs::path found;
        waitUntil(
            [&] {
                const auto added = newDocuments();
                if (added.size() == 1)
                    found = added.front();
                return !found.empty();
            },
            what, deadline);
        return found;
    }

    // The review a camera tile shows over the camera: the item its cover
    // holds (the card sheet's or the capture's), or none while it has none.
    QQuickItem* coveringReview(const QString& cover, QQuickItem& camera) const
    {
        QQuickItem* holder = find(cover, &camera);
        return holder ? qobject_cast<QQuickItem*>(holder->property("item").value<QObject*>()) : nullptr;
    }

    fs::path onlyNewDocument() const
    {
        const auto found = newDocuments();
        if (found.size() != 1) {
            std::string names;
            for (const auto& file : found)
                names += " " + file.filename().string();
            ADD_FAILURE() << "the tool left " << found.size() << " new documents, not one:" << names;
            return {};
        }
        return found.front();
    }

    // What the image tools write: the pictures in the user's pictures folder
    // (the app's own folder in it).
    std::vector<fs::path> pictures() const
    {
        std::vector<fs::path> found;
        const auto folder = home() / "Pictures";
        if (fs::exists(folder))
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                if (entry.is_regular_file() && !entry.path().filename().string().starts_with('.'))
                    found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }
};

// Size of a picture as `identify` (ImageMagick) reads it: "W H".
std::pair<int, int> pictureSize(const fs::path& file)
{
    const auto result = test::runTool({"identify", "-format", "%w %h", file.string()});
    int w = 0;
    int h = 0;
    std::sscanf(result.output.c_str(), "%d %d", &w, &h);
    return {w, h};
}

TEST_F(ToolsRoad, Compress)
{
    drive([&] {
        skipOnboarding();
        openTile("compress");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        step("choose a level and compress");
        item(names::level("aggressive"), &cover, 60s);
        tap(names::level("aggressive"), &cover);
        tap(item(names::actionButton, &cover));
        waitForArrival(&cover);
    });
    const fs::path out = onlyNewDocument();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(pdf::test::qpdfCheck(out), "");
    EXPECT_EQ(pdf::test::toolPageCount(out), 3);
}

// Escape on the keyboard does what the swipe down of a cover does: the
// flow's cover closes, from its first step and from a later one alike.
TEST_F(ToolsRoad, EscapeClosesTheFlow)
{
    drive([&] {
        skipOnboarding();
        for (const bool later : {false, true}) {
            openTile("compress");
            QQuickItem& cover = item(names::routeFlow);
            if (later) {
                chooseDocument(&cover);
                item(names::level("aggressive"), &cover, 60s);
            } else {
                item(names::pickerPhase, &cover);
            }
            step(later ? "press Escape on the level step" : "press Escape on the picker");
            key(Qt::Key_Escape);
            waitUntil([&] { return find(names::routeFlow) == nullptr; }, "the flow's cover closes");
            item(names::tile("compress"));
        }
    });
}

TEST_F(ToolsRoad, Split)
{
    drive([&] {
        skipOnboarding();
        openTile("split");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        step("select page 2 and extract it");
        tap(item(names::pageNumbered(2), &cover, 60s));
        QQuickItem& extract = item(names::extractButton, &cover);
        tap(extract);
        waitForArrival(&cover);
    });
    const fs::path out = onlyNewDocument();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(pdf::test::qpdfCheck(out), "");
    EXPECT_EQ(pdf::test::toolPageCount(out), 1);
    EXPECT_EQ(pdf::test::toolPageText(out, 1), kPages[1]);
}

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

TEST_F(ToolsRoad, ReorderPages)
{
    drive([&] {
        skipOnboarding();
        openTile("reorderPages");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        step("select the first page, rotate it and save");
        tap(item(names::pageAt(0), &cover, 60s));
        tap(item(names::rotateButton, &cover));
        tap(item(names::saveButton, &cover));
        waitForArrival(&cover);
    });
    const fs::path out = onlyNewDocument();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(pdf::test::qpdfCheck(out), "");
    const auto pages = pdf::test::toolPages(out);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[0].rotation, 0);
    EXPECT_EQ(pages[1].rotation, 0);
}

// The pages are dragged into a new order, the first onto the last's place
// with the mouse held still first, then the new middle one onto the first's
// with a finger, then the last onto the first's with a plain mouse drag (no
// hold): the saved file holds them in that order.
TEST_F(ToolsRoad, ReorderPagesByDragging)
{
    drive([&] {
        skipOnboarding();
        openTile("reorderPages");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        const auto dragOnto = [&](int from, int to, bool touch, bool held = true) {
            QQuickItem& source = item(names::pageAt(from), &cover, 60s);
            QQuickItem& target = item(names::pageAt(to), &cover);
            settle(300ms);
            const QPointF start = source.mapToScene(QPointF(source.width() / 2, source.height() / 2));
            const QPointF end = target.mapToScene(QPointF(target.width() / 2, target.height() / 2));
            // A long press lifts the tile: it shows as being dragged.
            const auto lifted = [&] { return source.property("isDragging").toBool(); };
            if (touch)
                touchDragWindow(start, end, 20, lifted);
            else
                dragWindow(start, end, 20, held ? std::function<bool()>(lifted) : std::function<bool()>());
        };
        // The grid's order: each tile's page entry, by position.
        const auto order = [&] {
            std::vector<quint64> ids;
            for (int i = 0; i < 3; ++i) {
                QQuickItem* page = find(names::pageAt(i), &cover);
                ids.push_back(page ? page->property("entryId").value<quint64>() : 0);
            }
            return ids;
        };
        const auto first = order();
        step("drag the first page onto the third with the mouse");
        dragOnto(0, 2, false);
        waitUntil([&] { return order() == std::vector<quint64>{first[1], first[2], first[0]}; },
                  "the first page is last");
        step("drag the second page onto the first with a finger");
        dragOnto(1, 0, true);
        waitUntil([&] { return order() == std::vector<quint64>{first[2], first[1], first[0]}; },
                  "the pages are in reverse");
        step("drag the third page onto the first with the mouse, without holding it first");
        dragOnto(2, 0, false, false);
        waitUntil([&] { return order() == std::vector<quint64>{first[0], first[2], first[1]}; },
                  "the last page is first");
        step("save");
        tap(item(names::saveButton, &cover));
        waitForArrival(&cover);
    });
    const fs::path out = onlyNewDocument();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(pdf::test::qpdfCheck(out), "");
    EXPECT_EQ(pdf::test::toolPageTexts(out), (std::vector<std::string>{kPages[0], kPages[2], kPages[1]}));
}

TEST_F(ToolsRoad, ToImages)
{
    drive([&] {
        skipOnboarding();
        openTile("toImages");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        step("export the pages as pictures");
        tap(item(names::actionButton, &cover, 60s));
        waitUntil([&] { return pictures().size() == kPages.size(); }, "a picture per page is saved", 90s);
    });
    const auto files = pictures();
    ASSERT_EQ(files.size(), kPages.size());
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const auto [w, h] = pictureSize(file);
        EXPECT_GT(w, 400);
        EXPECT_NEAR(double(h) / w, 792.0 / 612.0, 0.02) << "a letter page's shape";
    }
}

TEST_F(ToolsRoad, LongImage)
{
    drive([&] {
        skipOnboarding();
        openTile("longImage");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        step("make the long picture");
        tap(item(names::actionButton, &cover, 60s));
        waitUntil([&] { return pictures().size() == 1; }, "the long picture is saved", 90s);
    });
    const auto files = pictures();
    ASSERT_EQ(files.size(), 1u);
    const auto [w, h] = pictureSize(files.front());
    EXPECT_GT(w, 400);
    EXPECT_NEAR(double(h) / w, 3 * 792.0 / 612.0, 0.15) << "three letter pages, one under the other";
}

TEST_F(ToolsRoad, PageNumbers)
{
    drive([&] {
        skipOnboarding();
        QQuickItem& editor = openInEditor("pageNumbers");
        step("apply the page numbers");
        QQuickItem& bar = item(names::numberingBar, &editor);
        tap(item(names::applyButton, &bar));
        waitUntil([&] { return find(names::numberingBar, &editor) == nullptr; }, "the bar closes");
        saveInEditor(editor);
    });
    const auto file = documents() / kDocument;
    EXPECT_EQ(pdf::test::qpdfCheck(file), "");
    ASSERT_EQ(pdf::test::toolPageCount(file), 3);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        // The pages' own text has no digits: a number on the page is its page number.
        EXPECT_NE(pdf::test::toolPageText(file, page).find(std::to_string(page)), std::string::npos)
            << pdf::test::toolPageText(file, page);
    }
}

// Create a PDF: two grid pages named by the person; the editor opens the new
// document with its text tool armed, a line is typed on the first page and
// saved. The library holds that one document under the name given, and no
// other file.
TEST_F(ToolsRoad, CreateAPdf)
{
    drive([&] {
        skipOnboarding();
        openTile("createAPdf");
        step("choose a grid, two pages and a name, then create");
        QQuickItem& flow = item(names::routeFlow);
        tap(names::morePages, &flow);
        itemWithText(QStringLiteral("2 pages"), &flow);
        QQuickItem& ruling = item(names::ruling("grid"), &flow);
        scrollIntoView(ruling);
        tap(ruling);
        QQuickItem& name = item(names::nameField, &flow);
        scrollIntoView(name);
        tap(name);
        key(Qt::Key_A, Qt::ControlModifier);
        typeText(QStringLiteral("Field Notes"));
        QQuickItem& create = item(names::createButton, &flow);
        scrollIntoView(create);
        tap(create);

        step("the editor opens the new document with the text tool");
        QQuickItem& editor = item(names::routeEditor, nullptr, 60s);
        QQuickItem& page = item(names::pageCanvas(0), &editor, 60s);
        settle(500ms);
        tapAt(page, QPointF(page.width() * 0.4, page.height() * 0.3));
        waitUntil([&] { return findPrefixed(names::pageItem, &page).size() == 1; }, "a text item is on the page");
        typeText(QStringLiteral("Site visit"));
        for (int i = 0; i < 3 && !find(names::mainToolbar, &editor); ++i)
            tapAt(page, QPointF(page.width() * 0.5, page.height() * 0.9));
        step("save the new document");
        const auto created = documents() / "Field Notes.pdf";
        const auto before = fs::last_write_time(created);
        tap(item(names::savePill, &editor));
        // The editor takes no Back while it works.
        waitUntil(
            [&] {
                const QObject* screen = editor.property("screen").value<QObject*>();
                return fs::last_write_time(created) != before && screen && !screen->property("isWorking").toBool();
            },
            "the document is saved", 60s);
        step("the Files tab lists the new document beside the other");
        tap(item(names::backButton, &editor));
        waitUntil([&] { return find(names::routeEditor) == nullptr; }, "the editor closes");
        tap(names::tab("files"));
        item(names::row("Field Notes.pdf"));
        waitUntil([&] { return findPrefixed(names::row).size() == 2; }, "the Files tab lists two documents");
    });
    // What a person sees in the library's folder (the editor's own copies
    // lie in its hidden folder).
    std::vector<std::string> names;
    for (const auto& name : libraryFiles())
        if (name != kDocument)
            names.push_back(name.string());
    EXPECT_EQ(names, std::vector<std::string>{"Field Notes.pdf"}) << "the library holds the new document alone";
    const auto file = documents() / "Field Notes.pdf";
    EXPECT_EQ(pdf::test::qpdfCheck(file), "");
    EXPECT_EQ(pdf::test::toolPageCount(file), 2);
    EXPECT_EQ(pdf::test::toolPageText(file, 1), "Site visit");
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

// ---- Tiles with screens of their own ----

// Create a PDF with a grid: the preview draws the grid's lines evenly, every
// line as dark and as thick as the next, across and down (no plaid of light
// and dark lines).
TEST_F(ToolsRoad, CreateAPdfGridPreviewIsEven)
{
    drive([&] {
        skipOnboarding();
        openTile("createAPdf");
        QQuickItem& flow = item(names::routeFlow);
        QQuickItem& ruling = item(names::ruling("grid"), &flow);
        scrollIntoView(ruling);
        tap(ruling);
        QQuickItem& card = item(names::previewCard, &flow);
        scrollIntoView(card);
        settle(500ms);
        const QImage shot = screenshot("grid-preview");
        // The middle of the page drawn in the card (the page is centred in it,
        // narrower than the card), clear of its edges.
        const QRectF whole = card.mapRectToScene(QRectF(0, 0, card.width(), card.height()));
        const double side = std::min(whole.width(), whole.height() * 0.7) * 0.5;
        const QRectF box(whole.center().x() - side / 2, whole.center().y() - side / 2, side, side);
        // How dark each column (and each row) is in the middle of the page,
        // averaged along it.
        const auto profile = [&](bool columns) {
            std::vector<double> sums;
            const int from = int(columns ? box.left() : box.top()), to = int(columns ? box.right() : box.bottom());
            const int acrossFrom = int(columns ? box.top() : box.left()), acrossTo = int(columns ? box.bottom() : box.right());
            for (int a = from; a <= to; ++a) {
                double sum = 0;
                for (int b = acrossFrom; b <= acrossTo; ++b)
                    sum += 255 - qGray(columns ? shot.pixel(a, b) : shot.pixel(b, a));
                sums.push_back(sum / (acrossTo - acrossFrom + 1));
            }
            return sums;
        };
        for (const bool columns : {true, false}) {
            const auto sums = profile(columns);
            // The ink of every stretch of 12 pixels (three squares of the
            // grid at this size): even lines give each stretch the same ink
            // within a factor of two; a plaid of doubled and missing lines
            // leaves some stretches bare.
            const double background = *std::min_element(sums.begin(), sums.end());
            std::vector<double> stretches;
            for (std::size_t i = 0; i + 12 <= sums.size(); i += 12) {
                double ink = 0;
                for (std::size_t k = i; k < i + 12; ++k)
                    ink += sums[k] - background;
                stretches.push_back(ink);
            }
            const std::string way = columns ? "across" : "down";
            if (stretches.size() < 4)
                fail("the preview is too small to measure " + way);
            const auto [least, most] = std::minmax_element(stretches.begin(), stretches.end());
            if (!(*least > 0) || *most > 2 * *least)
                fail("the grid's lines " + way + " are uneven: " + std::to_string(*least) + " to " +
                     std::to_string(*most) + " of ink a stretch");
        }
    });
}

// Combine: the library document and a second one chosen, merged in the
// order chosen and saved beside them.
TEST_F(ToolsRoad, Combine)
{
    test::pdf::writeTextPDF(documents() / "Appendix.pdf", std::vector<std::string>{"Appendix of figures"});
    drive([&] {
        skipOnboarding();
        openTile("combine");
        QQuickItem& cover = item(names::routeMerge);
        step("choose both documents");
        tap(item(names::available(0), &cover, 60s));
        tap(item(names::available(1), &cover));
        tap(item(names::mergeCountButton, &cover));
        step("merge them in that order and save");
        tap(item(names::mergeButton, &cover));
        tap(item(names::saveButton, &cover, 60s));
        waitForArrival(&cover);
    });
    std::vector<fs::path> merged;
    for (const auto& file : newDocuments())
        if (file.filename() != "Appendix.pdf")
            merged.push_back(file);
    ASSERT_EQ(merged.size(), 1u) << "one merged document beside the two kept";
    EXPECT_EQ(pdf::test::qpdfCheck(merged[0]), "");
    auto texts = pdf::test::toolPageTexts(merged[0]);
    ASSERT_EQ(texts.size(), 4u);
    // Newest first in the list: the appendix, then the report's pages in their order.
    const std::vector<std::string> ordered{"Appendix of figures", kPages[0], kPages[1], kPages[2]};
    EXPECT_EQ(texts, ordered);
    EXPECT_EQ(pdf::test::toolPageCount(documents() / "Appendix.pdf"), 1) << "the originals are kept";
    EXPECT_EQ(pdf::test::toolPageCount(documents() / kDocument), 3);
}

// Properties: what the document says about itself, as pdfinfo reads it; Done
// writes nothing.
TEST_F(ToolsRoad, Properties)
{
    const auto file = documents() / kDocument;
    const auto info = test::runTool({"pdfinfo", file.string()}).output;
    const auto producerAt = info.find("Producer:");
    ASSERT_NE(producerAt, std::string::npos) << info;
    std::string producer = info.substr(producerAt + 9, info.find('\n', producerAt) - producerAt - 9);
    producer.erase(0, producer.find_first_not_of(' '));
    const auto before = fs::last_write_time(file);
    const auto bytes = fs::file_size(file);
    drive([&] {
        skipOnboarding();
        openTile("properties");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        step("read the properties");
        const auto value = [&](int row) { return item(names::value(row), &cover).property("text").toString(); };
        waitUntil([&] { return value(8).toStdString() == producer; }, "the producer pdfinfo reads shows", 60s);
        EXPECT_EQ(value(0), QStringLiteral("Quarterly Report"));
        EXPECT_EQ(value(1), QStringLiteral("3"));
        EXPECT_EQ(value(11), QStringLiteral("No"));
        step("press Done, then Close");
        tap(item(names::actionButton, &cover));
        waitUntil([&] { return find(names::busy, &cover) == nullptr; }, "the flow is done");
        tap(item(names::closeButton, &cover));
        waitUntil([&] { return find(names::routeFlow) == nullptr; }, "the flow closes");
    });
    EXPECT_EQ(fs::last_write_time(file), before);
    EXPECT_EQ(fs::file_size(file), bytes);
    EXPECT_TRUE(newDocuments().empty());
}

// Print: the document goes to the default queue of a private print
// scheduler, whose PDF printer writes what it was sent.
TEST_F(ToolsRoad, Print)
{
    std::string whyNot;
    const auto queue = test::CupsPdfQueue::start(whyNot);
    if (!queue) {
        if (std::getenv("CI"))
            FAIL() << "no print scheduler: " << whyNot;
        GTEST_SKIP() << "no print scheduler: " << whyNot;
    }
    ::setenv("CUPS_SERVER", queue->address().c_str(), 1);
    std::optional<int> job;
    drive([&] {
        skipOnboarding();
        openTile("print");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        step("print to the default queue");
        itemContainingText(QString::fromLatin1(test::CupsPdfQueue::kQueue), &cover, 60s);
        tap(item(names::actionButton, &cover));
        step("the scheduler takes the job");
        waitUntil([&] { return (job = queue->waitForAnyJob(std::chrono::seconds(0))).has_value(); },
                  "the scheduler has the job", 60s);
    });
    ::unsetenv("CUPS_SERVER");
    ASSERT_TRUE(job);
    const auto printed = queue->waitForOutput(*job);
    ASSERT_TRUE(printed) << "the PDF printer wrote nothing for job " << *job;
    EXPECT_EQ(pdf::test::qpdfCheck(*printed), "");
    EXPECT_EQ(pdf::test::toolPageCount(*printed), 3);
    // The PDF printer draws the text again as outlines: the printed pages
    // look as the document's do.
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const QImage sent = renderPage(documents() / kDocument, page, 40);
        const QImage got = renderPage(*printed, page, 40);
        ASSERT_FALSE(got.isNull());
        EXPECT_LT(meanLuminance(got), 254.5) << "a printed page with nothing on it";
        EXPECT_NEAR(meanLuminance(got), meanLuminance(sent), 1.5);
    }
    EXPECT_TRUE(newDocuments().empty()) << "printing adds nothing to the library";
}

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

// Import Images: a picture chosen in the image chooser becomes a page in its
// review and, saved, a one-page document holding that picture whole.
TEST_F(ToolsRoad, ImportImages)
{
    test::pdf::writeBytes(outside() / "Whiteboard.jpg", test::pdf::makeJPEG(1200, 900));
    drive([&] {
        skipOnboarding();
        openTile("importImages");
        step("choose the picture in the image chooser");
        chooseInFileDialog(outside() / "Whiteboard.jpg");
        step("save the page in its review");
        QQuickItem& review = item(names::routeImageReview, nullptr, 60s);
        tap(item(names::saveButton, &review, 60s));
        item(names::arrivalPanel, &review, 60s);
    });
    const fs::path out = onlyNewDocument();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(pdf::test::qpdfCheck(out), "");
    EXPECT_EQ(pdf::test::toolPageCount(out), 1);
    const auto images = pdf::test::toolImages(out);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].encoding, "jpeg") << "the picture's JPEG data, embedded as it is";
    EXPECT_EQ(images[0].width * 900, images[0].height * 1200) << "the picture's shape";
}

// A board wider than the camera sees, and the camera panning across it from
// its left edge to its right (a video of its own, played in a loop), as a
// person pans along a whiteboard for the mega scan. Returns the board.
cv::Mat filmPan(const fs::path& video, cv::Size view, int travel, int frames)
{
    cv::Mat board(view.height, view.width + travel, CV_8UC3, cv::Scalar(236, 240, 242));
    cv::RNG random(2041);
    for (int i = 0; i < 260; ++i) {
        const cv::Scalar colour(random.uniform(20, 230), random.uniform(20, 230), random.uniform(20, 230));
        const cv::Point at(random.uniform(0, board.cols), random.uniform(0, board.rows));
        if (i % 2)
            cv::circle(board, at, random.uniform(4, 30), colour, cv::FILLED, cv::LINE_AA);
        else
            cv::rectangle(board, cv::Rect(at, cv::Size(random.uniform(6, 60), random.uniform(6, 40))), colour,
                          cv::FILLED);
    }
    for (int row = 0; row < 6; ++row)
        cv::putText(board, "ROADMAP " + std::to_string(2041 + row) + " PLAN REVIEW", {12, 70 + row * 100},
                    cv::FONT_HERSHEY_SIMPLEX, 1.1, cv::Scalar(40, 40, 40), 2, cv::LINE_AA);
    cv::VideoWriter writer(video.string(), cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30,
                           view);
    if (!writer.isOpened())
        return {};
    writer.set(cv::VIDEOWRITER_PROP_QUALITY, 90);
    for (int frame = 0; frame < frames; ++frame)
        writer.write(board(cv::Rect(frame * travel / frames, 0, view.width, view.height)));
    return board;
}

// Translate Document: the library document translated on this machine into
// the language its installed pair offers, and the translation saved as a
// document whose pages read as that pair translates their text.
TEST_F(ToolsRoad, TranslateDocument)
{
    const auto pairs = test::runTool({"apertium", "-l"});
    if (pairs.output.find("eng-spa") == std::string::npos)
        GTEST_SKIP() << "needs the English to Spanish pair of apertium (scripts/setup installs it)";
    drive([&] {
        skipOnboarding();
        openTile("translateDocument");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        step("save the translation once the pages are translated");
        QQuickItem& save = item(names::saveButton, &cover, 60s);
        waitUntil([&] { return save.property("isEnabled").toBool(); }, "the translation can be saved", 90s);
        tap(save);
        waitForArrival(&cover);
    });
    const fs::path out = onlyNewDocument();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(pdf::test::qpdfCheck(out), "");
    EXPECT_EQ(pdf::test::toolPageCount(out), 3);
    // Word for word as the pair itself translates the first page's line.
    const auto expected = test::runTool({"sh", "-c", "printf '%s' \"$0\" | apertium eng-spa", kPages[0]});
    std::string word;
    std::istringstream words(expected.output);
    const std::string text = pdf::test::toolPageText(out, 1);
    while (words >> word) {
        if (word.size() > 3) {
            EXPECT_NE(text.find(word), std::string::npos) << word << " in: " << text;
        }
    }
}

// Translate Document on a landscape page: the page is shown at its own
// shape, as wide as it is, never stretched into a portrait box.
TEST_F(ToolsRoad, TranslatesALandscapePageAtItsShape)
{
    test::pdf::writeTextPDF(documents() / kDocument,
                            std::vector<test::pdf::FixturePage>{{kPages[0], graphics::Size{842, 595}}});
    drive([&] {
        skipOnboarding();
        openTile("translateDocument");
        QQuickItem& cover = item(names::routeFlow);
        chooseDocument(&cover);
        step("the page shows at its shape");
        QQuickItem& page = item(names::translatedPage(0), &cover, 60s);
        waitUntil([&] { return page.width() > 0 && std::abs(page.height() / page.width() - 595.0 / 842) < 0.02; },
                  "the page's box has the page's shape", 30s);
        settle(1s);
        EXPECT_NEAR(page.height() / page.width(), 595.0 / 842, 0.02) << "and keeps it";
    });
}

// Live Translate: the camera reads the photographed page's printed lines
// live; with Spanish chosen in the target sheet each line shows its
// translation over the picture; keeping the view saves it as a one-page
// document and opens the document translation on it, whose saved
// translation holds the page's lines in Spanish.
TEST_F(ToolsRoad, LiveTranslate)
{
    const auto pairs = test::runTool({"apertium", "-l"});
    if (pairs.output.find("eng-spa") == std::string::npos)
        GTEST_SKIP() << "needs the English to Spanish pair of apertium (scripts/setup installs it)";
    filmPagePhoto();
    // As apertium itself translates a text, unknown words unmarked.
    const auto apertium = [&](const std::string& text, bool alongside) {
        const std::vector<std::string> argv{"sh", "-c", "printf '%s' \"$0\" | apertium -u eng-spa", text};
        return alongside ? runAlongside(argv).output : test::runTool(argv).output;
    };
    std::string keptLine;        // a line the camera read, as it read it
    std::string keptTranslation;  // and its label over the picture
    drive([&] {
        skipOnboarding();
        openTile("liveTranslate");
        QQuickItem& camera = item(names::routeCamera, nullptr, 60s);
        QObject* live = &liveTranslation(camera);

        step("the camera reads the page's lines, English into English");
        QQuickItem& layer = item(names::liveTranslateLayer, &camera, 60s);
        QQuickItem& source = item(names::sourceName, &layer, 60s);
        waitUntil([&] { return source.property("text").toString() == QStringLiteral("English"); },
                  "the language of the page is recognised", 90s);
        QQuickItem& status = item(names::liveStatus, &layer);
        waitUntil([&] { return live->property("lineCount").toInt() >= 2; }, "the page's lines are read", 60s);
        // Nothing is translated while the page is in the target's language:
        // the pill tells what the scanner reads.
        EXPECT_TRUE(status.isVisible());
        itemContainingText(QStringLiteral(" lines\u2026"), &status);
        screenshot("reading");

        step("choose Spanish in the target sheet");
        tap(item(names::targetButton, &layer));
        QQuickItem& sheet = item(names::liveLanguageSheet, nullptr);
        QQuickItem& search = item(names::search, &sheet);
        tap(search);
        typeText(QStringLiteral("Span"));
        QQuickItem& list = item(names::languages, &sheet);
        waitUntil([&] { return list.property("count").toInt() == 1; }, "the search keeps one language");
        tap(itemContainingText(QStringLiteral("Spanish"), &list));
        waitUntil([&] { return !sheet.property("active").toBool() || !sheet.isVisible(); }, "the sheet closes");
        waitUntil([&] { return live->property("targetCode").toString() == QStringLiteral("es"); },
                  "Spanish is the target");
        itemWithText(QStringLiteral("Spanish"), &layer);

        step("the lines show their translations over the picture");
        const auto translated = [&] {
            for (const QVariant& entry : live->property("items").toList()) {
                const QVariantMap line = entry.toMap();
                if (line.value(QStringLiteral("hasTranslation")).toBool() &&
                    line.value(QStringLiteral("transcript")).toString().size() > 8)
                    return line;
            }
            return QVariantMap{};
        };
        waitUntil([&] { return !translated().isEmpty(); }, "a line is translated", 90s);
        const QVariantMap line = translated();
        keptLine = line.value(QStringLiteral("transcript")).toString().toStdString();
        keptTranslation = line.value(QStringLiteral("translation")).toString().toStdString();
        // Its label over the picture, and no pill over the translations.
        itemWithText(QString::fromStdString(keptTranslation), &layer);
        waitUntil([&] { return !status.isVisible(); }, "the reading pill gives way to the translations");
        for (const std::string& word : longWords(apertium(keptLine, true)))
            EXPECT_NE(keptTranslation.find(word), std::string::npos) << word << " in: " << keptTranslation;
        screenshot("translated");

        step("keep the view as a translated document");
        QQuickItem& keep = item(names::keepTranslation, &camera);
        waitUntil([&] { return keep.isEnabled(); }, "the view can be kept");
        tap(keep);
        step("the document translation opens on the kept page and saves");
        QQuickItem& cover = item(names::routeFlow, nullptr, 60s);
        waitUntil([&] { return find(names::routeCamera) == nullptr; }, "the camera closes");
        QQuickItem& save = item(names::saveButton, &cover, 60s);
        waitUntil([&] { return save.property("isEnabled").toBool(); }, "the translation can be saved", 120s);
        tap(save);
        waitForArrival(&cover);
    });
    ::unsetenv("QUILLO_CAMERA");
    EXPECT_NE(keptTranslation, keptLine) << "the label is a translation";

    // The kept view's translation alone: the kept page was its input only.
    const auto added = newDocuments();
    ASSERT_EQ(added.size(), 1u) << "the translation, with no untranslated copy beside it";
    const fs::path translation = added[0];
    EXPECT_FALSE(fs::exists(documents() / "Translate.pdf"));
    EXPECT_TRUE(translation.filename().string().starts_with("Translate")) << translation;
    EXPECT_EQ(pdf::test::qpdfCheck(translation), "");
    EXPECT_EQ(pdf::test::toolPageCount(translation), 1);
    // The camera's picture under the translation, as the camera's JPEG.
    const auto images = pdf::test::toolImages(translation);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].encoding, "jpeg");
    EXPECT_EQ(images[0].width, 1512);
    EXPECT_EQ(images[0].height, 2016);
    const std::string text = pdf::test::toolPageText(translation, 1);
    const std::string printed = "Total due within thirty days";
    const auto expected = longWords(apertium(printed, false));
    ASSERT_FALSE(expected.empty());
    for (const std::string& word : expected)
        EXPECT_NE(text.find(word), std::string::npos) << word << " in: " << text;
}

// Mega Scan: the camera pans along a board wider than it sees; three strips
// are taken, the last undone, the two left stitched and saved. The document
// is one page the size of its one picture, and that picture is the stretch
// of the board the two strips covered, joined where they overlap.
TEST_F(ToolsRoad, MegaScan)
{
    const cv::Size view(480, 640);
    constexpr int kTravel = 240;  // any two frames of the pan overlap by half or more
    const auto film = outside() / "pan.avi";
    const cv::Mat board = filmPan(film, view, kTravel, 240);
    ASSERT_FALSE(board.empty()) << "OpenCV writes no Motion JPEG video here";
    ::setenv("QUILLO_CAMERA", ("file:" + film.string()).c_str(), 1);
    fs::path left;
    drive([&] {
        skipOnboarding();
        openTile("megaScan");
        QQuickItem& camera = item(names::routeCamera, nullptr, 60s);
        QQuickItem& controls = item(names::megaScanControls, &camera, 60s);
        item(names::panHint, &controls);
        QQuickItem& capture = item(names::captureStrip, &controls);
        QQuickItem& undo = item(names::undoStrip, &controls);
        QQuickItem& stitch = item(names::stitchStrips, &controls);
        EXPECT_FALSE(undo.isEnabled());
        EXPECT_FALSE(stitch.isEnabled());
        const auto count = [&] {
            QQuickItem* shown = find(names::stripCount, &controls);
            return shown ? shown->property("text").toString() : QString();
        };
        for (const char* shown : {"1 strip", "2 strips", "3 strips"}) {
            step(std::string("take a strip while panning: ") + shown);
            waitUntil([&] { return capture.isEnabled(); }, "the camera is ready for the next strip", 60s);
            // The person pans on for a moment before each further strip. This
            // waits for nothing: how far the film has moved meanwhile is no
            // matter to the checks, since any two of its frames overlap.
            if (count() != QString())
                settle(2s);
            tap(capture);
            waitUntil([&] { return count() == QString::fromLatin1(shown); }, std::string("the count reads ") + shown,
                      60s);
        }
        EXPECT_TRUE(stitch.isEnabled());
        step("undo the last strip");
        tap(undo);
        waitUntil([&] { return count() == QStringLiteral("2 strips"); }, "the count reads 2 strips");
        screenshot("strips");

        step("stitch the two strips");
        waitUntil([&] { return stitch.isEnabled(); }, "two strips can be stitched");
        tap(stitch);
        QQuickItem* save = nullptr;
        QObject* editor = nullptr;
        waitUntil(
            [&] {
                QQuickItem* review = coveringReview(names::reviewCover, camera);
                save = review ? find(names::saveButton, review) : nullptr;
                editor = nullptr;
                for (QQuickItem* up = save; up && !editor; up = up->parentItem())
                    editor = up->property("editor").value<QObject*>();
                return editor && editor->property("canSave").toBool();
            },
            "the strips are stitched", 90s);
        // Both joins of the pan found where the strips overlap.
        EXPECT_EQ(editor->property("axis").toString(), QStringLiteral("free"));
        EXPECT_EQ(editor->property("reportLine").toString(), QStringLiteral("2 frames \u00B7 1 of 1 joins aligned"));
        EXPECT_EQ(editor->property("warningLine").toString(), QString());
        itemWithText(editor->property("reportLine").toString());
        // The stitched picture shows in the preview.
        QQuickItem& stitched = item(names::stitched, nullptr);
        waitUntil(
            [&] {
                return stitched.property("status").toInt() == 1 && stitched.property("paintedWidth").toDouble() > 0;
            },
            "the stitched picture shows", 60s);
        screenshot("stitched");

        step("save the stitched page");
        tap(*save);
        left = newDocumentWithin("the stitched page is saved", 90s);
        waitUntil([&] { return editor->property("arrival").value<QObject*>() != nullptr; }, "the arrival screen shows");
        step("leave the arrival screen: the capture is over");
        QQuickItem* review = coveringReview(names::reviewCover, camera);
        if (!review)
            fail("the arrival screen is not on the review");
        tap(item(names::backButton, review));
        waitUntil([&] { return find(names::routeCamera) == nullptr; }, "the camera closes");
        settle(500ms);
    });
    ::unsetenv("QUILLO_CAMERA");
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(left.filename(), "Mega Scan.pdf");
    EXPECT_EQ(pdf::test::qpdfCheck(left), "");
    const auto pages = pdf::test::toolPages(left);
    ASSERT_EQ(pages.size(), 1u);
    const auto images = pdf::test::toolImages(left);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].encoding, "jpeg");
    // Wider than one strip by the pan between them, as high as the view.
    EXPECT_GT(images[0].width, view.width + 2);
    EXPECT_LE(images[0].width, view.width + kTravel);
    EXPECT_NEAR(images[0].height, view.height, 2);
    // The page is as large as its picture.
    EXPECT_NEAR(pages[0].size.width / pages[0].size.height, static_cast<double>(images[0].width) / images[0].height,
                0.01);

    // The page as pdftoppm draws it, a pixel for each of its picture's, is a
    // stretch of the board: its left and its right edge are found in the
    // board as far apart as they are on the page, each differing from the
    // board by no more than JPEG's loss. A join placed wrongly moves one
    // edge against the other.
    const int dpi = static_cast<int>(std::lround(72.0 * images[0].width / pages[0].size.width));
    QImage drawn = renderPage(left, 1, dpi).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(drawn.isNull());
    ASSERT_EQ(drawn.width(), images[0].width);
    ASSERT_EQ(drawn.height(), images[0].height);
    const cv::Mat page(drawn.height(), drawn.width(), CV_8UC1, const_cast<uchar*>(drawn.constBits()),
                       static_cast<std::size_t>(drawn.bytesPerLine()));
    cv::Mat grey;
    cv::cvtColor(board, grey, cv::COLOR_BGR2GRAY);
    // Bands of the page's full width, less a little at the top and the
    // bottom for a join that drifts by a row.
    constexpr int kBand = 48;
    constexpr int kMargin = 4;
    ASSERT_LE(page.rows - 2 * kMargin, grey.rows);
    const auto place = [&](int x) {
        const cv::Mat band = page(cv::Rect(x, kMargin, kBand, page.rows - 2 * kMargin));
        cv::Mat scores;
        cv::matchTemplate(grey, band, scores, cv::TM_SQDIFF);
        cv::Point best;
        cv::minMaxLoc(scores, nullptr, nullptr, &best);
        cv::Mat difference;
        cv::absdiff(grey(cv::Rect(best, band.size())), band, difference);
        return std::pair{best, cv::mean(difference)[0]};
    };
    const auto [leftEdge, leftLoss] = place(0);
    const auto [rightEdge, rightLoss] = place(page.cols - kBand);
    EXPECT_NEAR(rightEdge.x - leftEdge.x, page.cols - kBand, 1) << "left edge at " << leftEdge.x << ", right at "
                                                                 << rightEdge.x;
    EXPECT_NEAR(rightEdge.y, leftEdge.y, 1);
    EXPECT_LT(leftLoss, 12);
    EXPECT_LT(rightLoss, 12);
}

// Share on Wi-Fi: the library document offered on the local network; curl,
// as a browser on another device, opens the address shown, types the code
// shown, lists what is offered and downloads the document.
TEST_F(ToolsRoad, ShareOnWiFi)
{
    if (!test::haveTool("curl"))
        GTEST_SKIP() << "needs curl";
    const auto downloaded = outside() / "downloaded.pdf";
    drive([&] {
        skipOnboarding();
        openTile("shareOnWiFi");
        QQuickItem& cover = item(names::routeNetworkShare);
        step("the address, the code and their QR code show");
        QQuickItem& address = item(names::displayAddress, &cover, 60s);
        QQuickItem& code = item(names::pairingCode, &cover);
        waitUntil([&] { return address.property("text").toString().startsWith(QStringLiteral("http://")); },
                  "the share has an address", 60s);
        const std::string url = address.property("text").toString().toStdString();
        const std::string digits = code.property("text").toString().remove(QLatin1Char(' ')).toStdString();
        screenshot("pairing").save(QString::fromStdString((outside() / "pairing.png").string()));
        if (test::haveTool("zbarimg")) {
            const std::string read = readCodes(outside() / "pairing.png");
            EXPECT_NE(read.find(url + "/?c=" + digits), std::string::npos) << read;
        }

        offerOnWiFi(cover, kDocument);
        const ShareBrowser browser = pairBrowser(cover);
        step("the browser lists the offered document and downloads it");
        const std::string files = browse(browser, "/api/files");
        static const std::regex offered(R"re("id":"([^"]+)")re");
        std::smatch id;
        if (!std::regex_search(files, id, offered) || files.find("Quarterly Report") == std::string::npos)
            fail("the share offers no document: " + files);
        browse(browser, "/file/" + id[1].str(), {"-o", downloaded.string()});
        tap(item(names::doneButton, &cover));
    });
    EXPECT_EQ(pdf::test::qpdfCheck(downloaded), "");
    EXPECT_EQ(pdf::test::toolPageTexts(downloaded),
              std::vector<std::string>(kPages.begin(), kPages.end()));
}

// ---- The tiles that open the camera ----

// A tile that opens the camera in its mode on a photographed page (a file
// camera, 3 MP): the shutter pressed, the shot finished, the mode's review
// saved, and the document it leaves: named for the mode, one page holding
// one JPEG picture, the page cropped out of the photo or the whole photo.
struct CameraTile {
    const char* key;
    const char* namePrefix;  // the automatic name's start
    bool keepsWholePhoto;    // the timestamp stamps the photo itself
};
void PrintTo(const CameraTile& tile, std::ostream* out) { *out << tile.key; }

class CameraTileRoad : public ToolsRoad, public ::testing::WithParamInterface<CameraTile> {};

// Slides are named as whiteboards are.
const CameraTile kCameraTiles[] = {
    {"whiteboard", "Quillo_Whiteboard_", false},
    {"slides", "Quillo_Whiteboard_", false},
    {"book", "Quillo_Book_", false},
    {"timestamp", "Timestamp", true},
};

TEST_P(CameraTileRoad, ShootsAndSaves)
{
    const CameraTile& tile = GetParam();
    filmPagePhoto();
    fs::path left;
    drive([&] {
        skipOnboarding();
        openTile(tile.key);
        step("shoot the page");
        QQuickItem& camera = item(names::routeCamera, nullptr, 60s);
        shoot(camera);
        finishShot(camera);
        step("save in the mode's review");
        const auto leftNow = [&] {
            const auto found = newDocuments();
            if (found.size() == 1)
                left = found.front();
            return !left.empty();
        };
        // The review over the camera (a card sheet's or the capture's) and its
        // Save. A mode that saves by itself (the timestamp) shows none.
        bool saved = false;
        waitUntil(
            [&] {
                if (leftNow())
                    return true;
                if (saved)
                    return false;
                if (QQuickItem* save = reviewSave(camera)) {
                    tap(*save);
                    saved = true;
                }
                return false;
            },
            "the result is saved", 90s);
        settle(500ms);
    });
    ::unsetenv("QUILLO_CAMERA");
    ASSERT_FALSE(left.empty());
    EXPECT_TRUE(left.filename().string().starts_with(tile.namePrefix)) << left;
    EXPECT_EQ(pdf::test::qpdfCheck(left), "");
    EXPECT_EQ(pdf::test::toolPageCount(left), 1);
    const auto images = pdf::test::toolImages(left);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].encoding, "jpeg");
    if (tile.keepsWholePhoto) {
        EXPECT_EQ(images[0].width, 1512);
        EXPECT_EQ(images[0].height, 2016);
    } else {
        // The page out of the table: smaller than the photo, upright.
        EXPECT_LT(images[0].width, 1512);
        EXPECT_GT(images[0].height, images[0].width);
    }
}

INSTANTIATE_TEST_SUITE_P(ToolsRoad, CameraTileRoad, ::testing::ValuesIn(kCameraTiles),
                         [](const auto& tile) { return std::string(tile.param.key); });

// ID Cards: the front and the back of a card shot (a photographed page each
// time), the card sheet saved from its review; the document is the A4 sheet
// holding both sides as the JPEG pictures they were cut to.
TEST_F(ToolsRoad, IdCards)
{
    filmPagePhoto();
    fs::path left;
    drive([&] {
        skipOnboarding();
        openTile("idCards");
        QQuickItem& camera = item(names::routeCamera, nullptr, 60s);
        QQuickItem& shutter = item(names::shutter, &camera, 60s);
        QObject* screen = camera.property("model").value<QObject*>();
        QObject* shooting = screen->property("shooting").value<QObject*>();
        step("choose front and back");
        tap(item(names::railOption(1), &item(names::cardSidesToggle, &camera)));
        waitUntil([&] { return shooting->property("cardSides").toInt() == 2; }, "two sides make the card");
        for (const char* side : {"front", "back"}) {
            step(std::string("shoot the card's ") + side);
            waitUntil([&] { return shutter.isEnabled() && !coveringReview(names::cardReviewCover, camera); },
                      "the camera is ready to shoot", 60s);
            const int before = shooting->property("capturedSideCount").toInt();
            tap(shutter);
            waitUntil([&] { return shooting->property("capturedSideCount").toInt() > before; }, "the side is kept", 60s);
        }
        step("the card sheet's review saves");
        QQuickItem* review = nullptr;
        QObject* card = nullptr;
        waitUntil(
            [&] {
                review = coveringReview(names::cardReviewCover, camera);
                card = review ? review->property("card").value<QObject*>() : nullptr;
                return card && card->property("canSave").toBool() && !card->property("sheetImage").toString().isEmpty();
            },
            "the card sheet is ready to save", 90s);
        EXPECT_EQ(card->property("sideCount").toInt(), 2);
        screenshot("card-sheet");
        tap(item(names::saveButton, review));
        left = newDocumentWithin("the card sheet is saved", 90s);
        settle(500ms);
    });
    ::unsetenv("QUILLO_CAMERA");
    ASSERT_FALSE(left.empty());
    EXPECT_TRUE(left.filename().string().starts_with("Quillo_ID_")) << left;
    EXPECT_EQ(pdf::test::qpdfCheck(left), "");
    EXPECT_EQ(pdf::test::toolPageCount(left), 1);
    const auto images = pdf::test::toolImages(left);
    ASSERT_EQ(images.size(), 2u) << "the front and the back";
    for (const auto& image : images) {
        // Each side as the JPEG it was cut to: the shape found in the photo
        // (the page, upright), flattened out of the 1512 x 2016 photo.
        EXPECT_EQ(image.encoding, "jpeg");
        EXPECT_LT(image.width, 1512);
        EXPECT_GT(image.height, image.width);
    }
    EXPECT_EQ(images[0].width, images[1].width) << "the same photo shot twice";
}

// ID Photo: the camera shoots a drawn portrait, the ID photo editor cuts it
// to its size around the face it finds, and Save leaves the sheet of copies
// on 4 × 6 inch paper.
TEST_F(ToolsRoad, IdPhoto)
{
    const auto photo = outside() / "portrait.jpg";
    {
        const auto jpeg = imaging::encodeJPEG(test::vision::syntheticPortrait(1512, 2016, {756, 860}, 520), 0.92);
        ASSERT_TRUE(jpeg.has_value());
        std::ofstream(photo, std::ios::binary).write(reinterpret_cast<const char*>(jpeg->data()),
                                                     static_cast<std::streamsize>(jpeg->size()));
    }
    ::setenv("QUILLO_CAMERA", ("file:" + photo.string()).c_str(), 1);
    fs::path left;
    drive([&] {
        skipOnboarding();
        openTile("idPhoto");
        step("shoot the portrait");
        QQuickItem& camera = item(names::routeCamera, nullptr, 60s);
        shoot(camera);
        step("the editor cuts the photo and saves its sheet");
        QQuickItem* save = nullptr;
        waitUntil(
            [&] {
                QQuickItem* review = coveringReview(names::reviewCover, camera);
                save = review ? find(names::saveButton, review) : nullptr;
                return save && save->isVisible() && save->property("isEnabled").toBool();
            },
            "the ID photo is ready to save", 90s);
        QObject* editor = nullptr;
        for (QQuickItem* up = save; up && !editor; up = up->parentItem())
            editor = up->property("editor").value<QObject*>();
        if (!editor)
            fail("the save pill is not on the ID photo editor");
        EXPECT_EQ(editor->property("status").toString(), QStringLiteral("faceFound")) << "the editor finds the face";
        EXPECT_EQ(editor->property("specName").toString(), QStringLiteral("35 \u00D7 45 mm"));
        screenshot("id-photo");
        tap(*save);
        left = newDocumentWithin("the ID photo sheet is saved", 90s);
        settle(500ms);
    });
    ::unsetenv("QUILLO_CAMERA");
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(pdf::test::qpdfCheck(left), "");
    // Two pages: one copy on a page of its own, then the 4 x 6 inch sheet.
    const auto pages = pdf::test::toolPages(left);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NEAR(pages[1].size.width, 4 * 72, 0.5);
    EXPECT_NEAR(pages[1].size.height, 6 * 72, 0.5);
    const auto images = pdf::test::toolImages(left);
    ASSERT_FALSE(images.empty());
    const auto onPage = [&](int page) {
        return std::count_if(images.begin(), images.end(), [&](const auto& image) { return image.page == page; });
    };
    EXPECT_EQ(onPage(1), 1);
    // The sheet holds as many 35 x 45 mm copies as fit inside its 5 mm
    // margins with 3 mm between them.
    const auto fits = [](double paper, double copy) { return static_cast<int>((paper - 2 * 5 + 3) / (copy + 3)); };
    EXPECT_EQ(onPage(2), fits(4 * 25.4, 35) * fits(6 * 25.4, 45));
    for (const auto& image : images) {
        // The same picture on both pages: the photo cut to 35 x 45 mm.
        EXPECT_EQ(image.encoding, "jpeg");
        EXPECT_EQ(image.width, images[0].width);
        EXPECT_EQ(image.height, images[0].height);
        EXPECT_NEAR(static_cast<double>(image.width) / image.height, 35.0 / 45, 0.01);
    }
}

// QR Code: the camera films a printed QR code on a page; the code's sheet
// shows what zbarimg reads in the same photo.
TEST_F(ToolsRoad, QrCode)
{
    if (!test::haveTool("qrencode") || !test::haveTool("convert"))
        GTEST_SKIP() << "needs qrencode and ImageMagick";
    const std::string link = "https://example.org/road/qr-4821";
    const auto code = outside() / "code.png";
    const auto photo = outside() / "code.jpg";
    ASSERT_EQ(test::runTool({"qrencode", "-s", "12", "-m", "2", "-o", code.string(), link}).exitCode, 0);
    ASSERT_EQ(test::runTool({"convert", "-size", "1080x1440", "xc:#d8d2c4", code.string(), "-gravity", "center",
                             "-composite", "-quality", "90", photo.string()})
                  .exitCode,
              0);
    ASSERT_NE(readCodes(photo).find(link), std::string::npos) << "zbarimg reads the photo's code";
    ::setenv("QUILLO_CAMERA", ("file:" + photo.string()).c_str(), 1);
    drive([&] {
        skipOnboarding();
        openTile("qrCode");
        step("the camera finds the code and its sheet shows it");
        QQuickItem& camera = item(names::routeCamera, nullptr, 60s);
        waitUntil(
            [&] {
                QQuickItem* sheet = find(names::codeSheet, &camera);
                return sheet && sheet->property("item").value<QObject*>();
            },
            "the code's sheet shows", 60s);
        itemContainingText(QString::fromStdString(link), &camera);
    });
    ::unsetenv("QUILLO_CAMERA");
}

// Extract Text: the camera shoots the photographed page and the text screen
// reads its printed lines.
TEST_F(ToolsRoad, ExtractText)
{
    filmPagePhoto();
    drive([&] {
        skipOnboarding();
        openTile("extractText");
        step("shoot the page and finish");
        QQuickItem& camera = item(names::routeCamera, nullptr, 60s);
        shoot(camera);
        QQuickItem& finish = item(names::finish, &camera, 60s);
        waitUntil([&] { return finish.isEnabled(); }, "the shot is taken", 60s);
        tap(finish);
        step("the text screen reads the page's lines");
        itemContainingText(QStringLiteral("INVOICE 2041"), nullptr, 90s);
        itemContainingText(QStringLiteral("Harbour Supplies"));
        screenshot("text");
    });
    ::unsetenv("QUILLO_CAMERA");
}

}  // namespace
}  // namespace quillo::roads
