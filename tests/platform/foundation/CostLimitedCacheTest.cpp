/*
 * Pins how the cache keeps the summed cost of its entries within a limit, by dropping old entries
 * and refusing an oversized one. Both tests use a limit of 100, so the totals can be followed by
 * hand.
 */
#include "platform/foundation/CostLimitedCache.h"

#include <gtest/gtest.h>

#include <string>

using quillo::foundation::CostLimitedCache;

namespace {

TEST(CostLimitedCacheTest, StaysWithinItsCostByDroppingTheLeastRecentlyUsed)
{
    CostLimitedCache<std::string, int> cache(100);
    cache.insert("a", 1, 40);
    cache.insert("b", 2, 40);
    ASSERT_EQ(cache.find("a"), 1);  // a is now more recent than b
    // Three entries of 40 make 120, over the limit of 100, so one has to go and 80 remains.
    cache.insert("c", 3, 40);
    EXPECT_EQ(cache.totalCost(), 80);
    EXPECT_FALSE(cache.contains("b")) << "the least recently used goes first";
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_TRUE(cache.contains("c"));

    cache.insert("d", 4, 100);  // exactly the limit: everything else goes
    EXPECT_EQ(cache.totalCost(), 100);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.find("d"), 4);
}

TEST(CostLimitedCacheTest, ReplacingErasingAndClearingKeepTheTotalRight)
{
    CostLimitedCache<std::string, int> cache(100);
    cache.insert("a", 1, 30);
    // Replacing must take out the old cost of 30 before adding 50; counting both would give 80.
    cache.insert("a", 2, 50);
    EXPECT_EQ(cache.totalCost(), 50);
    EXPECT_EQ(cache.find("a"), 2);
    cache.insert("big", 9, 101);
    EXPECT_FALSE(cache.contains("big")) << "an entry over the whole limit is not kept";
    EXPECT_TRUE(cache.contains("a")) << "and pushes nothing out";
    cache.erase("a");
    cache.erase("never there");
    EXPECT_EQ(cache.totalCost(), 0);
    cache.insert("x", 1, 10);
    cache.clear();
    EXPECT_EQ(cache.totalCost(), 0);
    EXPECT_EQ(cache.find("x"), std::nullopt);
}

}  // namespace
