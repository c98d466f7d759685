// Every shipped vehicle template on the proving ground, and the dyno's report.
#include "engine/resources/Resources.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/VehicleDyno.h"
#include "game/vehicle/VehicleProvingGround.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include "engine/math/Rotation.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The names come from the assets folder rather than from a list here, so a template added there
// gets its own dyno test through ValuesIn(Names()) with no edit to this file.
std::vector<std::string> Names()
{
    return VehicleProvingGround::VehicleNames(eng::Resources(RACER_ASSETS_DIR));
}

TEST(VehicleTemplatesTest, AtLeastFiveShipUntaggedSoTheRaceCanTagThem)
{
    const eng::Resources resources(RACER_ASSETS_DIR);
    const std::vector<std::string> names = Names();
    EXPECT_GE(names.size(), 5u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    VehicleProvingGround ground(resources);
    for (const std::string& name : names) {
        // The address of the loop variable minus the start of the vector is the vehicle's index,
        // so the cars stand at z = 0, 20, 40 and so on, and the fifth at z = 80. This works only
        // while name is a reference into names; a copy would have an unrelated address. The
        // spacing matters because all the cars share one ground.
        eng::Result<DRV_CarControllerV3*> car = ground.Spawn(name, {0.0f, 0.0f, 20.0f * static_cast<float>(&name - names.data())});
        ASSERT_TRUE(car.ok()) << name << ": " << (car.ok() ? "" : car.error().ToString());
        EXPECT_EQ((*car)->object().tag(), "Untagged") << name;
        EXPECT_EQ((*car)->allWheelColliders.size(), 4u) << name;
        EXPECT_TRUE((*car)->COM) << name;
    }
}

class TemplateOnTheDynoTest : public ::testing::TestWithParam<std::string> {
protected:
    const eng::Resources resources{RACER_ASSETS_DIR};
};

// Bounds here are loose enough for the whole fleet, from the quickest car to the van;
// VehicleClassTest below holds single vehicles to much tighter ranges.
TEST_P(TemplateOnTheDynoTest, ReachesItsTopSpeedAndStopsFrom100InABelievableDistance)
{
    VehicleDyno::Report report;
    eng::Result<float> accel = VehicleDyno::Acceleration(resources, GetParam(), 1, report);
    ASSERT_TRUE(accel.ok());
    EXPECT_GT(*accel, 3.0f);
    EXPECT_LT(*accel, 20.0f);
    // A car can go no faster than the lower of its set maximum and what its gearing allows. With a
    // maximum of 200 km/h and gearing good for 180, the limit is 180 and the test accepts 162 to
    // 198.
    const float limit = std::min(report.maxspeed_kmh, report.gearing_limit_kmh);
    EXPECT_GE(report.top_speed_kmh, 0.9f * limit);
    EXPECT_LE(report.top_speed_kmh, 1.1f * limit);
    // An empty list counts as sorted, so the check that at least one upshift took place has to
    // stand beside the order check.
    EXPECT_FALSE(report.upshift_kmh.empty());
    EXPECT_TRUE(std::is_sorted(report.upshift_kmh.begin(), report.upshift_kmh.end()));

    // The result has two layers: the outer one says whether the run could be made, the inner
    // optional whether it gave a distance. Both are asserted before the double dereference below.
    eng::Result<std::optional<float>> abs = VehicleDyno::Braking(resources, GetParam(), 1, true);
    ASSERT_TRUE(abs.ok());
    ASSERT_TRUE(abs->has_value());
    EXPECT_GE(**abs, 30.0f);
    EXPECT_LE(**abs, 50.0f);
}
// The template's name becomes the test's name, and gtest takes only letters, digits and
// underscores there and wants no duplicates. A template file named with a space or a dash would
// break the registration.
INSTANTIATE_TEST_SUITE_P(Shipped, TemplateOnTheDynoTest, ::testing::ValuesIn(Names()),
                         [](const ::testing::TestParamInfo<std::string>& shipped) { return shipped.param; });

// What real cars of each class do: 0-100 km/h, 100-0 km/h with ABS, body roll per g.
struct ClassCase {
    // Serves as the template to load and as the suffix of the test's name.
    const char* vehicle;
    float accelLow, accelHigh;   // s
    float brakeLow, brakeHigh;   // m
    float rollLow, rollHigh;     // deg/g
};
// gtest finds this by argument lookup when it prints a parameter; without it a failure would show
// the struct as raw bytes.
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.vehicle; }

