#include "tests/roads/Road.h"

#include "quillo/app/SingleInstance.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"
#include "tests/quillo/design/InkContrast.h"
#include "tests/support/Tools.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quillo::roads {
namespace {

using design::test::inkContrast;

// Texts are measured on the window's picture: each one that stands out from
// its own background by less than 3:1 is kept, and the test fails with all of
// them at its end. Texts faded on purpose (a disabled control, a
// half-transparent layer) are left out, as contrast rules leave them out.
class StartRoad : public Road {
protected:
    // Measures the texts under `root` (a tab's screen, the cover over it, a
    // dialog) that nothing is drawn over.
    void measureTexts(const std::string& screen, QQuickItem& root);
    void expectEveryTextLegible() const;
    // The Me tab's Dark, chosen and taken.
    void chooseDarkAppearance();

private:
    std::vector<std::string> faint_;
};

// The app started again while the one before it is going down after a
// crash: its socket still takes connections into the kernel's queue, but
// nothing reads them, and the process ends a moment later. The new start
// waits for it to end and becomes the app instead of giving up.
TEST_F(StartRoad, AgainRightAfterACrash)
{
    const std::string name = app::SingleInstance::serverName().toStdString();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(name.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.c_str(), name.size());
    const int dying = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(dying, 0);
    ASSERT_EQ(::bind(dying, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ASSERT_EQ(::listen(dying, 8), 0);
    // The crashed app's end, a moment after the new start knocked: its
    // socket closes, its file stays behind.
    std::thread end([dying] {
        pollfd knock{dying, POLLIN, 0};
        ::poll(&knock, 1, 60000);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::close(dying);
    });
    drive([&] {
        skipOnboarding();
        item(names::homeScreen);
    });
    end.join();
}

struct Tab {
    const char* key;     // the tab button is "tab-<key>"
    const char* screen;  // the objectName of the screen it shows
};
constexpr Tab kTabs[] = {
    {"home", "homeScreen"},
    {"files", "libraryScreen"},
    {"tools", "toolsScreen"},
    {"me", "meTab"},
};

// The first start of a fresh install: the introduction is skipped, each of
// the four tabs is opened and drawn, the Me tab turns the app dark, and each
// tab is drawn again dark. What it leaves: the defaults remember both.
TEST_F(StartRoad, OnboardingSkippedFourTabsLightAndDark)
{
    std::map<std::string, double> lightLuminance;
    const auto walkTabs = [&](const std::string& appearance) {
        for (const Tab& tab : kTabs) {
            step("open the " + std::string(tab.key) + " tab (" + appearance + ")");
            tap(QString::fromLatin1("tab-") + QLatin1String(tab.key));
            QQuickItem& screen = item(QLatin1String(tab.screen));
            waitUntil([&] { return screen.isVisible() && screen.height() > 300; }, "the tab's screen fills the window");
            settle(400ms);  // the tab's first images and transitions
            step("the " + std::string(tab.key) + " tab is drawn (" + appearance + ")");
            const QImage picture = screenshot(std::string(tab.key) + "-" + appearance);
            if (picture.isNull())
                fail("the window could not be grabbed");
            // A drawn screen: text, icons and surfaces, not one flat fill.
            const QImage content = picture.copy(0, 0, picture.width(), picture.height() * 8 / 10);
            if (colourCount(content) < 12)
                fail("the tab shows almost nothing: " + std::to_string(colourCount(content)) + " colours");
            const double luminance = meanLuminance(content);
            if (appearance == "light") {
                lightLuminance[tab.key] = luminance;
                if (luminance < 150)
                    fail("a light screen is dark: mean luminance " + std::to_string(luminance));
            } else if (luminance > 110 || luminance > lightLuminance[tab.key] - 60) {
                fail("a dark screen is not dark: mean luminance " + std::to_string(luminance) + ", light was " +
                     std::to_string(lightLuminance[tab.key]));
            }
        }
    };

    drive([&] {
        step("skip the introduction");
        skipOnboarding();
        item(names::tabBar);
        walkTabs("light");

        chooseDarkAppearance();
        walkTabs("dark");
    });

    // The choices outlive the run.
    const auto defaults = home() / "Preferences" / "defaults.json";
    const auto seen = test::runTool({"jq", "-r", ".\"onboarding.seen\"", defaults.string()});
    EXPECT_EQ(seen.output, "true\n") << defaults;
    const auto appearance = test::runTool({"jq", "-r", ".appearance", defaults.string()});
    EXPECT_EQ(appearance.output, "dark\n") << defaults;
}

void StartRoad::measureTexts(const std::string& screen, QQuickItem& root)
{
    step("measure the texts of " + screen);
    settle(600ms);
    const QImage picture = screenshot(screen);
    if (picture.isNull())
        fail("the window could not be grabbed");
    const QRect frame(0, 0, picture.width(), picture.height());
    int measured = 0;
    std::function<void(QQuickItem*, double)> walk = [&](QQuickItem* item, double opacity) {
        if (!item->isVisible() || !item->isEnabled())
            return;
        opacity *= item->opacity();
        if (opacity < 0.99)
            return;
        const QString text = item->property("text").toString();
        if (item->inherits("QQuickText") && !text.trimmed().isEmpty()) {
            const double w = std::min(item->width(), item->property("contentWidth").toDouble());
            const double h = std::min(item->height(), item->property("contentHeight").toDouble());
            const QRect box = item->mapRectToScene(QRectF(0, 0, w, h)).toAlignedRect();
            const bool covered = drawnAt(window().contentItem(), QRectF(box).center()) != item;
            if (box.width() >= 6 && box.height() >= 6 && frame.contains(box) && !covered) {
                ++measured;
                const double ratio = inkContrast(picture, box);
                // Nothing at all drawn in the box: a copy of the text that
                // this frame does not show (a layer's source drawn elsewhere).
                if (ratio >= 1.1 && ratio < 3) {
                    // An icon font's glyph is named by its code point.
                    QString symbol;
                    for (const QChar c : text.left(2))
                        symbol += c.category() == QChar::Other_PrivateUse
                                      ? QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                      : QString(c);
                    faint_.push_back(screen + ": \"" + (text.size() > 2 ? text.left(40) : symbol).toStdString() +
                                     "\" in " + item->parentItem()->metaObject()->className() + " " +
                                     std::to_string(ratio) + ":1 at " + std::to_string(box.x()) + "," +
                                     std::to_string(box.y()) + " " + std::to_string(box.width()) + "x" +
                                     std::to_string(box.height()));
                }
            }
        }
        for (QQuickItem* child : item->childItems())
            walk(child, opacity);
    };
    walk(&root, 1);
    if (measured < 5)
        fail(screen + " shows fewer than five texts");
}

void StartRoad::chooseDarkAppearance()
{
    step("choose the dark appearance in the Me tab");
    tap(names::tab("me"));
    QQuickItem& dark = item(names::appearance("dark"));
    scrollIntoView(dark);
    tap(dark);
    waitUntil([&] { return dark.property("current").toBool(); }, "Dark is the current appearance");
}

void StartRoad::expectEveryTextLegible() const
{
    EXPECT_TRUE(faint_.empty()) << [&] {
        std::string all;
        for (const auto& f : faint_)
            all += "\n  " + f;
        return all;
    }();
}

// The screens of a day's use drawn in the dark appearance (the four tabs, a
// tool's picker and its choices, a document's viewer, its editor and the
// signature sheet, whose ground is dark too): each text and glyph on it,
// measured on the window's picture, stands out from its own background by at
// least 3:1.
TEST_F(StartRoad, DarkScreensKeepEveryTextLegible)
{
    test::pdf::writeTextPDF(documents() / "Letter.pdf", std::vector<std::string>{"Dear reader"});
    std::filesystem::create_directories(home() / "Preferences");
    std::ofstream(home() / "Preferences" / "defaults.json") << R"({"appearance": "dark"})";
    drive([&] {
        skipOnboarding();
        for (const Tab& tab : kTabs) {
            step("open the " + std::string(tab.key) + " tab");
            tap(QString::fromLatin1("tab-") + QLatin1String(tab.key));
            QQuickItem& screen = item(QLatin1String(tab.screen));
            waitUntil([&] { return screen.isVisible() && screen.height() > 300; }, "the tab's screen fills the window");
            measureTexts(std::string(tab.key) + " tab", screen);
        }
        openTile("compress");
        QQuickItem& cover = item(names::routeFlow);
        QQuickItem& picker = item(names::pickerPhase, &cover);
        item(names::recent(0), &picker);
        measureTexts("the document picker", cover);
        step("choose the document");
        tap(item(names::recent(0), &picker));
        item(names::level("light"), &cover, 60s);
        measureTexts("the compression choices", cover);
        step("close the flow");
        tap(item(names::closeButton, &cover));
        waitUntil([&] { return find(names::routeFlow) == nullptr; }, "the flow closes");
        QQuickItem& viewer = openInViewer(documents() / "Letter.pdf");
        measureTexts("the viewer", viewer);
        QQuickItem* editor = &editFromViewer(viewer);
        measureTexts("the editor", *editor);
        step("open the signature sheet from the editor");
        QQuickItem& signature = item(names::tool("signature"), editor);
        scrollIntoView(signature);
        tap(signature);
        QQuickItem& sheet = item(names::toolPanelCover, nullptr, 60s);
        item(names::signingCard, &sheet);
        measureTexts("the signature sheet", sheet);
        // The sheet's own ground, beside its Cancel, is the dark one.
        const QImage picture = screenshot("the signature sheet's ground");
        const QRect corner = sheet.mapRectToScene(QRectF(sheet.width() - 60, 4, 50, 30)).toAlignedRect();
        if (meanLuminance(picture.copy(corner)) > 40)
            fail("the signature sheet stays light in the dark appearance");
    });
    expectEveryTextLegible();
}

// Qt's own file chooser, opened from Tools → Import Files in the light
// appearance and then in the dark one, on a folder of the person's PDFs: the
// folder's path, the rows (the current one tinted) and the buttons each stand
// out from their own background by at least 3:1.
TEST_F(StartRoad, TheFileChooserReadsInBothAppearances)
{
    for (const char* name : {"Violet cobalt 788.pdf", "Harbour ledger 412.pdf", "Quarry timber 905.pdf"})
        test::pdf::writeTextPDF(outside() / name, std::vector<std::string>{name});
    const auto measureChooser = [&](const std::string& appearance) {
        step("open the file chooser (" + appearance + ")");
        openTile("importFiles");
        QQuickItem& list = item(names::fileDialogListView);
        key(Qt::Key_L, Qt::ControlModifier);
        typeText(QString::fromStdString(outside().string()));
        key(Qt::Key_Return);
        waitUntil(
            [&] {
                const auto rows = findPrefixed(names::fileDialogDelegate, &list);
                const auto current = [](QQuickItem* row) { return row->property("highlighted").toBool(); };
                return rows.size() == 3 && std::any_of(rows.begin(), rows.end(), current);
            },
            "the chooser lists the three PDFs, one of them current");
        QQuickItem& dialogWindow = *list.parentItem()->parentItem();
        measureTexts("the file chooser (" + appearance + ")", dialogWindow);
        tap(itemWithText(QStringLiteral("Cancel"), &dialogWindow));
        waitUntil([&] { return find(names::fileDialogListView) == nullptr; }, "the chooser closes");
    };
    drive([&] {
        skipOnboarding();
        measureChooser("light");
        chooseDarkAppearance();
        measureChooser("dark");
    });
    expectEveryTextLegible();
}

}  // namespace
}  // namespace quillo::roads
