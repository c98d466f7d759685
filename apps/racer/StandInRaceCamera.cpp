/*
 * Waits for an object tagged as the player, then adds a chase camera if no camera in the world is
 * enabled.
 */
#include "StandInRaceCamera.h"

#include "OrbitCamera.h"

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/common/SceneNames.h"

namespace racer {

void StandInRaceCamera::Update()
{
    eng::Object* player = world().FindWithTag(tags::Player);
    if (!player) return;
    // Disabled before the camera test, so the search happens once, whether or not a camera is
    // added.
    SetEnabled(false);
    for (const eng::Camera* camera : world().FindObjectsOfType<eng::Camera>()) {
        if (camera->enabled()) return;
    }
    eng::Object& object = world().CreateObject("StandInRaceCamera");
    object.SetTag("MainCamera");
    auto& camera = object.AddComponent<eng::Camera>();
    camera.fieldOfView = 55.0f;
    camera.nearClipPlane = 0.3f;
    camera.farClipPlane = 2500.0f;
    auto& chase = object.AddComponent<OrbitCamera>();
    chase.distance = 7.5f;
    chase.pitch = 12.0f;
    chase.yaw = 0.0f;
    // With no orbit speed the camera does not circle the car by itself.
    chase.orbitSpeed = 0.0f;
    chase.targets.push_back(player->handle());
}

} // namespace racer
