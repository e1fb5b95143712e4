#include "platform/foundation/Memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>

namespace quillo::foundation {
namespace {

void* volatile block = nullptr;  // keeps the compiler from leaving the allocations out

// Freeing a 20 MiB block makes the C library keep later blocks below that
// size in the heap, where they stay resident after they are freed.
TEST(MemoryTest, LargeBlocksComeFromTheSystemEvenAfterALargerOneWasFreed)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator stands in for the C library's";
#endif
    returnLargeBlocksToTheSystem();
    block = std::malloc(20u << 20);
    std::free(block);
    const std::size_t mapped = mallinfo2().hblkhd;
    block = std::malloc(2u << 20);
    EXPECT_GE(mallinfo2().hblkhd, mapped + (2u << 20));
    std::free(block);
    EXPECT_EQ(mallinfo2().hblkhd, mapped);
}

}  // namespace
}  // namespace quillo::foundation
