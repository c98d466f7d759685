/*
 * Draws a widget's rectangle with exactly one painter call, chosen from its fill, sprite and
 * outline settings. SetFillAmount keeps the fill between 0 and 1, which Draw relies on.
 */
#include "engine/ui/UiImage.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/UiPainter.h"

#include <algorithm>
#include <cmath>

namespace eng {

void UiImage::Describe(FieldVisitor& visitor)
{
    Graphic::Describe(visitor);
    Field(visitor, "cornerRadius", cornerRadius);
    Field(visitor, "filled", filled);
    Field(visitor, "fillMethod", fillMethod);
    // The visitor works on a copy, so whatever it writes still passes through the clamp: 1.7 is
    // stored as 1.
    float amount = fill;
    Field(visitor, "fillAmount", amount);
    SetFillAmount(amount);
    Field(visitor, "outlineWidth", outlineWidth);
}

void UiImage::SetFillAmount(float value)
{
    // Not-a-number reads as empty, like any value below the range.
    fill = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

void UiImage::Draw(UiPainter& painter, const RectTransform& rect)
{
    const glm::vec4 c = drawColor();
    const glm::vec2 lo = rect.localMin(), hi = rect.localMax();
    // A full image takes the ordinary branches below, so outlineWidth counts only there.
    if (filled && fill < 1.0f) {
        painter.Fill(rect, lo, hi, sprite.get(), c, fillMethod, fill, cornerRadius);
    } else if (sprite) {
        painter.Sprite(rect, lo, hi, sprite.get(), c);
    } else if (outlineWidth > 0.0f) {
        painter.Outline(rect, lo, hi, c, cornerRadius, outlineWidth);
    } else {
        painter.Rect(rect, lo, hi, c, cornerRadius);
    }
}

} // namespace eng
