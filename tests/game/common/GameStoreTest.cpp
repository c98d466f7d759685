/*
 * Checks that GameStore::Of reaches the settings store through the world it is given, and falls
 * back to memory when that world has no StoreService.
 */
#include "game/common/GameStore.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/store/StoreService.h"

#include <gtest/gtest.h>

namespace {

TEST(GameStoreTest, ReadsAndWritesTheStoreOfItsWorld)
{
    // The worlds get these stores by reference, so the stores are declared first and destroyed
    // last.
    auto store = eng::SettingsStore::InMemory();
    auto other = eng::SettingsStore::InMemory();
    eng::World world;
    world.AddSubsystem<eng::StoreService>(*store);
    eng::World beside;
    beside.AddSubsystem<eng::StoreService>(*other);
    GameStore::Of(world).SetInt("Laps", 5);
    EXPECT_EQ(store->GetInt("Laps"), 5);
    EXPECT_FALSE(other->HasKey("Laps")) << "a world beside it keeps its own store";
}

TEST(GameStoreTest, WithoutAStoreKeepsValuesInMemoryAndSaysSoOnce)
{
    eng::World world;
    eng::log::Capture log;
    GameStore::Of(world).SetString("PlayerName", "Ana");
    // A separate call to Of must reach the same fallback store, and must not log the message
    // again.
    EXPECT_EQ(GameStore::Of(world).GetString("PlayerName"), "Ana");
    EXPECT_EQ(log.Count("No settings store was set up"), 1u);
}

} // namespace
