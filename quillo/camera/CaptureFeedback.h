#pragma once

#include <functional>
#include <string>

namespace quillo::camera {

enum class Haptic { selection, success, impact };

// What the capture screens hand to the desktop: the clipboard, links and
// haptics. The app installs the clipboard and the link opener; haptics go to
// a sink that plays nothing (this machine has no haptic engine), asked only
// when "haptics.enabled" allows. Tests install recorders. Main thread only.
struct CaptureFeedback {
    std::function<void(Haptic)> haptics;
    std::function<void(const std::string&)> copyText;
    // An absolute URL; never run through a shell.
    std::function<void(const std::string&)> openURL;
    // Whether haptics may play now; empty: the "haptics.enabled" setting.
    std::function<bool()> hapticsAllowed;

    static CaptureFeedback& shared();

    void play(Haptic haptic) const;
    void copy(const std::string& text) const;
    void open(const std::string& url) const;
};

}  // namespace quillo::camera
