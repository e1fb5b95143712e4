#pragma once

// The road driver: walks the whole app as a person does. A road starts the
// app exactly as `main` does (quillo::app::runApp: every real service, the
// real QML, the Qt modules installed on the machine) over a private home,
// presses what a person presses with real input events sent to the real
// window, waits for what a person waits for (a condition with a deadline),
// and once the app has ended reads the files it left with outside tools.
//
// Declaring a road: a gtest case whose fixture is `Road` under the road's
// own name, in a file of tests/roads/ listed in tests/roads/CMakeLists.txt
// (label `roads`; ctest runs each road in a process of its own, so roads run
// in parallel, each over its own home, X display socket and instance socket):
//
//     using CompressRoad = quillo::roads::Road;
//     TEST_F(CompressRoad, SmallerFileArrives)
//     {
//         writeTextPDF(documents() / "Letter.pdf", {"Dear reader"});   // before the app starts
//         drive([&] {
//             step("skip the introduction");
//             skipOnboarding();
//             step("open the Compress tile");
//             tap(names::tab("tools"));
//             tap(names::tile("compress"));
//             waitUntil([&] { return find(names::routeFlow) != nullptr; }, "the flow shows");
//         });
//         EXPECT_EQ(pdf::test::qpdfCheck(documents() / "Letter.pdf"), "");   // the app has ended here
//     }
//
// Inside the walk:
// - step("what the person does now") names what follows: every failure and
//   every QML warning is reported with the step it happened in.
// - find(name) returns the first visible item with that objectName (in the
//   window's whole visual tree, popups and dialogs included) or null;
//   item(name) waits for one and fails the road naming the step and the
//   objectName when none shows. The names are those of ObjectNames.h, each
//   checked against the QML that sets it.
// - tap, longPress, drag, touchDrag, wheel, scrollIntoView, typeText and key
//   send real mouse, touch, wheel and key events to the window at an item's
//   centre in window coordinates; tapping an item outside the window fails.
// - waitUntil(condition, what) runs the event loop until the condition holds,
//   failing with `what` and the step at the deadline.
// - screenshot(name) grabs the window (also kept in road-artifacts/ of the
//   build folder); a failing road leaves its last picture there too.
// - runAlongside(argv) runs another program (a second `quillo` start,
//   `quillo-handoff`) while the app's loop goes on, and returns its output.
// A failure inside the walk throws RoadFailure, which ends the walk and the
// app; gtest's EXPECT_* may be used for checks that should not end it.
//
// Any QML warning or error (a module not installed, a TypeError, a
// ReferenceError, a binding loop, a component that fails to load) fails the
// road with its text; so does a crash (the step is printed before the
// process dies) or a hang (a watchdog prints the step and aborts).
//
// The window system: `xcb` by default, on an Xvfb of the road's own that it
// starts and stops (roads sharing one X server would take the keyboard focus
// from each other); with QUILLO_ROAD_DISPLAY=1 on $DISPLAY instead, to watch
// a road. `offscreen` where a road needs no window system.

#include "tests/roads/ObjectNames.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPointF>
#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class QQuickItem;
class QQuickWindow;

namespace quillo::roads {

using namespace std::chrono_literals;

// Ends a walk: the driver's steps throw it; `drive` reports it with the step.
struct RoadFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Platform { xcb, offscreen };

struct Start {
    Platform platform = Platform::xcb;
    // Given to the app after the program name, as on a command line (a link).
    std::vector<std::string> arguments;
    // The whole road, from start to the app's end; a watchdog aborts after it.
    std::chrono::seconds budget = 150s;
};

class Road : public ::testing::Test {
protected:
    Road();
    ~Road() override;

    // Before and after the walk: the private home and the folders in it.
    std::filesystem::path home() const;       // QUILLO_HOME
    std::filesystem::path documents() const;  // the library's folder, home()/Documents
    std::filesystem::path outside() const;    // files of the person's own, outside the library
    std::filesystem::path userHome() const;   // HOME
    // The files a person sees in the library's folder and its subfolders,
    // relative to documents() and sorted: hidden entries and all they hold
    // (the editor's own ".edits") left out.
    std::vector<std::filesystem::path> libraryFiles() const;

    // Starts the app as main does, runs `walk` once its window has shown,
    // then quits the app and returns when it has ended. Once per road.
    void drive(const std::function<void()>& walk, const Start& start = {});

    // ---- Inside the walk ----
    void step(const std::string& what);
    [[noreturn]] void fail(const std::string& message) const;
    QQuickWindow& window() const;

