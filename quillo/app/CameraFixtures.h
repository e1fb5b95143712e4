#pragma once

#include "quillo/app/ScreenshotFixtures.h"

namespace quillo::app {

// The camera screen over the synthetic camera on a clock of its own, played
// frame by frame until the scene is set: a page outlined in scan mode, the
// passport guide, a short (compact) screen, the capture settings, the error
// banner and a shot being processed; each light and dark.
void addCameraFixtures(FixtureRegistry& fixtures);

}  // namespace quillo::app
