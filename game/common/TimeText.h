#pragma once
#include <string>
#include <string_view>

/// Every lap, race and best time as shown and stored: "MM:SS:HH" (minutes uncapped, at least two
/// digits each), e.g. 75.43 s → "01:15:43". Negative and non-finite times read "00:00:00".
std::string TimeText(float seconds);

/// Shown in place of a best time on a track never raced.
inline constexpr std::string_view kNoBestTimeText = "--:--:--";
