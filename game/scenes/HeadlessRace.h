#pragma once
#include "engine/core/Result.h"
#include "game/common/AiDifficulty.h"
#include "game/common/RaceEnums.h"

#include <cstdint>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Resources;
class SettingsStore;
class World;
} // namespace eng

// One whole race on a shipped track with nothing drawn: the set-up goes to the store as the menu
// writes it, the track scene's data loader applies it, the computer drives every car (the
// player's too), and the world steps as fast as the CPU allows.

struct HeadlessRaceSetup {
    std::string track;
    RaceType type = RaceType::Circuit;
    int laps = 3;                    // a LapKnockout runs one lap per opponent instead
    int opponents = 3;
    AiDifficulty difficulty = AiDifficulty::Meduim;
    int vehicle = 0;                 // index into the track's player vehicle list
    std::string playerName = "You";
    std::uint64_t seed = 1;
    double timeLimit = 1800.0;       // simulated seconds
    // Where what the track's build bakes (the navigation mesh, the collision trees) is kept
    // between runs; none: all of it is built afresh. The race is the same either way.
    std::optional<std::filesystem::path> bakeDirectory;
    // What the build baked of the shipped tracks, read when the bake directory has nothing that serves.
    std::optional<std::filesystem::path> builtBakes;
    // A ghost of the player's best lap, as a watched race makes one. Nobody watches a headless
    // race, so it makes none by default; the race is the same either way.
    bool ghostVehicle = false;

    /// The longest race a set-up may ask for, in simulated seconds (over eleven days).
    static constexpr double kMaxTimeLimit = 1.0e6;
};

/// What makes a set-up unraceable: the set-up field at fault ("laps", "opponents", "vehicle",
/// "timeLimit", ...; empty when a data file is) and what is wrong, with the accepted range or the
/// file and line.
struct SetupProblem {
    std::string_view field;
    std::string what;
};

enum class RacerStatus { Finished, KnockedOut, Running };

struct RacerResult {
    int place = 0;                   // 1.. in order: finishers, racers still running, then the knocked out, last out first
    std::string name;
    std::string vehicle;
    bool player = false;
    RacerStatus status = RacerStatus::Running;
    std::string totalTime;           // as the race shows it, "MM:SS:cc"
    double totalSeconds = 0.0;
    std::string bestLap;
    double bestLapSeconds = 0.0;
    int respawns = 0;
};

/// What the race put into the store: currency gained and the first vehicle and track unlocked
/// (empty when none).
struct RewardsGranted {
    int currency = 0;
    std::string vehicle;
    std::string track;
};

struct HeadlessRaceOutcome {
    int laps = 0;                    // as the race ran them (a LapKnockout runs one per opponent)
    int opponents = 0;
    double simulatedSeconds = 0.0;
    double wallSeconds = 0.0;        // the race itself, without building the track
    double startSeconds = 0.0;       // from the start of the process to the end of the race's first physics step
    std::vector<RacerResult> results;   // by place, each place once
    RewardsGranted rewards;
};

/// Called after every step of the race with the world, e.g. to watch the cars.
using RaceObserver = std::function<void(eng::World&)>;

/// The text `racer race` and its JSON use for `status`.
std::string_view RacerStatusText(RacerStatus status);

/// Puts the set-up into the store as the menu writes it before it loads a track (race type,
/// difficulty, opponents, laps, player name, vehicle); the track scene's data loader reads it.
void WriteRaceSetup(eng::SettingsStore& store, const HeadlessRaceSetup& setup);

/// Checks `setup` against the track and the game's data before anything runs: the track and the
/// vehicle settings load, and every number is one the track can race (grid, laps, vehicle list).
std::optional<SetupProblem> ValidateHeadlessRace(const eng::Resources& resources, const HeadlessRaceSetup& setup);

/// Runs the race described by `setup` on `store`, which keeps what the race grants. It stops once
/// the player's race has ended and every other racer has finished or been knocked out, or at the
/// simulated time limit. Fails, naming why, when ValidateHeadlessRace refuses the set-up or the
/// track's scene cannot be built (a vehicle template that does not load, say).
eng::Result<HeadlessRaceOutcome> RunHeadlessRace(const eng::Resources& resources, eng::SettingsStore& store,
                                                 const HeadlessRaceSetup& setup, const RaceObserver& observer = {});
