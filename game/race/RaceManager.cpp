#include "game/race/RaceManager.h"

#include "game/race/DataLoader.h"

RaceManager* RaceManager::instance = nullptr;

void RaceManager::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "aiDifficulty", aiDifficulty);
    eng::Field(v, "_raceType", _raceType);
    eng::Field(v, "totalLaps", totalLaps);
    eng::Field(v, "totalRacers", totalRacers);
    eng::Field(v, "playerName", playerName);
    eng::Field(v, "loadRacePreferences", loadRacePreferences);
}

void RaceManager::OnCreate()
{
    instance = this;
    // The stored set-up goes in before anything else reads the configuration.
    if (loadRacePreferences && DataLoader::instance) DataLoader::instance->LoadRacePreferences();
}

void RaceManager::OnDestroy()
{
    if (instance == this) instance = nullptr;
}
