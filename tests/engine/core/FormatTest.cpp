/*
 * Pins the exact text the number and time formatters produce, mostly through tables of value and
 * expected text. Two loops go wider: one checks each hundredth of a second in a range of race
 * times, the other reads back floats spread over the exponents. The last test switches the global
 * locale to show that the output does not follow it.
 */
#include "engine/core/Format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>
#include <string>
#include <string_view>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct TimeCase { float seconds; std::string_view text; };
class FormatTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(FormatTimeTest, WritesMinutesSecondsHundredths)
{
    EXPECT_EQ(eng::FormatTime(GetParam().seconds), GetParam().text);
}

// Time is cut, not rounded: 59.999 stays at 99 hundredths instead of becoming a full minute. Yet
// 0.29f, which is stored slightly below 0.29, must still show 29, so cutting its binary value
// would be wrong. Minutes are never carried into hours, so 3725 s is 62:05:00.
INSTANTIATE_TEST_SUITE_P(Times, FormatTimeTest, ::testing::Values(
    TimeCase{0.0f, "00:00:00"}, TimeCase{75.43f, "01:15:43"}, TimeCase{3725.0f, "62:05:00"},
    TimeCase{59.999f, "00:59:99"}, TimeCase{0.29f, "00:00:29"}, TimeCase{0.07f, "00:00:07"},
    TimeCase{61.1f, "01:01:10"}, TimeCase{1.005f, "00:01:00"}, TimeCase{5999.99f, "99:59:99"},
    TimeCase{6000.0f, "100:00:00"}, TimeCase{0.004f, "00:00:00"},
    // Countdowns can end a hair below zero; they read as zero, as does garbage.
    TimeCase{-0.01f, "00:00:00"}, TimeCase{-75.0f, "00:00:00"}, TimeCase{-0.0f, "00:00:00"},
    TimeCase{kNaN, "00:00:00"}, TimeCase{kInf, "00:00:00"}, TimeCase{-kInf, "00:00:00"},
    TimeCase{1e20f, "16666666449851:44:00"})); // capped at the float nearest 1e15 s

// Every hundredth of the first 20 minutes, as a race timer would hold it, reads back its own
// digits: no x.x3 turning into x.x2 through binary rounding.
TEST(FormatTimeTest, EveryHundredthReadsBackItsDigits)
{
    for (int hundredths = 0; hundredths < 120000; ++hundredths) {
        const float seconds = static_cast<float>(hundredths) / 100.0f;
        char expected[16];
        // The expected text comes from integers alone, free of float rounding. For 7543: 7543 /
        // 6000 = 1 minute, 75 % 60 = 15 seconds and 7543 % 100 = 43, giving 01:15:43.
        std::snprintf(expected, sizeof expected, "%02d:%02d:%02d", hundredths / 6000, hundredths / 100 % 60,
                      hundredths % 100);
        ASSERT_EQ(eng::FormatTime(seconds), expected) << seconds;
    }
}

struct NumberCase { double value; std::string_view text; };
class FormatN0Test : public ::testing::TestWithParam<NumberCase> {};

TEST_P(FormatN0Test, GroupsThousandsAndRoundsHalfAwayFromZero)
{
    EXPECT_EQ(eng::FormatN0(GetParam().value), GetParam().text);
}

// Halves go away from zero on both sides, 2.5 to 3 and -2.5 to -3, and a negative number that
// rounds to zero loses its sign. 1e21 is beyond the range of a 64-bit integer, so the digits
// cannot come from a cast to one.
INSTANTIATE_TEST_SUITE_P(Numbers, FormatN0Test, ::testing::Values(
    NumberCase{1234567.5, "1,234,568"}, NumberCase{-1234.0, "-1,234"}, NumberCase{0.0, "0"},
    NumberCase{999.0, "999"}, NumberCase{1000.0, "1,000"}, NumberCase{-999999.0, "-999,999"},
    NumberCase{2.5, "3"}, NumberCase{-2.5, "-3"}, NumberCase{0.5, "1"}, NumberCase{-0.4, "0"},
    NumberCase{12345.49, "12,345"}, NumberCase{123456789012.0, "123,456,789,012"},
    NumberCase{1e21, "1,000,000,000,000,000,000,000"}, NumberCase{std::nan(""), "NaN"},
    NumberCase{-std::numeric_limits<double>::infinity(), "-Infinity"}));

