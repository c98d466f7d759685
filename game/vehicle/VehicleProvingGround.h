#pragma once
#include "engine/core/Result.h"
#include "engine/core/World.h"
#include "engine/math/Vector.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Resources;
class SceneFiles;
}
class DRV_CarControllerV3;

// A headless world for measuring and testing vehicles: the wheel and physics services, the
// game's vehicle templates, and a flat asphalt ground 300 m wide and 7 km long (top at y = 0,
// x from −150 to 150 m, z from −100 m on). Frames last one physics step, so Step(n) runs
// exactly n steps.
class VehicleProvingGround {
public:
    static constexpr std::string_view kVehicleFolder = "vehicles";
    static constexpr float kStep = 0.02f;   // seconds
    static constexpr float kTileSize = 200.0f;   // m along z
    static constexpr float kGroundWidth = 300.0f;   // m along x
    static constexpr int kTiles = 35;

    /// Reads the vehicle settings and ground table from `resources`, which must outlive this.
    explicit VehicleProvingGround(const eng::Resources& resources, std::uint64_t seed = 1);
    ~VehicleProvingGround();
    VehicleProvingGround(const VehicleProvingGround&) = delete;
    VehicleProvingGround& operator=(const VehicleProvingGround&) = delete;

    /// The names of the vehicle templates ("vehicles/<name>.json"), sorted.
    static std::vector<std::string> VehicleNames(const eng::Resources& resources);

    eng::World& world() { return home; }
    eng::Object& ground() { return *groundObject; }

    /// A copy of the template "vehicles/<name>" standing at `position` facing `yawDegrees`,
    /// controllable, engine running, driven by the computer's pedals (externalController).
    eng::Result<DRV_CarControllerV3*> Spawn(std::string_view name, eng::Vec3 position = eng::Zero,
                                            float yawDegrees = 0.0f);

    /// Runs `steps` physics steps (one frame each).
    void Step(int steps = 1);
    /// Runs whole steps for at least `seconds`.
    void Run(float seconds);

private:
    eng::World home;
    const eng::Resources* resources;
    eng::SceneFiles* files = nullptr;
    eng::Object* groundObject = nullptr;
};
