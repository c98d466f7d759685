#pragma once
#include "engine/store/SettingsStore.h"

namespace eng {
class World;
}

// The one way game code reaches the settings store: the store of its world (the one the app
// opened at start-up, or a test's in-memory store, given as the world's eng::StoreService).
class GameStore {
public:
    /// The store of `world`. Without one, an in-memory store that forgets on exit, with an error
    /// logged when it is made, so a forgotten set-up loses progress loudly rather than crashing.
    static eng::SettingsStore& Of(eng::World& world);
};
