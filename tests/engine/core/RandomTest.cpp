/*
 * Checks that the generator repeats its sequence for a given seed and keeps to its ranges. Integer
 * ranges leave out the upper bound, while float ranges may reach it. The seeds are fixed, so
 * repeated runs draw the same numbers.
 */
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <set>

TEST(RandomTest, SameSeedSameSequenceOtherSeedOther)
{
    eng::Random a(7), b(7), c(8);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const auto va = a.NextU32();
        EXPECT_EQ(va, b.NextU32());
        differs |= va != c.NextU32();
    }
    EXPECT_TRUE(differs);
}

TEST(RandomTest, IntegerRangeExcludesUpperBoundAndEmptyRangeGivesLower)
{
    eng::Random random(3);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = random.Range(1, 5);
        ASSERT_GE(v, 1);
        ASSERT_LT(v, 5);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(random.Range(1, 1), 1);
    // A reversed range counts as empty and gives its first argument.
    EXPECT_EQ(random.Range(4, 2), 4);
    EXPECT_EQ(random.Range(-3, -2), -3);
}

TEST(RandomTest, FloatRangeStaysInsideBothEnds)
{
    eng::Random random(11);
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 5000; ++i) {
        const float v = random.Range(0.9f, 1.0f);
        ASSERT_GE(v, 0.9f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // Some draws must come within a tenth of the range's width of either end.
    EXPECT_LT(lo, 0.91f);
    EXPECT_GT(hi, 0.99f);
    EXPECT_EQ(random.Range(2.5f, 2.5f), 2.5f);
}
