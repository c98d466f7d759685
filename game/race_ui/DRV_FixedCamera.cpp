/*
 * Leapfrogs a standing camera along the road ahead of the player's car. While tracking is on,
 * LateUpdate turns the camera to the car and calls ChangePosition when tracking begins, the car
 * gets too far away or it has driven past. ChangePosition picks a spot ahead on alternating sides,
 * tests it for walls, then drops it to the ground; without physics the untested spot at the car's
 * height is used.
 */
#include "game/race_ui/DRV_FixedCamera.h"

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/race_ui/PlayerVehicle.h"
#include "game/vehicle/DRV_CarControllerV3.h"

#include <optional>

namespace {

constexpr float kGroundProbe = 30.0f;   // metres above and below the spot searched for ground
constexpr float kWallClearance = 0.6f;

} // namespace

DRV_CarControllerV3* DRV_FixedCamera::PlayerCar() const
{
    return PlayerVehicle(world());
}

void DRV_FixedCamera::ChangePosition()
{
    DRV_CarControllerV3* car = PlayerCar();
    if (!car) return;
    const eng::Transform& body = car->transform();
    // Flattened, so that a car climbing or pitching does not push the spot into the air or the
    // ground.
    const eng::Vec3 forward = eng::Normalize(eng::Vec3(body.forward().x, 0.0f, body.forward().z));
    const eng::Vec3 right = eng::Cross(eng::Up, forward);
    const eng::Vec3 from = body.position() + eng::Up;
    eng::Vec3 spot = body.position() + forward * aheadDistance + right * (side * sideOffset);
    // Flipped before the wall test, so `side` already names the opposite side when `across` is
    // built below. If `across` wins, the next spot starts on that same side.
    side = -side;

    eng::PhysicsWorld* physics = world().GetSubsystem<eng::PhysicsWorld>();
    if (physics) {
        const auto* rigid = car->GetComponent<eng::Rigidbody>();
        // Never behind a wall or inside one: the spot comes in along the line from the car. Other
        // cars do not count (they move on), and a spot that would come closer than halfway keeps
        // to the other side of the road instead.
        const auto wallBefore = [&](eng::Vec3 to) -> std::optional<eng::RaycastHit> {
            const eng::Vec3 line = to - from;
            for (const eng::RaycastHit& hit : physics->RaycastAll(from, line, eng::Magnitude(line), eng::Layers::kAll,
                                                                  eng::QueryTriggers::Ignore, rigid)) {
                // Hits with a rigidbody are skipped; the first one left is taken as the wall,
                // which relies on hits coming nearest first.
                if (!hit.rigidbody) return hit;
            }
            return std::nullopt;
        };
        std::optional<eng::RaycastHit> wall = wallBefore(spot + eng::Up);
        // With aheadDistance 22 the limit is 11 m. A wall at 8 m tries the other side, which wins
        // if it is open or its wall is farther, say at 15 m; at 5 m the first side stays.
        if (wall && wall->distance < 0.5f * aheadDistance) {
            const eng::Vec3 across = body.position() + forward * aheadDistance + right * (side * sideOffset);
            if (const std::optional<eng::RaycastHit> other = wallBefore(across + eng::Up); !other || other->distance > wall->distance) {
                spot = across;
                wall = other;
            }
        }
        // The ray ran one metre above the spot, so that metre is taken off again after stepping
        // clear of the wall.
        if (wall) spot = wall->point + wall->normal * kWallClearance - eng::Up;
        if (auto ground = physics->Raycast(spot + eng::Up * kGroundProbe, eng::Down, 2.0f * kGroundProbe, eng::Layers::kAll,
                                           eng::QueryTriggers::Ignore, rigid)) {
            spot.y = ground->point.y;
        }
    }
    transform().SetPosition(spot + eng::Up * standHeight);
    transform().LookAt(body.position());
}

void DRV_FixedCamera::LateUpdate()
{
    const bool starting = canTrackNow && !tracking;
    tracking = canTrackNow;
    if (!canTrackNow) return;
    DRV_CarControllerV3* car = PlayerCar();
    if (!car) return;
    if (starting) ChangePosition();
    const eng::Vec3 target = car->transform().position();
    const eng::Vec3 toCar = target - transform().position();
    // A positive dot product means the car is heading away from the camera. With aheadDistance 22,
    // a car 10 m past is still followed and one 12 m past moves the camera on.
    const bool passed = eng::Dot(toCar, car->transform().forward()) > 0.0f && eng::Magnitude(toCar) > 0.5f * aheadDistance;
    // maxDistance has to exceed the distance of a fresh spot, about 22.8 m for 22 ahead and 6
    // aside, or the camera would move every frame.
    if (eng::Magnitude(toCar) > maxDistance || passed) ChangePosition();
    transform().LookAt(target);
}

void DRV_FixedCamera::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "canTrackNow", canTrackNow);
    eng::Field(v, "maxDistance", maxDistance);
    eng::Field(v, "aheadDistance", aheadDistance);
    eng::Field(v, "sideOffset", sideOffset);
    eng::Field(v, "standHeight", standHeight);
}
