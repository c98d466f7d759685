#pragma once
#include <cstdint>
#include <string>

namespace eng {
class Resources;
}

// `racer race`: lists the tracks, or runs one whole race headless with the computer driving the
// player's car too, and prints the standings and the rewards granted.
namespace racer {

struct RaceOptions {
    bool listTracks = false;         // --list-tracks: print the track names, one a line
    std::string track;               // --track NAME
    std::string type = "Circuit";    // --type Circuit|LapKnockout|Elimination|Checkpoints
    int laps = 3;                    // --laps N, at least 1
    int opponents = 3;               // --opponents N, at least 0
    std::string difficulty = "Medium";   // --difficulty Easy|Medium|Hard
    int vehicle = 0;                 // --vehicle INDEX into the vehicle list
    std::string playerName = "You";  // --player-name NAME
    bool json = false;               // --json: one JSON object instead of text
    std::string store;               // --store PATH; empty = a throwaway in-memory store
    double timeLimit = 1800.0;       // --time-limit SECONDS of simulated time
    std::uint64_t seed = 1;
};

/// Runs the command; returns the exit status (2 for bad arguments, 1 when the race cannot be set up).
int RunRace(const eng::Resources& resources, const RaceOptions& options);

} // namespace racer
