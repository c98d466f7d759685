#include "Race.h"

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/store/SettingsStore.h"
#include "game/common/AiDifficulty.h"
#include "game/common/RaceEnums.h"
#include "game/scenes/HeadlessRace.h"
#include "game/scenes/TrackBuilder.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace racer {
namespace {

// The race types by the names the store and the menu use.
constexpr std::span<const std::string_view> kRaceTypes(eng::EnumNames<RaceType>::names);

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

double Round(double value, double scale) { return static_cast<double>(static_cast<long long>(value * scale + 0.5)) / scale; }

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
    HeadlessRaceSetup setup;
    setup.track = options.track;
    setup.type = static_cast<RaceType>(std::find(kRaceTypes.begin(), kRaceTypes.end(), options.type) - kRaceTypes.begin());
    setup.laps = options.laps;
    setup.opponents = options.opponents;
    setup.difficulty = *AiDifficultyFromText(options.difficulty);
    setup.vehicle = options.vehicle;
    setup.playerName = options.playerName;
    setup.seed = options.seed;
    setup.timeLimit = options.timeLimit;
    const eng::Result<HeadlessRaceOutcome> ran = RunHeadlessRace(resources, *store, setup);
    if (!ran) {
        std::fprintf(stderr, "racer race: %s\n", ran.error().ToString().c_str());
        return 1;
    }
    const HeadlessRaceOutcome& outcome = *ran;

    if (options.json) {
        nlohmann::ordered_json out;
        out["track"] = options.track;
        out["type"] = options.type;
        out["laps"] = options.laps;
        out["opponents"] = options.opponents;
        out["difficulty"] = options.difficulty;
        out["seed"] = options.seed;
        out["simulated_seconds"] = Round(outcome.simulatedSeconds, 10.0);
        out["wall_seconds"] = Round(outcome.wallSeconds, 100.0);
        out["results"] = nlohmann::ordered_json::array();
        for (const RacerResult& s : outcome.results) {
            nlohmann::ordered_json r;
            r["place"] = s.place;
            r["name"] = s.name;
            r["vehicle"] = s.vehicle;
            r["player"] = s.player;
            r["status"] = RacerStatusText(s.status);
            r["total_time"] = s.totalTime;
            r["total_seconds"] = Round(s.totalSeconds, 100.0);
            r["best_lap"] = s.bestLap;
            r["best_lap_seconds"] = Round(s.bestLapSeconds, 100.0);
            r["respawns"] = s.respawns;
            out["results"].push_back(std::move(r));
        }
        out["rewards"] = {{"currency", outcome.rewards.currency}, {"vehicle", outcome.rewards.vehicle}, {"track", outcome.rewards.track}};
        std::printf("%s\n", out.dump(2).c_str());
        return 0;
    }

    std::printf("%s, %s, %d lap%s, %d opponent%s, %s, seed %llu: %.1f s simulated in %.2f s\n", options.track.c_str(),
                options.type.c_str(), options.laps, options.laps == 1 ? "" : "s", options.opponents,
                options.opponents == 1 ? "" : "s", options.difficulty.c_str(),
                static_cast<unsigned long long>(options.seed), outcome.simulatedSeconds, outcome.wallSeconds);
    for (const RacerResult& s : outcome.results) {
        std::printf("  %2d. %-20s %-14s %-11s total %-9s best lap %-9s respawns %d%s\n", s.place, s.name.c_str(),
                    s.vehicle.c_str(), std::string(RacerStatusText(s.status)).c_str(), s.totalTime.empty() ? "-" : s.totalTime.c_str(),
                    s.bestLap.empty() ? "-" : s.bestLap.c_str(), s.respawns, s.player ? "  (player)" : "");
    }
    const RewardsGranted& rewards = outcome.rewards;
    std::printf("Rewards: %d currency, vehicle %s, track %s\n", rewards.currency,
                rewards.vehicle.empty() ? "none" : rewards.vehicle.c_str(), rewards.track.empty() ? "none" : rewards.track.c_str());
    return 0;
}

} // namespace racer
