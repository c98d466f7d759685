#pragma once
#include <string_view>

// Every tag and layer name the game's code looks for, in one place, as the stored keys are.
// Scene, template and track files use the same names.
namespace tags {

inline constexpr std::string_view Player = "Player";      // the player's racer
inline constexpr std::string_view Opponent = "Opponent";  // a computer racer

} // namespace tags

namespace layerNames {

// Both are among the engine's built-in layers.
inline constexpr std::string_view IgnoreCollision = "IgnoreCollision";   // racers out of the race, respawning or ghosts
inline constexpr std::string_view Ground = "Ground";                     // what wheels and probes stand on

} // namespace layerNames
