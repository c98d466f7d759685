#include "game/frontend/PlayerData.h"

#include "engine/core/Log.h"
#include "game/common/GameStore.h"
#include "game/common/StoredKeys.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace {
// Rewards come from data: saturate rather than overflow.
int SaturatingAdd(int a, int b)
{
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

void PlayerData::UseStore(eng::SettingsStore* store) { GameStore::Use(store); }

void PlayerData::LoadCurrency()
{
    eng::SettingsStore& store = GameStore::Get();
    if (const std::optional<int> stored = store.FindInt(keys::Currency)) {
        currency = *stored;
        return;
    }
    // A balance of another type is no balance: the store is treated as new, and says so.
    if (store.HasKey(keys::Currency)) eng::log::Warning("The stored \"{}\" is not an integer; it is replaced.", keys::Currency);
    currency = startingCurrency;
    SaveCurrency();
    eng::log::Info("Player data has been reset.");
}

void PlayerData::SaveCurrency()
{
    eng::SettingsStore& store = GameStore::Get();
    eng::log::Info("Save Currency: {}", store.GetInt(keys::Currency, 0));
    store.SetInt(keys::Currency, currency);
}

void PlayerData::AddCurrency(int amount)
{
    eng::log::Info("amount: {}", amount);
    currency = GameStore::Get().GetInt(keys::Currency, currency);
    eng::log::Info("currency: {}", currency);
    currency = SaturatingAdd(currency, amount);
    SaveCurrency();
}

bool PlayerData::DeductCurrency(int amount)
{
    // A purchase that is not fully paid must not go through: refuse instead of going negative.
    const bool paid = amount >= 0 && currency >= amount;
    if (paid) currency -= amount;
    SaveCurrency();
    return paid;
}

void PlayerData::Unlock(std::string_view name) { GameStore::Get().SetInt(name, stored::Owned); }

void PlayerData::ClearData()
{
    GameStore::Get().DeleteAll();
    currency = startingCurrency;
    SaveCurrency();
    eng::log::Info("Player data has been reset.");
}
