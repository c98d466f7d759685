#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PointerEventTrigger.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiImage.h"

#include <glm/vec2.hpp>

// The on-screen steering wheel: a touch on the wheel's image turns it as the finger goes round
// the centre (up to ±`steeringWheelMaximumsteerAngle` degrees), and let go it swings back to
// the middle by `steeringWheelResetPosSpeed` degrees a frame. `input` is the turn as −1..1 in
// hundredths. It works only while the settings' mobile mode is SteeringWheel; in any other mode
// the wheel is hidden and `input` keeps its value.
class DRV_UISteeringWheelController : public eng::Component {
public:
    float input = 0.0f;
    float steeringWheelAngle = 0.0f;                 // degrees, positive to the right
    float steeringWheelMaximumsteerAngle = 270.0f;   // degrees
    float steeringWheelResetPosSpeed = 20.0f;        // degrees per frame
    float steeringWheelCenterDeadZoneRadius = 5.0f;  // screen pixels
    bool steeringWheelPressed = false;
    glm::vec2 steeringWheelCenter{0.0f};
    glm::vec2 steeringWheelTouchPos{0.0f};
    float steeringWheelTempAngle = 0.0f;
    float steeringWheelNewAngle = 0.0f;
    /// The wheel's picture; its object carries the rectangle, and is shown and hidden here.
    eng::Handle<eng::UiImage> steeringWheelTexture;

    bool isSteeringWheelPressed() const { return steeringWheelPressed; }

    /// The unsigned angle in degrees between the screen's up and `v` (0 for a zero vector).
    static float AngleFromUp(glm::vec2 v);

    void Describe(eng::FieldVisitor& v) override;

protected:
    void Update() override;
    void OnDisable() override;

private:
    void Initialise();
    void SteeringWheel();

    eng::Handle<eng::RectTransform> wheelRect;
    eng::Handle<eng::CanvasGroup> wheelGroup;
    eng::Handle<eng::PointerEventTrigger> wheelEvents;
    eng::Event<const eng::PointerEvent&>::Id downId = 0, dragId = 0, endDragId = 0, upId = 0;
};
