#pragma once
#include "engine/store/SettingsStore.h"

// The one way game code reaches the settings store. The app points it at the store it opened at
// start-up (through PlayerData::UseStore); tests point it at an in-memory store.
class GameStore {
public:
    /// Uses `store` from now on; it must outlive its use. Null returns to a fresh fallback.
    static void Use(eng::SettingsStore* store);
    /// The store in use. Without one, an in-memory fallback that forgets on exit, with an error
    /// logged when it is made, so a forgotten set-up loses progress loudly rather than crashing.
    /// Callers take it afresh for each use and keep no reference.
    static eng::SettingsStore& Get();
};
