#pragma once

#include "quillo/app/ScreenshotFixtures.h"

namespace quillo::app {

// The document editor screen (`editor-<state>-<scheme>`, component
// Quillo.EditorScreen.DocumentEditorScreenView): placeholder, pages, zoom,
// immersive, dialog, rename, status, error, overlay, more and delete, over a
// library home of its own.
void addEditorFixtures(FixtureRegistry& fixtures);

}  // namespace quillo::app
