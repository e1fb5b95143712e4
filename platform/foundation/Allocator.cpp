#include "platform/foundation/Allocator.h"

#include <malloc.h>

namespace quillo::foundation {

void configureAllocator()
{
    ::mallopt(M_ARENA_MAX, 2);
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

}  // namespace quillo::foundation
