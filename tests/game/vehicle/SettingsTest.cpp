// The shared settings and ground tables, and the behaviour presets applied to vehicles.
#include "VehicleFixture.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/resources/ResourceCache.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicle/DRV_GroundMaterials.h"
#include "game/vehicle/DRV_SceneManager.h"
#include "game/vehicle/DRV_Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

using vehicle_test::VehicleTest;

// A scratch assets directory holding one resource.
class ScratchAssets {
public:
    // Only usable inside a running test, because current_test_info() is null outside one. The
    // test's name in the directory keeps tests with different names from sharing files.
    ScratchAssets(const std::string& path, const std::string& text)
        : dir(std::filesystem::temp_directory_path() / ("racer-vehicle-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        // Opening a stream does not create directories, so the parents of the resource path must
        // exist first.
        std::filesystem::create_directories((dir / path).parent_path());
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before anything reads it.
        std::ofstream(dir / path) << text;
    }
    ~ScratchAssets() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST(DRVSettingsTest, TheShippedSettingsReadCleanlyWithPresets)
{
    // Declared before the world, so it is destroyed after it; the cache inside the world is given
    // a pointer to it.
    const eng::Resources resources(RACER_ASSETS_DIR);
    eng::World world;
    world.AddSubsystem<eng::ResourceCache>(&resources);
    eng::log::Capture log;
    const DRV_Settings& settings = DRV_Settings::Of(world);
    EXPECT_FALSE(log.Contains(eng::log::Level::Error, "DRV_Settings"));
    EXPECT_GE(settings.behaviorTypes.size(), 3u);
    ASSERT_NE(settings.selectedBehaviorType(), nullptr);
    EXPECT_EQ(settings.fixedTimeStep, 0.02f);
    EXPECT_EQ(settings.units, DRV_Settings::Units::KMH);
    // Read once and kept at the same place for the world; another world has its own.
    EXPECT_EQ(&DRV_Settings::Of(world), &settings);
    // A second world on the same resources must still get its own settings object, so changing one
    // world's settings leaves the other's alone.
    eng::World other;
    other.AddSubsystem<eng::ResourceCache>(&resources);
    EXPECT_NE(&DRV_Settings::Of(other), &settings);
}

TEST(DRVSettingsTest, AMalformedResourceIsReportedWithItsLineAndTheDefaultsApply)
{
    const ScratchAssets assets("DRV Assets/DRV_Settings.json", "{\n  \"fixedTimeStep\": 0.01,\n  \"units\": \"Furlongs\"\n}\n");
    const eng::Resources resources(assets.dir);
    eng::World world;
    world.AddSubsystem<eng::ResourceCache>(&resources);
    eng::log::Capture log;
    const DRV_Settings& settings = DRV_Settings::Of(world);
    EXPECT_TRUE(log.Contains(eng::log::Level::Error, "DRV_Settings.json:3"));
    // The valid 0.01 is not kept either: one bad value rejects the whole resource, so settings are
    // never a mix of file and defaults.
    EXPECT_EQ(settings.fixedTimeStep, 0.02f);
    EXPECT_TRUE(settings.behaviorTypes.empty());
    EXPECT_EQ(settings.selectedBehaviorType(), nullptr);
}

TEST(DRVSettingsTest, NoPresetIsSelectedWithoutOverrideOrOutsideTheList)
{
    // Built without a world or a resource, so overrideBehavior has its default, which must be on
    // for the first check to hold.
    DRV_Settings settings;
    settings.behaviorTypes.resize(2);
    settings.behaviorSelectedIndex = 1;
    // The result points into behaviorTypes, so it is valid only as long as that list is not
    // resized.
    EXPECT_EQ(settings.selectedBehaviorType(), &settings.behaviorTypes[1]);
    settings.overrideBehavior = false;
    EXPECT_EQ(settings.selectedBehaviorType(), nullptr);
    settings.overrideBehavior = true;
    // One past the end of a list of two. Together with -1 this covers both sides of the valid
    // range 0 to 1.
    settings.behaviorSelectedIndex = 2;
    EXPECT_EQ(settings.selectedBehaviorType(), nullptr);
    settings.behaviorSelectedIndex = -1;
    EXPECT_EQ(settings.selectedBehaviorType(), nullptr);
}

TEST(DRVGroundMaterialsTest, TheShippedTableHasBelievableGroundsSharedByName)
{
    const eng::Resources resources(RACER_ASSETS_DIR);
    eng::World world;
    world.AddSubsystem<eng::ResourceCache>(&resources);
    DRV_GroundMaterials& table = DRV_GroundMaterials::Of(world);
    // Finds a row by its material's name, passing over rows without a material. It returns null
    // when nothing matches, so the names used below are asserted before their rows are read.
    const auto row = [&](std::string_view name) -> const DRV_GroundMaterials::GroundMaterialFrictions* {
        for (const auto& r : table.frictions) {
            if (r.groundMaterial && r.groundMaterial->name == name) return &r;
        }
        return nullptr;
    };
    ASSERT_NE(row("Asphalt"), nullptr);
    ASSERT_NE(row("Kerb"), nullptr);
    ASSERT_NE(row("Grass"), nullptr);
    ASSERT_NE(row("Gravel"), nullptr);
    EXPECT_EQ(table.frictions.front().groundMaterial->name, "Asphalt");   // the fallback
    EXPECT_GT(row("Asphalt")->sidewaysStiffness, row("Kerb")->sidewaysStiffness);
    EXPECT_GT(row("Gravel")->sidewaysStiffness, row("Grass")->sidewaysStiffness);
    EXPECT_GT(row("Grass")->damp, row("Asphalt")->damp);
    // One material per name, so colliders and rows compare by identity.
    EXPECT_EQ(table.PhysicsMaterialNamed("Grass"), row("Grass")->groundMaterial);
    EXPECT_EQ(table.PhysicsMaterialNamed("Grass")->dynamicFriction, 0.45f);
    EXPECT_EQ(table.PhysicsMaterialNamed("Default"), eng::PhysicsMaterial::Default());
    // An unfamiliar name yields a material rather than null, and asking twice yields the same one,
    // which comparing by identity depends on.
    EXPECT_NE(table.PhysicsMaterialNamed("Ice"), nullptr);
    EXPECT_EQ(table.PhysicsMaterialNamed("Ice"), table.PhysicsMaterialNamed("Ice"));
}

TEST(DRVGroundMaterialsTest, WithoutTheResourceOneDefaultRowRemains)
{
    // The world gets no resource cache, so the table cannot be read. The capture starts first
    // because the error is logged during the first call to Of.
    eng::log::Capture log;
    eng::World world;
    EXPECT_EQ(DRV_GroundMaterials::Of(world).frictions.size(), 1u);
    EXPECT_TRUE(log.Contains(eng::log::Level::Error, "DRV_GroundMaterials"));
}

// ---------------------------------------------------------------- behaviour presets

struct ClampCase {
    const char* field;
    // Returns a reference, so one accessor both writes the authored value and reads the result. It
    // also reaches values held by the rigid body, such as angularDrag.
    std::function<float&(DRV_CarControllerV3&)> value;
    float authored;
    float expected;   // under the shipped "Racing" preset
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as
// ClampCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.field << " " << c.authored; }

class PresetClampTest : public VehicleTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(PresetClampTest, ClampsTheVehicleIntoThePresetRange)
{
    DRV_CarControllerV3& car = Spawn();
    // The expected numbers belong to this preset; if another one were selected, the test stops
    // here instead of failing on misleading values.
    ASSERT_EQ(DRV_Settings::Of(world()).selectedBehaviorType()->behaviorName, "Racing");
    // Written after the spawn and followed by an explicit CheckBehavior, so the clamp is seen
    // acting on exactly this value.
    GetParam().value(car) = GetParam().authored;
    car.CheckBehavior();
    EXPECT_FLOAT_EQ(GetParam().value(car), GetParam().expected);
}

// The first three cases show the rule for a range of 4 to 15: 2 is raised to 4, 30 is lowered to
// 15 and 9 stays. The others mostly try one end of a range; gearShiftingDelay, for example, goes
// from 0.5 down to 0.2 and from -1 up to 0.
INSTANTIATE_TEST_SUITE_P(
    Racing, PresetClampTest,
    ::testing::Values(
        ClampCase{"highspeedsteerAngle", [](DRV_CarControllerV3& c) -> float& { return c.highspeedsteerAngle; }, 2.0f, 4.0f},
        ClampCase{"highspeedsteerAngle", [](DRV_CarControllerV3& c) -> float& { return c.highspeedsteerAngle; }, 30.0f, 15.0f},
        ClampCase{"highspeedsteerAngle", [](DRV_CarControllerV3& c) -> float& { return c.highspeedsteerAngle; }, 9.0f, 9.0f},
        ClampCase{"highspeedsteerAngleAtspeed", [](DRV_CarControllerV3& c) -> float& { return c.highspeedsteerAngleAtspeed; }, 300.0f, 200.0f},
        ClampCase{"steerHelperAngularVelStrength", [](DRV_CarControllerV3& c) -> float& { return c.steerHelperAngularVelStrength; }, 1.0f, 0.2f},
        ClampCase{"steerHelperLinearVelStrength", [](DRV_CarControllerV3& c) -> float& { return c.steerHelperLinearVelStrength; }, 0.0f, 0.05f},
        ClampCase{"tractionHelperStrength", [](DRV_CarControllerV3& c) -> float& { return c.tractionHelperStrength; }, 0.0f, 0.05f},
        ClampCase{"antiRollFrontHorizontal", [](DRV_CarControllerV3& c) -> float& { return c.antiRollFrontHorizontal; }, 200.0f, 1000.0f},
        ClampCase{"antiRollRearHorizontal", [](DRV_CarControllerV3& c) -> float& { return c.antiRollRearHorizontal; }, 5000.0f, 5000.0f},
        ClampCase{"gearShiftingDelay", [](DRV_CarControllerV3& c) -> float& { return c.gearShiftingDelay; }, 0.5f, 0.2f},
        ClampCase{"gearShiftingDelay", [](DRV_CarControllerV3& c) -> float& { return c.gearShiftingDelay; }, -1.0f, 0.0f},
        ClampCase{"angularDrag", [](DRV_CarControllerV3& c) -> float& { return c.rigid->angularDrag; }, 0.01f, 0.1f},
        ClampCase{"angularDrag", [](DRV_CarControllerV3& c) -> float& { return c.rigid->angularDrag; }, 4.0f, 1.0f}));

TEST_F(VehicleTest, SetBehaviorSwitchesOverrideOnAndEveryVehicleReappliesAtOnce)
{
    DRV_CarControllerV3& car = Spawn();
    DRV_Settings& settings = DRV_Settings::Of(world());
    // These three values are chosen to be wrong for the new preset, so the checks below pass only
    // if the call changes them: the override is off, ABS is on, and 30° lies above the preset's
    // limit of 20°.
    settings.overrideBehavior = false;
    car.ABS = true;
    car.highspeedsteerAngle = 30.0f;
    int raised = 0;
    {
        const eng::Event<>::Scoped counting(DRV_SceneManager::OnBehaviorChanged, [&] { ++raised; });
        // No step follows, so the vehicle must have reapplied the preset by the time this call
        // returns.
        DRV_SceneManager::SetBehavior(world(), 0);   // "Simulator": no assists, steering 4..20
    }
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(settings.overrideBehavior);
    EXPECT_EQ(settings.behaviorSelectedIndex, 0);
    EXPECT_FALSE(car.ABS);
    EXPECT_FALSE(car.TCS);
    EXPECT_EQ(car.highspeedsteerAngle, 20.0f);
    // The wheels take the preset's tyre curves.
    const auto* wheel = car.FrontLeftWheelCollider->wheelCollider();
    // Compared with the settings row instead of fixed numbers, so retuning the preset does not
    // break the test.
    EXPECT_EQ(wheel->forwardFriction.extremumSlip, settings.behaviorTypes[0].forwardExtremumSlip);
    EXPECT_EQ(wheel->sidewaysFriction.asymptoteValue, settings.behaviorTypes[0].sidewaysAsymptoteValue);
}

TEST_F(VehicleTest, WithoutAPresetTheVehicleKeepsItsOwnTuning)
{
    // Switched off before the spawn, so that no preset touches the car while it is being created
    // either.
    DRV_Settings::Of(world()).overrideBehavior = false;
    DRV_CarControllerV3& car = Spawn();
    car.highspeedsteerAngle = 30.0f;
    car.ABS = false;
    car.CheckBehavior();
    // The "Racing" preset would have cut this to 15.
    EXPECT_EQ(car.highspeedsteerAngle, 30.0f);
    EXPECT_FALSE(car.ABS);
}

} // namespace
