/*
 * Fills the component type table behind one process-wide flag, engine types first.
 */
#include "game/scenes/GameComponents.h"

#include "engine/platform/EngineComponents.h"
#include "game/ai/AiComponents.h"
#include "game/audio/AudioComponents.h"
#include "game/race/RaceComponents.h"
#include "game/race_ui/RaceUiComponents.h"
#include "game/vehicle/VehicleComponents.h"

#include <mutex>

void RegisterGameComponents()
{
    static std::once_flag registered;
    // Concurrent callers wait here until the first finishes, so none returns to a half-filled
    // table; a throw leaves the flag unset for a retry.
    std::call_once(registered, [] {
        eng::RegisterEngineComponents();
        RegisterVehicleComponents();
        RegisterRaceComponents();
        RegisterAiComponents();
        RegisterRaceUiComponents();
        RegisterAudioComponents();
    });
}
