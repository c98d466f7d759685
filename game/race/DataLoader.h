#pragma once
#include "engine/core/Component.h"

// Carries the race set-up the menu stored over into the race manager. It must come to life
// before the race manager, whose creation calls it.
class DataLoader final : public eng::Component {
public:
    /// The loader of the running scene; null when there is none.
    static inline thread_local DataLoader* instance = nullptr;

    /// Copies "PlayerName", "Laps", "Opponents", "AiDifficulty" and "RaceType" into
    /// RaceManager::instance. Absent keys and texts that name no member leave its values.
    void LoadRacePreferences();

protected:
    void OnCreate() override;
    void OnDestroy() override;
};
