/*
 * Looks up a world's store; the fallback it adds belongs to the world, so later lookups can find
 * it.
 */
#include "engine/store/StoreService.h"

#include "engine/core/Log.h"

namespace eng {

SettingsStore& StoreService::Of(World& world)
{
    if (const StoreService* service = world.GetSubsystem<StoreService>()) return service->store();
    log::Error("No settings store was set up: progress is kept in memory only.");
    return world.AddSubsystem<StoreService>().store();
}

} // namespace eng
