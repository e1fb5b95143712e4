#pragma once

#include "quillo/app/ScreenshotFixtures.h"

namespace quillo::app {

// The Wi-Fi share screen (`share-<state>-<scheme>`: starting, failed, pairing,
// connected, received, alert) and its chooser (`share-chooser-<root|level|empty>-<scheme>`),
// over a server on 127.0.0.1 and a library home of their own.
void addShareFixtures(FixtureRegistry& fixtures);

}  // namespace quillo::app
