// Torque curves written in a vehicle template: the gears drive on the template's curves, and a
// template that turns the generated curves off without giving its own still drives.
#include "VehicleFixture.h"

#include "engine/core/Log.h"
#include "game/vehicle/AnimationCurve.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

struct CurveCase {
    const char* name;
    int givenCurves;          // flat curves the template gives; -1: none, and generation stays on
    std::string warnedGears;  // gears the warning names; empty: no warning
};
// Makes gtest print the case by name instead of as raw bytes.
void PrintTo(const CurveCase& c, std::ostream* os) { *os << c.name; }

constexpr float kGivenValue = 3.0f;   // the multiplier of every curve the template gives

// The shipped assets with one more template, a Hatchback (five gears) with its curves as the case says.
class TorqueCurveTemplateTest : public ::testing::TestWithParam<CurveCase> {
protected:
    // Writes the template while the fixture is built, so the file is complete before the test body
    // opens the folder as its resources.
    TorqueCurveTemplateTest()
    {
        fs::create_directories(dir / "vehicles");
        // A link spares a copy of these assets. When the folder is removed, remove_all deletes the
        // link itself and does not follow it into the shipped files.
        fs::create_directory_symlink(fs::path(RACER_ASSETS_DIR) / "DRV Assets", dir / "DRV Assets");
        nlohmann::json car;
        std::ifstream(fs::path(RACER_ASSETS_DIR) / "vehicles" / "Hatchback.json") >> car;
        // The controller is picked by its position in the template; the check below fails if the
        // components are ever reordered.
        nlohmann::json& controller = car["object"]["components"][1];
        EXPECT_EQ(controller["type"], "DRV_CarControllerV3");
        const CurveCase& c = GetParam();
        // With -1 the hatchback's controller stays as shipped. With 0 generation is switched off
        // but no curve list is written, which is the case of a template that forgot its curves.
        if (c.givenCurves >= 0) {
            controller["autoGenerateGearCurves"] = false;
            nlohmann::json curves = nlohmann::json::array();
            // Both keys hold the same value, so the curve reads 3 anywhere between 0 and 250, the
            // test's probe at 60 included.
            for (int k = 0; k < c.givenCurves; ++k) curves.push_back({{"keys", {{0, kGivenValue}, {250, kGivenValue}}}});
            if (c.givenCurves > 0) controller["engineTorqueCurve"] = curves;
        }
        std::ofstream(dir / "vehicles" / "Curved.json") << car.dump(2);
    }
    ~TorqueCurveTemplateTest() override
    {
        // The ground was built on resources that point into the folder, so it goes first and the
        // files after it.
        ground.reset();
        fs::remove_all(dir);
    }

    // The process id keeps test processes that run side by side apart. Cases within one process
    // share the path, which works because each removes the folder before the next one is built.
    fs::path dir = fs::temp_directory_path() / ("racer-curves-" + std::to_string(::getpid()));
    std::optional<eng::Resources> resources;
    std::unique_ptr<VehicleProvingGround> ground;
};

