#include "platform/foundation/Allocator.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <vector>

namespace quillo::foundation {
namespace {

// What the C allocator does with one document page's worth of passing
// buffers: 24 blocks of 96 KiB, each below the size that gets a mapping of
// its own, then a 4 MiB block, which a batch program keeps in its heap.
// Measured in a process of its own (a death test re-runs this program), so
// that no earlier test has moved glibc's thresholds.
struct Setting {
    const char* name;
    void (*configure)();
    bool keepsFreedTop;      // the heap stays as large after the page's blocks are freed
    bool mapsLargeBlocks;    // a 4 MiB block is a mapping of its own
};

constexpr int kKeptTop = 1 << 0;
constexpr int kMappedLarge = 1 << 1;

int behaviour(void (*configure)())
{
    configure();
    std::vector<void*> blocks;
    for (int i = 0; i < 24; ++i)
        blocks.push_back(std::malloc(96 << 10));
    const auto grown = mallinfo2().arena;
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        std::free(*it);
    const bool kept = mallinfo2().arena >= grown;

    const auto mappedBefore = mallinfo2().hblks;
    void* large = std::malloc(4 << 20);
    const bool mapped = mallinfo2().hblks > mappedBefore;
    std::free(large);
    return (kept ? kKeptTop : 0) | (mapped ? kMappedLarge : 0);
}

TEST(AllocatorTest, aBatchProgramKeepsItsHeapBetweenPagesAndTheAppGivesItBack)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator stands in for glibc's";
#endif
    const Setting settings[] = {
        {"batch", configureBatchAllocator, true, false},
        {"app", configureAllocator, false, true},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.name);
        const int expected = (setting.keepsFreedTop ? kKeptTop : 0) | (setting.mapsLargeBlocks ? kMappedLarge : 0);
        EXPECT_EXIT(std::_Exit(behaviour(setting.configure)), ::testing::ExitedWithCode(expected), "");
    }
}

}  // namespace
}  // namespace quillo::foundation
