#pragma once

#include "quillo/app/ScreenshotFixtures.h"

namespace quillo::app {

// The capture screens over pages drawn by code: the review (one and three
// pages, comparing, busy, the text sheet, the results), the crop screen with
// its loupe, the card sheet, the code sheet of every kind and the router's
// stages; each light and dark.
void addCaptureFixtures(FixtureRegistry& fixtures);

}  // namespace quillo::app
