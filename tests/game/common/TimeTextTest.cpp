/*
 * Checks that TimeText writes a time in seconds as minutes, seconds and hundredths, two digits
 * each.
 */
#include "game/common/TimeText.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct TimeCase {
    float seconds;
    std::string_view text;
};
class TimeTextTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeTextTest, WritesMinutesSecondsHundredths)
{
    EXPECT_EQ(TimeText(GetParam().seconds), GetParam().text);
}

// Hundredths are cut off, not rounded: 59.999 gives 00:59:99, not 01:00:00. There is no hours
// field, so 3725 s is 62 minutes and 5 seconds.
INSTANTIATE_TEST_SUITE_P(Times, TimeTextTest, ::testing::Values(
    TimeCase{0.0f, "00:00:00"}, TimeCase{59.999f, "00:59:99"}, TimeCase{75.43f, "01:15:43"},
    TimeCase{3725.0f, "62:05:00"}, TimeCase{10.0f, "00:10:00"}));

} // namespace
