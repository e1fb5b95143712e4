#pragma once

#include "quillo/app/ScreenshotFixtures.h"

namespace quillo::app {

// The document viewer (component Quillo.Viewer.DocumentViewerScreen) over a
// library home of its own: "viewer-readable", "viewer-unreadable",
// "viewer-extracting", "viewer-text", "viewer-notext", "viewer-failed",
// "viewer-rename", "viewer-delete" and "viewer-more" (the more-sheet over
// it); and the PDF preview (Quillo.Viewer.PDFPreviewScreen) "preview-pdf"
// and "preview-damaged"; each with "-light" or "-dark".
void addViewerFixtures(FixtureRegistry& fixtures);

}  // namespace quillo::app
