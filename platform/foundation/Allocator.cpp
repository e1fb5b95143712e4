#include "platform/foundation/Allocator.h"

#include <malloc.h>

namespace quillo::foundation {

void configureAllocator()
{
    ::mallopt(M_ARENA_MAX, 2);
}

}  // namespace quillo::foundation
