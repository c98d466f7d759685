#pragma once
#include "engine/core/Image.h"
#include "engine/ui/UiFont.h"
#include "engine/ui/UiImage.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <string_view>

struct ImDrawList;

namespace eng {

class RectTransform;
class UiFonts;

struct TextStyle {
    FontFace font = FontFace::Sans;
    float size = 36.0f;   // canvas units
    glm::vec4 color{1.0f};
    TextAlign align = TextAlign::MiddleCenter;
    TextEffect effect = TextEffect::None;
    glm::vec4 effectColor{0.0f, 0.0f, 0.0f, 0.6f};
    glm::vec2 effectDistance{2.0f, -2.0f};
    bool wrap = false;
};

/// Draws shapes, sprites and text in a rectangle's own space (canvas units about its pivot,
/// y up) into an ImGui draw list, following the rectangle's rotation and scale. Every colour's
/// alpha is multiplied by the current group alpha. Coordinates handed to ImGui are pixels from
/// the top left, as its draw lists expect.
class UiPainter {
public:
    UiPainter(ImDrawList& list, UiFonts& fonts, glm::vec2 screenSize, double time);

    void SetAlpha(float value) { alpha = value; }
    float groupAlpha() const { return alpha; }
    double time() const { return clock; }
    /// Clips what follows to a screen rectangle (pixels, y up), or stops clipping.
    void PushClip(glm::vec2 screenMin, glm::vec2 screenMax);
    void PopClip();

    void Rect(const RectTransform& rect, glm::vec2 lo, glm::vec2 hi, glm::vec4 color, float radius = 0.0f);
    void Outline(const RectTransform& rect, glm::vec2 lo, glm::vec2 hi, glm::vec4 color, float radius, float width);
    void Circle(const RectTransform& rect, glm::vec2 centre, float radius, glm::vec4 color);
    void Sprite(const RectTransform& rect, glm::vec2 lo, glm::vec2 hi, const Image* image, glm::vec4 color);
    /// Part of a sprite or colour: `amount` of it from the left, from the bottom, or swept
    /// clockwise from the top round the centre.
    void Fill(const RectTransform& rect, glm::vec2 lo, glm::vec2 hi, const Image* image, glm::vec4 color,
              FillMethod method, float amount, float radius);
    /// Text laid out inside lo..hi by the style's alignment.
    void Label(const RectTransform& rect, glm::vec2 lo, glm::vec2 hi, std::string_view text, const TextStyle& style);
    /// The size of a single line in canvas units.
    glm::vec2 MeasureText(std::string_view text, FontFace font, float size) const;

private:
    glm::vec2 ToDraw(const RectTransform& rect, glm::vec2 local) const;
    unsigned Colour(glm::vec4 color) const;
    void TextRun(const RectTransform& rect, glm::vec2 topLeft, std::string_view text, FontFace font, float size, glm::vec4 color);

    ImDrawList& list;
    UiFonts& fonts;
    glm::vec2 screen;
    double clock;
    float alpha = 1.0f;
};

} // namespace eng
