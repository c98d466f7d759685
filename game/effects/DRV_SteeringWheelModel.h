#pragma once
#include "engine/core/Component.h"
#include "engine/math/Rotation.h"

#include "game/vehicle/DRV_CarControllerV3.h"

// Turns the vehicle's steering-wheel model (its controller's `SteeringWheel`) with the front
// wheels: the wheels' steer angle times `steeringWheelAngleMultiplier`, about the model's axis
// `steeringWheelRotateAround`, from the rest rotation it had when first seen. The rest rotation
// is taken once: a model resting at no rotation at all would otherwise be taken again each
// frame, already turned, and spin.
class DRV_SteeringWheelModel : public eng::Component {
public:
    eng::Quat orgSteeringWheelRot = eng::Identity;   // the model's rest rotation, once taken

protected:
    void OnCreate() override;
    void Update() override;

private:
    eng::Handle<DRV_CarControllerV3> vehicle;
    bool captured = false;
};
