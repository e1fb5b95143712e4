#include "platform/foundation/Allocator.h"

#include <malloc.h>

namespace quillo::foundation {

void configureAllocator()
{
    ::mallopt(M_ARENA_MAX, 2);
}

void releaseFreedMemory() { ::malloc_trim(0); }

}  // namespace quillo::foundation
