#include "engine/math/Noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

TEST(PerlinNoiseTest, StaysInUnitRangeAndSpreadsAcrossIt)
{
    float lowest = 1.0f, highest = 0.0f;
    int low = 0, high = 0;
    for (int i = 0; i < 200; ++i) {
        for (int j = 0; j < 200; ++j) {
            const float n = eng::PerlinNoise(i * 0.173f - 17.0f, j * 0.191f - 5.0f);
            ASSERT_GE(n, 0.0f);
            ASSERT_LE(n, 1.0f);
            lowest = std::min(lowest, n);
            highest = std::max(highest, n);
            low += n < 0.3f;
            high += n > 0.7f;
        }
    }
    EXPECT_LT(lowest, 0.15f);
    EXPECT_GT(highest, 0.85f);
    // Neither half dominates.
    EXPECT_GT(low, 2000);
    EXPECT_GT(high, 2000);
}

// Steps of 1e-3 stay within a small bound, across cell edges and the table's wrap as well.
TEST(PerlinNoiseTest, NeighbouringSamplesAreClose)
{
    const float step = 1e-3f;
    for (const float x0 : {-256.5f, -1.5f, 0.0f, 3.7f, 254.5f, 1000.2f}) {
        for (int i = 0; i < 3000; ++i) {
            const float x = x0 + i * step;
            const float y = 0.37f + i * step * 0.5f;
            ASSERT_LT(std::fabs(eng::PerlinNoise(x + step, y) - eng::PerlinNoise(x, y)), 0.01f) << x;
            ASSERT_LT(std::fabs(eng::PerlinNoise(x, y + step) - eng::PerlinNoise(x, y)), 0.01f) << x;
        }
    }
}

TEST(PerlinNoiseTest, EachRowWandersOnItsOwn)
{
    // A caller sampling (time × rate, seed) must still see movement on whole-number rows.
    float lowest = 1.0f, highest = 0.0f;
    int differing = 0;
    for (int i = 0; i < 500; ++i) {
        const float x = i * 0.1f;
        const float n = eng::PerlinNoise(x, 3.0f);
        lowest = std::min(lowest, n);
        highest = std::max(highest, n);
        differing += std::fabs(n - eng::PerlinNoise(x, 17.0f)) > 0.05f;
    }
    EXPECT_GT(highest - lowest, 0.4f);
    EXPECT_GT(differing, 250);
}

TEST(PerlinNoiseTest, FixedValuesSoReplaysMatchEverywhere)
{
    // Pinned so that a change to the table or the gradients, which would change every computer
    // driver's wander, shows up here first.
    EXPECT_NEAR(eng::PerlinNoise(0.3f, 0.7f), 0.3087036f, 1e-6f);
    EXPECT_NEAR(eng::PerlinNoise(12.25f, -3.5f), 0.1379395f, 1e-6f);
    EXPECT_NEAR(eng::PerlinNoise(-100.1f, 55.55f), 0.4415328f, 1e-6f);
    EXPECT_EQ(eng::PerlinNoise(4.0f, -9.0f), 0.5f);
    EXPECT_EQ(eng::PerlinNoise(std::numeric_limits<float>::quiet_NaN(), 1.0f), 0.5f);
    EXPECT_EQ(eng::PerlinNoise(1.0f, std::numeric_limits<float>::infinity()), 0.5f);
    const float huge = eng::PerlinNoise(3e9f, -7e12f);
    EXPECT_TRUE(huge >= 0.0f && huge <= 1.0f);
}

} // namespace
