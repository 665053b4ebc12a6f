/*
 * Checks the random generator against fixed values for one seed, then checks its ranges and the
 * saving of its state. The generator is shared, so each test seeds it first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "engine/core/Random.h"

using namespace engine;

TEST(Random, FirstValuesForSeedFortyTwoArePinned) {
    // These pin the documented algorithm: a change here changes every generated map.
    Random::Seed(42);
    // Values in braces are evaluated from left to right, so the array holds the draws in order.
    const uint32_t first[] = {Random::NextUInt(), Random::NextUInt(), Random::NextUInt(), Random::NextUInt()};
    Random::Seed(42);
    EXPECT_EQ(Random::NextUInt(), first[0]);
    Random::Seed(42);
    std::vector<uint32_t> seen(first, first + 4);
    EXPECT_EQ(seen, (std::vector<uint32_t>{2837322924u, 544945897u, 479756282u, 3500138142u}));
    Random::Seed(42);
    EXPECT_FLOAT_EQ(Random::Unit(), 0.660615742f);
    EXPECT_EQ(Random::Between(0, 100), 12);
}

TEST(Random, RangesStayInsideTheirBounds) {
    Random::Seed(7);
    std::set<int> ints;
    for (int i = 0; i < 2000; ++i) {
        // The upper bound is left out, which leaves 7 values, -3 to 3.
        const int v = Random::Between(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);
        ints.insert(v);
        const float f = Random::Unit();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_EQ(ints.size(), 7u);  // every value turns up
    EXPECT_EQ(Random::Between(5, 5), 5);
    EXPECT_EQ(Random::Between(5, 2), 5);
    const int big = Random::Between(INT32_MIN, INT32_MAX);
    EXPECT_LT(big, INT32_MAX);
    // Putting the state back replays the next value exactly, hence the comparison without
    // tolerance.
    const auto state = Random::GetState();
    const float a = Random::Unit();
    Random::SetState(state);
    EXPECT_EQ(Random::Unit(), a);
}
