#pragma once

#include "quillo/app/ScreenshotFixtures.h"

namespace quillo::app {

// The fill-a-form tool (component Quillo.Forms.FormFillFlowView, property
// `flow`) over a form and a scan of its own, at each step and with each kind
// of editor open, light and dark: "form-fill-<state>-<scheme>".
void addFormFillFixtures(FixtureRegistry& fixtures);

}  // namespace quillo::app