// Integers must not pass through a double, which would turn the largest 64-bit value into one
// ending in 616. The smallest signed value has no positive counterpart in its type, so simply
// negating it would overflow.
TEST(FormatN0Test, IntegersGroupExactly)
{
    EXPECT_EQ(eng::FormatN0(100), "100");
    EXPECT_EQ(eng::FormatN0(1234567), "1,234,567");
    EXPECT_EQ(eng::FormatN0(-12345), "-12,345");
    EXPECT_EQ(eng::FormatN0(std::numeric_limits<std::int64_t>::min()), "-9,223,372,036,854,775,808");
    EXPECT_EQ(eng::FormatN0(std::numeric_limits<std::uint64_t>::max()), "18,446,744,073,709,551,615");
}

// Shared by the two-decimal tests and the shortest-text tests below.
struct FloatCase { float value; std::string_view text; };
class FormatFixed2Test : public ::testing::TestWithParam<FloatCase> {};

// Rounding works on the number as it is written in decimal, not on its binary value: 2.675f is
// stored as about 2.67499995, which would round to 2.67, but the text expected is 2.68.
TEST_P(FormatFixed2Test, RoundsTheWrittenValueToTwoDecimals)
{
    EXPECT_EQ(eng::FormatFixed2(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Numbers, FormatFixed2Test, ::testing::Values(
    FloatCase{3.14159f, "3.14"}, FloatCase{-0.005f, "-0.01"}, FloatCase{0.005f, "0.01"},
    FloatCase{2.675f, "2.68"}, FloatCase{1.005f, "1.01"}, FloatCase{0.004f, "0.00"},
    FloatCase{-0.004f, "0.00"}, FloatCase{9.995f, "10.00"}, FloatCase{99.999f, "100.00"},
    FloatCase{0.0f, "0.00"}, FloatCase{-0.0f, "0.00"}, FloatCase{1.5f, "1.50"}, FloatCase{7.0f, "7.00"},
    FloatCase{123.456f, "123.46"}, FloatCase{-1.234f, "-1.23"}, FloatCase{1e10f, "10000000000.00"},
    FloatCase{1e-30f, "0.00"}, FloatCase{kNaN, "NaN"}, FloatCase{kInf, "Infinity"}));

class FormatFloatTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FormatFloatTest, WritesTheShortestTextThatReadsBack)
{
    EXPECT_EQ(eng::FormatFloat(GetParam().value), GetParam().text);
}

// Whole numbers get no decimal point, negative zero loses its sign, and very large or very small
// values switch to an exponent of at least two digits.
INSTANTIATE_TEST_SUITE_P(Numbers, FormatFloatTest, ::testing::Values(
    FloatCase{87.6f, "87.6"}, FloatCase{0.0f, "0"}, FloatCase{-0.0f, "0"}, FloatCase{100.0f, "100"},
    FloatCase{0.1f, "0.1"}, FloatCase{-3.25f, "-3.25"}, FloatCase{1e6f, "1000000"},
    FloatCase{16777216.0f, "16777216"}, FloatCase{0.00012f, "0.00012"}, FloatCase{1.5e-6f, "1.5e-06"},
    FloatCase{1e20f, "1e+20"}, FloatCase{kNaN, "NaN"}, FloatCase{-kInf, "-Infinity"}));

TEST(FormatFloatTest, EveryTextReadsBackAsTheSameFloat)
{
    // A spread of bit patterns across all exponents, both signs.
    for (std::uint32_t bits = 1; bits < 0xFF000000u; bits += 0x00F0F0F1u) {
        float value;
        // Copying the bytes is the defined way to view an integer's bits as a float. The loop's
        // limit plus its step still fits in 32 bits, so the counter cannot wrap round and run
        // forever.
        std::memcpy(&value, &bits, sizeof value);
        // Infinities and NaNs are left out; their fixed words are covered by the table above.
        if (!std::isfinite(value)) continue;
        const std::string text = eng::FormatFloat(value);
        float back = 0.0f;
        // from_chars ignores the locale, so the reading side cannot hide a formatting mistake.
        const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(result.ec, std::errc{}) << text;
        // The whole text must be consumed; otherwise a readable start followed by stray characters
        // would pass.
        ASSERT_EQ(result.ptr, text.data() + text.size()) << text;
        ASSERT_EQ(back, value) << text;
    }
}

struct PaddedCase { int value; int width; std::string_view text; };
class FormatPaddedTest : public ::testing::TestWithParam<PaddedCase> {};

// The width counts digits and not the sign, so -7 at width 3 becomes -007, four characters long.
TEST_P(FormatPaddedTest, PadsWithZerosAfterTheSign)
{
    EXPECT_EQ(eng::FormatPadded(GetParam().value, GetParam().width), GetParam().text);
}

// A number longer than the width is written in full, and a zero or negative width adds no padding.
// The smallest int is here because its magnitude does not fit in an int.
INSTANTIATE_TEST_SUITE_P(Numbers, FormatPaddedTest, ::testing::Values(
    PaddedCase{7, 3, "007"}, PaddedCase{0, 3, "000"}, PaddedCase{11, 3, "011"}, PaddedCase{1234, 3, "1234"},
    PaddedCase{-7, 3, "-007"}, PaddedCase{5, 0, "5"}, PaddedCase{5, -2, "5"},
    PaddedCase{std::numeric_limits<int>::min(), 3, "-2147483648"}));

struct RemoveCase { std::string_view text, part, result; };
class RemoveAllTest : public ::testing::TestWithParam<RemoveCase> {};

// Text that only comes together through a removal is kept: taking the inner match out of
// ((Clone)Clone) leaves (Clone), which is not searched again.
TEST_P(RemoveAllTest, RemovesEveryOccurrenceInOnePass)
{
    EXPECT_EQ(eng::RemoveAll(GetParam().text, GetParam().part), GetParam().result);
}

// An empty part must leave the text unchanged, though it would match at each position. Matches do
// not overlap, so aaa without aa leaves one a, and case matters.
INSTANTIATE_TEST_SUITE_P(Texts, RemoveAllTest, ::testing::Values(
    RemoveCase{"Car(Clone)", "(Clone)", "Car"}, RemoveCase{"Car(Clone)(Clone)", "(Clone)", "Car"},
    RemoveCase{"(Clone)Car (Clone) 2", "(Clone)", "Car  2"}, RemoveCase{"Car", "(Clone)", "Car"},
    RemoveCase{"Car", "", "Car"}, RemoveCase{"", "(Clone)", ""}, RemoveCase{"aaa", "aa", "a"},
    RemoveCase{"((Clone)Clone)", "(Clone)", "(Clone)"}, RemoveCase{"(clone)", "(Clone)", "(clone)"}));

// Decimal comma and '.' grouping, as a German desktop would set them.
struct GermanPunctuation : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with the value 3, not the digit: it asks for groups of three.
    std::string do_grouping() const override { return "\3"; }
};

TEST(FormatLocaleTest, GlobalLocaleChangesNothing)
{
    // The new locale owns the facet and deletes it when its last user is gone, so there is no
    // delete here. The call returns the locale that was in force, which is needed to put it back.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new GermanPunctuation));
    // The texts are made first and checked only after the old locale is back, so a failed check
    // neither prints under the changed locale nor leaves it set for later tests.
    const std::string n0 = eng::FormatN0(1234567.0);
    const std::string fixed = eng::FormatFixed2(3.14159f);
    const std::string shortest = eng::FormatFloat(87.6f);
    const std::string time = eng::FormatTime(75.43f);
    std::locale::global(previous);
    EXPECT_EQ(n0, "1,234,567");
    EXPECT_EQ(fixed, "3.14");
    EXPECT_EQ(shortest, "87.6");
    EXPECT_EQ(time, "01:15:43");
}

} // namespace
