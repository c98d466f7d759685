#include "Bake.h"

#include "engine/core/BakeCache.h"
#include "engine/core/Log.h"
#include "engine/core/PrintableText.h"
#include "engine/store/SettingsStore.h"
#include "game/scenes/HeadlessRace.h"
#include "game/scenes/TrackBuilder.h"
#include "game/scenes/TrackDescription.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>

namespace racer {

namespace {

// Two physics steps: the grid is spawned and every car has probed the ground once, so every
// shape, tree and mesh the race uses has been made.
constexpr double kBakeSeconds = 0.04;

// Bakes of other builds or other track files are never read; they would only pile up.
void ClearOut(const std::filesystem::path& folder)
{
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(folder, error); !error && it != std::filesystem::directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.ends_with(".bake") || name.find(".bake.tmp-") != std::string::npos) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

} // namespace

int RunBake(const eng::Resources& resources, const BakeOptions& options)
{
    std::filesystem::path into;
    if (options.into) {
        into = *options.into;
    } else if (std::optional<std::filesystem::path> beside = eng::BakeCache::BuiltDirectoryPlace()) {
        into = *beside;
    } else {
        std::fprintf(stderr, "racer bake: the program's own folder is not known; give --into DIR\n");
        return 1;
    }
    std::error_code error;
    std::filesystem::create_directories(into, error);
    if (error) {
        std::fprintf(stderr, "racer bake: '%s' cannot be made: %s\n", eng::PrintableText(into.string(), 400).c_str(),
                     error.message().c_str());
        return 1;
    }
    ClearOut(into);

    const std::vector<std::string> tracks = options.tracks.empty() ? TrackNames(resources) : options.tracks;
    eng::log::SetConsoleEnabled(false);
    struct ConsoleGuard {
        ~ConsoleGuard() { eng::log::SetConsoleEnabled(true); }
    } console;
    for (const std::string& track : tracks) {
        HeadlessRaceSetup setup;
        setup.track = track;
        // A full grid: every vehicle the track's races can bring has its boxes' face data baked.
        setup.opponents = TrackDescription::kGridSlots - 1;
        setup.laps = 1;
        setup.timeLimit = kBakeSeconds;
        setup.bakeDirectory = into;
        const auto start = std::chrono::steady_clock::now();
        const std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
        if (const eng::Result<HeadlessRaceOutcome> ran = RunHeadlessRace(resources, *store, setup); !ran) {
            std::fprintf(stderr, "racer bake: %s\n", eng::PrintableText(ran.error().ToString(), 400).c_str());
            return 1;
        }
        std::printf("baked %s in %.2f s\n", eng::PrintableText(track, 80).c_str(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("bakes in %s\n", eng::PrintableText(into.string(), 400).c_str());
    return 0;
}

} // namespace racer
