#pragma once
#include "engine/core/Component.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"

#include <glm/vec2.hpp>

// The on-screen stick: dragging inside the round background moves the handle with the finger
// (held to the rim beyond it), and `inputVector` is the handle's offset as −1..1 on each axis.
// Let go, it springs back to the centre. It sits on the background's object.
class DRV_UIJoystick : public eng::Component, public eng::PointerHandler {
public:
    eng::Handle<eng::RectTransform> backgroundSprite;
    eng::Handle<eng::RectTransform> handleSprite;
    glm::vec2 inputVector{0.0f};
    glm::vec2 joystickPosition{0.0f};   // the background's centre on the screen, pixels

    float inputHorizontal() const { return inputVector.x; }
    float inputVertical() const { return inputVector.y; }

    eng::PointerEvents pointerEvents() const override;
    void OnPointerDown(const eng::PointerEvent& e) override;
    void OnDrag(const eng::PointerEvent& e) override;
    void OnPointerUp(const eng::PointerEvent& e) override;

    void Describe(eng::FieldVisitor& v) override;

protected:
    void Start() override;
    void OnDisable() override;

private:
    void MoveTo(glm::vec2 screen);
    void Centre();
};
