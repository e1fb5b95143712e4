#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace quillo::app {

// The window is a phone screen, in points (device-independent pixels).
inline constexpr QSize kPhoneWindowSize{393, 852};

// Qt Quick draws with the software renderer on the offscreen platform, which
// has no GPU context; elsewhere, and when QT_QUICK_BACKEND says otherwise,
// the default stands. Call after the application object exists and before
// the first window.
void chooseRendererForPlatform();

// Creates the app's window (`Main` of the `Quillo` module) at phone size and
// shows it. Returns nothing and fills `errors` when the QML does not load.
std::unique_ptr<QQuickWindow> showMainWindow(QQmlEngine& engine, QString* errors);

// Calls `shown` once, after `window` has drawn its first frame.
void onFirstFrame(QQuickWindow& window, std::function<void()> shown);

}  // namespace quillo::app
