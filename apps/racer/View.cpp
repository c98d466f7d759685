/*
 * Runs the viewer window, on either the widget gallery or a race of computer drivers. RunView
 * checks the arguments, opens the window, writes the race choices into an in-memory store and
 * builds a world whose services and scenes read from it. It loads the track, steps once so that
 * the grid exists, gives the player's car to the computer and only then adds the view camera,
 * which needs the racers as targets. Declaration order matters throughout: locals are destroyed in
 * reverse, so the world goes before the store and the window it uses.
 */
#include "View.h"

#include "OrbitCamera.h"
#include "ViewOverlay.h"

#include "engine/audio/Audio.h"
#include "engine/core/BakeCache.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/SimulationServices.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowOptions.h"
#include "engine/platform/WindowedRun.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "engine/ui/UiGallery.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/StoreService.h"
#include "game/common/AiDifficulty.h"
#include "game/common/PlayerData.h"
#include "game/common/StoredKeys.h"
#include "game/looks/RenderedModelBounds.h"
#include "game/race/Statistics.h"
#include "game/race_ui/CameraManager.h"
#include "game/scenes/GameComponents.h"
#include "game/scenes/RacerTemplates.h"
#include "game/looks/SceneLooks.h"
#include "game/scenes/TrackBuilder.h"

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <optional>
#include <fmt/format.h>

namespace racer {
namespace {

// Prints the message and gives back status 1, so a caller can report and leave in one statement.
// Bad arguments do not come through here, as they return 2.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "racer view: %s\n", message.c_str());
    return 1;
}

// Needs the grid to be spawned already: it collects the racers once, and a car added later would
// not become a target.
void AddViewCamera(eng::World& world, const std::string& mode, bool overlay)
{
    eng::Object& object = world.CreateObject("ViewCamera");
    object.SetTag("MainCamera");
    auto& camera = object.AddComponent<eng::Camera>();
    camera.fieldOfView = 55.0f;
    camera.uprightKeepsWidth = true;
    camera.nearClipPlane = 0.3f;
    camera.farClipPlane = 2500.0f;
    // The race's own cameras give way: one camera draws, and the race's one listener rides on it.
    if (CameraManager* cameras = CameraManager::instance) cameras->ReplacePlayerCamera(camera);
    auto& orbit = object.AddComponent<OrbitCamera>();
    // Any other mode, "orbit" included, keeps OrbitCamera's own settings; an unknown word is not
    // refused here.
    if (mode == "chase") {
        orbit.distance = 7.5f;
        orbit.pitch = 12.0f;
        orbit.yaw = 0.0f;
        orbit.orbitSpeed = 0.0f;
    } else if (mode == "closeup") {
        orbit.distance = 6.5f;
        orbit.pitch = 11.0f;
        orbit.yaw = 215.0f;
        orbit.orbitSpeed = 0.0f;
    }
    // Statistics serves as the mark of a racer: the objects that carry one become the camera's
    // targets.
    std::vector<Statistics*> racers = world.FindObjectsOfType<Statistics>();
    // The player's car first, so key 1 and the start of the orbit show it.
    std::stable_partition(racers.begin(), racers.end(), [](const Statistics* s) { return s->object().CompareTag("Player"); });
    for (Statistics* racer : racers) orbit.targets.push_back(racer->object().handle());

    if (!overlay) return;
    // A child of the camera, so it moves with the view. One unit ahead, half of a 55 degree view
    // reaches tan(27.5°), about 0.52, so a height of 0.46 lies just under the top edge.
    eng::Object& readout = world.CreateObject("Overlay", &object);
    readout.transform().SetLocalPosition({0.0f, 0.46f, 1.0f});
    auto& text = readout.AddComponent<eng::TextMesh>();
    // Holds until ViewOverlay first refreshes the text and fits the size to the screen.
    text.characterSize = 0.035f;
    text.color = {1.0f, 1.0f, 1.0f, 0.9f};
    readout.AddComponent<ViewOverlay>();
}

// The widget gallery alone: no race, just every widget over a plain backdrop.
int RunGallery(const eng::Resources& resources, const ViewOptions& options, const eng::WindowOptions& windowOptions)
{
    // Declared before the world, so that it is destroyed after it.
    eng::Result<std::unique_ptr<eng::Window>> window = eng::Window::Open(windowOptions, "Racer - UI gallery");
    if (!window) return Fail(window.error().ToString());
    eng::World world(options.seed);
    if (const eng::Status added = eng::AddWindowServices(world, **window, windowOptions, resources.AssetsDir()); !added) {
        return Fail(added.error().ToString());
    }
    eng::BuildUiGallery(world);
    return eng::RunWindowed(world, **window, windowOptions);
}

} // namespace

