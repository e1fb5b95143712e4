#pragma once

#include "quillo/app/ScreenshotFixtures.h"

namespace quillo::app {

// The editor's bottom bars, sheets, page grid, overlays and add-pages camera
// (`editorbar-<state>-<scheme>`, component Quillo.EditorScreen.DocumentEditorScreenView):
// markup, numbering, text editing, page text, forms, the inspector per kind,
// paper size, items, history, grid, the scrubber held, hint and the camera running and
// denied, over the editor fixtures' home.
void addEditorBarFixtures(FixtureRegistry& fixtures);

}  // namespace quillo::app
