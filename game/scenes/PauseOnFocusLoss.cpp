#include "game/scenes/PauseOnFocusLoss.h"

#include "game/common/RaceEnums.h"
#include "game/race/RaceManager.h"

void PauseOnFocusLoss::OnApplicationPause(bool paused)
{
    RaceManager* race = RaceManager::instance;
    // Only a race under way: the grid, the results and a pause already shown wait for the player anyway.
    if (paused && race && race->_raceState == RaceState::Racing) race->PauseRace();
}