    // The first visible item with the objectName, searched under `within`
    // (else the whole window); null when there is none.
    QQuickItem* find(const QString& objectName, QQuickItem* within = nullptr) const;
    // Every visible item whose objectName starts with `prefix` ("item-"), in
    // the visual tree's order.
    std::vector<QQuickItem*> findPrefixed(const QString& prefix, QQuickItem* within = nullptr) const;
    // Every item with the objectName, visible or not.
    std::vector<QQuickItem*> findAll(const QString& objectName, QQuickItem* within = nullptr) const;
    // Waits for a visible item with the objectName; fails naming it.
    QQuickItem& item(const QString& objectName, QQuickItem* within = nullptr,
                     std::chrono::milliseconds timeout = 20s);
    // The first visible item whose `text` property is `text`.
    QQuickItem* findText(const QString& text, QQuickItem* within = nullptr) const;
    QQuickItem& itemWithText(const QString& text, QQuickItem* within = nullptr,
                             std::chrono::milliseconds timeout = 20s);
    // The same for a `text` that holds `part` ("2 pages" in "6:50 AM · 2 pages").
    QQuickItem* findContainingText(const QString& part, QQuickItem* within = nullptr) const;
    QQuickItem& itemContainingText(const QString& part, QQuickItem* within = nullptr,
                                   std::chrono::milliseconds timeout = 20s);

