#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct HeadlessRaceSetup;

namespace eng {
class Resources;
}

// `racer race --batch N --jobs J [--seeds FROM..TO]`: many races of one set-up, a seed each, over
// worker processes. Each race is independent of the others and of the worker that runs it, so a
// seed gives the same race whatever --jobs says.
namespace racer {

struct RaceOptions;

/// The seeds of a batch, in order: FROM..TO when `seeds` is given, else `count` from `first` on.
/// Empty, with `problem` saying why, when they cannot be raced.
std::vector<std::uint64_t> BatchSeeds(std::optional<int> count, const std::optional<std::string>& seeds,
                                      std::uint64_t first, std::string& problem);

/// Runs the batch; prints one JSON line per race as it ends, then the summary (a table, or one
/// last JSON line with --json). Returns the exit status: 1 when a race failed.
int RunRaceBatch(const eng::Resources& resources, const RaceOptions& options, const HeadlessRaceSetup& setup,
                 const std::vector<std::uint64_t>& seeds, int jobs);

/// Workers by default: one per core the process may run on.
int DefaultJobs();

} // namespace racer
