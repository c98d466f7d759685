/*
 * Turns the arguments into option structs and hands them to the one subcommand that was named, or
 * to the game when none was. Parsing fills local structs through references; after it, a chain of
 * parsed() tests picks the branch, which completes its struct with the shared options, opens the
 * game data and calls the matching Run function. The demo is the exception: it builds and runs its
 * world right here. Exit status 2 covers bad arguments and game data that cannot be found, so each
 * branch opens the data before starting work.
 */
#include "CommandLine.h"

#include "Bake.h"
#include "Demo.h"
#include "Dyno.h"
#include "Play.h"
#include "Race.h"
#include "View.h"

#include "engine/core/Log.h"
#include "engine/core/PrintableText.h"
#include "engine/audio/Audio.h"
#include "engine/core/World.h"
#include "engine/platform/EngineComponents.h"
#include "engine/platform/FixedFrameSource.h"
#include "engine/platform/SimulationServices.h"
#include "engine/platform/WindowOptions.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StoreLocation.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace racer {
namespace {

// The demo runs at a display's 60 frames a second.
constexpr float kDemoFrame = 1.0f / 60.0f;

// What the engine needs to know of this product to find its data.
constexpr const char* kStoreVariable = "RACER_STORE";
constexpr const char* kAssetsVariable = "RACER_ASSETS";
constexpr const char* kProduct = "racer";
// Comes to racer/settings.db, a relative path that ResolveStorePath gets together with the option
// and the variable's name.
const std::filesystem::path kStoreFile = std::filesystem::path(kProduct) / "settings.db";

// Filled by whichever subcommand is parsed: all of them bind these same three fields, which works
// because one run takes at most one subcommand.
struct CommonOptions {
    std::string assets;
    std::string store;
    std::uint64_t seed = 1;
};

// Turns CLI11's untouched empty string into "not given", so the lookups can tell a missing option
// from a path. An explicit `--assets ""` therefore counts as not given too.
std::optional<std::filesystem::path> Given(const std::string& option)
{
    return option.empty() ? std::nullopt : std::optional<std::filesystem::path>(option);
}

// Prints the reason itself when no data directory is found, so callers only test for nullopt and
// return 2.
std::optional<eng::Resources> OpenResources(const CommonOptions& options)
{
    const eng::Result<std::filesystem::path> dir =
        eng::Resources::FindAssetsDir({Given(options.assets), "--assets", kAssetsVariable, kProduct});
    if (!dir) {
        std::fprintf(stderr, "racer: %s\n", eng::PrintableText(dir.error().ToString(), 400).c_str());
        return std::nullopt;
    }
    return eng::Resources(*dir);
}

// Counts the run in the store, plays the scene for a fixed number of frames and then prints what
// its components noted. Resources and store are declared before the world, so they are destroyed
// after it; keep that order, since SceneFiles is handed the resources.
int RunDemo(const CommonOptions& options, int frames)
{
    auto resources = OpenResources(options);
    if (!resources) return 2;
    const std::filesystem::path storePath = eng::ResolveStorePath(Given(options.store), kStoreVariable, kStoreFile);
    const auto store = eng::SettingsStore::Open(storePath);
    // The count is written before the scene loads, so a run that then fails to load has been
    // counted as well. A first run with nothing stored prints 1.
    const int runs = store->GetInt("DemoRuns") + 1;
    store->SetInt("DemoRuns", runs);

    // Both registrations come before LoadSceneNow, so the component names are known by the time
    // the scene is built.
    eng::RegisterEngineComponents();
    RegisterDemoComponents();
    eng::World world(options.seed);
    eng::AddSimulationServices(world);
    // GetSubsystem returns a pointer that is used unchecked here: it relies on
    // AddSimulationServices, just above, having added the audio.
    world.GetSubsystem<eng::Audio>()->SetAssetsDir(resources->AssetsDir());
    auto& files = world.AddSubsystem<eng::SceneFiles>(world, *resources);
    world.AddScene("Demo", files.Builder("scenes/Demo"));
    if (const eng::Status loaded = world.LoadSceneNow("Demo"); !loaded) {
        std::fprintf(stderr, "racer: %s\n", eng::PrintableText(loaded.error().ToString(), 400).c_str());
        return 1;
    }

    // A steady clock, so a change of the system time cannot distort the measured duration. Only
    // the loop is timed, not the loading.
    const auto start = std::chrono::steady_clock::now();
    // The source hands out equal time steps however long a frame really takes: the default 600
    // frames of 1/60 s make about 10 s of game time, usually in far less real time.
    eng::FixedFrameSource source(kDemoFrame, frames);
    eng::RunLoop(world, source);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("Demo scene: %zu root objects, %d frames, %.2f s simulated in %.3f s\n",
                world.activeScene().rootCount(), frames, world.time().time(), wall);
    // The components gather their lines during the run and are read only now, while the world
    // still lives. A scene without a reporter just prints no samples.
    if (auto* reporter = world.FindObjectOfType<DemoReporter>()) {
        for (const std::string& line : reporter->lines) std::printf("  %s\n", eng::PrintableText(line, 200).c_str());
    }
    for (auto* goal : world.FindObjectsOfType<DemoGoal>()) {
        for (const std::string& line : goal->arrivals) std::printf("  %s\n", eng::PrintableText(line, 200).c_str());
        // An empty list is reported too, so a ball that missed the goal shows in the output
        // instead of leaving a silent gap.
        if (goal->arrivals.empty()) std::printf("  nothing reached %s\n", eng::PrintableText(goal->object().name(), 80).c_str());
    }
    std::printf("Settings store: %s (%s), demo runs so far: %d\n", eng::PrintableText(storePath.string(), 400).c_str(),
                store->IsPersistent() ? "on disk" : "in memory", runs);
    return 0;
}

// An empty value would read as 0: refused, naming the option.
const CLI::Validator kNotEmpty(
    [](std::string& value) { return value.empty() ? std::string("an empty value is not a number") : std::string(); },
    "", "NOT EMPTY");

} // namespace

