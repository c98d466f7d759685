/*
 * Sets up a fresh proving ground for each test, puts cars on it either computer-driven or as the
 * player's, and can drive one at full gas to a wanted speed.
 */
#include "VehicleFixture.h"

namespace vehicle_test {

VehicleTest::VehicleTest() : resources(RACER_ASSETS_DIR), ground(std::make_unique<VehicleProvingGround>(resources))
{
}

VehicleTest::~VehicleTest() = default;

DRV_CarControllerV3& VehicleTest::Spawn(std::string_view name, eng::Vec3 position, float settle)
{
    eng::Result<DRV_CarControllerV3*> car = ground->Spawn(name, position);
    EXPECT_TRUE(car.ok()) << (car.ok() ? "" : car.error().ToString());
    if (settle > 0.0f) Run(settle);
    return **car;
}

DRV_CarControllerV3& VehicleTest::SpawnPlayer(std::string_view name)
{
    eng::Result<DRV_CarControllerV3*> car = ground->Spawn(name);
    EXPECT_TRUE(car.ok());
    (*car)->externalController = false;
    Run(0.5f);
    return **car;
}

bool VehicleTest::AccelerateTo(DRV_CarControllerV3& car, float kmh, float seconds)
{
    // The time limit becomes a whole number of steps, rounded down. Speed is checked before each
    // step, so a car already fast enough is not moved.
    for (int i = 0; i < static_cast<int>(seconds / VehicleProvingGround::kStep) && car.speed < kmh; ++i) {
        car.gasInput = 1.0f;
        car.brakeInput = 0.0f;
        Step();
    }
    return car.speed >= kmh;
}

} // namespace vehicle_test
