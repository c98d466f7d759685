#include "Play.h"

#include "AutoDrive.h"
#include "RaceSetupOptions.h"

#include "engine/audio/Audio.h"
#include "engine/core/BakeCache.h"
#include "engine/core/Log.h"
#include "engine/core/PrintableText.h"
#include "engine/core/World.h"
#include "engine/platform/QuitRequest.h"
#include "engine/platform/SimulationServices.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowOptions.h"
#include "engine/platform/WindowedRun.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StoreService.h"
#include "game/common/PlayerData.h"
#include "game/common/StoredKeys.h"
#include "game/looks/SceneLooks.h"
#include "game/scenes/GameComponents.h"
#include "game/scenes/HeadlessRace.h"
#include "game/scenes/TrackBuilder.h"

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace racer {
namespace {

constexpr std::string_view kMenuScene = "Menu";

int Fail(const std::string& message)
{
    std::fprintf(stderr, "racer play: %s\n", eng::PrintableText(message, 2000).c_str());
    return 1;
}

// Where each field of the set-up is kept in the store.
std::string_view StoredKeyOf(std::string_view field)
{
    static constexpr std::pair<std::string_view, std::string_view> kKeys[] = {
        {"track", keys::SelectedTrack}, {"type", keys::RaceType},           {"laps", keys::Laps},
        {"opponents", keys::Opponents}, {"difficulty", keys::AiDifficulty}, {"vehicle", keys::SelectedVehicle},
        {"playerName", keys::PlayerName},
    };
    for (const auto& [name, key] : kKeys) {
        if (name == field) return key;
    }
    return {};
}

// The set-up the store keeps; a value it does not hold keeps the set-up's default.
RaceSetupOptions StoredSetup(const eng::SettingsStore& store, const std::vector<std::string>& tracks)
{
    RaceSetupOptions setup;
    setup.track = store.GetString(keys::SelectedTrack, tracks.empty() ? "" : tracks.front());
    setup.type = store.GetString(keys::RaceType, setup.type);
    setup.difficulty = store.GetString(keys::AiDifficulty, setup.difficulty);
    setup.opponents = store.GetInt(keys::Opponents, setup.opponents);
    // A LapKnockout's laps follow its opponents: only other types read the stored laps.
    if (store.HasKey(keys::Laps) && setup.type != "LapKnockout") setup.laps = store.GetInt(keys::Laps);
    setup.vehicle = store.GetInt(keys::SelectedVehicle, setup.vehicle);
    setup.playerName = store.GetString(keys::PlayerName, setup.playerName);
    return setup;
}

// Whether the command line gave the set-up field `field`.
bool Given(const PlayOptions& options, std::string_view field)
{
    if (field == "track") return options.track.has_value();
    if (field == "type") return options.type.has_value();
    if (field == "laps") return options.laps.has_value();
    if (field == "opponents") return options.opponents.has_value();
    if (field == "difficulty") return options.difficulty.has_value();
    if (field == "vehicle") return options.vehicle.has_value();
    return false;
}

// A stored value the race cannot take (a damaged store, a track gone from the game) goes back to
// its default, said in the log, so the game still opens; a value from the command line is the
// user's to correct and is refused.
RaceSetupOptions RepairStoredSetup(const eng::Resources& resources, RaceSetupOptions wanted, const PlayOptions& options,
                                   const std::vector<std::string>& tracks)
{
    const RaceSetupOptions defaults;
    // One field a round; each field is put right at most once.
    for (int round = 0; round < 8; ++round) {
        HeadlessRaceSetup probe;
        const std::optional<SetupProblem> problem = ToRaceSetup(resources, wanted, probe);
        if (!problem || problem->field.empty() || Given(options, problem->field)) break;
        const std::string_view field = problem->field;
        eng::log::Warning("the stored \"{}\" cannot be raced ({}); using the default", StoredKeyOf(field), problem->what);
        if (field == "track") wanted.track = tracks.empty() ? "" : tracks.front();
        else if (field == "type") wanted.type = defaults.type;
        else if (field == "laps") wanted.laps.reset();
        else if (field == "opponents") wanted.opponents = defaults.opponents;
        else if (field == "difficulty") wanted.difficulty = defaults.difficulty;
        else if (field == "vehicle") wanted.vehicle = defaults.vehicle;
        else if (field == "playerName") wanted.playerName = defaults.playerName;
        else break;
    }
    return wanted;
}

// The menu is not built yet: reaching it ends the game, as the window closing does.
eng::Status EndAtTheMenu(eng::World& world)
{
    if (auto* quit = world.GetSubsystem<eng::QuitRequest>()) quit->Request();
    return {};
}

} // namespace

int RunPlay(const eng::Resources& resources, const PlayOptions& options, const eng::WindowOptions& windowOptions)
{
    const std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::Open(options.store);
    const std::vector<std::string> tracks = TrackNames(resources);

    RaceSetupOptions wanted = StoredSetup(*store, tracks);
    if (options.track) wanted.track = *options.track;
    if (options.type) wanted.type = *options.type;
    if (options.difficulty) wanted.difficulty = *options.difficulty;
    if (options.opponents) wanted.opponents = *options.opponents;
    if (options.vehicle) wanted.vehicle = *options.vehicle;
    // Laps given, or none for a LapKnockout, whose laps follow its opponents.
    if (options.laps) wanted.laps = options.laps;
    else if (wanted.type == "LapKnockout") wanted.laps.reset();
    wanted.seed = options.seed;
    wanted = RepairStoredSetup(resources, std::move(wanted), options, tracks);
    int status = 0;
    const std::optional<HeadlessRaceSetup> setup = ChooseRaceSetup(resources, wanted, "play", status);
    if (!setup) return status;

    // The window first and gone last: the renderer's GPU objects need its context.
    eng::Result<std::unique_ptr<eng::Window>> window = eng::Window::Open(windowOptions, "Racer");
    if (!window) {
        if (!options.asked) {
            std::fprintf(stderr,
                         "racer: %s\n"
                         "Without a display, `racer race --track NAME` runs a race headless, `racer play --offscreen "
                         "--shot FILE.png --at SECONDS` takes its pictures, and `racer --help` lists the rest.\n",
                         eng::PrintableText(window.error().ToString(), 400).c_str());
            return 1;
        }
        return Fail(window.error().ToString());
    }

    PlayerData::LoadCurrency(*store);
    WriteRaceSetup(*store, *setup);
    store->SetString(keys::SelectedTrack, setup->track);

    RegisterGameComponents();
    eng::World world(options.seed);
    world.AddSubsystem<eng::ResourceCache>(&resources);
    world.AddSubsystem<eng::StoreService>(*store);
    if (std::optional<std::filesystem::path> bakes = eng::BakeCache::DefaultDirectory()) world.AddSubsystem<eng::BakeCache>(*bakes, eng::BakeCache::BuiltDirectory());
    eng::AddSimulationServices(world);
    world.GetSubsystem<eng::Audio>()->SetAssetsDir(resources.AssetsDir());
    if (const eng::Status added = eng::AddWindowServices(world, **window, windowOptions, resources.AssetsDir()); !added) {
        return Fail(added.error().ToString());
    }
    world.AddSubsystem<eng::SceneFiles>(world, resources);
    world.AddScene("Empty", nullptr);
    world.AddScene(std::string(kMenuScene), EndAtTheMenu);
    SceneLooks::AddTrackScenes(world, resources);
    // Every build of a track (the first and each restart) gets the computer at the player's wheel.
    eng::Event<eng::Scene&>::Scoped eachRace(world.sceneLoaded, [&world, autodrive = options.autodrive](eng::Scene& scene) {
        if (autodrive && scene.name() != kMenuScene && scene.name() != "Empty") {
            world.CreateObject("AutoDrive").AddComponent<AutoDrive>();
        }
    });
    struct LeaveTrack {
        eng::World& world;
        ~LeaveTrack() { (void)world.LoadSceneNow("Empty"); }
    } leave{world};
    if (const eng::Status loaded = world.LoadSceneNow(setup->track); !loaded) return Fail(loaded.error().ToString());
    return eng::RunWindowed(world, **window, windowOptions);
}

} // namespace racer
