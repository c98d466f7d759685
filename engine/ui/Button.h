#pragma once
#include "engine/ui/Selectable.h"
#include "engine/ui/UiAction.h"

namespace eng {

/// A clickable area: a pointer that goes down and comes up on it (or Submit while it has
/// focus) runs `onClick`. It draws nothing itself: its image and label are graphics on its
/// object and children, and its state tints the image.
class Button : public Selectable {
public:
    UiAction<> onClick;

    void Draw(UiPainter&, const RectTransform&) override {}
    void OnPointerClick(const PointerEvent& e) override;
    void OnSubmit() override;

protected:
    bool drawsItself() const override { return false; }
};

} // namespace eng
