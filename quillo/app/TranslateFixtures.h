#pragma once

#include "quillo/app/ScreenshotFixtures.h"

namespace quillo::app {

// The live translation's language sheet and overlay (English and Arabic
// targets), light and dark.
void addTranslateFixtures(FixtureRegistry& fixtures);

}  // namespace quillo::app
