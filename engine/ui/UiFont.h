#pragma once
#include "engine/core/Fields.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace eng {

/// The faces the UI draws with: a clean sans for text (regular and bold), a bold display face
/// for big numbers, and an icon font.
enum class FontFace : std::int32_t { Sans = 0, SansBold = 1, Display = 2, Icons = 3 };
inline constexpr int kFontFaceCount = 4;
template <>
struct EnumNames<FontFace> {
    static constexpr std::array<std::string_view, 4> names{"Sans", "SansBold", "Display", "Icons"};
};

enum class TextAlign : std::int32_t {
    UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};
template <>
struct EnumNames<TextAlign> {
    static constexpr std::array<std::string_view, 9> names{"UpperLeft", "UpperCenter", "UpperRight",
                                                           "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                           "LowerLeft", "LowerCenter", "LowerRight"};
};

enum class TextEffect : std::int32_t { None = 0, Shadow = 1, Outline = 2 };
template <>
struct EnumNames<TextEffect> {
    static constexpr std::array<std::string_view, 3> names{"None", "Shadow", "Outline"};
};

/// Icons of the icon font, as UTF-8 text for a Text in FontFace::Icons.
namespace icons {
inline constexpr const char* Pause = "\xee\x80\xb4";          // U+E034
inline constexpr const char* Play = "\xee\x80\xb7";           // U+E037
inline constexpr const char* Settings = "\xee\xa2\xb8";       // U+E8B8
inline constexpr const char* Back = "\xee\x97\x84";           // U+E5C4
inline constexpr const char* Cart = "\xee\xa3\x8c";           // U+E8CC
inline constexpr const char* Lock = "\xee\xa2\x97";           // U+E897
inline constexpr const char* Coin = "\xee\x89\xa3";           // U+E263
inline constexpr const char* Camera = "\xee\x90\x92";         // U+E412
inline constexpr const char* Restart = "\xee\x81\x82";        // U+E042
inline constexpr const char* Check = "\xee\x97\x8a";          // U+E5CA
inline constexpr const char* Close = "\xee\x97\x8d";          // U+E5CD
inline constexpr const char* ExpandMore = "\xee\x97\x8f";     // U+E5CF
inline constexpr const char* ChevronLeft = "\xee\x97\x8b";    // U+E5CB
inline constexpr const char* ChevronRight = "\xee\x97\x8c";   // U+E5CC
inline constexpr const char* VolumeUp = "\xee\x81\x90";       // U+E050
inline constexpr const char* Star = "\xee\xa0\xb8";           // U+E838
} // namespace icons

} // namespace eng
