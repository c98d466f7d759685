/*
 * Moves a camera with the tagged player car, either easing along behind it or copying one of the
 * viewpoints found among the car's children. Update looks for the car until it has one and gathers
 * mouse orbit; LateUpdate turns that state into a camera pose. SwitchCameras sets index and
 * cameraMode together, and LateUpdate relies on the pair: a viewpoint mode needs an index inside
 * the list.
 */
#include "game/race_ui/PlayerCamera.h"

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/math/MathUtil.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Rigidbody.h"
#include "game/race/ReplayManager.h"
#include "game/race_ui/CameraManager.h"
#include "game/race_ui/ChildCameraPosition.h"

#include <cmath>

namespace {

// The heading eases towards `target` the shorter way round, by `t` of the way.
float EaseAngle(float current, float target, float t) { return current + eng::DeltaAngle(current, target) * eng::Clamp01(t); }

} // namespace

// Changes nothing until a tagged object exists, so Update can keep calling it. The eased values
// start from the car's own, otherwise the first chase frames would sweep in from stale ones.
void PlayerCamera::FindTarget()
{
    eng::Object* player = world().FindWithTag("Player");
    if (!player) return;
    target = player;
    targetBody = player->GetComponent<eng::Rigidbody>();
    fixedCameraPositions.clear();
    for (ChildCameraPosition* point : player->GetComponentsInChildren<ChildCameraPosition>()) fixedCameraPositions.emplace_back(point);
    currentHeading = player->transform().eulerAngles().y;
    currentHeight = player->transform().position().y + height;
    currentDistance = distance;
}

void PlayerCamera::Update()
{
    if (!target) FindTarget();
    ReadOrbit();
}

void PlayerCamera::ReadOrbit()
{
    const eng::Input* input = world().GetSubsystem<eng::Input>();
    if (!input || !allowOrbit || cameraMode != CameraMode::FirstPerson) return;
    // With xSpeed at 100, an axis reading of 1 turns the view 2 degrees. The stored sum itself is
    // clamped, so the view turns back at once after pushing against a limit.
    orbitX = eng::Clamp(orbitX + input->GetAxis("Mouse X") * xSpeed * 0.02f, xMinLimit, xMaxLimit);
    orbitY = eng::Clamp(orbitY - input->GetAxis("Mouse Y") * ySpeed * 0.02f, yMinLimit, yMaxLimit);
}

void PlayerCamera::LateUpdate()
{
    const eng::Object* followed = target.Get();
    if (!followed) return;
    const float dt = world().time().deltaTime();
    const eng::Transform& body = followed->transform();

    if (cameraMode != CameraMode::Chase) {
        const ChildCameraPosition* point =
            index >= 0 && index < static_cast<std::int32_t>(fixedCameraPositions.size()) ? fixedCameraPositions[static_cast<std::size_t>(index)].Get() : nullptr;
        // An index outside the list or an empty handle leaves the camera where it was.
        if (!point) return;
        transform().SetPositionAndRotation(point->transform().position(), point->transform().rotation());
        // Multiplied on the right, the orbit turns about the viewpoint's own axes and so tilts
        // with the car.
        if (cameraMode == CameraMode::FirstPerson) transform().SetRotation(point->transform().rotation() * eng::Euler(orbitY, orbitX, 0.0f));
        return;
    }

    float wantedHeading = body.eulerAngles().y;
    // Back wins over left, and left over right. The sum may pass 360, as 300 + 180 = 480;
    // EaseAngle works from the difference between the angles.
    if (lookBack) wantedHeading += 180.0f;
    else if (lookLeft) wantedHeading -= 90.0f;
    else if (lookRight) wantedHeading += 90.0f;
    currentHeading = EaseAngle(currentHeading, wantedHeading, rotationDamping * dt);
    currentHeight = eng::Lerp(currentHeight, body.position().y + height, heightDamping * dt);
    float wantedDistance = distance;
    if (const eng::Rigidbody* rigid = targetBody.Get(); rigid && distanceBasedOnVelocity) {
        // 3.6 turns metres per second into km/h: at 50 m/s, 180 * 0.05 adds 9 to a distance of 5,
        // giving 14.
        wantedDistance += eng::Magnitude(rigid->velocity()) * 3.6f * distanceMultiplier;
    }
    currentDistance = eng::Lerp(currentDistance, wantedDistance, distanceZoomSpeed * dt);

    eng::Vec3 position = body.position() - eng::Euler(0.0f, currentHeading, 0.0f) * eng::Forward * currentDistance;
    // Overrides the car's own height, so its jolts reach the camera's height only through the
    // easing.
    position.y = currentHeight;
    transform().SetPosition(position);
    transform().LookAt(body.position() + eng::Up * lookAtHeight);
}

void PlayerCamera::SwitchCameras()
{
    ++index;
    // With two viewpoints index runs -1, 0, 1, and the next step, 2, falls through to the chase
    // view.
    if (index < static_cast<std::int32_t>(fixedCameraPositions.size())) {
        const ChildCameraPosition* point = fixedCameraPositions[static_cast<std::size_t>(index)].Get();
        cameraMode = point && point->mode == ChildCameraPosition::Mode::FirstPerson ? CameraMode::FirstPerson : CameraMode::Fixed;
        orbitX = orbitY = 0.0f;
        return;
    }
    cameraMode = CameraMode::Chase;
    index = -1;
    // The eased heading stood still while a viewpoint was in use; taking the car's present one
    // avoids a swing round from the old direction.
    if (const eng::Object* followed = target.Get()) currentHeading = followed->transform().eulerAngles().y;
    const ReplayManager* replay = ReplayManager::instance;
    if (replay && replay->replayState == ReplayState::Playing && CameraManager::instance) {
        CameraManager::instance->ActivateCinematicCamera();
    }
}

void PlayerCamera::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "cameraMode", cameraMode);
    eng::Field(v, "distance", distance);
    eng::Field(v, "height", height);
    eng::Field(v, "lookAtHeight", lookAtHeight);
    eng::Field(v, "heightDamping", heightDamping);
    eng::Field(v, "rotationDamping", rotationDamping);
    eng::Field(v, "distanceZoomSpeed", distanceZoomSpeed);
    eng::Field(v, "distanceMultiplier", distanceMultiplier);
    eng::Field(v, "distanceBasedOnVelocity", distanceBasedOnVelocity);
    eng::Field(v, "xSpeed", xSpeed);
    eng::Field(v, "ySpeed", ySpeed);
    eng::Field(v, "yMinLimit", yMinLimit);
    eng::Field(v, "yMaxLimit", yMaxLimit);
    eng::Field(v, "xMinLimit", xMinLimit);
    eng::Field(v, "xMaxLimit", xMaxLimit);
    eng::Field(v, "allowOrbit", allowOrbit);
    eng::Field(v, "autoSnapRotation", autoSnapRotation);
    eng::RuntimeField(v, "target", target);
    eng::RuntimeField(v, "targetBody", targetBody);
    eng::RuntimeField(v, "fixedCameraPositions", fixedCameraPositions);
}
