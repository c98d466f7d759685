/*
 * Flips a boolean on click or Submit and draws it as a pill with a sliding knob and an optional
 * label. Both inputs go through SetIsOn, which stores the new state before notifying, so a
 * listener that reads isOn sees the new value. Describe visits the state directly and does not
 * notify.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiStyle.h"

namespace eng {

void Toggle::Describe(FieldVisitor& visitor)
{
    Selectable::Describe(visitor);
    Field(visitor, "label", label);
    Field(visitor, "isOn", on);
}

void Toggle::SetIsOn(bool value)
{
    if (on == value) return;
    on = value;
    onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(const PointerEvent&)
{
    if (IsInteractable()) SetIsOn(!on);
}

void Toggle::OnSubmit()
{
    if (IsInteractable()) SetIsOn(!on);
}

void Toggle::Draw(UiPainter& painter, const RectTransform& rect)
{
    using namespace ui_style;
    const glm::vec2 lo = rect.localMin(), hi = rect.localMax();
    const float h = hi.y - lo.y;
    // A height of 50 gives a pill 40 high and 72 wide with a knob radius of 16; from a height of
    // 70 upward the pill stays at 56.
    const float trackH = std::min(h * 0.8f, 56.0f);
    const float trackW = trackH * 1.8f;
    const float midY = (lo.y + hi.y) * 0.5f;
    const glm::vec2 trackLo{hi.x - trackW, midY - trackH * 0.5f}, trackHi{hi.x, midY + trackH * 0.5f};
    const glm::vec4 shade = drawColor();
    painter.Rect(rect, trackLo, trackHi, (on ? kPositive : kTrack) * shade, trackH * 0.5f);
    const float knobR = trackH * 0.5f - 4.0f;
    const float knobX = on ? trackHi.x - trackH * 0.5f : trackLo.x + trackH * 0.5f;
    painter.Circle(rect, {knobX, midY}, knobR, kKnob * shade);
    if (!label.empty()) {
        TextStyle style;
        style.size = std::min(h * 0.6f, 40.0f);
        style.color = kText * shade;
        style.align = TextAlign::MiddleLeft;
        // The label's box stops 16 units short of the pill.
        painter.Label(rect, lo, {trackLo.x - 16.0f, hi.y}, label, style);
    }
}

} // namespace eng
