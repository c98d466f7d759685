#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/PointerHandler.h"

namespace eng {

/// Pointer handlers registered from code on any UI object (a steering wheel's image): each
/// kind of pointer event raises its own event.
class PointerEventTrigger : public Component, public PointerHandler {
public:
    Event<const PointerEvent&> onPointerDown, onPointerUp, onPointerEnter, onPointerExit, onPointerClick;
    Event<const PointerEvent&> onBeginDrag, onDrag, onEndDrag;

    PointerEventTrigger() = default;
    // Handlers close over the objects they were registered for: a copy starts with none.
    PointerEventTrigger(const PointerEventTrigger& other) : Component(other) {}

    PointerEvents pointerEvents() const override;
    void OnPointerEnter(const PointerEvent& e) override { onPointerEnter.Raise(e); }
    void OnPointerExit(const PointerEvent& e) override { onPointerExit.Raise(e); }
    void OnPointerDown(const PointerEvent& e) override { onPointerDown.Raise(e); }
    void OnPointerUp(const PointerEvent& e) override { onPointerUp.Raise(e); }
    void OnPointerClick(const PointerEvent& e) override { onPointerClick.Raise(e); }
    void OnBeginDrag(const PointerEvent& e) override { onBeginDrag.Raise(e); }
    void OnDrag(const PointerEvent& e) override { onDrag.Raise(e); }
    void OnEndDrag(const PointerEvent& e) override { onEndDrag.Raise(e); }
};

} // namespace eng
