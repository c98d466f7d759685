/*
 * Assigns recording slots to the racers and switches the recorder's state, with the frame count
 * taken from the first slot when recording stops.
 */
#include "game/race/ReplayManager.h"

#include "game/race/Statistics.h"


void ReplayManager::GetRacersAndStartRecording(std::span<Statistics* const> all)
{
    // Slots only shrink: 4 records cut 100 slots to 4, while records beyond the existing slots are
    // left out.
    if (racers.size() > all.size()) racers.resize(all.size());
    for (std::size_t k = 0; k < racers.size(); ++k) {
        eng::Object& vehicle = all[k]->object();
        racers[k].racer = &vehicle;
        racers[k].drv_controller = vehicle.GetComponent<DRV_CarControllerV3>();
    }
    replayState = ReplayState::Recording;
}

void ReplayManager::StopRecording()
{
    replayState = ReplayState::NONE;
    TotalFrames = GetTotalFrames();
}

int ReplayManager::GetTotalFrames() const
{
    return racers.empty() ? 0 : static_cast<int>(racers.front().vehicleState.size());
}

void ReplayManager::OnCreate()
{
    instance = this;
    replayState = ReplayState::NONE;
}

void ReplayManager::OnDestroy()
{
    if (instance == this) instance = nullptr;
}