int RunView(const eng::Resources& resources, const ViewOptions& options, const eng::WindowOptions& windowOptions)
{
    // Comes before the track check, so the gallery needs no track name.
    if (options.uiGallery) return RunGallery(resources, options, windowOptions);
    const std::vector<std::string> tracks = TrackNames(resources);
    // Both argument checks come before the window opens, so a typing mistake costs only a message
    // and status 2.
    if (std::find(tracks.begin(), tracks.end(), options.track) == tracks.end()) {
        std::string known;
        for (const std::string& name : tracks) known += (known.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "racer view: unknown track \"%s\"; known tracks: %s\n", options.track.c_str(), known.c_str());
        return 2;
    }
    if (options.opponents < 0) {
        std::fprintf(stderr, "racer view: --opponents must not be negative, not %d\n", options.opponents);
        return 2;
    }

    // Wheel models turn about the centre of what is drawn of them.
    const RenderedModelBounds modelBounds;
    // The window first and gone last: the renderer's GPU objects need its context.
    eng::Result<std::unique_ptr<eng::Window>> window = eng::Window::Open(windowOptions, "Racer");
    if (!window) return Fail(window.error().ToString());

    // The race settings travel through a store, so the viewer fills one of its own in memory. It
    // must outlive the world, which is handed a reference to it below.
    const std::unique_ptr<eng::SettingsStore> store = eng::SettingsStore::InMemory();
    PlayerData::LoadCurrency(*store);
    store->SetString(keys::RaceType, "Circuit");
    store->SetString(keys::AiDifficulty, AiDifficultyText(AiDifficulty::Hard));
    store->SetInt(keys::Opponents, options.opponents);
    store->SetInt(keys::Laps, 3);
    store->SetString(keys::PlayerName, "You");
    int vehicleIndex = 0;
    // The track's description is read here only to turn a vehicle name into an index; without
    // --vehicle the index stays 0, the track's first car.
    if (!options.vehicle.empty()) {
        eng::Result<Track> track = Track::Load(resources, std::string(Track::kFolder) + "/" + options.track);
        if (!track) return Fail(track.error().ToString());
        const std::vector<std::string>& cars = track->description.race.playerCars;
        // Compares the last part of the path only, so an entry "cars/Van" is found as "Van". Case
        // counts, and so does an extension if the path has one.
        const auto found = std::find_if(cars.begin(), cars.end(), [&](const std::string& path) {
            return std::filesystem::path(path).filename().string() == options.vehicle;
        });
        if (found == cars.end()) {
            std::string known;
            for (const std::string& path : cars) known += (known.empty() ? "" : ", ") + std::filesystem::path(path).filename().string();
            std::fprintf(stderr, "racer view: no vehicle \"%s\" on %s; its vehicles: %s\n", options.vehicle.c_str(),
                         options.track.c_str(), known.c_str());
            return 2;
        }
        vehicleIndex = static_cast<int>(found - cars.begin());
    }
    store->SetInt(keys::SelectedVehicle, vehicleIndex);

    // Done before the world loads its first scene.
    RegisterGameComponents();

    eng::World world(options.seed);
    world.AddSubsystem<eng::ResourceCache>(&resources);
    world.AddSubsystem<eng::StoreService>(*store);
    // The bake cache is optional: with no default directory the world simply goes without one.
    if (std::optional<std::filesystem::path> bakes = eng::BakeCache::DefaultDirectory()) world.AddSubsystem<eng::BakeCache>(*bakes, eng::BakeCache::BuiltDirectory());
    eng::AddSimulationServices(world);
    // The result is used without a null test, so this has to follow AddSimulationServices.
    world.GetSubsystem<eng::Audio>()->SetAssetsDir(resources.AssetsDir());
    if (const eng::Status added = eng::AddWindowServices(world, **window, windowOptions, resources.AssetsDir()); !added) {
        return Fail(added.error().ToString());
    }
    world.AddSubsystem<eng::SceneFiles>(world, resources);
    // A scene with nothing in it, there for LeaveTrack to switch to at the end.
    world.AddScene("Empty", nullptr);
    SceneLooks::AddTrackScenes(world, resources);
    // Unloads the track on every way out from here on. Being declared after the world, it is
    // destroyed first, so the scene's objects go while the world, its services, the store and the
    // window are still there. A destructor has no one to report to, so the load's status is
    // dropped.
    struct LeaveTrack {
        eng::World& world;
        ~LeaveTrack() { (void)world.LoadSceneNow("Empty"); }
    } leave{world};
    // Scenes go by track name, so AddTrackScenes must have registered them first.
    if (const eng::Status loaded = world.LoadSceneNow(options.track); !loaded) return Fail(loaded.error().ToString());
    world.Step(1);   // the race manager spawns the grid on its first frame
    // Has to follow the step above, since there is no player car before the grid is spawned.
    if (!HandPlayerToComputer(world)) return Fail("no player car on the grid of " + options.track);

    // Comes after the step too, so the racers are there to be followed.
    AddViewCamera(world, options.camera, options.overlay);
    return eng::RunWindowed(world, **window, windowOptions);
}

} // namespace racer
