/*
 * Rebuilds the model's rotation from its stored rest rotation each frame, using the front left
 * wheel's steer angle, so that turns do not add up over time.
 */
#include "game/effects/DRV_SteeringWheelModel.h"

#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_WheelCollider.h"

void DRV_SteeringWheelModel::OnCreate()
{
    vehicle = GetComponent<DRV_CarControllerV3>();
    captured = false;
}

void DRV_SteeringWheelModel::Update()
{
    const DRV_CarControllerV3* car = vehicle.Get();
    eng::Object* model = car ? car->SteeringWheel.Get() : nullptr;
    if (!model) return;
    if (!captured) {
        orgSteeringWheelRot = model->transform().localRotation();
        captured = true;
    }
    const DRV_WheelCollider* frontLeft = car->FrontLeftWheelCollider.Get();
    // With no front left wheel the angle is 0 and the model returns to rest. A steer angle of 20
    // with a multiplier of 3 gives -60.
    const float angle = -(frontLeft ? frontLeft->steerAngle() : 0.0f) * car->steeringWheelAngleMultiplier;
    eng::Vec3 axis = eng::Right;
    switch (car->steeringWheelRotateAround) {
    case DRV_CarControllerV3::SteeringWheelRotateAround::XAxis: axis = eng::Right; break;
    case DRV_CarControllerV3::SteeringWheelRotateAround::YAxis: axis = eng::Up; break;
    case DRV_CarControllerV3::SteeringWheelRotateAround::ZAxis: axis = eng::Forward; break;
    }
    model->transform().SetLocalRotation(orgSteeringWheelRot * eng::AngleAxis(angle, axis));
}