class VehicleClassTest : public ::testing::TestWithParam<ClassCase> {};

TEST_P(VehicleClassTest, AcceleratesStopsAndRollsAsItsClassAndHoldsAFullLockTurnWithoutSliding)
{
    const ClassCase& c = GetParam();
    const eng::Result<VehicleDyno::Report> report = VehicleDyno::Measure(eng::Resources(RACER_ASSETS_DIR), c.vehicle);
    ASSERT_TRUE(report.ok());
    // All four figures are optional, and reading an empty one is undefined, so the test stops here
    // if the dyno left one out.
    ASSERT_TRUE(report->accel_0_100_s && report->brake_abs_on_m && report->roll_deg_per_g && report->full_lock_slip_deg);
    EXPECT_GE(*report->accel_0_100_s, c.accelLow);
    EXPECT_LE(*report->accel_0_100_s, c.accelHigh);
    EXPECT_GE(*report->brake_abs_on_m, c.brakeLow);
    EXPECT_LE(*report->brake_abs_on_m, c.brakeHigh);
    EXPECT_GE(*report->roll_deg_per_g, c.rollLow);
    EXPECT_LE(*report->roll_deg_per_g, c.rollHigh);
    EXPECT_LT(*report->full_lock_slip_deg, 10.0f);
}

// The numbers follow the fields of ClassCase in pairs of low and high: the hatchback must take 10
// to 11 s to 100 km/h, stop in 38 to 42 m and roll 2 to 4.5 degrees per g.
INSTANTIATE_TEST_SUITE_P(Classes, VehicleClassTest,
                         ::testing::Values(ClassCase{"Hatchback", 10.0f, 11.0f, 38.0f, 42.0f, 2.0f, 4.5f},
                                           ClassCase{"MuscleCar", 4.5f, 5.5f, 35.0f, 38.0f, 3.5f, 6.0f},
                                           ClassCase{"RallyCar", 4.5f, 5.5f, 36.0f, 39.0f, 2.5f, 4.5f},
                                           ClassCase{"SportsCar", 4.0f, 4.5f, 33.0f, 36.0f, 1.0f, 2.0f},
                                           ClassCase{"Van", 13.0f, 16.0f, 45.0f, 50.0f, 5.0f, 7.0f}),
                         [](const ::testing::TestParamInfo<ClassCase>& c) { return std::string(c.param.vehicle); });

TEST(VehicleClassesTest, TopSpeedsSpreadFromTheSportsCarDownToTheVan)
{
    const eng::Resources resources(RACER_ASSETS_DIR);
    // Starts so high that the first vehicle passes whatever its speed. After that each one must be
    // more than 15 km/h slower than the one before it: behind a car that reaches 250, the next
    // must stay under 235. The order of the list is therefore the expected ranking.
    float faster = 1e9f;
    for (const char* vehicle : {"SportsCar", "MuscleCar", "RallyCar", "Hatchback", "Van"}) {
        VehicleDyno::Report report;
        ASSERT_TRUE(VehicleDyno::Acceleration(resources, vehicle, 1, report).ok());
        EXPECT_LT(report.top_speed_kmh, faster - 15.0f) << vehicle;
        faster = report.top_speed_kmh;
    }
}

