#include "game/scenes/RacerTemplates.h"

#include "engine/core/Layers.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsMaterial.h"
#include "game/ai/DRV_AICarController.h"
#include "game/ai/DRV_AIWaypointsContainer.h"
#include "game/common/SceneNames.h"
#include "game/race/GhostVehicle.h"
#include "game/race/OpponentControl.h"
#include "game/race/ProgressTracker.h"
#include "game/race/RaceManager.h"
#include "game/race/Statistics.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/PlayerControl.h"

#include <fmt/format.h>

#include <memory>
#include <string>

namespace {

// Bodywork slides along other cars and walls: with the default rubber-like friction two cars
// side by side or nose to tail lock together and crawl with their wheels spinning.
const std::shared_ptr<const eng::PhysicsMaterial>& Bodywork()
{
    static const auto material = std::make_shared<const eng::PhysicsMaterial>(eng::PhysicsMaterial{"Bodywork", 0.1f, 0.1f, 0.0f});
    return material;
}

// The parts every racer has; the record goes first so the tracker and drivers find it on creation.
eng::Object& Racer(eng::World& world, const eng::Object& vehicle, std::string_view vehicleName, std::string_view tag)
{
    eng::Object& racer = world.CreateTemplateCopy(vehicle, fmt::format("{} ({})", vehicleName, tag));
    racer.SetTag(tag);
    auto& record = racer.AddComponent<Statistics>();
    record.racerDetails.vehicleName = std::string(vehicleName);
    record.racerDetails.racerName = std::string(vehicleName);
    // The target runs closer ahead than the tracker's default: aimed at from 20 m, hairpins are cut
    // across the grass; the extra per m/s keeps fast corners smooth.
    auto& tracker = racer.AddComponent<ProgressTracker>();
    tracker.lookAheadForTargetOffset = 12.0f;
    tracker.lookAheadForTargetFactor = 0.3f;
    for (eng::Collider* collider : racer.GetComponentsInChildren<eng::Collider>(true)) {
        if (!collider->isTrigger && !collider->sharedMaterial) collider->sharedMaterial = Bodywork();
    }
    // Held on the grid until the race starts and hands every racer the controls.
    if (auto* controller = racer.GetComponent<DRV_CarControllerV3>()) controller->canControl = false;
    return racer;
}

} // namespace

void TuneComputerDriver(OpponentControl& behaviour, DRV_AICarController& driver)
{
    // Three times the component's default steering: with it, cars drift metres wide of every
    // fast corner before the angle to the target grows enough to turn them.
    behaviour.steerSensitivity = 0.03f;
    // A racer's origin is on the ground: at bumper height the sensors see cars and walls rather
    // than the road rising ahead.
    behaviour.sensorHeight = 0.5f;
    // The obstacle probes start on the ground too; the road itself is no obstacle.
    const int ground = driver.world().layers().NameToLayer(layerNames::Ground);
    if (ground >= 0) driver.obstacleLayers = eng::Layers::kAll & ~(1u << static_cast<unsigned>(ground));
}

eng::Object& PlayerRacerTemplate(eng::World& world, const eng::Object& vehicle, std::string_view vehicleName)
{
    eng::Object& racer = Racer(world, vehicle, vehicleName, tags::Player);
    racer.AddComponent<PlayerControl>();
    racer.AddComponent<GhostVehicle>();
    return racer;
}

eng::Object& OpponentRacerTemplate(eng::World& world, const eng::Object& vehicle, std::string_view vehicleName)
{
    eng::Object& racer = Racer(world, vehicle, vehicleName, tags::Opponent);
    // Both drivers drive the vehicle: it takes its inputs from them, never from the player's keys.
    if (auto* controller = racer.GetComponent<DRV_CarControllerV3>()) controller->externalController = true;
    auto& behaviour = racer.AddComponent<OpponentControl>();
    TuneComputerDriver(behaviour, racer.AddComponent<DRV_AICarController>());
    return racer;
}

bool HandPlayerToComputer(eng::World& world)
{
    eng::Object* player = nullptr;
    for (Statistics* record : world.FindObjectsOfType<Statistics>()) {
        if (record->object().CompareTag(tags::Player)) {
            player = &record->object();
            break;
        }
    }
    if (!player) return false;

    if (auto* controller = player->GetComponent<DRV_CarControllerV3>()) controller->externalController = true;
    if (auto* input = player->GetComponent<PlayerControl>()) input->SetEnabled(false);

    OpponentControl* behaviour = player->GetComponent<OpponentControl>();
    if (!behaviour) behaviour = &player->AddComponent<OpponentControl>();
    behaviour->SetEnabled(true);
    if (RaceManager::instance) behaviour->SetDifficulty(RaceManager::instance->aiDifficulty);

    DRV_AICarController* driver = player->GetComponent<DRV_AICarController>();
    if (!driver) {
        driver = &player->AddComponent<DRV_AICarController>();
    }
    TuneComputerDriver(*behaviour, *driver);
    DRV_AIWaypointsContainer* route = RaceManager::instance ? RaceManager::instance->AICarParth.Get() : nullptr;
    if (!route) route = world.FindObjectOfType<DRV_AIWaypointsContainer>();
    driver->waypointsContainer = route;
    driver->SetEnabled(true);
    return true;
}
