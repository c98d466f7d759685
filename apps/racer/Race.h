#pragma once
#include "RaceSetupOptions.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace eng {
class Resources;
}

// `racer race`: lists the tracks, or runs one whole race headless with the computer driving the
// player's car too, and prints the standings and the rewards granted.
namespace racer {

struct RaceOptions {
    bool listTracks = false;         // --list-tracks: print the track names, one a line
    RaceSetupOptions setup;          // what to race
    bool json = false;               // --json: one JSON object instead of text
    std::optional<std::filesystem::path> store;   // the settings file; none = a throwaway in-memory store
    std::string storeSource;         // how messages name where `store` came from: "--store" or the variable
};

/// Runs the command; returns the exit status (2 for bad arguments, 1 when the race cannot be set
/// up or its rewards could not be saved).
int RunRace(const eng::Resources& resources, const RaceOptions& options);

} // namespace racer
