/*
 * Builds a small world in which cars can be spawned on a flat strip and stepped at a fixed rate
 * without a window. The constructor registers the component types, adds the services and lays the
 * ground; Spawn then copies a vehicle template into that world, and Step or Run moves it on. The
 * file and ground pointers refer to things the world owns, so they are good for as long as the
 * world member is.
 */
#include "game/vehicle/VehicleProvingGround.h"

#include "engine/math/Rotation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/EngineComponents.h"
#include "engine/platform/SimulationServices.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "game/common/SceneNames.h"
#include "game/vehicle/DRV.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_GroundMaterials.h"
#include "game/vehicle/DRV_Settings.h"
#include "game/vehicle/VehicleComponents.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

// The type table is the process's: filled once, however many proving grounds run on however
// many threads.
void RegisterComponentsOnce()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        eng::RegisterEngineComponents();
        RegisterVehicleComponents();
    });
}

} // namespace

VehicleProvingGround::VehicleProvingGround(const eng::Resources& assets, std::uint64_t seed)
    : home(seed), resources(&assets)
{
    RegisterComponentsOnce();
    home.AddSubsystem<eng::ResourceCache>(resources);
    eng::AddSimulationServices(home);
    files = &home.AddSubsystem<eng::SceneFiles>(home, assets);

    // Tiles rather than one long box: ray tests against very large boxes lose precision.
    groundObject = &home.CreateObject("Proving Ground");
    groundObject->SetLayer(home.layers().NameToLayer(layerNames::Ground));
    const auto asphalt = DRV_GroundMaterials::Of(home).PhysicsMaterialNamed("Asphalt");
    for (int k = 0; k < kTiles; ++k) {
        eng::Object& tile = home.CreateObject("Tile", groundObject);
        tile.SetLayer(groundObject->layer());
        // The box is 1 m thick and centred at y = −0.5, which puts its top at 0. Tile 0 is centred
        // at z = 0 and covers −100 to 100; tile 34 is centred at 6800 and ends at 6900.
        tile.transform().SetPosition({0.0f, -0.5f, kTileSize * static_cast<float>(k)});
        auto& box = tile.AddComponent<eng::BoxCollider>();
        box.size = {kGroundWidth, 1.0f, kTileSize};
        box.sharedMaterial = asphalt;
    }
}

VehicleProvingGround::~VehicleProvingGround() = default;

std::vector<std::string> VehicleProvingGround::VehicleNames(const eng::Resources& resources)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code passed in, a folder that can't be opened gives an empty list instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator(resources.AssetsDir() / kVehicleFolder, error)) {
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    }
    // Directory order is unspecified, so sorting keeps the list the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

eng::Result<DRV_CarControllerV3*> VehicleProvingGround::Spawn(std::string_view name, eng::Vec3 position,
                                                               float yawDegrees)
{
    const std::string path = std::string(kVehicleFolder) + "/" + std::string(name);
    // The path carries no ".json"; a failed lookup is handed back to the caller as it came.
    eng::Result<eng::Object*> found = files->Template(path);
    if (!found) return found.error();
    DRV_CarControllerV3* car = DRV::SpawnDRV(**found, position, eng::Euler(0.0f, yawDegrees, 0.0f), false, true, true);
    if (!car) return eng::Error{eng::Error::Kind::Invalid, path, 0, "the template has no DRV_CarControllerV3"};
    car->externalController = true;
    return car;
}

void VehicleProvingGround::Step(int steps) { home.Step(steps, kStep); }

void VehicleProvingGround::Run(float seconds)
{
    // The division can land a hair above a whole number, and ceil would then add a step. Taking
    // off a thousandth prevents that: 50.0005 becomes 49.9995 and gives 50 steps, while 0.03 s is
    // 1.5 steps and still gives 2.
    Step(static_cast<int>(std::ceil(seconds / kStep - 1e-3f)));
}