// Declares every subcommand with its option struct, parses once, then dispatches. The structs must
// stay in this scope until the dispatch is over, because CLI11 keeps references to their fields
// and writes to them during parse().
int RunCommandLine(int argc, const char* const* argv)
{
    CLI::App app{"Racer: a car-racing game. Run a subcommand; see --help of each."};
    // Alone, `racer` opens the game.
    app.require_subcommand(0, 1);
    CommonOptions options;
    // Added to each subcommand rather than to the app, so these options follow the subcommand's
    // name: `racer demo --seed 5`.
    auto addCommonOptions = [&options](CLI::App* command) {
        command->add_option("--assets", options.assets, "game data directory (default: found beside the executable)");
        command->add_option("--store", options.store, "settings file with the saved progress");
        // CLI11 would wrap "-1" to 18446744073709551615.
        command->add_option("--seed", options.seed, "seed of the random source, 0 to 18446744073709551615")
            ->check(kNotEmpty)
            ->check(CLI::NonNegativeNumber);
    };

    int frames = 600;
    CLI::App* demo = app.add_subcommand("demo", "run the demo scene headless and print what happened");
    addCommonOptions(demo);
    // The lower bound keeps an empty run out; the upper one, at 1/60 s a frame, is roughly 46
    // hours of game time.
    demo->add_option("--frames", frames, "frames of 1/60 s to run")->check(kNotEmpty)->check(CLI::Range(1, 10'000'000));

    DynoOptions dynoOptions;
    CLI::App* dyno = app.add_subcommand("dyno", "measure a vehicle on a flat test ground");
    addCommonOptions(dyno);
    dyno->add_flag("--list", dynoOptions.list, "print the vehicle names, one a line");
    dyno->add_option("--vehicle", dynoOptions.vehicle, "vehicle template to measure");
    dyno->add_option("--track", dynoOptions.track, "also give the point-mass lap of the measured figures on this track");
    dyno->add_flag("--json", dynoOptions.json, "print one JSON object");

    // The race's own options are written straight into raceOptions.setup, so the defaults shown in
    // the help are those of that struct and cannot drift from it.
    RaceOptions raceOptions;
    CLI::App* raceCommand = app.add_subcommand("race", "run one whole race headless, the computer driving every car");
    addCommonOptions(raceCommand);
    raceCommand->add_flag("--list-tracks", raceOptions.listTracks, "print the track names, one a line");
    raceCommand->add_option("--track", raceOptions.setup.track, "track to race on");
    raceCommand->add_option("--type", raceOptions.setup.type, "Circuit, LapKnockout, Elimination or Checkpoints")->capture_default_str();
    raceCommand->add_option("--laps", raceOptions.setup.laps, "laps of the race, 1 to 1000 (default 3; a LapKnockout runs one per opponent)")
        ->check(kNotEmpty);
    // Only an empty value is refused here; the range in the help text is not enforced by this
    // parser.
    raceCommand->add_option("--opponents", raceOptions.setup.opponents, "computer opponents, 0 to 9")
        ->capture_default_str()
        ->check(kNotEmpty);
    raceCommand->add_option("--difficulty", raceOptions.setup.difficulty, "Easy, Medium or Hard")->capture_default_str();
    raceCommand->add_option("--vehicle", raceOptions.setup.vehicle, "the player's vehicle, an index into the track's vehicle list")
        ->capture_default_str()
        ->check(kNotEmpty);
    raceCommand->add_option("--player-name", raceOptions.setup.playerName, "the player's name")->capture_default_str();
    raceCommand->add_option("--time-limit", raceOptions.setup.timeLimit, "simulated seconds after which the race is cut off")
        ->capture_default_str()
        ->check(kNotEmpty);
    raceCommand->add_flag("--json", raceOptions.json, "print one JSON object (with --batch: the summary as a last JSON line)");
    raceCommand->add_option("--batch", raceOptions.batch, "run N races, seeds from --seed on, printing a JSON line as each ends, then a summary")
        ->check(kNotEmpty);
    raceCommand->add_option("--seeds", raceOptions.seeds, "the batch's seeds, FROM..TO");
    raceCommand->add_option("--jobs", raceOptions.jobs, "worker processes of a batch (default: one per core)")->check(kNotEmpty);

    // The track option binds to a vector, so several names may follow it; left empty, RunBake
    // takes every track.
    BakeOptions bakeOptions;
    CLI::App* bake = app.add_subcommand("bake", "build the tracks once and keep what their build bakes in a folder, "
                                                "read by every run of this build (the build does this itself)");
    addCommonOptions(bake);
    bake->add_option("--into", bakeOptions.into, "the folder, whose older bakes are replaced (default: \"bakes\" beside the program)");
    bake->add_option("--track", bakeOptions.tracks, "a track to bake, and another... (default: every track)");

    // Shared by play and view, which both add its options. Since only one of them can be parsed,
    // they never overwrite each other's values.
    eng::WindowOptions windowOptions;
    PlayOptions playOptions;
    CLI::App* play = app.add_subcommand("play", "play the game in a window (what `racer` alone does); each option "
                                                "given replaces its stored value and is stored");
    addCommonOptions(play);
    // These fields are optionals and show no default: one left unset tells RunPlay to use the
    // stored value, so giving them a default here would override the store on each start.
    play->add_option("--track", playOptions.track, "track to race on (default: the last one played)");
    play->add_option("--type", playOptions.type, "Circuit, LapKnockout, Elimination or Checkpoints");
    play->add_option("--laps", playOptions.laps, "laps of the race, 1 to 1000 (a LapKnockout runs one per opponent)")
        ->check(kNotEmpty);
    play->add_option("--opponents", playOptions.opponents, "computer opponents, 0 to 9")->check(kNotEmpty);
    play->add_option("--difficulty", playOptions.difficulty, "Easy, Medium or Hard");
    play->add_option("--vehicle", playOptions.vehicle, "the player's vehicle, an index into the track's vehicle list")
        ->check(kNotEmpty);
    play->add_flag("--autodrive", playOptions.autodrive, "the computer drives the player's car (demos, pictures, tests)");
    windowOptions.AddTo(*play);

    ViewOptions viewOptions;
    CLI::App* view = app.add_subcommand("view", "watch a race of computer drivers in a window");
    addCommonOptions(view);
    view->add_option("--track", viewOptions.track, "track to race on (required unless --ui-gallery)");
    view->add_flag("--ui-gallery", viewOptions.uiGallery, "show every UI widget in every state instead of a race");
    view->add_option("--opponents", viewOptions.opponents, "computer opponents")->capture_default_str();
    view->add_option("--vehicle", viewOptions.vehicle, "the player's vehicle by name (default: the track's first)");
    view->add_option("--camera", viewOptions.camera, "orbit (circles the car), chase (behind it) or closeup (beside it, still)")
        ->check(CLI::IsMember({"orbit", "chase", "closeup"}))
        ->capture_default_str();
    // The leading ! makes CLI11 store false when the flag is given, so --no-overlay switches off a
    // field that is phrased positively.
    view->add_flag("!--no-overlay", viewOptions.overlay, "leave out the fps and draw-call read-out (pictures for the README)");
    windowOptions.AddTo(*view);

    try {
        // Help requests arrive as a ParseError as well. app.exit prints the help or the error and
        // returns 0 only for the former; CLI11's various other codes are all folded into 2.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    if (demo->parsed()) return RunDemo(options, frames);
    // With no subcommand, parsed() is false for all of them, so the empty list is what sends a
    // bare `racer` to the game.
    if (play->parsed() || app.get_subcommands().empty()) {
        // Finish has to run after parsing and before the options are used; a non-empty string is
        // its complaint about them.
        if (const std::string bad = windowOptions.Finish(); !bad.empty()) {
            std::fprintf(stderr, "racer play: %s\n", bad.c_str());
            return 2;
        }
        auto resources = OpenResources(options);
        if (!resources) return 2;
        playOptions.seed = options.seed;
        playOptions.store = eng::ResolveStorePath(Given(options.store), kStoreVariable, kStoreFile);
        // RunPlay words a failure to open the window by this: a bare `racer` also gets hints on
        // running without a display, an explicit `racer play` just the error.
        playOptions.asked = play->parsed();
        return RunPlay(*resources, playOptions, windowOptions);
    }
    if (dyno->parsed()) {
        auto resources = OpenResources(options);
        if (!resources) return 2;
        dynoOptions.seed = options.seed;
        return RunDyno(*resources, dynoOptions);
    }
    if (view->parsed()) {
        if (const std::string bad = windowOptions.Finish(); !bad.empty()) {
            std::fprintf(stderr, "racer view: %s\n", bad.c_str());
            return 2;
        }
        // Checked before the data is opened, so a forgotten option is reported even where no game
        // data can be found. The gallery runs no race and needs no track.
        if (viewOptions.track.empty() && !viewOptions.uiGallery) {
            std::fprintf(stderr, "racer view: --track is required (or --ui-gallery)\n");
            return 2;
        }
        auto resources = OpenResources(options);
        if (!resources) return 2;
        viewOptions.seed = options.seed;
        return RunView(*resources, viewOptions, windowOptions);
    }
    if (bake->parsed()) {
        auto resources = OpenResources(options);
        if (!resources) return 2;
        return RunBake(*resources, bakeOptions);
    }
    if (raceCommand->parsed()) {
        auto resources = OpenResources(options);
        if (!resources) return 2;
        raceOptions.setup.seed = options.seed;
        // Without a store named here or in the environment the race keeps nothing.
        raceOptions.store = eng::ChosenStorePath(Given(options.store), kStoreVariable);
        // Uses the same emptiness test as Given, so the recorded source agrees with the path:
        // `--store ""` falls to the variable and is named so.
        raceOptions.storeSource = options.store.empty() ? kStoreVariable : "--store";
        return RunRace(*resources, raceOptions);
    }
    return 2;
}

} // namespace racer
