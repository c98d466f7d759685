// The scene's vehicle registry, the façade and the vehicle events.
#include "VehicleFixture.h"

#include "engine/core/Log.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Contacts.h"
#include "engine/resources/SceneFiles.h"
#include "game/vehicle/DRV.h"
#include "game/vehicle/DRV_CameraRig.h"
#include "game/vehicle/DRV_SceneManager.h"
#include "game/vehicle/DRV_UIDashboardDisplay.h"
#include "game/vehicle/DRV_Settings.h"

#include <gtest/gtest.h>

namespace {

using vehicle_test::VehicleTest;

// Counts how often a parameterless static event is raised while it lives.
class Counter {
public:
    // The handler keeps a pointer to this object, so a Counter has to stay where it was created
    // while it is subscribed.
    explicit Counter(eng::Event<>& e) : subscription(e, [this] { ++count; }) {}
    int count = 0;

private:
    // Declared after count, so count is initialised before the handler can run, and the
    // subscription ends before count goes away.
    eng::Event<>::Scoped subscription;
};

class RegistryTest : public VehicleTest {
protected:
    // Creates the registry when the world has none. Tests call it before they spawn, so that it
    // exists when a vehicle or camera announces itself.
    DRV_SceneManager& registry() { return DRV_SceneManager::Instance(world()); }
};

TEST_F(RegistryTest, TheAccessorFindsOrMakesOneRegistry)
{
    DRV_SceneManager& made = registry();
    EXPECT_EQ(made.object().name(), "_DRVSceneManager");
    EXPECT_EQ(&registry(), &made);
    EXPECT_EQ(world().FindObjectsOfType<DRV_SceneManager>().size(), 1u);
    // Existing only looks and makes nothing, so it can show that the registry is gone; the
    // accessor would make a new one and hide that.
    world().DestroyImmediate(made.object());
    EXPECT_EQ(DRV_SceneManager::Existing(world()), nullptr);
}

TEST_F(RegistryTest, APlayerVehicleAnnouncesItselfAtTheEndOfTheFrameAndBecomesActive)
{
    DRV_SceneManager& scene = registry();
    DRV_CarControllerV3& first = SpawnPlayer();
    EXPECT_EQ(scene.activePlayerVehicle.Get(), &first);
    ASSERT_EQ(scene.allVehicles.size(), 1u);

    // The last announcement wins.
    DRV_CarControllerV3& second = SpawnPlayer("Van");
    // The newcomer takes the active slot, but the first vehicle stays in the list.
    EXPECT_EQ(scene.activePlayerVehicle.Get(), &second);
    EXPECT_EQ(scene.allVehicles.size(), 2u);
}

TEST_F(RegistryTest, ReEnablingTheVehicleAnnouncesItAgainWithoutAddingItTwice)
{
    DRV_SceneManager& scene = registry();
    DRV_CarControllerV3& car = SpawnPlayer();
    // Subscribed after the spawn, so the first activation is not counted. The expected 0 means
    // that the same vehicle announcing itself again is no change of active vehicle.
    Counter changed(DRV_SceneManager::OnVehicleChanged);
    car.object().SetActive(false);
    // A step passes while the car is disabled, so that disabling and enabling do not fall into the
    // same frame. The two steps afterwards leave time for the announcement at the end of the
    // frame.
    Step();
    car.object().SetActive(true);
    Step(2);
    EXPECT_EQ(scene.activePlayerVehicle.Get(), &car);
    EXPECT_EQ(scene.allVehicles.size(), 1u);
    EXPECT_EQ(changed.count, 0);
}

TEST_F(RegistryTest, ComputerDriversNeverAnnounce)
{
    DRV_SceneManager& scene = registry();
    Spawn();   // externalController is set while it is created
    EXPECT_EQ(scene.activePlayerVehicle.Get(), nullptr);
    EXPECT_TRUE(scene.allVehicles.empty());
}

TEST_F(RegistryTest, WithoutRegisterFirstVehicleAsPlayerOnlyExplicitRegistrationCounts)
{
    DRV_SceneManager& scene = registry();
    // Must be cleared before the spawn, because the vehicle announces itself while SpawnPlayer
    // runs. The announcement then still adds it to the list but leaves the active slot empty.
    scene.registerFirstVehicleAsPlayer = false;
    DRV_CarControllerV3& car = SpawnPlayer();
    EXPECT_EQ(scene.activePlayerVehicle.Get(), nullptr);
    EXPECT_EQ(scene.allVehicles.size(), 1u);
    // The second argument becomes canControl: a vehicle can be the active one without answering to
    // the player.
    DRV::RegisterPlayerVehicle(car, false);
    EXPECT_EQ(scene.activePlayerVehicle.Get(), &car);
    EXPECT_FALSE(car.canControl);
}

TEST_F(RegistryTest, OnVehicleChangedIsRaisedOncePerNewActiveVehicle)
{
    DRV_SceneManager& scene = registry();
    Counter changed(DRV_SceneManager::OnVehicleChanged);
    DRV_CarControllerV3& car = SpawnPlayer();
    // The idle steps show that the event is raised on a change only and not repeated each frame.
    Step(5);
    EXPECT_EQ(changed.count, 1);
    DRV_CarControllerV3& other = SpawnPlayer("Van");
    Step(5);
    EXPECT_EQ(changed.count, 2);
    // The first car is already in the list, yet making it active again is a change, so the count
    // goes from 2 to 3.
    scene.RegisterPlayer(car);
    Step(5);
    EXPECT_EQ(changed.count, 3);
    (void)other;
}

TEST_F(RegistryTest, ADestroyedPlayerVehicleLeavesTheListAndTheSlotReadsEmpty)
{
    DRV_SceneManager& scene = registry();
    DRV_CarControllerV3& car = SpawnPlayer();
    int destroyed = 0;
    {
        // The inner block ends the subscription early. The handler refers to locals of this test,
        // which no longer exist when the fixture later tears down its world.
        const eng::Event<DRV_CarControllerV3*>::Scoped counting(DRV_CarControllerV3::OnDRVPlayerDestroyed,
                                                                [&](DRV_CarControllerV3* v) {
                                                                    EXPECT_EQ(v, &car);
                                                                    ++destroyed;
                                                                });
        // Destroy needs the step that follows before its effects are checked, unlike
        // DestroyImmediate.
        world().Destroy(car.object());
        Step();
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(scene.allVehicles.empty());
    EXPECT_EQ(scene.activePlayerVehicle.Get(), nullptr);
}

TEST_F(RegistryTest, DeRegisteringTakesControlAwayAndEmptiesTheSlot)
{
    DRV_SceneManager& scene = registry();
    DRV_CarControllerV3& car = SpawnPlayer();
    DRV::DeRegisterPlayerVehicle(world());
    EXPECT_FALSE(car.canControl);
    EXPECT_EQ(scene.activePlayerVehicle.Get(), nullptr);
    // A parked player vehicle holds its handbrake and ignores its pedals.
    car.gasInput = 1.0f;
    Step();
    EXPECT_EQ(car.gasInput, 0.0f);
    EXPECT_EQ(car.handbrakeInput, 1.0f);
}

TEST_F(RegistryTest, RegisteringWithAnEngineStateStartsTheEngineAfterASecond)
{
    DRV_CarControllerV3& car = SpawnPlayer();
    // The engine is stopped first so that the start is visible. Starting is delayed: it still
    // reads off right after registration and on after 1.1 s. Switching off through the last
    // argument works at once, with no step in between.
    car.KillEngine();
    registry().RegisterPlayer(car, true, true);
    EXPECT_FALSE(car.engineRunning);
    Run(1.1f);
    EXPECT_TRUE(car.engineRunning);
    EXPECT_EQ(car.fuelInput, 1.0f);
    registry().RegisterPlayer(car, true, false);
    EXPECT_FALSE(car.engineRunning);
}

struct ControllerCase {
    int index;
    // The type expected after the call. For an index that selects nothing, this is the type set
    // beforehand.
    DRV_Settings::ControllerType type;
};
class SetControllerTest : public RegistryTest, public ::testing::WithParamInterface<ControllerCase> {};

TEST_P(SetControllerTest, RecordsTheIndexAndSelectsKnownTypes)
{
    DRV_Settings& settings = DRV_Settings::Of(world());
    // None of the known indexes in the cases expects Mobile, so 0, 2 and 3 must overwrite it,
    // while 7 and -1 must leave it alone. The index is recorded and the event raised once even for
    // those two.
    settings.controllerType = DRV_Settings::ControllerType::Mobile;
    Counter changed(DRV_SceneManager::OnMainControllerChanged);
    eng::log::Capture log;
    DRV::SetController(world(), GetParam().index);
    EXPECT_EQ(settings.controllerSelectedIndex, GetParam().index);
    EXPECT_EQ(settings.controllerType, GetParam().type);
    EXPECT_EQ(changed.count, 1);
    EXPECT_TRUE(log.Contains("Main Controller has been changed to " + std::to_string(GetParam().index)));
}
INSTANTIATE_TEST_SUITE_P(Indexes, SetControllerTest,
                         ::testing::Values(ControllerCase{0, DRV_Settings::ControllerType::Keyboard},
                                           ControllerCase{2, DRV_Settings::ControllerType::XBox360One},
                                           ControllerCase{3, DRV_Settings::ControllerType::Custom},
                                           ControllerCase{7, DRV_Settings::ControllerType::Mobile},
                                           ControllerCase{-1, DRV_Settings::ControllerType::Mobile}));

TEST_F(RegistryTest, SetMobileControllerLogsTheModeName)
{
    eng::log::Capture log;
    DRV::SetMobileController(world(), DRV_Settings::MobileController::Gyro);
    EXPECT_EQ(DRV_Settings::Of(world()).mobileController, DRV_Settings::MobileController::Gyro);
    EXPECT_TRUE(log.Contains("Mobile Controller has been changed to Gyro"));
}

TEST_F(RegistryTest, SpawnWithTheEngineOffKeepsItOffDespiteRunEngineAtAwake)
{
    ASSERT_TRUE(DRV_Settings::Of(world()).runEngineAtAwake);
    eng::Result<eng::Object*> found = world().GetSubsystem<eng::SceneFiles>()->Template("vehicles/Hatchback");
    // The result has to be checked before it is used: the first star in `**found` opens the
    // result, the second follows the object pointer inside it.
    ASSERT_TRUE(found.ok());
    // Of the three flags, the first registers the car as the player's, and the other two withhold
    // control and keep the engine off.
    DRV_CarControllerV3* car = DRV::SpawnDRV(**found, {0.0f, 0.0f, 10.0f}, eng::Identity, true, false, false);
    ASSERT_NE(car, nullptr);
    EXPECT_FALSE(car->engineRunning);
    EXPECT_EQ(car->fuelInput, 0.0f);
    EXPECT_FALSE(car->canControl);
    EXPECT_EQ(registry().activePlayerVehicle.Get(), car);
    // Two seconds outlast the one-second start delay, so a start that was merely postponed would
    // show up here.
    Run(2.0f);
    EXPECT_FALSE(car->engineRunning);
    EXPECT_LT(car->engineRPM, 1.0f);
}

TEST_F(RegistryTest, OnlyTheActivePlayerVehicleReportsHardCollisions)
{
    registry();
    DRV_CarControllerV3& player = SpawnPlayer();
    // Spawned as a computer driver, so it does not announce itself and the first car stays the
    // active player vehicle.
    DRV_CarControllerV3& other = Spawn("Van", {0.0f, 0.0f, 30.0f});
    int reported = 0;
    {
        const eng::Event<DRV_CarControllerV3*, const eng::Collision&>::Scoped counting(
            DRV_CarControllerV3::OnDRVPlayerCollision, [&](DRV_CarControllerV3* v, const eng::Collision&) {
                // Both cars take part in the same crash, so this check fails if the van's side of
                // it is reported too.
                EXPECT_EQ(v, &player);
                ++reported;
            });
        // Into the van parked 30 m ahead.
        for (int i = 0; i < 400; ++i) {
            player.gasInput = 1.0f;
            Step();
        }
    }
    // A car held on full gas can hit the van more than once, so only a lower bound is certain.
    EXPECT_GE(reported, 1);
    (void)other;
}

// A camera rig as the registry sees one: it records what it was asked.
class RecordingCamera : public eng::Component, public DRV_CameraRig {
public:
    // A handle rather than a pointer, so it reads empty once the vehicle is destroyed.
    eng::Handle<eng::Object> target;
    int removed = 0, changes = 0;

    void SetTarget(eng::Object& vehicle) override { target = &vehicle; }
    void RemoveTarget() override
    {
        target = nullptr;
        ++removed;
    }
    void ChangeCamera() override { ++changes; }

protected:
    // This event is how a rig makes itself known: adding the component is enough for the registry
    // to take the rig as the active camera.
    void OnEnable() override { OnZPKCameraSpawned.Raise(&object()); }
};

TEST_F(RegistryTest, TheCameraRigIsAimedAtThePlayerDroppedOnDeregistrationAndAskedToChange)
{
    registry();
    auto& camera = world().CreateObject("PlayerCamera").AddComponent<RecordingCamera>();
    EXPECT_EQ(registry().activePlayerCamera.Get(), &camera.object());
    DRV_CarControllerV3& player = SpawnPlayer();
    EXPECT_EQ(camera.target.Get(), &player.object());

    DRV::ChangeCamera(world());
    DRV::ChangeCamera(world());
    EXPECT_EQ(camera.changes, 2);
    DRV::DeRegisterPlayerVehicle(world());
    EXPECT_EQ(camera.removed, 1);
    EXPECT_EQ(camera.target.Get(), nullptr);

    // A rig that comes alive after the player follows the player at once.
    DRV::RegisterPlayerVehicle(player, true);
    auto& later = world().CreateObject("LaterCamera").AddComponent<RecordingCamera>();
    // The newer rig replaces the first one in the slot and gets its target without a step or a new
    // registration.
    EXPECT_EQ(registry().activePlayerCamera.Get(), &later.object());
    EXPECT_EQ(later.target.Get(), &player.object());
}

TEST_F(RegistryTest, ChangingCameraWithoutARigDoesNothing)
{
    registry();
    SpawnPlayer();
    DRV::ChangeCamera(world());
    EXPECT_EQ(registry().activePlayerCamera.Get(), nullptr);
}

TEST_F(RegistryTest, TheDashboardShowsOnlyWhileAPlayerVehicleDrivesWhenAskedTo)
{
    eng::Object& dashboard = world().CreateObject("Dashboard");
    // The gauges are a child object. A child's own flag stays set when just its parent is switched
    // off, so the checks on activeSelf show that the display switches the child itself.
    eng::Object& gauges = world().CreateObject("Gauges", &dashboard);
    auto& display = dashboard.AddComponent<DRV_UIDashboardDisplay>();
    DRV_SceneManager& scene = registry();
    EXPECT_EQ(scene.activePlayerCanvas.Get(), &display);
    scene.disableUIWhenNoPlayerVehicle = true;
    Step();
    EXPECT_EQ(display.displayType, DRV_UIDashboardDisplay::DisplayType::Off);
    EXPECT_FALSE(gauges.activeSelf());
    DRV_CarControllerV3& player = SpawnPlayer();
    Step();
    EXPECT_EQ(display.displayType, DRV_UIDashboardDisplay::DisplayType::Full);
    EXPECT_TRUE(gauges.activeSelf());
    // Disabling the vehicle is enough to hide the dashboard; it need not be deregistered or
    // destroyed.
    player.object().SetActive(false);
    Step();
    EXPECT_EQ(display.displayType, DRV_UIDashboardDisplay::DisplayType::Off);
}

TEST_F(RegistryTest, ADrivenVehicleThatIsDestroyedLetsItsCameraGo)
{
    registry();
    auto& camera = world().CreateObject("PlayerCamera").AddComponent<RecordingCamera>();
    DRV_CarControllerV3& player = SpawnPlayer();
    ASSERT_TRUE(player.canControl);
    camera.object().SetParent(&player.object(), false);   // a hood view rides on the car
    // Were the camera destroyed along with its parent, the plain reference would dangle. The
    // handle can be asked first whether the rig still exists, and only then for its parent.
    const eng::Handle<eng::Object> rig = &camera.object();
    world().Destroy(player.object());
    Step();
    ASSERT_TRUE(rig.Get());
    EXPECT_EQ(rig.Get()->parent(), nullptr);
}

} // namespace
