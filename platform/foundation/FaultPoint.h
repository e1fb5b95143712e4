#pragma once

#include <string_view>

namespace quillo::foundation {

// A named step of a multi-step write at which a crash test can stop the
// process dead, as kill -9 or a power cut would: when the environment
// variable QUILLO_FAULT_POINT names this step, the process ends at once with
// _exit(kFaultPointExitCode), running no destructor and flushing nothing.
// Costs one environment lookup when not armed.
inline constexpr int kFaultPointExitCode = 86;
void faultPoint(std::string_view step);

}  // namespace quillo::foundation
