#pragma once
#include "engine/core/Component.h"

#include <cstddef>
#include <string_view>

#include "game/vehicle/DRV_SkidmarksManager.h"

// The effects of a race that is shown (a world with the Ui service): every racer fitted with its
// VehicleEffects, and the scene's skid-mark strips drawn. A world that only races (the headless
// race, the benchmark) gets none of it and pays nothing for it.
class RaceEffects : public eng::Component {
public:
    static constexpr std::string_view kObjectName = "RaceEffects";
    /// Frames between looks for the scene's skid-mark manager until it exists.
    static constexpr int kSearchEvery = 30;

    /// Adds the race effects to `world` when it shows the race; nothing otherwise.
    static void AddTo(eng::World& world);

protected:
    void Start() override;
    void LateUpdate() override;

private:
    void DrawNewStrips(DRV_SkidmarksManager& manager);

    eng::Handle<DRV_SkidmarksManager> skidmarks;
    std::size_t stripsDrawn = 0;
    int framesToSearch = 0;
};
