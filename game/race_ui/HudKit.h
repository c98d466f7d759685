#pragma once
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiStyle.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <string_view>

namespace eng {
class Object;
class World;
} // namespace eng

// The pieces the game's screens are made of, in one look: cards of dark glass with a soft
// shadow under them, big numbers in the display face with a shadow that keeps them readable
// over a bright sky, buttons in the accent colour for the main action and raised grey for the
// rest. Positions are canvas units from the anchor point of the parent, y up.
namespace hud {

// The screen's sizes, so every screen uses the same few.
inline constexpr float kHuge = 220.0f;     // the countdown
inline constexpr float kTitle = 72.0f;     // panel titles, the place
inline constexpr float kLarge = 56.0f;     // lap, race messages
inline constexpr float kBody = 34.0f;      // times, rows
inline constexpr float kSmall = 26.0f;     // captions
inline constexpr float kGap = 16.0f;
inline constexpr float kRadius = 18.0f;

inline constexpr glm::vec2 kTopLeft{0.0f, 1.0f};
inline constexpr glm::vec2 kTop{0.5f, 1.0f};
inline constexpr glm::vec2 kTopRight{1.0f, 1.0f};
inline constexpr glm::vec2 kCentre{0.5f, 0.5f};
inline constexpr glm::vec2 kBottom{0.5f, 0.0f};
inline constexpr glm::vec2 kBottomLeft{0.0f, 0.0f};

inline constexpr glm::vec4 kShadow{0.0f, 0.0f, 0.0f, 0.35f};
inline constexpr glm::vec4 kRow{1.0f, 1.0f, 1.0f, 0.06f};
inline constexpr glm::vec4 kDim{0.02f, 0.03f, 0.06f, 0.55f};   // behind a dialog, over the race

/// An empty object placed at `anchor` of its parent (its pivot there too), `position` from it.
eng::Object& Node(eng::World& world, eng::Object& parent, std::string_view name, glm::vec2 anchor, glm::vec2 position,
                  glm::vec2 size);
/// An empty object stretched over its parent.
eng::Object& Fill(eng::World& world, eng::Object& parent, std::string_view name);

/// A card: a shadow, a face of `colour` with rounded corners and a faint light along its top
/// edge. What is added to the returned object lies on the face.
eng::Object& Card(eng::World& world, eng::Object& parent, std::string_view name, glm::vec2 anchor, glm::vec2 position,
                  glm::vec2 size, glm::vec4 colour = eng::ui_style::kPanel);

eng::Text& Label(eng::World& world, eng::Object& parent, std::string_view name, glm::vec2 anchor, glm::vec2 position,
                 glm::vec2 size, float fontSize, eng::FontFace font = eng::FontFace::Sans,
                 eng::TextAlign align = eng::TextAlign::MiddleLeft, glm::vec4 colour = eng::ui_style::kText);
/// A label in the display face with a drop shadow, for numbers read at a glance.
eng::Text& Number(eng::World& world, eng::Object& parent, std::string_view name, glm::vec2 anchor, glm::vec2 position,
                  glm::vec2 size, float fontSize, eng::TextAlign align = eng::TextAlign::MiddleLeft,
                  glm::vec4 colour = eng::ui_style::kText);

eng::UiImage& Image(eng::World& world, eng::Object& parent, std::string_view name, glm::vec2 anchor, glm::vec2 position,
                    glm::vec2 size, glm::vec4 colour, float radius = 0.0f);

/// A button with a caption (and an icon before it when `icon` is set). `navigable` buttons can be
/// reached with the arrow keys and the pad; those on the driving screen are not, since the keys
/// and the pad drive there.
eng::Button& MakeButton(eng::World& world, eng::Object& parent, std::string_view name, std::string_view caption,
                        const char* icon, glm::vec2 anchor, glm::vec2 position, glm::vec2 size, glm::vec4 colour,
                        bool navigable = true);

} // namespace hud
