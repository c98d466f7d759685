/*
 * Maps between a value in 0..1 and a handle that slides along a track. Pointer positions become
 * values through ValueAt, and presses, drags and directional moves then go through SetValue, which
 * limits and snaps the value and notifies only on a real change. The handle's size shortens its
 * travel, so ValueAt and Draw both depend on it. A press records `grabOffset`, which later drags
 * subtract.
 */
#include "engine/ui/Scrollbar.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiStyle.h"

#include <algorithm>
#include <cmath>

namespace eng {

void Scrollbar::Describe(FieldVisitor& visitor)
{
    Selectable::Describe(visitor);
    Field(visitor, "direction", direction);
    Field(visitor, "numberOfSteps", numberOfSteps);
    // Value and size go through local copies so that what the visitor leaves in them is limited
    // before it is stored. The step count is visited earlier because Constrain uses it; no event
    // fires.
    float v = current, s = handleSize;
    Field(visitor, "value", v);
    Field(visitor, "size", s);
    SetSize(s);
    current = Constrain(v);
}

float Scrollbar::Constrain(float value) const
{
    // NaN is replaced first because clamp would let it through.
    if (std::isnan(value)) value = 0.0f;
    value = std::clamp(value, 0.0f, 1.0f);
    if (numberOfSteps > 1) {
        const float steps = static_cast<float>(numberOfSteps - 1);
        // Steps include both ends: with 5 steps, 0.6 * 4 rounds to 2 and gives 0.5.
        value = std::round(value * steps) / steps;
    }
    return value;
}

void Scrollbar::SetValue(float value)
{
    const float next = Constrain(value);
    if (next == current) return;
    current = next;
    onValueChanged.Invoke(current);
}

void Scrollbar::SetSize(float value) { handleSize = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

// Gives the value that would centre the handle on the point. On a track of 200 with size 0.25 the
// travel is 150, so a point 100 along gives (100 - 25) / 150 = 0.5. Beyond the ends the result
// leaves 0..1, and SetValue limits it.
float Scrollbar::ValueAt(glm::vec2 screen) const
{
    const RectTransform* rect = GetComponent<RectTransform>();
    if (!rect) return current;
    const glm::vec2 p = rect->ScreenToLocal(screen);
    const glm::vec2 lo = rect->localMin(), hi = rect->localMax();
    const float from = vertical() ? lo.y : lo.x, length = vertical() ? hi.y - lo.y : hi.x - lo.x;
    const float travel = length * (1.0f - handleSize);
    // A handle that fills the track cannot move, so the value is 0 and nothing is divided by zero.
    if (travel <= 0.0f) return 0.0f;
    float t = ((vertical() ? p.y : p.x) - from - length * handleSize * 0.5f) / travel;
    if (reversed()) t = 1.0f - t;
    return t;
}

void Scrollbar::OnPointerDown(const PointerEvent& e)
{
    Selectable::OnPointerDown(e);
    if (!IsInteractable()) return;
    const float at = ValueAt(e.position);
    // On the handle it is taken where it was grabbed; on the track the handle jumps there.
    const float half = handleSize / std::max(1e-3f, 1.0f - handleSize) * 0.5f;
    // `half` is half the handle in value units: size 0.25 gives 0.25 / 0.75 * 0.5, about 0.167.
    if (std::fabs(at - current) <= half) {
        // Grabbed at 0.55 with the value at 0.5, the offset is 0.05; dragging to 0.75 then sets
        // 0.7, with no jump at the start.
        grabOffset = at - current;
    } else {
        grabOffset = 0.0f;
        SetValue(at);
    }
}

void Scrollbar::OnDrag(const PointerEvent& e)
{
    if (IsInteractable()) SetValue(ValueAt(e.position) - grabOffset);
}

// Moves across the bar return false. A move along it returns true even when the value is already
// at its end.
bool Scrollbar::OnMove(glm::ivec2 dir)
{
    int along = vertical() ? dir.y : dir.x;
    if (along == 0 || !IsInteractable()) return false;
    if (reversed()) along = -along;
    const float step = numberOfSteps > 1 ? 1.0f / static_cast<float>(numberOfSteps - 1) : 0.1f;
    SetValue(current + static_cast<float>(along) * step);
    return true;
}

void Scrollbar::Draw(UiPainter& painter, const RectTransform& rect)
{
    using namespace ui_style;
    const glm::vec2 lo = rect.localMin(), hi = rect.localMax();
    const glm::vec4 shade = drawColor();
    const float thickness = vertical() ? hi.x - lo.x : hi.y - lo.y;
    painter.Rect(rect, lo, hi, kTrack * shade, thickness * 0.5f);
    const float length = vertical() ? hi.y - lo.y : hi.x - lo.x;
    // The drawn handle is at least as long as the bar is thick, so it stays visible at size 0.
    const float handle = std::max(length * handleSize, thickness);
    const float t = reversed() ? 1.0f - current : current;
    // The value is spread over the length the handle leaves free, so at 1 the handle ends flush
    // with the track.
    const float start = (length - handle) * t;
    const float inset = 3.0f;
    glm::vec2 hLo, hHi;
    if (vertical()) {
        hLo = {lo.x + inset, lo.y + start + inset};
        hHi = {hi.x - inset, lo.y + start + handle - inset};
    } else {
        hLo = {lo.x + start + inset, lo.y + inset};
        hHi = {lo.x + start + handle - inset, hi.y - inset};
    }
    painter.Rect(rect, hLo, hHi, (isPressed() ? kAccent : kKnob) * shade, (thickness - 2 * inset) * 0.5f);
}

} // namespace eng
