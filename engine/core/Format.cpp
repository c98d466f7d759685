#include "engine/core/Format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace eng {
namespace {

// A float's shortest round-trip text in plain decimal notation, split into its parts.
struct Decimal {
    bool negative = false;
    std::string whole;    // at least one digit
    std::string fraction; // possibly empty, no trailing zeros
};

Decimal ShortestDecimal(float value)
{
    // The longest plain text of a float (the smallest subnormal) is about 55 characters.
    char buffer[96];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string_view text(buffer, error == std::errc{} ? static_cast<std::size_t>(end - buffer) : 0);
    Decimal result;
    if (!text.empty() && text.front() == '-') {
        result.negative = true;
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    result.whole = std::string(text.substr(0, point));
    if (point != std::string_view::npos) result.fraction = std::string(text.substr(point + 1));
    if (result.whole.empty()) result.whole = "0";
    return result;
}

std::string NonFiniteText(double value)
{
    if (std::isnan(value)) return "NaN";
    return value > 0.0 ? "Infinity" : "-Infinity";
}

} // namespace

namespace detail {

std::string GroupDigits(std::string_view digits)
{
    std::string out;
    if (!digits.empty() && digits.front() == '-') {
        out += '-';
        digits.remove_prefix(1);
    }
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

} // namespace detail

std::string FormatTime(float seconds)
{
    if (!std::isfinite(seconds) || !(seconds > 0.0f)) return "00:00:00";
    // Beyond this the whole seconds would no longer fit the counters below.
    constexpr float kLongest = 1e15f;
    // Worked in place, without the general Decimal: a race formats its clocks every frame.
    char buffer[96];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, seconds < kLongest ? seconds : kLongest, std::chars_format::fixed);
    const std::string_view text(buffer, error == std::errc{} ? static_cast<std::size_t>(end - buffer) : 0);
    const std::size_t point = text.find('.');
    const std::string_view digits = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);

    // Truncating the written digits rather than seconds × 100 keeps 75.43 at 43 hundredths
    // even though the float itself is a hair below or above .43.
    std::int64_t whole = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), whole);
    char out[48];
    char* at = out;
    const auto twoDigitsAtLeast = [&](std::int64_t value) {
        if (value < 10) *at++ = '0';
        at = std::to_chars(at, out + sizeof out, value).ptr;
    };
    twoDigitsAtLeast(whole / 60);
    *at++ = ':';
    twoDigitsAtLeast(whole % 60);
    *at++ = ':';
    *at++ = fraction.size() > 0 ? fraction[0] : '0';
    *at++ = fraction.size() > 1 ? fraction[1] : '0';
    return std::string(out, at);
}

std::string FormatN0(double value)
{
    if (!std::isfinite(value)) return NonFiniteText(value);
    const double rounded = std::round(value); // half away from zero, whatever the rounding mode
    if (rounded == 0.0) return "0";
    // An integral double written with no decimals is exact; 400 covers the largest double.
    char buffer[400];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 0);
    if (error != std::errc{}) return "0";
    return detail::GroupDigits(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

std::string FormatFixed2(float value)
{
    if (!std::isfinite(value)) return NonFiniteText(value);
    const Decimal text = ShortestDecimal(value);

    // All digits down to the hundredths, then round on the thousandths digit.
    std::string fraction = text.fraction + "000";
    std::string digits = text.whole + fraction.substr(0, 2);
    if (fraction[2] >= '5') {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0) digits.insert(digits.begin(), '1');
        else ++digits[i - 1];
    }

    const bool isZero = digits.find_first_not_of('0') == std::string::npos;
    std::string out = text.negative && !isZero ? "-" : "";
    out += digits.substr(0, digits.size() - 2);
    out += '.';
    out += digits.substr(digits.size() - 2);
    return out;
}

std::string FormatFloat(float value)
{
    if (!std::isfinite(value)) return NonFiniteText(value);
    if (value == 0.0f) return "0";
    const float magnitude = std::fabs(value);
    const auto format = magnitude >= 1e-5f && magnitude < 1e15f ? std::chars_format::fixed
                                                                 : std::chars_format::scientific;
    char buffer[96];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    if (error != std::errc{}) return "0";
    return std::string(buffer, end);
}

std::string FormatPadded(int value, int width)
{
    std::string digits = std::to_string(value);
    const bool negative = value < 0;
    const std::size_t count = digits.size() - (negative ? 1 : 0);
    if (width > 0 && count < static_cast<std::size_t>(width))
        digits.insert(std::size_t{negative ? 1u : 0u}, static_cast<std::size_t>(width) - count, '0');
    return digits;
}

std::string RemoveAll(std::string_view text, std::string_view part)
{
    if (part.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, from)) {
        out.append(text.substr(from, at - from));
        from = at + part.size();
    }
    out.append(text.substr(from));
    return out;
}

} // namespace eng