TEST_P(TorqueCurveTemplateTest, EveryGearDrivesOnItsOneCurve)
{
    const CurveCase& c = GetParam();
    // Capturing starts before the resources and the car exist, so warnings given while the
    // template loads are seen too.
    eng::log::Capture log;
    resources.emplace(dir);
    ground = std::make_unique<VehicleProvingGround>(*resources);
    eng::Result<DRV_CarControllerV3*> spawned = ground->Spawn("Curved");
    ASSERT_TRUE(spawned.ok()) << spawned.error().ToString();
    DRV_CarControllerV3& car = **spawned;

    ASSERT_EQ(car.gears.size(), 5u);
    for (std::int32_t gear = 0; gear < 5; ++gear) {
        const AnimationCurve* curve = car.TorqueCurve(gear);
        ASSERT_NE(curve, nullptr) << "gear " << gear + 1;
        ASSERT_GT(curve->length(), 0) << "gear " << gear + 1;
        // For SomeGiven, gears 0 and 1 read the template's value 3 and gears 2 to 4 fall to the
        // other branch. With -1 every gear does.
        if (gear < c.givenCurves) {
            EXPECT_FLOAT_EQ(curve->Evaluate(60.0f), kGivenValue) << "gear " << gear + 1;
        } else {
            EXPECT_GT(curve->Evaluate(0.0f), 0.0f) << "gear " << gear + 1 << " has a generated curve";
        }
    }
    if (c.warnedGears.empty()) {
        EXPECT_FALSE(log.Contains(eng::log::Level::Warning, "engineTorqueCurve"));
    } else {
        // The semicolon closes the list, so for SomeGiven the warning must name gears 3, 4, 5 and
        // nothing after them.
        EXPECT_TRUE(log.Contains(eng::log::Level::Warning, "gives no curve for gear " + c.warnedGears + ";"));
        // The file is called Curved, but only its controller was edited, so the vehicle still goes
        // by the hatchback's name.
        EXPECT_TRUE(log.Contains(eng::log::Level::Warning, "Hatchback")) << "names the vehicle";
    }

    ground->Run(0.5f);
    bool reached = false;
    // Gives up after 1000 steps, and stops at the first step that reaches 60 km/h.
    for (int step = 0; step < 50 * 20 && !reached; ++step) {
        car.gasInput = 1.0f;
        car.brakeInput = 0.0f;
        ground->Step();
        reached = car.speed >= 60.0f;
    }
    EXPECT_TRUE(reached) << "never reached 60 km/h; at " << car.speed;
}

INSTANTIATE_TEST_SUITE_P(Templates, TorqueCurveTemplateTest,
                         ::testing::Values(CurveCase{"Generated", -1, ""}, CurveCase{"Given", 5, ""},
                                           CurveCase{"SomeGiven", 2, "3, 4, 5"},
                                           CurveCase{"NoneGiven", 0, "1, 2, 3, 4, 5"}),
                         [](const auto& test) { return std::string(test.param.name); });

class OneCurvePerGearTest : public vehicle_test::VehicleTest {};

TEST_F(OneCurvePerGearTest, ReplacingAGearsCurveChangesWhatTheWheelsDrive)
{
    DRV_CarControllerV3& car = Spawn();
    // First gear loses all its torque: the car stays where it is on full gas.
    AnimationCurve none;
    none.AddKey(0.0f, 0.0f);
    // A copy, since the next line overwrites the entry. Putting it back and driving off proves
    // that the empty curve, and nothing else, held the car.
    const AnimationCurve generated = car.engineTorqueCurve[0];
    car.engineTorqueCurve[0] = none;
    EXPECT_FALSE(AccelerateTo(car, 5.0f, 2.0f));
    car.engineTorqueCurve[0] = generated;
    EXPECT_TRUE(AccelerateTo(car, 5.0f, 2.0f));
}

TEST(AnimationCurveTemplateTest, KeysThatCannotBeAddedAreLeftOutWithAWarning)
{
    eng::log::Capture log;
    AnimationCurve curve;
    // Plays the part of a template holding three keys. The using line keeps the base's other Value
    // overloads visible, which the one overridden here would otherwise hide.
    struct Reader final : eng::ReferenceVisitor {
        using eng::ReferenceVisitor::Value;
        void Reference(std::string_view, eng::HandleBase&, const eng::ReferenceTarget&) override {}
        std::size_t BeginList(std::string_view, std::size_t) override { return 3; }
        // Remembers which key is being read, so Value has to be called after Element for the same
        // index.
        void Element(std::size_t index) override { at = index; }
        void Value(std::string_view, glm::vec2& value) override
        {
            // The third key repeats the time of the second. It must be refused rather than replace
            // it, so the curve keeps two keys and reads 1 at 10, not 5.
            const glm::vec2 keys[] = {{0.0f, 2.0f}, {10.0f, 1.0f}, {10.0f, 5.0f}};
            value = keys[at];
        }
        std::size_t at = 0;
    } reader;
    curve.Describe(reader);
    ASSERT_EQ(curve.length(), 2);
    EXPECT_EQ(curve.Evaluate(10.0f), 1.0f);
    EXPECT_TRUE(log.Contains(eng::log::Level::Warning, "left out"));
}

} // namespace
