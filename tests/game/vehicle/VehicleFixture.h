#pragma once
#include "engine/resources/Resources.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/VehicleProvingGround.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

namespace vehicle_test {

// A proving ground on the game's own assets. Its world reads the vehicle settings afresh, so a
// test may change them and the next test never sees it.
class VehicleTest : public ::testing::Test {
protected:
    VehicleTest();
    ~VehicleTest() override;

    /// A template on the ground at `position`, computer-driven, settled for `settle` seconds.
    DRV_CarControllerV3& Spawn(std::string_view name = "Hatchback", eng::Vec3 position = eng::Zero,
                               float settle = 0.5f);
    /// The car as a player vehicle: the pedals are its own (externalController off).
    DRV_CarControllerV3& SpawnPlayer(std::string_view name = "Hatchback");
    /// Full gas until `kmh` or `seconds` have passed; false when the speed was not reached.
    bool AccelerateTo(DRV_CarControllerV3& car, float kmh, float seconds = 30.0f);

    void Step(int steps = 1) { ground->Step(steps); }
    void Run(float seconds) { ground->Run(seconds); }
    eng::World& world() { return ground->world(); }

    eng::Resources resources;
    std::unique_ptr<VehicleProvingGround> ground;
};

} // namespace vehicle_test
