#include "game/race/GhostVehicle.h"

#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "game/ai/DRV_AICarController.h"
#include "game/ai/DRV_AIDetector.h"
#include "game/race/OpponentControl.h"
#include "game/race/ProgressTracker.h"
#include "game/race/Statistics.h"
#include "game/race/WaypointArrow.h"
#include "game/vehicle/DRV_CarSounds.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_WheelCollider.h"
#include "game/vehicle/PlayerControl.h"

namespace {

// Destroys the first T on `node`, if any. On a copy that has not come to life this runs none of
// its callbacks: what it would have done on creation never happens.
template <typename T>
void Drop(eng::Object& node)
{
    if (T* part = node.GetComponent<T>()) node.world().DestroyImmediate(*part);
}

} // namespace

void GhostVehicle::PrepareCopy(eng::Object& copy)
{
    std::vector<eng::Object*> nodes = copy.Descendants();
    nodes.insert(nodes.begin(), &copy);
    for (eng::Object* node : nodes) {
        Drop<Statistics>(*node);
        Drop<ProgressTracker>(*node);
        // The recording drives a ghost: no driver of its own, and none that draws its moods.
        Drop<OpponentControl>(*node);
        Drop<DRV_AICarController>(*node);
        Drop<PlayerControl>(*node);
        Drop<DRV_AIDetector>(*node);
        // Still until playback moves it: no body or shape in the physics, no wheels, no engine,
        // no place in the navigation crowd, no sound.
        for (std::size_t i = 0; i < node->componentCount(); ++i) {
            eng::Component& part = *node->component(i);
            const bool simulated = dynamic_cast<eng::Rigidbody*>(&part) || dynamic_cast<eng::Collider*>(&part) ||
                                   dynamic_cast<eng::WheelCollider*>(&part) || dynamic_cast<DRV_WheelCollider*>(&part) ||
                                   dynamic_cast<DRV_CarControllerV3*>(&part) || dynamic_cast<eng::NavMeshAgent*>(&part) ||
                                   dynamic_cast<WaypointArrow*>(&part) || dynamic_cast<DRV_CarSounds*>(&part);
            if (simulated) part.SetEnabled(false);
        }
    }
}

void GhostVehicle::StartGhost()
{
    record = false;
    play = true;
    std::vector<eng::Object*> nodes = object().Descendants();
    nodes.insert(nodes.begin(), &object());
    for (eng::Object* node : nodes) {
        // At once rather than at the end of the frame: a recount of the standings in the same
        // frame (a lap knock-out follows the lap that made this ghost) must not see the copy.
        if (auto* stats = node->GetComponent<Statistics>()) world().DestroyImmediate(*stats);
        if (auto* tracker = node->GetComponent<ProgressTracker>()) world().DestroyImmediate(*tracker);
        if (auto* arrow = node->GetComponent<WaypointArrow>()) arrow->SetEnabled(false);
        // A ghost is seen, never heard.
        if (auto* sounds = node->GetComponent<DRV_CarSounds>()) sounds->Silence();
    }
}
