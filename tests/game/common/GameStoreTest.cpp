#include "game/common/GameStore.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace {

TEST(GameStoreTest, ReadsAndWritesTheStoreInUse)
{
    auto store = eng::SettingsStore::InMemory();
    GameStore::Use(store.get());
    GameStore::Get().SetInt("Laps", 5);
    EXPECT_EQ(store->GetInt("Laps"), 5);
    GameStore::Use(nullptr);
}

TEST(GameStoreTest, WithoutAStoreKeepsValuesInMemoryAndSaysSoOnce)
{
    GameStore::Use(nullptr);
    eng::log::Capture log;
    GameStore::Get().SetString("PlayerName", "Ana");
    EXPECT_EQ(GameStore::Get().GetString("PlayerName"), "Ana");
    EXPECT_EQ(log.Count("No settings store was set up"), 1u);
}

} // namespace
