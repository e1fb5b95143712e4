#pragma once

#include "quillo/app/ScreenshotFixtures.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace quillo::app {

// The single-screen tools (components Quillo.Flows.<Tool>View, property
// `model`) over a small library of their own, each in the states worth a
// look, light and dark: "tool-<tool>-<state>-<scheme>".
void addToolFixtures(FixtureRegistry& fixtures);

// Runs the main executor's jobs until `done` holds (or a minute passed).
void settleUntil(const std::function<bool()>& done);

// A signature written in ink as PNG, in one of two variants (0 or 1).
std::vector<std::uint8_t> fixtureSignature(int variant);

}  // namespace quillo::app
