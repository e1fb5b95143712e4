/*
 * Adjusts glibc's process-wide malloc settings and trims freed heap on request.
 */
#include "platform/foundation/Allocator.h"

#include <malloc.h>

namespace quillo::foundation {

void configureAllocator()
{
    ::mallopt(M_ARENA_MAX, 2);
}

void configureBatchAllocator()
{
    // The arena limit applies to batch programs too.
    configureAllocator();
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    ::mallopt(M_TOP_PAD, 1 << 20);
}

void releaseFreedMemory() { ::malloc_trim(0); }

}  // namespace quillo::foundation
