#include "Race.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/EngineComponents.h"
#include "engine/platform/SimulationServices.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "engine/store/SettingsStore.h"
#include "game/ai/AiComponents.h"
#include "game/common/AiDifficulty.h"
#include "game/common/GameStore.h"
#include "game/common/RaceEnums.h"
#include "game/common/StoredKeys.h"
#include "game/frontend/PlayerData.h"
#include "game/race/RaceComponents.h"
#include "game/race/RaceManager.h"
#include "game/race/Statistics.h"
#include "game/scenes/RacerTemplates.h"
#include "game/scenes/TrackBuilder.h"
#include "game/vehicle/DRV_GroundMaterials.h"
#include "game/vehicle/DRV_Settings.h"
#include "game/vehicle/VehicleComponents.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace racer {
namespace {

// Headless, one frame per physics step: nothing is drawn, so more frames would only add work.
constexpr float kFrame = eng::Time::kDefaultFixedDeltaTime;
constexpr std::array<std::string_view, 4> kRaceTypes{"Circuit", "LapKnockout", "Elimination", "Checkpoints"};

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    return joined.empty() ? "none" : joined;
}

int BadArgument(const std::string& message)
{
    std::fprintf(stderr, "racer race: %s\n", message.c_str());
    return 2;
}

// One racer's standing, read from its record at the end of the run.
struct Standing {
    int place = 0;
    std::string name;
    std::string vehicle;
    bool player = false;
    std::string status;
    std::string totalTime;
    double totalSeconds = 0.0;
    std::string bestLap;
    double bestLapSeconds = 0.0;
    int respawns = 0;
};

double Round(double value, double scale) { return static_cast<double>(static_cast<long long>(value * scale + 0.5)) / scale; }

// Restores the process-wide pointers the run set, whichever way it ends.
struct ServicesGuard {
    ~ServicesGuard()
    {
        PlayerData::UseStore(nullptr);
        GameStore::Use(nullptr);
        DRV_Settings::UseResources(nullptr);
        DRV_GroundMaterials::UseResources(nullptr);
    }
};

} // namespace

