#include "game/race_ui/DRV_UIJoystick.h"

#include <glm/geometric.hpp>

eng::PointerEvents DRV_UIJoystick::pointerEvents() const
{
    return eng::PointerEvents::Down | eng::PointerEvents::Up | eng::PointerEvents::Dragging;
}

void DRV_UIJoystick::Start()
{
    if (const eng::RectTransform* background = backgroundSprite.Get()) joystickPosition = background->screenPosition();
}

// The finger's offset is taken in the background's own units, so the stick reads the same at
// every screen size; a background of no width reads as a stick at rest.
void DRV_UIJoystick::MoveTo(glm::vec2 screen)
{
    const eng::RectTransform* background = backgroundSprite.Get();
    if (!background) return;
    joystickPosition = background->screenPosition();
    const float radius = background->width() * 0.5f;
    if (radius <= 0.0f) {
        Centre();
        return;
    }
    const glm::vec2 d = background->ScreenToLocal(screen);
    inputVector = glm::length(d) > radius ? glm::normalize(d) : d / radius;
    if (eng::RectTransform* handle = handleSprite.Get()) handle->anchoredPosition = inputVector * radius;
}

void DRV_UIJoystick::Centre()
{
    inputVector = glm::vec2(0.0f);
    if (eng::RectTransform* handle = handleSprite.Get()) handle->anchoredPosition = glm::vec2(0.0f);
}

// The stick answers the press at once, not only once the finger has moved past the drag threshold.
void DRV_UIJoystick::OnPointerDown(const eng::PointerEvent& e) { MoveTo(e.position); }
void DRV_UIJoystick::OnDrag(const eng::PointerEvent& e) { MoveTo(e.position); }
void DRV_UIJoystick::OnPointerUp(const eng::PointerEvent&) { Centre(); }
void DRV_UIJoystick::OnDisable() { Centre(); }

void DRV_UIJoystick::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "backgroundSprite", backgroundSprite);
    eng::Field(v, "handleSprite", handleSprite);
}
