#pragma once

#include "quillo/app/ScreenshotFixtures.h"

namespace quillo::app {

// The single-screen tools (components Quillo.Flows.<Tool>View, property
// `model`) over a small library of their own, each in the states worth a
// look, light and dark: "tool-<tool>-<state>-<scheme>".
void addToolFixtures(FixtureRegistry& fixtures);

}  // namespace quillo::app