TEST(VehicleDynoTest, ReportsOneJsonObjectWithNullsForWhatWasNotMeasured)
{
    VehicleDyno::Report report;
    report.vehicle = "Van";
    // The inputs carry more digits than the report prints: 15.26 must come out as 15.3. Figures
    // left unset, such as the distance without ABS, must still appear, as null.
    report.accel_0_100_s = 15.26f;
    report.top_speed_kmh = 153.5f;
    report.brake_abs_on_m = 43.1f;
    report.upshift_kmh = {19.9f, 39.7f};
    report.circle_50m_kmh = 72.8f;
    EXPECT_EQ(VehicleDyno::ToJson(report),
              "{\"vehicle\": \"Van\", \"accel_0_100_s\": 15.3, \"top_speed_kmh\": 153.5, \"brake_100_0_m\": "
              "{\"abs_on\": 43.1, \"abs_off\": null}, \"upshift_kmh\": [19.9, 39.7], \"circle_50m_kmh\": 72.8, "
              "\"roll_deg_per_g\": null, \"full_lock_slip_deg\": null}");
    // Both values round to a whole number, 5.96 to 6.0 and 4.04 to 4.0, which shows that the
    // trailing zero is kept.
    report.roll_deg_per_g = 5.96f;
    report.full_lock_slip_deg = 4.04f;
    const std::string json = VehicleDyno::ToJson(report);
    EXPECT_NE(json.find("\"roll_deg_per_g\": 6.0, \"full_lock_slip_deg\": 4.0}"), std::string::npos) << json;
    const std::string text = VehicleDyno::ToText(report);
    EXPECT_NE(text.find("body roll            6.0 deg/g"), std::string::npos) << text;
    EXPECT_NE(text.find("full-lock slip       4.0 deg at 100 km/h"), std::string::npos) << text;
    EXPECT_EQ(text.find("point-mass"), std::string::npos) << "no track, no lap";
    // Unlike the other figures, the track and its lap are not written as null when unset: the
    // exact string above ends right after the slip. Once set they follow it, with 93.24 cut to
    // 93.2.
    report.track = "Coastway";
    report.point_mass_lap_s = 93.24f;
    const std::string withLap = VehicleDyno::ToJson(report);
    EXPECT_NE(withLap.find("\"full_lock_slip_deg\": 4.0, \"track\": \"Coastway\", \"point_mass_lap_s\": 93.2}"),
              std::string::npos)
        << withLap;
    EXPECT_NE(VehicleDyno::ToText(report).find("point-mass lap       93.2 s on Coastway"), std::string::npos);
}

// Checks the dyno's geometry without driving a car. The gradient's samples are pairs of g and
// degrees; by hand, the products sum to 0.75 and the squares of g to 0.25, and 0.75 / 0.25 is 3
// degrees per g.
TEST(VehicleDynoTest, RollAndSlipReadKnownPosesAndAKnownGradient)
{
    const eng::Vec3 up{0.0f, 1.0f, 0.0f};
    // A body rolled 4 degrees onto its left side: its right axis points 4 degrees above level.
    const eng::Quat leftSideDown = eng::AngleAxis(4.0f, eng::Vec3(0.0f, 0.0f, 1.0f));
    // RollDegrees takes the body's right axis in world space. Turned 4 degrees about z, the axis
    // becomes (cos 4°, sin 4°, 0), so it rises and the roll is positive with the left side down.
    EXPECT_NEAR(VehicleDyno::RollDegrees(leftSideDown * eng::Vec3(1.0f, 0.0f, 0.0f)), 4.0f, 1e-3f);
    EXPECT_NEAR(VehicleDyno::RollDegrees(eng::Vec3(1.0f, 0.0f, 0.0f)), 0.0f, 1e-6f);

    const eng::Vec3 north{0.0f, 0.0f, 1.0f};
    // The velocity is the heading turned 12 degrees about the vertical and scaled to 27 m/s, about
    // 97 km/h, so the angle between the two is known exactly.
    const eng::Vec3 travel = eng::AngleAxis(12.0f, up) * north * 27.0f;
    EXPECT_NEAR(VehicleDyno::BodySlipDegrees(north, travel), 12.0f, 1e-3f);
    EXPECT_NEAR(VehicleDyno::BodySlipDegrees(north, north * 27.0f + up * 5.0f), 0.0f, 1e-3f) << "climbing is no slip";
    // Half a metre per second straight sideways would be 90 degrees by angle alone. At such a
    // crawl the direction means nothing, so exactly zero is expected.
    EXPECT_EQ(VehicleDyno::BodySlipDegrees(north, eng::Vec3(0.5f, 0.0f, 0.0f)), 0.0f) << "no travel, no slip";

    // Roll that grows 3 degrees per g, with noise that cancels, fits to 3.
    EXPECT_NEAR(*VehicleDyno::RollGradient({{0.1f, 0.3f}, {0.2f, 0.7f}, {0.2f, 0.5f}, {0.4f, 1.2f}}), 3.0f, 1e-4f);
    // Without samples there is no slope to fit. The answer is empty rather than zero, which would
    // read as a body that does not lean at all.
    EXPECT_FALSE(VehicleDyno::RollGradient({}).has_value());
}

