#pragma once
#include "engine/core/Component.h"
#include "game/common/AiDifficulty.h"
#include "game/common/RaceEnums.h"

#include <string>

// The controller of a race scene. So far only the race set-up that the data loader fills in.
class RaceManager : public eng::Component {
public:
    /// The race manager of the running scene; null when there is none.
    static RaceManager* instance;

    AiDifficulty aiDifficulty = AiDifficulty::Easy;
    RaceType _raceType = RaceType::Circuit;
    int totalLaps = 3;
    int totalRacers = 4;   // player included
    std::string playerName = "You";
    bool loadRacePreferences = false;   // apply the stored race set-up when the scene starts

    void Describe(eng::FieldVisitor& v) override;

protected:
    void OnCreate() override;
    void OnDestroy() override;
};
