#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/Slider.h"

#include <array>

// One on-screen pedal or steering button (or, with a slider on its object, a lever): `input`
// rises while it is held at the settings' UIButtonSensitivity per second and falls at
// UIButtonGravity when let go; a lever reads its slider while held and snaps back to 0.
//
// Held means some pointer that is down is on it: a thumb that slides from one button onto the
// next presses the next and lets go of the first, and a touch that ends anywhere, or that the
// system cancels, lets go of it. Several fingers may hold it at once.
class DRV_UIController : public eng::Component, public eng::PointerHandler {
public:
    eng::Handle<eng::Button> button;   // found on the same object at creation; may be absent
    eng::Handle<eng::Slider> slider;   // found on the same object at creation; may be absent
    float input = 0.0f;                // 0..1
    bool pressing = false;
    /// Scale of the control while held: the press the player sees.
    float pressedScale = 0.92f;

    float sensitivity() const;
    float gravity() const;
    void OnPress(bool state);

    eng::PointerEvents pointerEvents() const override;
    void OnPointerDown(const eng::PointerEvent& e) override;
    void OnPointerUp(const eng::PointerEvent& e) override;
    void OnPointerEnter(const eng::PointerEvent& e) override;
    void OnPointerExit(const eng::PointerEvent& e) override;

    void Describe(eng::FieldVisitor& v) override;

protected:
    void OnCreate() override;
    void OnDisable() override;
    void Update() override;

private:
    bool IsHeld(int pointerId) const;
    void Hold(int pointerId);
    void LetGo(int pointerId);
    void Release();
    void ShowPressed();

    static constexpr int kNone = -1;
    std::array<int, 4> holders{kNone, kNone, kNone, kNone};   // pointer ids holding it
    bool codePressed = false;                                    // OnPress(true) from code
};
