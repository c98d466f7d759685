/*
 * Pointer events only flip the pressed flag; each update ramps the value towards 1 or 0.
 */
#include "game/race_ui/UIButton.h"

#include "engine/core/World.h"
#include "engine/math/MathUtil.h"

void UIButton::Update()
{
    const float step = world().time().deltaTime() * inputSensitivity;
    // At the default 1.5, a full ramp takes about 0.67 s.
    inputValue = eng::Clamp01(inputValue + (buttonPressed ? step : -step));
}

void UIButton::OnDisable()
{
    buttonPressed = false;
    inputValue = 0.0f;
}

void UIButton::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "buttonAction", buttonAction);
    eng::Field(v, "inputSensitivity", inputSensitivity, eng::Limits{0, 100});
}
