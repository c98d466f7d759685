#pragma once
#include "engine/ui/Graphic.h"
#include "engine/ui/UiFont.h"

#include <string>

namespace eng {

/// A line or a few lines of text inside the rectangle: face, size in canvas units, colour with
/// alpha, alignment, and an outline or a drop shadow in `effectColor`. With `wrap`, lines break
/// at spaces to fit the rectangle's width; otherwise only at "\n".
class Text : public Graphic {
public:
    std::string text;
    FontFace font = FontFace::Sans;
    float fontSize = 36.0f;
    TextAlign alignment = TextAlign::MiddleCenter;
    TextEffect effect = TextEffect::None;
    glm::vec4 effectColor{0.0f, 0.0f, 0.0f, 0.6f};
    glm::vec2 effectDistance{2.0f, -2.0f};
    bool wrap = false;

    Text() { raycastTarget = false; }
    void Describe(FieldVisitor& visitor) override;
    void Draw(UiPainter& painter, const RectTransform& rect) override;
};

} // namespace eng
