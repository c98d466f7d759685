/*
 * Sets up the world in which the effects tests run a car. The constructor reads the resources
 * before it builds the proving ground on them. Car() then spawns a Hatchback, hangs a box mesh on
 * it as its drawn body, fits the effects and lets it settle for half a second.
 */
#include "EffectsFixture.h"

#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "game/effects/VehicleEffects.h"

namespace effects_test {

EffectsTest::EffectsTest() : resources(RACER_ASSETS_DIR), ground(std::make_unique<VehicleProvingGround>(resources)) {}

EffectsTest::~EffectsTest() = default;

DRV_CarControllerV3& EffectsTest::Car(eng::Vec3 position)
{
    eng::Result<DRV_CarControllerV3*> spawned = ground->Spawn("Hatchback", position);
    EXPECT_TRUE(spawned.ok()) << (spawned.ok() ? "" : spawned.error().ToString());
    DRV_CarControllerV3& car = **spawned;
    eng::Object& body = world().CreateObject(VehicleEffects::kDrawnBody, &car.object());
    auto& renderer = body.AddComponent<eng::MeshRenderer>();
    renderer.mesh = std::make_shared<eng::Mesh>(eng::BoxMesh({1.7f, 0.6f, 3.9f}, {0.0f, 0.68f, 0.0f}));
    renderer.SetSharedMaterial(std::make_shared<eng::Material>());
    // Comes after the drawn body is made, because the fitting puts the chassis lean on that
    // object.
    VehicleEffects::Equip(car.object());
    ground->Run(0.5f);
    return car;
}

eng::Object& EffectsTest::Wall(float z)
{
    eng::Object& wall = world().CreateObject("Wall");
    // Centred 1 m up with a height of 2 m, so it spans 0 to 2.
    wall.transform().SetPosition({0.0f, 1.0f, z});
    wall.AddComponent<eng::BoxCollider>().size = {30.0f, 2.0f, 1.0f};
    return wall;
}

eng::MeshRenderer& EffectsTest::Body(DRV_CarControllerV3& car)
{
    return *car.object().Find(VehicleEffects::kDrawnBody)->GetComponent<eng::MeshRenderer>();
}

} // namespace effects_test
