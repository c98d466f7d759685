#pragma once
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Resources.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/VehicleProvingGround.h"

#include <gtest/gtest.h>

#include <memory>

namespace effects_test {

// A Hatchback on the proving ground with a drawn body: a box over its body collider, as the
// generated looks give it one, and every effect of a shown race fitted.
class EffectsTest : public ::testing::Test {
protected:
    EffectsTest();
    ~EffectsTest() override;

    /// The car, fitted, standing at `position` facing +z (settled on its wheels).
    DRV_CarControllerV3& Car(eng::Vec3 position = eng::Zero);
    /// A still wall across the road at `z`, 2 m high.
    eng::Object& Wall(float z);
    /// The drawn body's mesh renderer.
    static eng::MeshRenderer& Body(DRV_CarControllerV3& car);

    eng::World& world() { return ground->world(); }

    eng::Resources resources;
    std::unique_ptr<VehicleProvingGround> ground;
};

} // namespace effects_test
