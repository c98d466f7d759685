#pragma once
#include "engine/core/Component.h"

#include <glm/vec2.hpp>

#include <array>
#include <string_view>

namespace eng {

enum class CanvasScaleMode : std::int32_t { Expand = 0, MatchWidthOrHeight = 1 };
template <>
struct EnumNames<CanvasScaleMode> {
    static constexpr std::array<std::string_view, 2> names{"Expand", "MatchWidthOrHeight"};
};

/// The root of a UI tree. It covers the whole window; its children's rectangles are in canvas
/// units of the reference resolution, scaled to the window. `Expand` (the default) scales so
/// the whole reference resolution fits: a 19.5:9 phone gains width, a 4:3 tablet height, and
/// nothing laid out for 16:9 is ever cut. `MatchWidthOrHeight` blends between fitting the
/// width (0) and the height (1) in log space. Canvases draw in `sortOrder`, lower first; equal
/// orders in creation order.
class Canvas : public Component {
public:
    glm::vec2 referenceResolution{1920.0f, 1080.0f};
    CanvasScaleMode scaleMode = CanvasScaleMode::Expand;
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
