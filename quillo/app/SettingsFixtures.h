#pragma once

#include "quillo/app/ScreenshotFixtures.h"

namespace quillo::app {

// The Me tab (component Quillo.Settings.SettingsScreen) empty and with
// stamps, its sheets, the record screen (Quillo.Settings.RecordScreen) with
// its method sheet and preview, and the stamp banner (Quillo.Record.StampBanner),
// light and dark.
void addSettingsFixtures(FixtureRegistry& fixtures);

}  // namespace quillo::app
