#pragma once
#include "engine/core/World.h"
#include "engine/store/SettingsStore.h"

#include <memory>

namespace eng {

/// The settings store a world reads and writes: the one the application opened, or a
/// throwaway in-memory one.
class StoreService final : public Subsystem {
public:
    /// Uses `store`, which must outlive the world.
    explicit StoreService(SettingsStore& store) : used(&store) {}
    /// Uses a store of its own that never touches the disk.
    StoreService() : owned(SettingsStore::InMemory()), used(owned.get()) {}

    SettingsStore& store() const { return *used; }

    /// The world's store. A world without one gets an in-memory store, with an error logged, so
    /// a forgotten set-up loses progress loudly rather than crashing.
    static SettingsStore& Of(World& world);

private:
    std::unique_ptr<SettingsStore> owned;
    SettingsStore* used;
};

} // namespace eng
