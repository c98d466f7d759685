#pragma once
#include <glm/vec4.hpp>

namespace eng::ui_style {

// The game's palette: dark translucent panels with white text, one warm accent for primary
// actions and the player's highlights, green for positive states.
inline constexpr glm::vec4 kPanel{0.0f, 0.0f, 0.0f, 0.62f};
inline constexpr glm::vec4 kPanelRaised{0.16f, 0.17f, 0.20f, 0.88f};
inline constexpr glm::vec4 kTrack{1.0f, 1.0f, 1.0f, 0.16f};
inline constexpr glm::vec4 kText{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr glm::vec4 kTextDim{1.0f, 1.0f, 1.0f, 0.55f};
inline constexpr glm::vec4 kAccent{1.0f, 0.36f, 0.16f, 1.0f};   // warm orange-red
inline constexpr glm::vec4 kPositive{0.22f, 0.82f, 0.42f, 1.0f};
inline constexpr glm::vec4 kWarning{0.92f, 0.16f, 0.18f, 1.0f};
inline constexpr glm::vec4 kKnob{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr glm::vec4 kFocus{1.0f, 0.78f, 0.30f, 1.0f};
inline constexpr float kCorner = 14.0f;   // canvas units

} // namespace eng::ui_style
