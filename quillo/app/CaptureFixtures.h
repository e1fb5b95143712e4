#pragma once

#include "quillo/app/ScreenshotFixtures.h"

namespace quillo::storage {
class DocumentStore;
}

namespace quillo::app {

// A library home of the screenshot's own (QUILLO_HOME moves there on first
// use), with a store the capture screens can save into.
storage::DocumentStore& fixtureStore();
// New themes draw in "light" or "dark".
void useFixtureStyle(const char* scheme);

// The capture screens over pages drawn by code: the review (one and three
// pages, comparing, busy, the text sheet, the results), the crop screen with
// its loupe, the card sheet, the code sheet of every kind and the router's
// stages; each light and dark.
void addCaptureFixtures(FixtureRegistry& fixtures);

}  // namespace quillo::app
