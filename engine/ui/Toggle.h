#pragma once
#include "engine/ui/Selectable.h"
#include "engine/ui/UiAction.h"

#include <string>

namespace eng {

/// An on/off switch, drawn as a pill at the right of its rectangle with its `label` at the
/// left. A click or Submit flips it. Setting it from code fires `onValueChanged` when the
/// value changes; SetIsOnWithoutNotify does not.
class Toggle : public Selectable {
public:
    std::string label;
    UiAction<bool> onValueChanged;

    void Describe(FieldVisitor& visitor) override;
    void Draw(UiPainter& painter, const RectTransform& rect) override;
    void OnPointerClick(const PointerEvent& e) override;
    void OnSubmit() override;

    bool isOn() const { return on; }
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value) { on = value; }

private:
    bool on = false;
};

} // namespace eng
