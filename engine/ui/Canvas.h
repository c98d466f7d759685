#pragma once
#include "engine/core/Component.h"

#include <glm/vec2.hpp>

namespace eng {

/// The root of a UI tree. It covers the whole window; its children's rectangles are in canvas
/// units of the reference resolution, scaled to the window: the scale is blended between
/// fitting the width and fitting the height by `matchWidthOrHeight` (0 width, 1 height) in log
/// space, so 16:9, 19.5:9 and 4:3 windows all keep the layout's proportions. Canvases draw in
/// `sortOrder`, lower first; equal orders in creation order.
class Canvas : public Component {
public:
    glm::vec2 referenceResolution{1920.0f, 1080.0f};
    float matchWidthOrHeight = 0.5f;
    std::int32_t sortOrder = 0;

    void Describe(FieldVisitor& visitor) override;

    /// Pixels per canvas unit for a window of this size.
    float ScaleFor(glm::vec2 screenSize) const;
    /// The canvas's size in canvas units for a window of this size.
    glm::vec2 SizeFor(glm::vec2 screenSize) const { return screenSize / ScaleFor(screenSize); }

protected:
    void OnEnable() override;
    void OnDisable() override;
};

/// Fades and switches off everything beneath it: `alpha` multiplies the alpha of every widget
/// under it, `interactable` false makes every selectable under it refuse input, and
/// `blocksRaycasts` false lets pointers pass through its widgets to whatever lies behind.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    void Describe(FieldVisitor& visitor) override;
};

} // namespace eng
