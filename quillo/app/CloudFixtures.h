#pragma once

#include "quillo/app/ScreenshotFixtures.h"

namespace quillo::app {

// The office conversion flow in each step (component
// Quillo.Cloud.WordFlowView) and the Tools tab with the remote banner, light
// and dark.
void addCloudFixtures(FixtureRegistry& fixtures);

}  // namespace quillo::app
