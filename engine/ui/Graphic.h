#pragma once
#include "engine/core/Component.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace eng {

class RectTransform;
class UiPainter;

/// Something the UI draws inside its object's rectangle: images, texts and the self-drawn
/// widgets. With `raycastTarget` it also catches pointers, in front of what was drawn before it.
class Graphic : public Component {
public:
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    bool raycastTarget = true;
    /// Set at run time by a selectable's transition (hover, press, disabled); multiplies
    /// `color` and is never saved.
    glm::vec4 tint{1.0f, 1.0f, 1.0f, 1.0f};

    void Describe(FieldVisitor& visitor) override;

    virtual void Draw(UiPainter& painter, const RectTransform& rect) = 0;
    /// Whether a screen point hits this graphic; by default anywhere in the rectangle.
    virtual bool Hit(const RectTransform& rect, glm::vec2 screen) const;

    glm::vec4 drawColor() const { return color * tint; }
};

} // namespace eng
