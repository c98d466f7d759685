#pragma once
#include "engine/ui/Selectable.h"
#include "engine/ui/UiAction.h"

#include <array>
#include <string_view>

namespace eng {

enum class SliderDirection : std::int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
template <>
struct EnumNames<SliderDirection> {
    static constexpr std::array<std::string_view, 4> names{"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"};
};

/// A value between `minValue` and `maxValue` set by pressing or dragging along the track, or
/// by left and right (up and down when vertical) while focused. Setting the value from code
/// fires `onValueChanged` when it changes; SetValueWithoutNotify does not.
class Slider : public Selectable {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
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
    /// The value as 0..1 of the range.
    float normalizedValue() const;
    void SetNormalizedValue(float t);

private:
    float Constrain(float value) const;
    void SetFromPointer(glm::vec2 screen);
    bool vertical() const { return direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom; }
    bool reversed() const { return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom; }

    float current = 0.0f;
};

} // namespace eng
