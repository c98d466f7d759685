/*
 * Builds a small world around one car so that camera behaviour can be measured without a track.
 * The member initialisers bring up the services, the constructor body adds ground, switchboard and
 * car, and two frames run at the end so that rig() and lens() find a camera. Drive moves the car
 * and steps the world together, and WallHidesTheCar queries only the layer Wall puts its boxes on.
 */
#include "CameraFixture.h"

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/math/Rotation.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/SimulationServices.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "game/race_ui/RaceCameraRigs.h"
#include "game/scenes/GameComponents.h"
#include "game/vehicle/DRV_SceneManager.h"

namespace camera_test {
namespace {

const eng::Resources& Assets()
{
    static const eng::Resources resources(RACER_ASSETS_DIR);
    return resources;
}

// Input first: the Ui service reads it when it dispatches pointers.
eng::Input& AddInput(eng::World& world)
{
    RegisterGameComponents();
    world.AddSubsystem<eng::ResourceCache>(&Assets());
    eng::AddSimulationServices(world);
    auto& input = world.AddSubsystem<eng::Input>(world);
    input.SetScreenSize(1920, 1080);
    return input;
}

} // namespace

// Members initialise in the order the class declares them, world, input, ui, so AddInput gets a
// finished world and Ui is added after Input.
CameraFixture::CameraFixture() : input(AddInput(world)), ui(world.AddSubsystem<eng::Ui>(world))
{
    physics = world.GetSubsystem<eng::PhysicsWorld>();
    world.AddSubsystem<eng::SceneFiles>(world, Assets());
    wallLayer = world.layers().Declare("Walls");

    eng::Object& ground = world.CreateObject("Ground");
    ground.SetLayer(world.layers().NameToLayer("Ground"));
    ground.transform().SetPosition({0.0f, -0.5f, 0.0f});
    // The box is 1 high and centred at y = -0.5, so its top lies at y = 0, the height the car is
    // placed at.
    ground.AddComponent<eng::BoxCollider>().size = {600.0f, 1.0f, 600.0f};

    DRV_SceneManager::Instance(world);
    cameras = &world.CreateObject("CameraManager").AddComponent<CameraManager>();

    eng::Result<eng::Object*> hatchback = world.GetSubsystem<eng::SceneFiles>()->Template("vehicles/Hatchback");
    EXPECT_TRUE(hatchback) << hatchback.error().ToString();
    // EXPECT_TRUE records the failure but does not stop, so this return keeps an empty result from
    // being dereferenced; car stays null then.
    if (!hatchback) return;
    RaceCameraRigs::AddViewpoints(**hatchback);
    eng::Object& vehicle = world.Instantiate(**hatchback, eng::Vec3(0.0f), eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    vehicle.SetTag("Player");
    vehicle.GetComponent<eng::Rigidbody>()->isKinematic = true;
    car = vehicle.GetComponent<DRV_CarControllerV3>();
    Frames(2);
}

void CameraFixture::Drive(float metres, int frames)
{
    eng::Transform& body = car->transform();
    // Taken once, so the path stays straight: 6 m over 60 frames gives steps of 0.1 m.
    const eng::Vec3 step = body.forward() * (metres / static_cast<float>(frames));
    for (int k = 0; k < frames; ++k) {
        body.SetPosition(body.position() + step);
        Frames(1);
    }
}

DRV_Camera& CameraFixture::rig() const
{
    DRV_Camera* found = world.FindObjectOfType<DRV_Camera>();
    EXPECT_NE(found, nullptr) << "the switchboard built no player camera rig";
    return *found;
}

eng::Camera& CameraFixture::lens() const { return *rig().thisCam.Get(); }

eng::Vec3 CameraFixture::BodyCentre() const { return DRV_Camera::LookFrom(*car); }

eng::Object& CameraFixture::Wall(eng::Vec3 centre, eng::Vec3 normal, eng::Vec3 size)
{
    eng::Object& wall = world.CreateObject("Wall");
    wall.SetLayer(wallLayer);
    wall.transform().SetPositionAndRotation(centre, eng::LookRotation(normal));
    wall.AddComponent<eng::BoxCollider>().size = size;
    return wall;
}

bool CameraFixture::WallHidesTheCar() const
{
    return physics->Linecast(BodyCentre(), Eye(), 1u << wallLayer).has_value();
}

} // namespace camera_test
