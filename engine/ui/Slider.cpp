/*
 * Maps a pointer position or a navigation step to a value in a range, and maps the value back to a
 * knob position for drawing. Pointer input goes through SetFromPointer and SetNormalizedValue to
 * SetValue, and OnMove calls SetValue directly, so both share one place that constrains, compares
 * and notifies.
 */
#include "engine/ui/Slider.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiStyle.h"

#include <algorithm>
#include <cmath>

namespace eng {

void Slider::Describe(FieldVisitor& visitor)
{
    Selectable::Describe(visitor);
    Field(visitor, "minValue", minValue);
    Field(visitor, "maxValue", maxValue);
    Field(visitor, "wholeNumbers", wholeNumbers);
    Field(visitor, "direction", direction);
    float v = current;
    Field(visitor, "value", v);
    // The limits are visited before the value, so a value the visitor has changed is constrained
    // by the new range. It is stored directly, without firing `onValueChanged`.
    current = Constrain(v);
}

float Slider::Constrain(float value) const
{
    // std::clamp lets NaN through, and NaN never equals `current`, so SetValue would fire on every
    // call.
    if (std::isnan(value)) value = minValue;
    // The limits may be given in reverse, but std::clamp requires lo <= hi. With minValue 10 and
    // maxValue 0, a value of 7 is kept and normalizedValue gives (7 - 10) / (0 - 10) = 0.3.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    value = std::clamp(value, lo, hi);
    return wholeNumbers ? std::round(value) : value;
}

void Slider::SetValue(float value)
{
    const float next = Constrain(value);
    // Compared after constraining, so dragging on past an end of the track does not notify again.
    if (next == current) return;
    current = next;
    onValueChanged.Invoke(current);
}

float Slider::normalizedValue() const
{
    return maxValue == minValue ? 0.0f : (current - minValue) / (maxValue - minValue);
}

void Slider::SetNormalizedValue(float t) { SetValue(minValue + std::clamp(t, 0.0f, 1.0f) * (maxValue - minValue)); }

void Slider::SetFromPointer(glm::vec2 screen)
{
    const RectTransform* rect = GetComponent<RectTransform>();
    if (!rect || !IsInteractable()) return;
    const glm::vec2 p = rect->ScreenToLocal(screen);
    const glm::vec2 lo = rect->localMin(), hi = rect->localMax();
    // The knob's centre travels inside the track's ends, so the ends are reachable by thumb.
    const float knob = vertical() ? (hi.x - lo.x) * 0.5f : (hi.y - lo.y) * 0.5f;
    // A horizontal track from 0 to 200, 20 thick, has a knob of 10 and a travel from 10 to 190. A
    // press at 55 gives (55 - 10) / 180 = 0.25, or 0.75 when reversed; positions beyond the travel
    // are clamped in SetNormalizedValue.
    const float from = (vertical() ? lo.y : lo.x) + knob, to = (vertical() ? hi.y : hi.x) - knob;
    float t = to > from ? ((vertical() ? p.y : p.x) - from) / (to - from) : 0.0f;
    if (reversed()) t = 1.0f - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEvent& e)
{
    Selectable::OnPointerDown(e);
    SetFromPointer(e.position);
}

void Slider::OnDrag(const PointerEvent& e) { SetFromPointer(e.position); }

bool Slider::OnMove(glm::ivec2 dir)
{
    int along = vertical() ? dir.y : dir.x;
    // A move across the track is refused, which lets Ui::Navigate pass focus to a neighbour. A
    // move along it is used up even at the end of the range, so focus stays here.
    if (along == 0 || !IsInteractable()) return false;
    if (reversed()) along = -along;
    const float step = wholeNumbers ? 1.0f : (maxValue - minValue) * 0.1f;
    SetValue(current + static_cast<float>(along) * step);
    return true;
}

void Slider::Draw(UiPainter& painter, const RectTransform& rect)
{
    using namespace ui_style;
    const glm::vec2 lo = rect.localMin(), hi = rect.localMax();
    const glm::vec4 shade = drawColor();
    const float thickness = vertical() ? (hi.x - lo.x) : (hi.y - lo.y);
    const float knob = thickness * 0.5f;
    const float track = std::max(6.0f, thickness * 0.28f);
    const glm::vec2 mid = (lo + hi) * 0.5f;
    float t = std::clamp(normalizedValue(), 0.0f, 1.0f);
    if (reversed()) t = 1.0f - t;
    if (!vertical()) {
        // The same travel as in SetFromPointer, which keeps the knob's centre under the pointer
        // that drags it.
        const float from = lo.x + knob, to = hi.x - knob;
        const float at = from + (to - from) * t;
        painter.Rect(rect, {lo.x, mid.y - track * 0.5f}, {hi.x, mid.y + track * 0.5f}, kTrack * shade, track * 0.5f);
        // The fill joins the knob to the minValue end, which is the high edge when the direction
        // is reversed.
        const float fillFrom = reversed() ? at : lo.x, fillTo = reversed() ? hi.x : at;
        painter.Rect(rect, {fillFrom, mid.y - track * 0.5f}, {fillTo, mid.y + track * 0.5f}, kAccent * shade, track * 0.5f);
        painter.Circle(rect, {at, mid.y}, knob * 0.8f, kKnob * shade);
    } else {
        const float from = lo.y + knob, to = hi.y - knob;
        const float at = from + (to - from) * t;
        painter.Rect(rect, {mid.x - track * 0.5f, lo.y}, {mid.x + track * 0.5f, hi.y}, kTrack * shade, track * 0.5f);
        const float fillFrom = reversed() ? at : lo.y, fillTo = reversed() ? hi.y : at;
        painter.Rect(rect, {mid.x - track * 0.5f, fillFrom}, {mid.x + track * 0.5f, fillTo}, kAccent * shade, track * 0.5f);
        painter.Circle(rect, {mid.x, at}, knob * 0.8f, kKnob * shade);
    }
}

} // namespace eng
