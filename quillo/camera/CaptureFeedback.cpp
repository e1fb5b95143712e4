/*
 * Passes haptics, copied text and links to the callbacks installed in one shared instance, and
 * does nothing where a callback is empty.
 */
#include "quillo/camera/CaptureFeedback.h"

#include "quillo/navigation/ScanPreferences.h"

namespace quillo::camera {

CaptureFeedback& CaptureFeedback::shared()
{
    static CaptureFeedback feedback;
    return feedback;
}

void CaptureFeedback::play(Haptic haptic) const
{
    // Without a sink, neither hapticsAllowed nor the setting is asked.
    if (haptics && (hapticsAllowed ? hapticsAllowed() : navigation::HapticSettings::isEnabled()))
        haptics(haptic);
}

void CaptureFeedback::copy(const std::string& text) const
{
    if (copyText)
        copyText(text);
}

void CaptureFeedback::open(const std::string& url) const
{
    if (openURL)
        openURL(url);
}

}  // namespace quillo::camera
