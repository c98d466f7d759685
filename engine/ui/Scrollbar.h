#pragma once
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiAction.h"

namespace eng {

/// A handle of `size` (0..1 of the track) whose position along the track is `value` (0..1),
/// moved by dragging the handle or pressing the track; with `numberOfSteps` above 1 the value
/// snaps to that many even steps. Setting the value from code fires `onValueChanged` when it
/// changes; SetValueWithoutNotify does not.
class Scrollbar : public Selectable {
public:
    SliderDirection direction = SliderDirection::BottomToTop;
    std::int32_t numberOfSteps = 0;
    UiAction<float> onValueChanged;

    void Describe(FieldVisitor& visitor) override;
    void Draw(UiPainter& painter, const RectTransform& rect) override;

    PointerEvents pointerEvents() const override
    {
        return PointerEvents::Hover | PointerEvents::Press | PointerEvents::Dragging;
    }
    void OnPointerDown(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    bool OnMove(glm::ivec2 direction) override;

    float value() const { return current; }
    void SetValue(float value);
    void SetValueWithoutNotify(float value) { current = Constrain(value); }
    float size() const { return handleSize; }
    void SetSize(float value);

private:
    float Constrain(float value) const;
    float ValueAt(glm::vec2 screen) const;
    bool vertical() const { return direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom; }
    bool reversed() const { return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom; }

    float current = 0.0f;
    float handleSize = 0.2f;
    float grabOffset = 0.0f;   // where along the handle the pointer took it, in value units
};

} // namespace eng
