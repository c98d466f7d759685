/*
 * Turns presses on an on-screen control into an input from 0 to 1. Pointer events and OnPress keep
 * `holders`, `codePressed` and `pressing` up to date, and Update turns `pressing` into the value.
 * A plain button ramps up and down over time, while a control with a slider takes the lever's
 * position and springs back to 0 on release. Several fingers can hold one control, which stays
 * pressed until the last lets go.
 */
#include "game/race_ui/DRV_UIController.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/math/MathUtil.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiImage.h"
#include "game/vehicle/DRV_Settings.h"

#include <algorithm>

float DRV_UIController::sensitivity() const { return DRV_Settings::Of(world()).UIButtonSensitivity; }
float DRV_UIController::gravity() const { return DRV_Settings::Of(world()).UIButtonGravity; }

void DRV_UIController::OnCreate()
{
    button = GetComponent<eng::Button>();
    slider = GetComponent<eng::Slider>();
}

void DRV_UIController::OnPress(bool state)
{
    codePressed = state;
    // Releasing from code also drops the fingers on the control, so `pressing` ends up false here.
    if (!state) Release();
    pressing = state || std::any_of(holders.begin(), holders.end(), [](int id) { return id != kNone; });
}

eng::PointerEvents DRV_UIController::pointerEvents() const
{
    // A lever keeps the pointer that took it; buttons follow a sliding thumb.
    using eng::PointerEvents;
    return slider.Get() ? PointerEvents::Down | PointerEvents::Up : PointerEvents::Press | PointerEvents::Hover;
}

void DRV_UIController::OnPointerDown(const eng::PointerEvent& e)
{
    Hold(e.pointerId);
    if (eng::Slider* s = slider.Get()) s->OnPointerDown(e);   // the lever jumps to the press
}

void DRV_UIController::OnPointerUp(const eng::PointerEvent& e)
{
    LetGo(e.pointerId);
    if (eng::Slider* s = slider.Get()) s->OnPointerUp(e);
}

void DRV_UIController::OnPointerEnter(const eng::PointerEvent& e)
{
    // A thumb sliding in from a neighbouring button presses this one, while a mouse passing over
    // with its button up does not.
    if (IsHeld(e.pointerId)) Hold(e.pointerId);
}

void DRV_UIController::OnPointerExit(const eng::PointerEvent& e) { LetGo(e.pointerId); }

bool DRV_UIController::IsHeld(int pointerId) const
{
    const eng::Input* in = world().GetSubsystem<eng::Input>();
    if (!in) return false;
    // Pointer 0 is the mouse's left button; other ids are looked up as touches.
    if (pointerId == 0) return in->GetMouseButton(0);
    const eng::Input::Touch* touch = in->FindTouch(pointerId);
    return touch && touch->phase != eng::Input::Touch::Phase::Ended;
}

void DRV_UIController::Hold(int pointerId)
{
    // A pointer that reports both a press and an enter takes one slot, not two.
    if (std::find(holders.begin(), holders.end(), pointerId) == holders.end()) {
        if (auto free = std::find(holders.begin(), holders.end(), kNone); free != holders.end()) *free = pointerId;
    }
    pressing = true;
}

void DRV_UIController::LetGo(int pointerId)
{
    std::replace(holders.begin(), holders.end(), pointerId, kNone);
    pressing = codePressed || std::any_of(holders.begin(), holders.end(), [](int id) { return id != kNone; });
}

void DRV_UIController::Release()
{
    holders.fill(kNone);
    codePressed = false;
    pressing = false;
}

void DRV_UIController::OnDisable()
{
    // Without this a control hidden mid-press would keep its value, and DRV_MobileButtons would go
    // on reading it.
    input = 0.0f;
    Release();
    ShowPressed();
}

void DRV_UIController::Update()
{
    // A pointer whose finger is gone (lifted off the control, cancelled) lets go.
    for (int id : holders) {
        // LetGo overwrites entries in place, so the loop over `holders` stays valid.
        if (id != kNone && !IsHeld(id)) LetGo(id);
    }
    eng::Slider* lever = slider.Get();
    const eng::Button* b = button.Get();
    if (b && !b->IsInteractable()) {
        // Forgets the holders too, so a finger resting on the control has to press again once it
        // is enabled.
        Release();
        input = 0.0f;
    } else if (lever && !lever->IsInteractable()) {
        Release();
        input = 0.0f;
        lever->SetValueWithoutNotify(0.0f);
    } else if (lever) {
        input = pressing ? lever->value() : 0.0f;
        // Set without notifying, so this correction does not set off the slider's change handlers.
        lever->SetValueWithoutNotify(input);
    } else {
        const float dt = world().time().deltaTime();
        // With sensitivity 3 and a frame of 0.1 s a held button gains 0.3; from 0.9 that makes
        // 1.2, which the clamp below cuts to 1.
        input += pressing ? dt * sensitivity() : -dt * gravity();
    }
    input = eng::Clamp01(input);
    ShowPressed();
}

// Held, the control shrinks a little under the thumb and its face lights up.
void DRV_UIController::ShowPressed()
{
    if (auto* rect = GetComponent<eng::RectTransform>()) {
        const float s = pressing ? pressedScale : 1.0f;
        rect->scale = {s, s};
    }
    // A lever's image keeps its tint; it shows the press by scale alone.
    if (auto* face = GetComponent<eng::UiImage>(); face && !slider) {
        face->tint = pressing ? glm::vec4(1.3f, 1.3f, 1.3f, 1.5f) : glm::vec4(1.0f);
    }
}

void DRV_UIController::Describe(eng::FieldVisitor& v) { eng::Field(v, "pressedScale", pressedScale, eng::Limits{0.1, 2}); }