int RunRace(const eng::Resources& resources, const RaceOptions& options)
{
    const std::vector<std::string> tracks = TrackNames(resources);
    if (options.listTracks) {
        for (const std::string& name : tracks) std::printf("%s\n", name.c_str());
        return 0;
    }
    if (options.track.empty()) return BadArgument("choose a track with --track NAME, or list them with --list-tracks");
    if (std::find(tracks.begin(), tracks.end(), options.track) == tracks.end()) {
        return BadArgument(fmt::format("unknown track \"{}\"; known tracks: {}", options.track, JoinNames(tracks)));
    }
    if (std::find(kRaceTypes.begin(), kRaceTypes.end(), options.type) == kRaceTypes.end()) {
        return BadArgument(fmt::format("unknown race type \"{}\"; known types: Circuit, LapKnockout, Elimination, Checkpoints",
                                       options.type));
    }
    if (!AiDifficultyFromText(options.difficulty)) {
        return BadArgument(fmt::format("unknown difficulty \"{}\"; known difficulties: Easy, Medium, Hard", options.difficulty));
    }
    if (options.laps < 1) return BadArgument(fmt::format("--laps must be at least 1, not {}", options.laps));
    if (options.opponents < 0) return BadArgument(fmt::format("--opponents must not be negative, not {}", options.opponents));
    if (options.vehicle < 0) return BadArgument(fmt::format("--vehicle must not be negative, not {}", options.vehicle));
    if (!(options.timeLimit > 0.0)) return BadArgument(fmt::format("--time-limit must be above 0 seconds, not {}", options.timeLimit));

    // The results go to stdout; the simulation's diagnostics would only get in their way.
    eng::log::SetConsoleEnabled(false);
    struct ConsoleGuard {
        ~ConsoleGuard() { eng::log::SetConsoleEnabled(true); }
    } console;

    const std::unique_ptr<eng::SettingsStore> store =
        options.store.empty() ? eng::SettingsStore::InMemory() : eng::SettingsStore::Open(options.store);
    ServicesGuard services;
    PlayerData::UseStore(store.get());
    GameStore::Use(store.get());
    PlayerData::LoadCurrency();

    // The race set-up, as the menu writes it.
    store->SetString(keys::RaceType, options.type);
    store->SetString(keys::AiDifficulty, options.difficulty);
    store->SetInt(keys::Opponents, options.opponents);
    store->SetInt(keys::Laps, options.laps);
    store->SetString(keys::PlayerName, options.playerName);
    store->SetInt(keys::SelectedVehicle, options.vehicle);

    eng::RegisterEngineComponents();
    RegisterVehicleComponents();
    RegisterRaceComponents();
    RegisterAiComponents();
    DRV_Settings::UseResources(&resources);
    DRV_GroundMaterials::UseResources(&resources);

    eng::World world(options.seed);
    eng::AddSimulationServices(world);
    world.AddSubsystem<eng::SceneFiles>(world, resources);
    world.AddScene("Empty", nullptr);
    AddTrackScenes(world, resources);
    if (const eng::Status loaded = world.LoadSceneNow(options.track); !loaded) {
        std::fprintf(stderr, "racer race: %s\n", loaded.error().ToString().c_str());
        return 1;
    }

    world.Step(1, kFrame);   // the race manager spawns the grid on its first frame
    RaceManager* race = RaceManager::instance;
    if (!race) {
        std::fprintf(stderr, "racer race: the track \"%s\" has no race manager\n", options.track.c_str());
        return 1;
    }
    if (!HandPlayerToComputer(world)) {
        std::fprintf(stderr, "racer race: no player car on the grid of \"%s\"\n", options.track.c_str());
        return 1;
    }

    // The rewards this track can grant, and which of them the player already owns.
    const int currencyBefore = store->GetInt(keys::Currency, 0);
    std::vector<std::string> vehicleUnlocks;
    std::vector<std::string> trackUnlocks;
    for (const RaceRewards& reward : race->raceRewards) {
        if (!reward.vehicleUnlock.empty() && store->GetInt(reward.vehicleUnlock, 0) != stored::Owned) {
            vehicleUnlocks.push_back(reward.vehicleUnlock);
        }
        if (!reward.trackUnlock.empty() && store->GetInt(reward.trackUnlock, 0) != stored::Owned) {
            trackUnlocks.push_back(reward.trackUnlock);
        }
    }

    std::vector<eng::Handle<Statistics>> racers;
    for (Statistics* record : world.FindObjectsOfType<Statistics>()) racers.emplace_back(record);
    const auto over = [&] {
        for (const eng::Handle<Statistics>& racer : racers) {
            const Statistics* record = racer.Get();
            if (record && !record->finishedRace && !record->knockedOut) return false;
        }
        return true;
    };

    double simulated = kFrame;
    const auto wallStart = std::chrono::steady_clock::now();
    while (simulated < options.timeLimit && !over()) {
        world.Step(1, kFrame);
        simulated += kFrame;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    std::vector<Standing> standings;
    for (const eng::Handle<Statistics>& racer : racers) {
        const Statistics* record = racer.Get();
        if (!record) continue;
        const eng::Object& car = record->object();
        Standing s;
        s.place = record->rank;
        s.name = record->racerDetails.racerName.empty() ? car.name() : record->racerDetails.racerName;
        s.vehicle = record->racerDetails.vehicleName;
        s.player = car.tag() == RacerTags::kPlayer;
        s.status = record->knockedOut ? "knocked_out" : record->finishedRace ? "finished" : "running";
        s.totalTime = record->totalRaceTime;
        s.totalSeconds = Round(record->TotalSeconds(), 100.0);
        s.bestLap = record->bestLapTime;
        s.bestLapSeconds = Round(record->BestLapSeconds(), 100.0);
        s.respawns = record->respawns;
        standings.push_back(std::move(s));
    }
    std::stable_sort(standings.begin(), standings.end(), [](const Standing& a, const Standing& b) { return a.place < b.place; });

    const int currencyGained = store->GetInt(keys::Currency, 0) - currencyBefore;
    std::string vehicleUnlocked;
    std::string trackUnlocked;
    for (const std::string& name : vehicleUnlocks) {
        if (vehicleUnlocked.empty() && store->GetInt(name, 0) == stored::Owned) vehicleUnlocked = name;
    }
    for (const std::string& name : trackUnlocks) {
        if (trackUnlocked.empty() && store->GetInt(name, 0) == stored::Owned) trackUnlocked = name;
    }

    // Leave the track before the world goes, so its objects are torn down while the services live.
    (void)world.LoadSceneNow("Empty");

    if (options.json) {
        nlohmann::ordered_json out;
        out["track"] = options.track;
        out["type"] = options.type;
        out["laps"] = options.laps;
        out["opponents"] = options.opponents;
        out["difficulty"] = options.difficulty;
        out["seed"] = options.seed;
        out["simulated_seconds"] = Round(simulated, 10.0);
        out["wall_seconds"] = Round(wall, 100.0);
        out["results"] = nlohmann::ordered_json::array();
        for (const Standing& s : standings) {
            nlohmann::ordered_json r;
            r["place"] = s.place;
            r["name"] = s.name;
            r["vehicle"] = s.vehicle;
            r["player"] = s.player;
            r["status"] = s.status;
            r["total_time"] = s.totalTime;
            r["total_seconds"] = s.totalSeconds;
            r["best_lap"] = s.bestLap;
            r["best_lap_seconds"] = s.bestLapSeconds;
            r["respawns"] = s.respawns;
            out["results"].push_back(std::move(r));
        }
        out["rewards"] = {{"currency", currencyGained}, {"vehicle", vehicleUnlocked}, {"track", trackUnlocked}};
        std::printf("%s\n", out.dump(2).c_str());
        return 0;
    }

    std::printf("%s, %s, %d lap%s, %d opponent%s, %s, seed %llu: %.1f s simulated in %.2f s\n", options.track.c_str(),
                options.type.c_str(), options.laps, options.laps == 1 ? "" : "s", options.opponents,
                options.opponents == 1 ? "" : "s", options.difficulty.c_str(),
                static_cast<unsigned long long>(options.seed), simulated, wall);
    for (const Standing& s : standings) {
        std::printf("  %2d. %-20s %-14s %-11s total %-9s best lap %-9s respawns %d%s\n", s.place, s.name.c_str(),
                    s.vehicle.c_str(), s.status.c_str(), s.totalTime.empty() ? "-" : s.totalTime.c_str(),
                    s.bestLap.empty() ? "-" : s.bestLap.c_str(), s.respawns, s.player ? "  (player)" : "");
    }
    std::printf("Rewards: %d currency, vehicle %s, track %s\n", currencyGained,
                vehicleUnlocked.empty() ? "none" : vehicleUnlocked.c_str(), trackUnlocked.empty() ? "none" : trackUnlocked.c_str());
    return 0;
}

} // namespace racer
