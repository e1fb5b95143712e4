#pragma once

#include "quillo/app/ScreenshotFixtures.h"

namespace quillo::app {

// The full-screen search (component Quillo.Library.SearchScreen) and the
// Files tab searching (Quillo.Library.LibraryFolderPage), light and dark:
// "search-idle", "search-idle-reading", "search-results", "search-nomatch",
// "search-nomatch-reading", "search-files", "library-search",
// "library-search-empty" and "library-search-empty-reading", each with
// "-light" or "-dark".
void addSearchFixtures(FixtureRegistry& fixtures);

}  // namespace quillo::app
