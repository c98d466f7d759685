#pragma once

namespace eng {

class World;
class Object;

/// Builds a canvas showing every widget in every state (buttons normal, hovered, pressed,
/// disabled and focused; toggles, sliders, scroll bars, drop-downs open and closed, input
/// fields, texts, image fills, a scroll view, a faded canvas group) into the active scene.
/// `racer view --ui-gallery` opens it; its screenshots go into docs/screenshots/.
Object& BuildUiGallery(World& world);

} // namespace eng
