#pragma once
#include "engine/core/Result.h"
#include "game/common/AiDifficulty.h"
#include "game/common/RaceEnums.h"

#include <cstdint>
#include <functional>
#include <string>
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
    int laps = 3;
    int opponents = 3;
    AiDifficulty difficulty = AiDifficulty::Meduim;
    int vehicle = 0;                 // index into the track's player vehicle list
    std::string playerName = "You";
    std::uint64_t seed = 1;
    double timeLimit = 1800.0;       // simulated seconds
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
    double simulatedSeconds = 0.0;
    double wallSeconds = 0.0;        // the race itself, without building the track
    std::vector<RacerResult> results;   // by place, each place once
    RewardsGranted rewards;
};

/// Called after every step of the race with the world, e.g. to watch the cars.
using RaceObserver = std::function<void(eng::World&)>;

/// The text `racer race` and its JSON use for `status`.
std::string_view RacerStatusText(RacerStatus status);

/// Runs the race described by `setup` on `store`, which keeps what the race grants. It stops once
/// the player's race has ended and every other racer has finished or been knocked out, or at the
/// simulated time limit. Fails, naming why, when the track is unknown or cannot be raced.
eng::Result<HeadlessRaceOutcome> RunHeadlessRace(const eng::Resources& resources, eng::SettingsStore& store,
                                                 const HeadlessRaceSetup& setup, const RaceObserver& observer = {});
