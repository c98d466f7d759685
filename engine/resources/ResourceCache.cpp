/*
 * Finds a world's resource cache, adding one when the world has none.
 */
#include "engine/resources/ResourceCache.h"

namespace eng {

ResourceCache& ResourceCache::Of(World& world)
{
    if (ResourceCache* cache = world.GetSubsystem<ResourceCache>()) return *cache;
    return world.AddSubsystem<ResourceCache>();
}

} // namespace eng
