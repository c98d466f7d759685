#include "game/race/GhostVehicle.h"

#include "engine/core/World.h"
#include "game/race/ProgressTracker.h"
#include "game/race/Statistics.h"
#include "game/race/WaypointArrow.h"
#include "game/vehicle/DRV_CarSounds.h"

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
