#pragma once

#include "quillo/app/ScreenshotFixtures.h"

namespace quillo::storage {
class DocumentStore;
}

namespace quillo::app {

// The document editor screen (`editor-<state>-<scheme>`, component
// Quillo.EditorScreen.DocumentEditorScreenView): placeholder, pages, zoom,
// immersive, dialog, rename, status, error, overlay, more and delete, over a
// library home of its own.
void addEditorFixtures(FixtureRegistry& fixtures);

// The editor fixtures' own home: the fixture library, "Tenancy terms.pdf"
// (three pages of text) and "Broken scan.pdf" (no PDF at all).
storage::DocumentStore& editorFixtureStore();

}  // namespace quillo::app
