#pragma once
#include "engine/core/World.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace eng {

class Resources;

/// A world's resources: where they are read from, and what was made from them (the vehicle
/// settings, the ground tables, the racer names), kept by path for the life of the world, so
/// two worlds side by side share nothing.
class ResourceCache final : public Subsystem {
public:
    /// Without resources every read is missing: the makers log that and use their defaults.
    explicit ResourceCache(const Resources* resources = nullptr) : source(resources) {}

    /// Where resources are read from; null when this world has none.
    const Resources* resources() const { return source; }

    /// What `make(resources())` made for `path` on the first request, as a T; the same object,
    /// at the same address, on every later one.
    template <typename T, typename Make>
    T& Get(std::string_view path, Make&& make)
    {
        auto& ofType = made[TypeKey<T>()];
        auto found = ofType.find(path);
        if (found == ofType.end()) found = ofType.emplace(std::string(path), std::make_shared<T>(make(source))).first;
        return *static_cast<T*>(found->second.get());
    }

    /// The world's cache. A world without one gets one without resources: every read is then
    /// missing, which each maker reports as it falls back to its defaults.
    static ResourceCache& Of(World& world);

private:
    template <typename T>
    static const void* TypeKey()
    {
        static const char key = 0;
        return &key;
    }

    const Resources* source;
    // By type, then by path: each type made from a path is its own entry.
    std::map<const void*, std::map<std::string, std::shared_ptr<void>, std::less<>>> made;
};

} // namespace eng
