#include "game/common/GameStore.h"

#include "engine/core/Log.h"

#include <memory>

namespace {
eng::SettingsStore* inUse = nullptr;
std::unique_ptr<eng::SettingsStore> fallback;
} // namespace

void GameStore::Use(eng::SettingsStore* store)
{
    inUse = store;
    fallback.reset();
}

eng::SettingsStore& GameStore::Get()
{
    if (inUse) return *inUse;
    if (!fallback) {
        eng::log::Error("No settings store was set up: progress is kept in memory only.");
        fallback = eng::SettingsStore::InMemory();
    }
    return *fallback;
}
