#include "engine/audio/FilterGains.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using eng::FilterGains;

struct GainsCase {
    const char* name;
    FilterGains gains;
    float low;    // expected gain at 250 Hz
    float high;   // expected gain at 5000 Hz
};
void PrintTo(const GainsCase& c, std::ostream* os) { *os << c.name; }

class FilterGainsTest : public ::testing::TestWithParam<GainsCase> {};

TEST_P(FilterGainsTest, ACutoffBecomesTheResponseAtEachShelf)
{
    const GainsCase& c = GetParam();
    EXPECT_FLOAT_EQ(c.gains.gain, 1.0f);
    EXPECT_NEAR(c.gains.gainLow, c.low, 0.005f);
    EXPECT_NEAR(c.gains.gainHigh, c.high, 0.005f);
}

INSTANTIATE_TEST_SUITE_P(Filters, FilterGainsTest, ::testing::Values(
    // The engine's off-throttle muffle: lows untouched, highs down to about 0.41.
    GainsCase{"LowPass3000", FilterGains::LowPass(3000.0f, 1.0f), 1.0f, 0.412f},
    // The turbo's whistle: everything below the cutoff nearly gone, the resonance adds nothing above 1.
    GainsCase{"HighPass10000Q10", FilterGains::HighPass(10000.0f, 10.0f), 0.000625f, 0.332f},
    GainsCase{"LowPassAboveHearing", FilterGains::LowPass(22000.0f, 1.0f), 1.0f, 1.0f},
    GainsCase{"HighPassInTheBass", FilterGains::HighPass(20.0f, 1.0f), 1.0f, 1.0f},
    GainsCase{"NonFiniteCutoffPassesAll", FilterGains::LowPass(std::numeric_limits<float>::quiet_NaN(), 1.0f), 1.0f, 1.0f},
    GainsCase{"BothInSeries", FilterGains::LowPass(3000.0f, 1.0f).Then(FilterGains::HighPass(10000.0f, 10.0f)),
              0.000625f, 0.412f * 0.332f}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
