#pragma once
#include "engine/core/Fields.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// Opponent difficulty. The middle member keeps its historical spelling; the player sees and the
// store keeps the texts "Easy", "Medium" and "Hard", in value order.
enum class AiDifficulty : std::int32_t { Easy = 0, Meduim = 1, Hard = 2 };

// Scene files name the members themselves.
template <>
struct eng::EnumNames<AiDifficulty> {
    static constexpr std::string_view names[] = {"Easy", "Meduim", "Hard"};
};

/// The texts shown in the menu and stored under "AiDifficulty"; index = value.
inline constexpr std::array<std::string_view, 3> kAiDifficultyTexts{"Easy", "Medium", "Hard"};

/// The shown and stored text of `value`; empty for a value outside the enumeration.
std::string_view AiDifficultyText(AiDifficulty value);

/// The difficulty whose text is exactly `text` (case-sensitive): "Medium" gives Meduim.
std::optional<AiDifficulty> AiDifficultyFromText(std::string_view text);
