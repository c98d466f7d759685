/*
 * Copies stored race settings into the running RaceManager, which must already be registered when
 * LoadRacePreferences is called. Each setting is handled on its own, so one that is absent or
 * unusable leaves the manager's value alone and does not stop the rest.
 */
#include "game/race/DataLoader.h"

#include "engine/core/Log.h"
#include "engine/core/PrintableText.h"
#include "game/common/AiDifficulty.h"
#include "game/common/EnumText.h"
#include "game/common/GameStore.h"
#include "game/common/RaceEnums.h"
#include "game/common/StoredKeys.h"
#include "game/race/RaceManager.h"

#include <limits>
#include <optional>
#include <string>
#include <string_view>


namespace {
// The int under `key`, or nothing when the key is absent or holds another type.
std::optional<int> StoredInt(const eng::SettingsStore& store, std::string_view key) { return store.FindInt(key); }
} // namespace

void DataLoader::OnCreate() { instance = this; }

void DataLoader::OnDestroy()
{
    // Another loader may have registered itself since; clearing without this check would drop that
    // one.
    if (instance == this) instance = nullptr;
}

void DataLoader::LoadRacePreferences()
{
    RaceManager* race = RaceManager::instance;
    if (!race) {
        eng::log::Error("No race manager to load the race preferences into.");
        return;
    }
    const eng::SettingsStore& store = GameStore::Of(world());

    if (const std::optional<std::string> stored = store.FindString(keys::PlayerName)) {
        const std::string name = eng::PrintableText(*stored, RaceManager::kMaxNameLength);
        // The name can come out empty even when one was stored, and the manager then keeps the
        // name it has.
        if (!name.empty()) {
            eng::log::Info("Loading Player Name : {}", name);
            race->playerName = name;
        }
    }

    if (const auto laps = StoredInt(store, keys::Laps)) {
        eng::log::Info("Loading Laps : {}", *laps);
        race->totalLaps = *laps;
    }

    // A stored 5 becomes 6 racers. The largest int is passed on as it is, since adding one would
    // overflow.
    if (const auto opponents = StoredInt(store, keys::Opponents)) {
        // The player races too; the race manager clamps the count to its grid later.
        const int racers = *opponents < std::numeric_limits<int>::max() ? *opponents + 1 : *opponents;
        eng::log::Info("Loading Racers : {}", racers);
        race->totalRacers = racers;
    }

    if (store.HasKey(keys::AiDifficulty)) {
        if (const auto difficulty = AiDifficultyFromText(store.GetString(keys::AiDifficulty))) {
            eng::log::Info("Loading AI Difficulty : {}", MemberName(*difficulty));
            race->aiDifficulty = *difficulty;
        }
    }

    if (store.HasKey(keys::RaceType)) {
        const std::string text = store.GetString(keys::RaceType);
        // An empty text is logged, while a text that names no race type is passed over silently;
        // both keep the current type.
        if (text.empty()) {
            eng::log::Info("Race type was not loaded");
        } else if (const auto type = MemberFromName<RaceType>(text)) {
            eng::log::Info("Loading Race Type : {}", MemberName(*type));
            race->_raceType = *type;
        }
    }
}
