#pragma once
#include <concepts>
#include <string>
#include <string_view>

// Text for numbers shown to the player. None of it reads the C++ global locale: digits are
// ASCII, the decimal point is '.', the group separator is ','.
namespace eng {

/// "MM:SS:HH": whole minutes (at least two digits, never capped), seconds and hundredths.
/// Hundredths are truncated from the time as written (its shortest float text), so 75.43
/// reads "01:15:43" and 59.999 reads "00:59:99". Negative and non-finite times read
/// "00:00:00"; times beyond 1e15 s read as 1e15 s.
std::string FormatTime(float seconds);

/// Whole number with ',' every three digits, rounded half away from zero: 1234567.5 →
/// "1,234,568", -1234 → "-1,234". A value rounding to zero reads "0"; NaN reads "NaN",
/// infinities "Infinity" and "-Infinity".
std::string FormatN0(double value);

namespace detail {
// Inserts ',' every three digits into an optionally signed run of digits.
std::string GroupDigits(std::string_view digits);
} // namespace detail

/// The same grouping for integers, exact for every value of the type.
std::string FormatN0(std::integral auto value) { return detail::GroupDigits(std::to_string(value)); }

/// Two decimals, rounding the value as written (its shortest float text) half away from zero:
/// 2.675 → "2.68", -0.005 → "-0.01". A value rounding to zero reads "0.00", never "-0.00".
std::string FormatFixed2(float value);

/// The shortest text that reads back as the same float, without trailing zeros: 87.6 → "87.6",
/// 100 → "100". Plain decimals for magnitudes from 1e-5 up to 1e15, "1e+20" style outside;
/// -0 reads "0".
std::string FormatFloat(float value);

/// value with at least `width` digits, zero-padded after any sign: (7, 3) → "007", (-7, 3) → "-007".
std::string FormatPadded(int value, int width);

/// text with every occurrence of `part` removed in one left-to-right pass; text itself when
/// `part` is empty.
std::string RemoveAll(std::string_view text, std::string_view part);

} // namespace eng
