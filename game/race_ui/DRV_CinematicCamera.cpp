/*
 * Circles the player's car with a slow orbiting rig. LateUpdate eases the rig towards the car and
 * turns its heading, then places `pivot` behind the rig's facing and pulls it in when a wall
 * blocks the line to the car. The first frame with a car snaps the rig into place, so the easing
 * has no distant start to travel from; without a car nothing moves.
 */
#include "game/race_ui/DRV_CinematicCamera.h"

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/MathUtil.h"
#include "engine/math/Rotation.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/race_ui/PlayerVehicle.h"
#include "game/vehicle/DRV_CarControllerV3.h"

namespace {

constexpr float kWallClearance = 0.3f;

} // namespace

void DRV_CinematicCamera::LateUpdate()
{
    const DRV_CarControllerV3* car = PlayerVehicle(world());
    if (!car) return;
    const float dt = world().time().deltaTime();
    const eng::Vec3 target = car->transform().position();
    if (!placed) {
        // The pivot sits at -distance, opposite the heading. With the car at yaw 0 the rig faces
        // 140, so the lens stands at 320, which is 40 degrees off the car's nose.
        heading = car->transform().eulerAngles().y + 140.0f;   // first seen from ahead and beside
        transform().SetPosition(target);
        placed = true;
    }
    heading = eng::Repeat(heading + turnSpeed * dt, 360.0f);
    transform().SetPosition(eng::Lerp(transform().position(), target, eng::ExpSmoothing(followSharpness, dt)));
    transform().SetRotation(eng::Euler(0.0f, heading, 0.0f));
    if (eng::Object* point = pivot.Get()) {
        // Setting the offset afresh undoes the previous frame's wall correction, so the lens
        // returns to full distance once the wall is gone.
        point->transform().SetLocalPosition({0.0f, height, -distance});
        // A wall between the car and the lens: the lens comes in to stand in front of it.
        const eng::Vec3 lookAt = target + eng::Up * 0.6f;
        if (eng::PhysicsWorld* physics = world().GetSubsystem<eng::PhysicsWorld>()) {
            if (auto wall = physics->Linecast(lookAt, point->transform().position(), eng::Layers::kAll, eng::QueryTriggers::Ignore,
                                              car->GetComponent<eng::Rigidbody>())) {
                point->transform().SetPosition(wall->point + wall->normal * kWallClearance);
            }
        }
        // Aims at the car itself, not the lagging rig, and comes last because the wall step may
        // have moved the lens.
        point->transform().LookAt(lookAt);
    }
}

void DRV_CinematicCamera::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "pivot", pivot);
    eng::Field(v, "targetFOV", targetFOV);
    eng::Field(v, "distance", distance);
    eng::Field(v, "height", height);
    eng::Field(v, "turnSpeed", turnSpeed);
    eng::Field(v, "followSharpness", followSharpness);
}
