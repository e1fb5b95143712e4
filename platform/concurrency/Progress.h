#pragma once

#include <functional>

namespace quillo::concurrency {

// An optional handler that takes one fraction from 0 to 1. Services call it
// synchronously on their own executor; a model that shows it hops to main.
using ProgressHandler = std::function<void(double)>;

inline void report(const ProgressHandler& progress, double fraction)
{
    if (progress)
        progress(fraction < 0 ? 0 : (fraction > 1 ? 1 : fraction));
}

}  // namespace quillo::concurrency