TEST(VehicleDynoTest, StifferAntiRollBarsRollLessOnTheCircle)
{
    const eng::Resources resources(RACER_ASSETS_DIR);
    VehicleDyno::Report shipped;
    ASSERT_TRUE(VehicleDyno::Circle(resources, "Van", 1, shipped).ok());
    ASSERT_TRUE(shipped.roll_deg_per_g.has_value());
    // Also guards the ratio at the end: with a shipped roll of zero or below, a limit of 0.6 times
    // that figure would say nothing about stiffness.
    EXPECT_GT(*shipped.roll_deg_per_g, 0.5f) << "the body leans out of the turn";

    // A folder of this test's own: runs beside it in other build trees share the system's temp folder.
    const eng::test::ScratchDir scratch;
    const std::filesystem::path folder = scratch / "stiff_van";
    std::filesystem::copy(RACER_ASSETS_DIR, folder, std::filesystem::copy_options::recursive);
    const std::filesystem::path file = folder / "vehicles" / "Van.json";
    nlohmann::json van = nlohmann::json::parse(std::ifstream(file));
    for (auto& component : van["object"]["components"]) {
        // The controller is found by its type, so the order of the components in the template may
        // change.
        if (component["type"] != "DRV_CarControllerV3") continue;
        component["antiRollFrontHorizontal"] = 40000;
        component["antiRollRearHorizontal"] = 40000;
    }
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the dyno reads it.
    std::ofstream(file) << van.dump(2);
    VehicleDyno::Report stiff;
    ASSERT_TRUE(VehicleDyno::Circle(eng::Resources(folder), "Van", 1, stiff).ok());
    ASSERT_TRUE(stiff.roll_deg_per_g.has_value());
    // If the shipped van rolls 6 degrees per g, the stiffened one must stay below 3.6.
    EXPECT_LT(*stiff.roll_deg_per_g, 0.6f * *shipped.roll_deg_per_g);
}

TEST(VehicleDynoTest, TheSameSeedGivesTheSameFiguresBitForBit)
{
    const eng::Resources resources(RACER_ASSETS_DIR);
    // Two complete measurements with the same seed are compared with exact equality, so a random
    // draw outside the seed, or state left over from the first run, would show up as a difference.
    const eng::Result<VehicleDyno::Report> first = VehicleDyno::Measure(resources, "RallyCar", 7);
    const eng::Result<VehicleDyno::Report> second = VehicleDyno::Measure(resources, "RallyCar", 7);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(first->top_speed_kmh, second->top_speed_kmh);
    EXPECT_EQ(first->brake_abs_on_m, second->brake_abs_on_m);
    EXPECT_EQ(first->circle_50m_kmh, second->circle_50m_kmh);
    EXPECT_EQ(first->upshift_kmh, second->upshift_kmh);
    EXPECT_EQ(first->roll_deg_per_g, second->roll_deg_per_g);
    EXPECT_EQ(first->full_lock_slip_deg, second->full_lock_slip_deg);
}

TEST(VehicleDynoTest, AnUnknownVehicleIsAnError)
{
    const eng::Resources resources(RACER_ASSETS_DIR);
    // A name without a template must fail as a whole, not come back as a report full of nulls.
    const eng::Result<VehicleDyno::Report> report = VehicleDyno::Measure(resources, "Bathtub");
    EXPECT_FALSE(report.ok());
}

} // namespace
