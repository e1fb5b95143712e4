#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace quillo::app {

// The window is a phone screen, in points (device-independent pixels).
inline constexpr QSize kPhoneWindowSize{393, 852};

// Where the window opens within a screen's available area (without panels
// and docks): phone-sized, scaled down to the area's height (less room for a
// title bar) and then its width when it is smaller, centred in it.
QRect phoneWindowGeometry(const QRect& available);

// Whether Qt Quick draws with its own software renderer: on the offscreen
// platform, which has no GPU context, and on a machine without a GPU (no
// render node), where OpenGL would be Mesa's software rasteriser. That one
// loads LLVM and compiles its shaders at start (about 90 MiB and close to half the
// start's CPU) and draws the whole window for every frame, where Qt Quick's
// renderer draws only what changed. Nothing is chosen when the user names a
// backend (QT_QUICK_BACKEND, QSG_RHI_BACKEND).
bool drawsInSoftware(const QString& platform, bool backendNamed, bool hasRenderNode);

// Applies drawsInSoftware to this process's platform and machine. Call after
// the application object exists and before the first window.
void chooseRendererForPlatform();

// Ends the app's window. With the software renderer the scene graph lets go
// of the pictures of items that went only as it next draws, and the items
// of a window go after its last frame (and this Qt's software renderer keeps
// the pictures of items still there when its window goes): there its content
// goes first, with the list items handed back for deletion, the items
// nothing owns and the popups Qt's dialogs gave the window, Qt's cache of pictures is let go, and the window draws once
// more (shown or closed), so that no picture it showed outlives it.
struct MainWindowEnd {
    void operator()(QQuickWindow* window) const;
};
using MainWindow = std::unique_ptr<QQuickWindow, MainWindowEnd>;

// Creates the app's window (`Main` of the `Quillo` module) at phone size (within
// its screen's available area, see phoneWindowGeometry) and
// shows it, with `properties` set before it completes. Returns nothing and
// fills `errors` when the QML does not load.
MainWindow showMainWindow(QQmlEngine& engine, const QVariantMap& properties, QString* errors);

// Escape closes what is on top, as the swipe that dismisses a sheet or a
// cover (or goes back a flow's step) would: the topmost visible control that
// closes, cancels or goes back is pressed. Nothing happens when none shows.
void installEscapeDismissal(QQuickWindow& window);

// Calls `shown` once, after `window` has drawn its first frame.
void onFirstFrame(QQuickWindow& window, std::function<void()> shown);

}  // namespace quillo::app
