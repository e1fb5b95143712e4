/*
 * Ends the process at the step named in the environment; other steps pass through unchanged.
 */
#include "platform/foundation/FaultPoint.h"

#include <cstdlib>

#include <unistd.h>

namespace quillo::foundation {

void faultPoint(std::string_view step)
{
    const char* armed = std::getenv("QUILLO_FAULT_POINT");
    if (armed && step == armed)
        ::_exit(kFaultPointExitCode);
}

}  // namespace quillo::foundation