    // A press and release with the left button at the item's centre (or at
    // `offset` from its top-left corner), in the item's own window: the
    // app's, or another the road shows beside it (the widget board).
    void tap(QQuickItem& target);
    // By name: waits for the item, and taps the new one when the view makes
    // it anew meanwhile.
    void tap(const QString& objectName, QQuickItem* within = nullptr);
    void tapAt(QQuickItem& target, QPointF offset);
    void tapAtWindow(QPointF point);
    void longPress(QQuickItem& target, std::chrono::milliseconds hold = 900ms);
    // A mouse drag from the item's centre by `delta`, in `steps` moves.
    void drag(QQuickItem& target, QPointF delta, int steps = 12);
    // From a point of the window to another; with `heldUntil`, the press is
    // held still until that holds (a long press that lifts what it is on).
    void dragWindow(QPointF from, QPointF to, int steps = 12, const std::function<bool()>& heldUntil = {});
    // The same with one finger of a touch screen.
    void touchDrag(QQuickItem& target, QPointF delta, int steps = 12);
    void touchDragWindow(QPointF from, QPointF to, int steps = 12, const std::function<bool()>& heldUntil = {});
    // Wheel notches (120 a notch; positive y scrolls up) over the item's centre.
    void wheel(QQuickItem& target, QPoint angleDelta, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Scrolls the Flickable (or ListView, GridView) that holds the item with
    // slow swipes until the item lies wholly inside it and the window.
    void scrollIntoView(QQuickItem& target);
    // The tile `key` of the Tools tab ("compress" for tile-compress), tapped
    // from the tab bar, scrolled to first when it lies below.
    void openTile(const char* key);
    // Key presses into the focused item, as typed on a keyboard.
    void typeText(const QString& text);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Runs the event loop until `condition` holds; fails with `what` after
    // `timeout`.
    void waitUntil(const std::function<bool()>& condition, const std::string& what,
                   std::chrono::milliseconds timeout = 30s);
    // Runs the event loop for a moment (animations, queued work) without
    // waiting for anything in particular.
    void settle(std::chrono::milliseconds duration = 300ms);
    // Waits until no stack view that holds `item` is pushing or popping: a
    // stack view in a transition takes no taps, and its animators move what
    // it pushes only on the screen until they end.
    void waitUntilAtRest(const QQuickItem& item, std::chrono::milliseconds timeout = 30s);

    // The window as drawn now; kept as road-artifacts/<road>-<name>.png.
    QImage screenshot(const std::string& name);

    // The first run's introduction: its Skip, pressed.
    void skipOnboarding();

    // Before the app starts: the camera films a photographed page (a
    // writePagePhoto at half size, played by the file camera) from here on.
    void filmPagePhoto();
    // Before the app starts: the camera shoots only when its shutter is
    // pressed (automatic capture, on by default, switched off). A filmed
    // page holds still for ever, so automatic capture would shoot it again
    // and again in a mode that keeps shooting until Finish.
    void shootByHand();
    // The camera screen's live translation (its `live.translation`); fails the
    // road when the screen has none.
    QObject& liveTranslation(QQuickItem& camera) const;
    // Taps the camera screen's shutter once it can shoot.
    void shoot(QQuickItem& camera);
    // After the shutter: the camera's Finish, pressed once the shot is
    // taken (a card mode goes on to its review by itself).
    void finishShot(QQuickItem& camera);
    // The enabled Save of the review over the camera (the capture's or a
    // card sheet's); null while there is none.
    QQuickItem* reviewSave(QQuickItem& camera) const;
    // The ids of the Scan tab camera's strip ("scan", ..., "sign"), in order.
    std::vector<QString> cameraJobs();
    // Swipes the camera's mode strip until the job's title ("sign") shows
    // on it; the strip makes titles only near its view, so a far one is
    // found by its place among `jobs`, the strip's ids in order.
    void swipeStripTo(const QString& job, const std::vector<QString>& jobs);

    // In Qt's own file chooser once it shows: the folder typed into its
    // location field, the file's row tapped and Open pressed; returns when
    // the chooser has closed.
    void chooseInFileDialog(const std::filesystem::path& file);

    // Runs a program while the app's loop goes on (a second start of the
    // app, a hand-off) and returns its exit code and output.
    test::ToolResult runAlongside(const std::vector<std::string>& argv, std::chrono::milliseconds timeout = 60s);
    // The Files tab → the document's row (a file name of the library's
    // folder): its viewer, once its page is drawn and at rest.
    QQuickItem& openInViewer(const std::filesystem::path& document);
    // The viewer's Edit: the editor over its document, once its first page
    // and its toolbar show.
    QQuickItem& editFromViewer(QQuickItem& viewer);

    // ---- The Wi-Fi share screen and a browser on the same network ----
    // The browser, as curl: the address it opened, its cookies, and the
    // token the dashboard gives the requests it sends once paired.
    struct ShareBrowser {
        std::string url;
        std::filesystem::path cookies;
        std::string token;
    };
    // On the share screen: the chooser of the documents the phone offers,
    // `document` (a file name of the library's folder) chosen in it.
    void offerOnWiFi(QQuickItem& share, const std::string& document);
    // The browser opens the address the share screen shows, types the code
    // it shows into the code page, and is paired.
    ShareBrowser pairBrowser(QQuickItem& share);
    // A request of the paired browser to `route` ("/api/files"), with curl's
    // `options` before the address; its body. Fails the road when it fails.
    std::string browse(const ShareBrowser& browser, const std::string& route,
                       const std::vector<std::string>& options = {});

    // Puts a stand-in for the desktop's opener (xdg-open) on PATH: a link
    // another program opens from now on starts `quillo` with it, as the
    // desktop entry does, so the link reaches the running app.
    void standInForTheOpener();
    // Puts a stand-in for the desktop's opener on PATH that opens nothing and
    // writes each link it is given into the returned file, one a line.
    std::filesystem::path recordOpenedLinks();
    // Another program hands `file` over with `quillo-handoff --action
    // <action>`; the desktop's opener it calls is a stand-in on PATH that
    // starts `quillo` with the link, as the desktop entry does, so the link
    // reaches the running app. Fails the road when the hand-off fails.
    void handOff(const std::string& action, const std::filesystem::path& file);

    // What the app wrote on its standard error so far is not captured: it goes
    // to the road's own output, which ctest shows when the road fails.

private:
    // A press and release at a point of `w`, the app's window or another.
    void tapIn(QQuickWindow& w, QPointF point);

public:
    // The driver's state (Road.cpp).
    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// ---- Reading pictures and files ----

// The topmost item that draws something at a point of the scene: children in
// the order they are painted, the last on top; nothing outside a clipping
// item reaches below it.
QQuickItem* drawnAt(QQuickItem* item, QPointF scene);

// The mean of 0.299 R + 0.587 G + 0.114 B over the picture, 0 to 255.
double meanLuminance(const QImage& image);
// How many distinct colours (in 4-bit steps a channel) the picture holds:
// an empty or unpainted window has one or two.
int colourCount(const QImage& image);

// The words of a text longer than three bytes, in order: what a
// translation is checked by.
std::vector<std::string> longWords(const std::string& text);
// The file's first page drawn by pdftoppm at `dpi`; a null image when it fails.
QImage renderPage(const std::filesystem::path& file, int page = 1, int dpi = 50, const std::string& password = {});
// A printed page ("INVOICE 2041", "Harbour Supplies Ltd", "Total due within
// thirty days") laid on a patterned table and photographed from a little
// above, 12 MP upright in portrait (3024 x 4032, every length times `scale`),
// drawn with ImageMagick; its drawings are kept in `folder`. Fails the test
// when ImageMagick fails.
void writePagePhoto(const std::filesystem::path& photo, const std::filesystem::path& folder, double scale = 1);
// The codes zbarimg reads in a picture ("QR-Code:text" lines).
std::string readCodes(const std::filesystem::path& picture);

}  // namespace quillo::roads
