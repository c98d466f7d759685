#pragma once
#include "engine/store/SettingsStore.h"

#include <string_view>

// The player's in-game currency. The store's "Currency" is the authoritative copy: every change
// ends in a write to the store given, so a restart never loses a completed change. The balance
// in memory is the game thread's.
class PlayerData {
public:
    PlayerData() = delete;

    /// The balance in memory; valid once LoadCurrency has run.
    static inline thread_local int currency = 0;
    /// Set when the older ad router has paid a rewarded video; the menu clears it. Main thread only.
    static inline thread_local bool isAdRewardCheck = false;

    /// Reads "Currency"; a store without it belongs to a new player, who gets the starting balance.
    static void LoadCurrency(eng::SettingsStore& store);
    static void SaveCurrency(eng::SettingsStore& store);
    /// Starts from the stored balance, so a change written by another scene is kept.
    static void AddCurrency(eng::SettingsStore& store, int amount);
    /// Pays `amount` from the balance in memory when it covers it; false (balance unchanged) when
    /// it does not or when `amount` is negative. "Currency" is written either way.
    static bool DeductCurrency(eng::SettingsStore& store, int amount);
    /// Marks a vehicle or track as owned.
    static void Unlock(eng::SettingsStore& store, std::string_view name);
    /// Erases every key and starts over with the starting balance.
    static void ClearData(eng::SettingsStore& store);

private:
    static constexpr int startingCurrency = 100;
};
