#include "game/common/PlayerData.h"

#include "engine/core/Log.h"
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

void PlayerData::LoadCurrency(eng::SettingsStore& store)
{
    if (const std::optional<int> stored = store.FindInt(keys::Currency)) {
        currency = *stored;
        return;
    }
    // A balance of another type is no balance: the store is treated as new, and says so.
    if (store.HasKey(keys::Currency)) eng::log::Warning("The stored \"{}\" is not an integer; it is replaced.", keys::Currency);
    currency = startingCurrency;
    SaveCurrency(store);
    eng::log::Info("Player data has been reset.");
}

void PlayerData::SaveCurrency(eng::SettingsStore& store)
{
    eng::log::Info("Save Currency: {}", store.GetInt(keys::Currency, 0));
    store.SetInt(keys::Currency, currency);
}

void PlayerData::AddCurrency(eng::SettingsStore& store, int amount)
{
    eng::log::Info("amount: {}", amount);
    currency = store.GetInt(keys::Currency, currency);
    eng::log::Info("currency: {}", currency);
    currency = SaturatingAdd(currency, amount);
    SaveCurrency(store);
}

bool PlayerData::DeductCurrency(eng::SettingsStore& store, int amount)
{
    // A purchase that is not fully paid must not go through: refuse instead of going negative.
    const bool paid = amount >= 0 && currency >= amount;
    if (paid) currency -= amount;
    SaveCurrency(store);
    return paid;
}

void PlayerData::Unlock(eng::SettingsStore& store, std::string_view name) { store.SetInt(name, stored::Owned); }

void PlayerData::ClearData(eng::SettingsStore& store)
{
    store.DeleteAll();
    currency = startingCurrency;
    SaveCurrency(store);
    eng::log::Info("Player data has been reset.");
}
