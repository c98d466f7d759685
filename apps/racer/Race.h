#pragma once
#include "RaceSetupOptions.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace eng {
class Resources;
}
struct HeadlessRaceOutcome;

// `racer race`: lists the tracks, or runs one whole race headless with the computer driving the
// player's car too, and prints the standings and the rewards granted.
namespace racer {

struct RaceOptions {
    bool listTracks = false;         // --list-tracks: print the track names, one a line
    RaceSetupOptions setup;          // what to race
    bool json = false;               // --json: one JSON object instead of text
    std::optional<std::filesystem::path> store;   // the settings file; none = a throwaway in-memory store
    std::string storeSource;         // how messages name where `store` came from: "--store" or the variable
    std::optional<int> batch;        // --batch N: N races, a seed each (see RaceBatch.h)
    std::optional<std::string> seeds;   // --seeds FROM..TO: the batch's seeds
    std::optional<int> jobs;         // --jobs J: worker processes of a batch; one per core by default
};

/// Runs the command; returns the exit status (2 for bad arguments, 1 when the race cannot be set
/// up or its rewards could not be saved).
int RunRace(const eng::Resources& resources, const RaceOptions& options);

/// One race as `--json` prints it: indented by `indent` spaces, or on one line for -1.
std::string RaceJson(const RaceOptions& options, std::uint64_t seed, const HeadlessRaceOutcome& outcome, bool isSaved,
                     int indent);

} // namespace racer
