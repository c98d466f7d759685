#pragma once
#include "engine/ui/Selectable.h"
#include "engine/ui/UiAction.h"
#include "engine/ui/UiMethods.h"

#include <vector>

namespace eng {

/// A clickable area: a pointer that goes down and comes up on it (or Submit while it has
/// focus) runs the actions bound in the scene (`bindings`, then persistent listeners) and then
/// those code added to `onClick`. It draws nothing itself: its image and label are graphics on
/// its object and children, and its state tints the image.
class Button : public Selectable {
public:
    UiAction<> onClick;
    /// Click actions bound in the scene file ("onClick": [{ "target", "component", "method" }]).
    std::vector<UiBinding> bindings;

    void Describe(FieldVisitor& visitor) override;

    void Draw(UiPainter&, const RectTransform&) override {}
    void OnPointerClick(const PointerEvent& e) override;
    void OnSubmit() override;

protected:
    bool drawsItself() const override { return false; }

private:
    void Click();
};

} // namespace eng
