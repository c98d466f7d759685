/*
 * Follows a finger round a wheel image and turns its movement into a steering value. The pointer
 * callbacks set up by Initialise only record the press, the touch position and the starting angle.
 * Update checks the mobile mode, prepares the wheel when needed and calls SteeringWheel, which
 * does the turning once a frame.
 */
#include "game/race_ui/DRV_UISteeringWheelController.h"

#include "engine/core/World.h"
#include "engine/math/MathUtil.h"
#include "game/vehicle/DRV_Settings.h"

#include <glm/geometric.hpp>

#include <cmath>

// The result runs from 0 to 180 and does not tell left from right: (1, 0) and (-1, 0) both give
// 90, and SteeringWheel supplies the sign.
float DRV_UISteeringWheelController::AngleFromUp(glm::vec2 v)
{
    const float lengths = glm::length(v);   // times |up| = 1
    if (lengths < 1e-15f) return 0.0f;
    // Rounding can push the ratio just past 1, where acos would return NaN.
    const float cosine = std::clamp(v.y / lengths, -1.0f, 1.0f);
    return std::acos(cosine) * 57.29578f;
}

void DRV_UISteeringWheelController::Initialise()
{
    eng::UiImage* image = steeringWheelTexture.Get();
    if (!image) return;
    eng::Object& o = image->object();
    wheelRect = o.GetComponent<eng::RectTransform>();
    wheelGroup = o.GetComponent<eng::CanvasGroup>();
    if (!wheelGroup) wheelGroup = &o.AddComponent<eng::CanvasGroup>();
    eng::PointerEventTrigger* events = o.GetComponent<eng::PointerEventTrigger>();
    if (!events) events = &o.AddComponent<eng::PointerEventTrigger>();
    wheelEvents = events;
    if (eng::RectTransform* rect = wheelRect.Get()) steeringWheelCenter = rect->screenPosition();
    downId = events->onPointerDown.Subscribe([this](const eng::PointerEvent& e) {
        steeringWheelPressed = true;
        steeringWheelTouchPos = e.position;
        // Measuring from where the finger landed keeps the wheel from jumping to it on the first
        // frame.
        steeringWheelTempAngle = AngleFromUp(steeringWheelTouchPos - steeringWheelCenter);
    });
    dragId = events->onDrag.Subscribe([this](const eng::PointerEvent& e) { steeringWheelTouchPos = e.position; });
    endDragId = events->onEndDrag.Subscribe([this](const eng::PointerEvent&) { steeringWheelPressed = false; });
    // A tap that never became a drag lets go too: a wheel held by no finger would never centre.
    upId = events->onPointerUp.Subscribe([this](const eng::PointerEvent&) { steeringWheelPressed = false; });
}

void DRV_UISteeringWheelController::Update()
{
    eng::UiImage* image = steeringWheelTexture.Get();
    if (!image) return;
    if (DRV_Settings::Of(world()).mobileController != DRV_Settings::MobileController::SteeringWheel) {
        // DrivingControls.cpp puts the image on a child object, so hiding it leaves this component
        // running and able to show it again.
        if (image->object().activeSelf()) image->object().SetActive(false);
        steeringWheelPressed = false;
        return;
    }
    if (!wheelRect.Get()) Initialise();
    if (!wheelRect.Get() || !wheelGroup.Get()) return;
    if (!image->object().activeSelf()) image->object().SetActive(true);
    SteeringWheel();
}

void DRV_UISteeringWheelController::SteeringWheel()
{
    eng::RectTransform& rect = *wheelRect.Get();
    // The centre follows the layout (a rotated or resized window moves the wheel).
    steeringWheelCenter = rect.screenPosition();
    if (steeringWheelPressed) {
        const glm::vec2 fromCentre = steeringWheelTouchPos - steeringWheelCenter;
        steeringWheelNewAngle = AngleFromUp(fromCentre);
        if (glm::length(fromCentre) > steeringWheelCenterDeadZoneRadius) {
            const float turn = steeringWheelNewAngle - steeringWheelTempAngle;
            // Going clockwise, the angle from up grows on the right half and shrinks on the left:
            // 80 to 90 on the right and 90 to 80 on the left both add 10.
            steeringWheelAngle += steeringWheelTouchPos.x > steeringWheelCenter.x ? turn : -turn;
        }
        steeringWheelAngle = eng::Clamp(steeringWheelAngle, -steeringWheelMaximumsteerAngle, steeringWheelMaximumsteerAngle);
        // Updated inside the dead zone too, so a finger leaving it does not add the angle it swept
        // there.
        steeringWheelTempAngle = steeringWheelNewAngle;
    } else if (steeringWheelAngle != 0.0f) {
        // With a speed of 20, a released wheel at 50 goes to 30, 10 and then 0.
        if (steeringWheelResetPosSpeed > std::fabs(steeringWheelAngle)) {
            steeringWheelAngle = 0.0f;
        } else {
            steeringWheelAngle = eng::MoveTowards(steeringWheelAngle, 0.0f, steeringWheelResetPosSpeed);
        }
    }
    rect.rotation = -steeringWheelAngle;
    // At a limit of 270, an angle of 100 gives 0.37; a limit of zero or less gives 0 in place of a
    // division.
    input = steeringWheelMaximumsteerAngle > 0.0f
                ? eng::RoundTo2Decimals(steeringWheelAngle / steeringWheelMaximumsteerAngle)
                : 0.0f;
}

void DRV_UISteeringWheelController::OnDisable() { steeringWheelPressed = false; }

void DRV_UISteeringWheelController::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "steeringWheelMaximumsteerAngle", steeringWheelMaximumsteerAngle, eng::Limits{1, 3600});
    eng::Field(v, "steeringWheelResetPosSpeed", steeringWheelResetPosSpeed, eng::Limits{0, 3600});
    eng::Field(v, "steeringWheelCenterDeadZoneRadius", steeringWheelCenterDeadZoneRadius, eng::Limits{0, 1000});
    eng::Field(v, "steeringWheelTexture", steeringWheelTexture);
}
