#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace eng {
class Resources;
}

// `racer bake`: builds each shipped track once, as a race builds it, so that what its build
// bakes (the navigation mesh, the collision and ray trees, the boxes' face data) lies ready in a
// folder. The build runs it into the folder beside the program, which every run of this very
// build reads: its first race is as quick to start as a later one.
namespace racer {

struct BakeOptions {
    std::optional<std::filesystem::path> into;   // --into DIR; default: "bakes" beside the program
    std::vector<std::string> tracks;              // --track NAME...; default: every track
};

/// Runs the command; returns the exit status (1 when a track cannot be built or the folder not made).
int RunBake(const eng::Resources& resources, const BakeOptions& options);

} // namespace racer
