#pragma once
#include "engine/store/SettingsStore.h"

#include <string_view>

// The player's in-game currency, process-wide. The store's "Currency" is the authoritative copy:
// every change ends in a write, so a restart never loses a completed change.
class PlayerData {
public:
    PlayerData() = delete;

    /// The balance in memory; valid once LoadCurrency has run.
    static inline int currency = 0;
    /// Set when the older ad router has paid a rewarded video; the menu clears it. Main thread only.
    static inline bool isAdRewardCheck = false;

    /// Points every PlayerData operation, and all game code through GameStore, at `store`.
    static void UseStore(eng::SettingsStore* store);

    /// Reads "Currency"; a store without it belongs to a new player, who gets the starting balance.
    static void LoadCurrency();
    static void SaveCurrency();
    /// Starts from the stored balance, so a change written by another scene is kept.
    static void AddCurrency(int amount);
    /// Pays `amount` from the balance in memory when it covers it; false (balance unchanged) when
    /// it does not or when `amount` is negative. "Currency" is written either way.
    static bool DeductCurrency(int amount);
    /// Marks a vehicle or track as owned.
    static void Unlock(std::string_view name);
    /// Erases every key and starts over with the starting balance.
    static void ClearData();

private:
    static constexpr int startingCurrency = 100;
};
