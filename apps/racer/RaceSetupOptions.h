#pragma once
#include "game/scenes/HeadlessRace.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eng {
class Resources;
}

// The race set-up as the command line gives it, checked and turned into the set-up both
// `racer race` and `racer play` race with.
namespace racer {

struct RaceSetupOptions {
    std::string track;               // --track NAME
    std::string type = "Circuit";    // --type Circuit|LapKnockout|Elimination|Checkpoints
    std::optional<int> laps;         // --laps N; 3 when not given (a LapKnockout: one per opponent)
    int opponents = 3;               // --opponents N
    std::string difficulty = "Medium";   // --difficulty Easy|Medium|Hard
    int vehicle = 0;                 // --vehicle INDEX into the vehicle list
    std::string playerName = "You";  // --player-name NAME
    double timeLimit = 1800.0;       // --time-limit SECONDS of simulated time
    std::uint64_t seed = 1;
};

/// Fills `setup` from `options`, or says what is wrong: the set-up field at fault ("track",
/// "laps", ...; empty when a data file is) and why.
std::optional<SetupProblem> ToRaceSetup(const eng::Resources& resources, const RaceSetupOptions& options,
                                        HeadlessRaceSetup& setup);

/// The command-line option that sets a set-up field ("laps" is "--laps").
std::string_view OptionOf(std::string_view field);

/// The set-up `options` describe, or nothing after saying on stderr, as "racer `command`: ...",
/// what is wrong; `status` is then 2 for a bad option and 1 for game data that does not load.
std::optional<HeadlessRaceSetup> ChooseRaceSetup(const eng::Resources& resources, const RaceSetupOptions& options,
                                                 std::string_view command, int& status);

} // namespace racer
