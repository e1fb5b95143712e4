#include "tests/roads/Road.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/quillo/pdf/forms/FormTestSupport.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <set>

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

    // Tools tab → the tile, scrolled to as a person would.
    void openTile(const char* key)
    {
        step(std::string("open the tile ") + key + " in the Tools tab");
        tap(QStringLiteral("tab-tools"));
        QQuickItem& tile = item(QStringLiteral("tile-") + QLatin1String(key));
        scrollIntoView(tile);
        tap(tile);
    }

    // The flow's picker: the library document among the recent ones.
    void chooseDocument(QQuickItem* cover)
    {
        step("choose the library document in the picker");
        QQuickItem& picker = item(QStringLiteral("pickerPhase"), cover);
        tap(item(QStringLiteral("recent0"), &picker));
        // The picker is a Loader that goes inactive once a document is chosen.
        waitUntil([&] { return !picker.property("active").toBool(); }, "the picker gives way");
    }

    // Waits for the arrival screen a saved result lands on.
    void waitForArrival(QQuickItem* cover)
    {
        step("the result is saved and arrives");
        waitUntil([&] { return find(QStringLiteral("arrivalCover"), cover) != nullptr; },
                  "the arrival screen shows the saved result", 90s);
        screenshot("arrival");
    }

    // An editor tile: its picker over the library, then the editor with the
    // tool open on the chosen document.
    QQuickItem& openInEditor(const char* key)
    {
        openTile(key);
        step("choose the library document for the editor");
        tap(item(QStringLiteral("recent0")));
        QQuickItem& editor = item(QStringLiteral("route-editor"), nullptr, 60s);
        item(QStringLiteral("pageCanvas-0"), &editor, 60s);
        return editor;
    }

    // The editor's Save; the library document is written again in place.
    void saveInEditor(QQuickItem& editor)
    {
        step("save the document in the editor");
        const auto file = documents() / kDocument;
        const auto before = fs::last_write_time(file);
        tap(item(QStringLiteral("savePill"), &editor));
        waitUntil([&] { return fs::last_write_time(file) != before; }, "the document is written", 60s);
        settle(300ms);
    }

    // The PDFs the road added to the library (the document itself left out).
    std::vector<fs::path> newDocuments() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(documents()))
            if (entry.is_regular_file() && entry.path().extension() == ".pdf" &&
                entry.path().filename() != kDocument)
                found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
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

    // What the image tools write: the Quillo folder of the user's pictures.
    std::vector<fs::path> pictures() const
    {
        std::vector<fs::path> found;
        const auto folder = home() / "Pictures" / "Quillo";
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder))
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
        QQuickItem& cover = item(QStringLiteral("route-flow"));
        chooseDocument(&cover);
        step("choose a level and compress");
        item(QStringLiteral("level-aggressive"), &cover, 60s);
        tap(QStringLiteral("level-aggressive"), &cover);
        tap(item(QStringLiteral("actionButton"), &cover));
        waitForArrival(&cover);
    });
    const fs::path out = onlyNewDocument();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(pdf::test::qpdfCheck(out), "");
    EXPECT_EQ(pdf::test::toolPageCount(out), 3);
}

TEST_F(ToolsRoad, Split)
{
    drive([&] {
        skipOnboarding();
        openTile("split");
        QQuickItem& cover = item(QStringLiteral("route-flow"));
        chooseDocument(&cover);
        step("select page 2 and extract it");
        tap(item(QStringLiteral("page-2"), &cover, 60s));
        QQuickItem& extract = item(QStringLiteral("extractButton"), &cover);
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
        QQuickItem& cover = item(QStringLiteral("route-flow"));
        chooseDocument(&cover);
        step("type the password twice and protect");
        tap(item(QStringLiteral("passwordField"), &cover, 60s));
        typeText(QString::fromStdString(password));
        tap(item(QStringLiteral("confirmationField"), &cover));
        typeText(QString::fromStdString(password));
        tap(item(QStringLiteral("actionButton"), &cover));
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
        QQuickItem& cover = item(QStringLiteral("route-flow"));
        chooseDocument(&cover);
        step("select the first page, rotate it and save");
        tap(item(QStringLiteral("page0"), &cover, 60s));
        tap(item(QStringLiteral("rotateButton"), &cover));
        tap(item(QStringLiteral("saveButton"), &cover));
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
// with the mouse, then the new middle one onto the first's with a finger:
// the saved file holds them in reverse.
TEST_F(ToolsRoad, ReorderPagesByDragging)
{
    drive([&] {
        skipOnboarding();
        openTile("reorderPages");
        QQuickItem& cover = item(QStringLiteral("route-flow"));
        chooseDocument(&cover);
        const auto dragOnto = [&](int from, int to, bool touch) {
            QQuickItem& source = item(QStringLiteral("page") + QString::number(from), &cover, 60s);
            QQuickItem& target = item(QStringLiteral("page") + QString::number(to), &cover);
            settle(300ms);
            const QPointF start = source.mapToScene(QPointF(source.width() / 2, source.height() / 2));
            const QPointF end = target.mapToScene(QPointF(target.width() / 2, target.height() / 2));
            // A long press lifts the tile: it shows as being dragged.
            const auto lifted = [&] { return source.property("isDragging").toBool(); };
            if (touch)
                touchDragWindow(start, end, 20, lifted);
            else
                dragWindow(start, end, 20, lifted);
        };
        // The grid's order: each tile's page entry, by position.
        const auto order = [&] {
            std::vector<quint64> ids;
            for (int i = 0; i < 3; ++i) {
                QQuickItem* page = find(QStringLiteral("page") + QString::number(i), &cover);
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
        step("save");
        tap(item(QStringLiteral("saveButton"), &cover));
        waitForArrival(&cover);
    });
    const fs::path out = onlyNewDocument();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(pdf::test::qpdfCheck(out), "");
    EXPECT_EQ(pdf::test::toolPageTexts(out), (std::vector<std::string>{kPages[2], kPages[1], kPages[0]}));
}

TEST_F(ToolsRoad, ToImages)
{
    drive([&] {
        skipOnboarding();
        openTile("toImages");
        QQuickItem& cover = item(QStringLiteral("route-flow"));
        chooseDocument(&cover);
        step("export the pages as pictures");
        tap(item(QStringLiteral("actionButton"), &cover, 60s));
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
        QQuickItem& cover = item(QStringLiteral("route-flow"));
        chooseDocument(&cover);
        step("make the long picture");
        tap(item(QStringLiteral("actionButton"), &cover, 60s));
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
        QQuickItem& bar = item(QStringLiteral("numberingBar"), &editor);
        tap(item(QStringLiteral("applyButton"), &bar));
        waitUntil([&] { return find(QStringLiteral("numberingBar"), &editor) == nullptr; }, "the bar closes");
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

}  // namespace
}  // namespace quillo::roads
