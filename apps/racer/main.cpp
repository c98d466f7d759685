#include "Demo.h"
#include "Dyno.h"
#include "Race.h"
#include "View.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/EngineComponents.h"
#include "engine/platform/SimulationServices.h"
#include "engine/platform/WindowOptions.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StoreLocation.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace {

struct CommonOptions {
    std::string assets;
    std::string store;
    std::uint64_t seed = 1;
};

std::optional<eng::Resources> OpenResources(const CommonOptions& options)
{
    std::optional<std::filesystem::path> option;
    if (!options.assets.empty()) option = options.assets;
    const auto dir = eng::Resources::FindAssetsDir(option);
    if (!dir) {
        std::fprintf(stderr, "racer: cannot find the game's assets directory; pass --assets DIR\n");
        return std::nullopt;
    }
    return eng::Resources(*dir);
}

int RunDemo(const CommonOptions& options, int frames)
{
    auto resources = OpenResources(options);
    if (!resources) return 2;
    std::optional<std::filesystem::path> storeOption;
    if (!options.store.empty()) storeOption = options.store;
    const auto store = eng::SettingsStore::Open(eng::ResolveStorePath(storeOption));
    const int runs = store->GetInt("DemoRuns") + 1;
    store->SetInt("DemoRuns", runs);

    eng::RegisterEngineComponents();
    racer::RegisterDemoComponents();
    eng::World world(options.seed);
    eng::AddSimulationServices(world);
    auto& files = world.AddSubsystem<eng::SceneFiles>(world, *resources);
    world.AddScene("Demo", files.Builder("scenes/Demo"));
    if (const eng::Status loaded = world.LoadSceneNow("Demo"); !loaded) {
        std::fprintf(stderr, "racer: %s\n", loaded.error().ToString().c_str());
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    world.Step(frames);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("Demo scene: %zu root objects, %d frames, %.2f s simulated in %.3f s\n",
                world.activeScene().rootCount(), frames, world.time().time(), wall);
    if (auto* reporter = world.FindObjectOfType<racer::DemoReporter>()) {
        for (const std::string& line : reporter->lines) std::printf("  %s\n", line.c_str());
    }
    for (auto* goal : world.FindObjectsOfType<racer::DemoGoal>()) {
        for (const std::string& line : goal->arrivals) std::printf("  %s\n", line.c_str());
        if (goal->arrivals.empty()) std::printf("  nothing reached %s\n", goal->object().name().c_str());
    }
    std::printf("Settings store: %s (%s), demo runs so far: %d\n", eng::ResolveStorePath(storeOption).c_str(),
                store->IsPersistent() ? "on disk" : "in memory", runs);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Racer: a car-racing game. Run a subcommand; see --help of each."};
    app.require_subcommand(1);
    CommonOptions options;
    auto addCommonOptions = [&options](CLI::App* command) {
        command->add_option("--assets", options.assets, "game data directory (default: found beside the executable)");
        command->add_option("--store", options.store, "settings file with the saved progress");
        command->add_option("--seed", options.seed, "seed of the random source");
    };

    int frames = 600;
    CLI::App* demo = app.add_subcommand("demo", "run the demo scene headless and print what happened");
    addCommonOptions(demo);
    demo->add_option("--frames", frames, "frames of 1/60 s to run")->check(CLI::Range(1, 10'000'000));

    racer::DynoOptions dynoOptions;
    CLI::App* dyno = app.add_subcommand("dyno", "measure a vehicle on a flat test ground");
    addCommonOptions(dyno);
    dyno->add_flag("--list", dynoOptions.list, "print the vehicle names, one a line");
    dyno->add_option("--vehicle", dynoOptions.vehicle, "vehicle template to measure");
    dyno->add_flag("--json", dynoOptions.json, "print one JSON object");

    racer::RaceOptions raceOptions;
    CLI::App* raceCommand = app.add_subcommand("race", "run one whole race headless, the computer driving every car");
    addCommonOptions(raceCommand);
    raceCommand->add_flag("--list-tracks", raceOptions.listTracks, "print the track names, one a line");
    raceCommand->add_option("--track", raceOptions.track, "track to race on");
    raceCommand->add_option("--type", raceOptions.type, "Circuit, LapKnockout, Elimination or Checkpoints")->capture_default_str();
    raceCommand->add_option("--laps", raceOptions.laps, "laps of the race (at least 1)")->capture_default_str();
    raceCommand->add_option("--opponents", raceOptions.opponents, "computer opponents")->capture_default_str();
    raceCommand->add_option("--difficulty", raceOptions.difficulty, "Easy, Medium or Hard")->capture_default_str();
    raceCommand->add_option("--vehicle", raceOptions.vehicle, "the player's vehicle, an index into the vehicle list")
        ->capture_default_str();
    raceCommand->add_option("--player-name", raceOptions.playerName, "the player's name")->capture_default_str();
    raceCommand->add_option("--time-limit", raceOptions.timeLimit, "simulated seconds after which the race is cut off")
        ->capture_default_str();
    raceCommand->add_flag("--json", raceOptions.json, "print one JSON object");

    racer::ViewOptions viewOptions;
    eng::WindowOptions windowOptions;
    CLI::App* view = app.add_subcommand("view", "watch a race of computer drivers in a window");
    addCommonOptions(view);
    view->add_option("--track", viewOptions.track, "track to race on")->required();
    view->add_option("--opponents", viewOptions.opponents, "computer opponents")->capture_default_str();
    windowOptions.AddTo(*view);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    if (demo->parsed()) return RunDemo(options, frames);
    if (dyno->parsed()) {
        auto resources = OpenResources(options);
        if (!resources) return 2;
        dynoOptions.seed = options.seed;
        return racer::RunDyno(*resources, dynoOptions);
    }
    if (view->parsed()) {
        if (const std::string bad = windowOptions.Finish(); !bad.empty()) {
            std::fprintf(stderr, "racer view: %s\n", bad.c_str());
            return 2;
        }
        auto resources = OpenResources(options);
        if (!resources) return 2;
        viewOptions.seed = options.seed;
        return racer::RunView(*resources, viewOptions, windowOptions);
    }
    if (raceCommand->parsed()) {
        auto resources = OpenResources(options);
        if (!resources) return 2;
        raceOptions.seed = options.seed;
        raceOptions.store = options.store;
        return racer::RunRace(*resources, raceOptions);
    }
    return 2;
}
