#pragma once

#include "quillo/design/ErrorText.h"

namespace quillo::flows {

// The one failure of the compress flow itself: nothing came out smaller.
enum class CompressError { noSaving };
design::ErrorTexts errorTexts(CompressError error);

}  // namespace quillo::flows
