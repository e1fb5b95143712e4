#include "platform/foundation/Memory.h"

#include <malloc.h>

namespace quillo::foundation {

void returnLargeBlocksToTheSystem()
{
    // A fixed threshold also ends the library's raising of it after each
    // large free.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

}  // namespace quillo::foundation
