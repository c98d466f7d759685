/*
 * Converts between difficulty values and their texts through one table, whose positions equal the
 * enum values.
 */
#include "game/common/AiDifficulty.h"

#include <cstddef>

std::string_view AiDifficultyText(AiDifficulty value)
{
    const auto index = static_cast<std::int32_t>(value);
    if (index < 0 || static_cast<std::size_t>(index) >= kAiDifficultyTexts.size()) return {};
    return kAiDifficultyTexts[static_cast<std::size_t>(index)];
}

// Matches the table's spelling, not the member's: "Meduim" gives nullopt.
std::optional<AiDifficulty> AiDifficultyFromText(std::string_view text)
{
    for (std::size_t k = 0; k < kAiDifficultyTexts.size(); ++k) {
        if (kAiDifficultyTexts[k] == text) return static_cast<AiDifficulty>(static_cast<std::int32_t>(k));
    }
    return std::nullopt;
}
