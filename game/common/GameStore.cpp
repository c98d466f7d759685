/*
 * Forwards to the engine's store service, so game code need not include it.
 */
#include "game/common/GameStore.h"

#include "engine/store/StoreService.h"

eng::SettingsStore& GameStore::Of(eng::World& world) { return eng::StoreService::Of(world); }
