/*
 * Fits the vehicles present when the race starts with their effects, then watches for skid-mark
 * strips and gives them a look. Start goes through the race's lists and the world's vehicles once.
 * LateUpdate looks for the skid-mark manager, holds on to it, and calls DrawNewStrips when the
 * number of strips differs from the number last handled.
 */
#include "game/effects/RaceEffects.h"

#include "engine/core/World.h"
#include "engine/ui/Ui.h"
#include "game/effects/SkidStripLook.h"
#include "game/effects/VehicleEffects.h"
#include "game/race/RaceManager.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_GroundMaterials.h"
#include "game/vehicle/DRV_SkidmarksManager.h"

void RaceEffects::AddTo(eng::World& world)
{
    if (!world.GetSubsystem<eng::Ui>()) return;
    world.CreateObject(kObjectName).AddComponent<RaceEffects>();
}

void RaceEffects::Start()
{
    // Racers are made from the race's templates from now on; those already alive are fitted here.
    if (RaceManager* race = RaceManager::instance) {
        for (const auto* list : {&race->PlayerCars, &race->opponentCars}) {
            for (const eng::Handle<eng::Object>& racer : *list) {
                if (eng::Object* o = racer.Get()) VehicleEffects::Equip(*o);
            }
        }
        if (eng::Object* chosen = race->playerCar.Get()) VehicleEffects::Equip(*chosen);
    }
    // This may meet cars already fitted above; Equip leaves those as they are.
    for (DRV_CarControllerV3* vehicle : world().FindObjectsOfType<DRV_CarControllerV3>()) {
        VehicleEffects::Equip(vehicle->object());
    }
}

void RaceEffects::LateUpdate()
{
    DRV_SkidmarksManager* manager = skidmarks.Get();
    if (!manager) {
        // The wheels make the manager when they first need it.
        if (--framesToSearch > 0) return;
        // The counter starts at 0, so the first frame searches at once and a failed search is
        // repeated 30 frames later.
        framesToSearch = kSearchEvery;
        manager = world().FindObjectOfType<DRV_SkidmarksManager>();
        if (!manager) return;
        skidmarks = manager;
        // A manager found after the former one is gone starts its count afresh.
        stripsDrawn = 0;
    }
    if (manager->skidmarks.size() != stripsDrawn) DrawNewStrips(*manager);
}

void RaceEffects::DrawNewStrips(DRV_SkidmarksManager& manager)
{
    const auto& rows = DRV_GroundMaterials::Of(world()).frictions;
    for (std::size_t i = 0; i < manager.skidmarks.size(); ++i) {
        DRV_Skidmarks* strip = manager.skidmarks[i].Get();
        if (!strip || strip->GetComponent<SkidStripLook>()) continue;
        eng::Object& holder = strip->object();
        // Filled in while asleep, so that the look comes to life knowing its ground.
        const bool active = holder.activeSelf();
        holder.SetActive(false);
        auto& look = holder.AddComponent<SkidStripLook>();
        // Strip i belongs to row i of the ground table. The assigned material's name wins over the
        // row's own name.
        if (i < rows.size()) look.groundMaterial = rows[i].groundMaterial ? rows[i].groundMaterial->name : rows[i].groundMaterialName;
        holder.SetActive(active);
    }
    stripsDrawn = manager.skidmarks.size();
}
