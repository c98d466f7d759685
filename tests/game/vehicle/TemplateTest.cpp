// Every shipped vehicle template on the proving ground, and the dyno's report.
#include "engine/resources/Resources.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/VehicleDyno.h"
#include "game/vehicle/VehicleProvingGround.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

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

TEST_P(TemplateOnTheDynoTest, ReachesItsTopSpeedAndStopsFrom100InABelievableDistance)
{
    VehicleDyno::Report report;
    eng::Result<float> accel = VehicleDyno::Acceleration(resources, GetParam(), 1, report);
    ASSERT_TRUE(accel.ok());
    EXPECT_GT(*accel, 3.0f);
    EXPECT_LT(*accel, 20.0f);
    const float limit = std::min(report.maxspeed_kmh, report.gearing_limit_kmh);
    EXPECT_GE(report.top_speed_kmh, 0.9f * limit);
    EXPECT_LE(report.top_speed_kmh, 1.1f * limit);
    EXPECT_FALSE(report.upshift_kmh.empty());
    EXPECT_TRUE(std::is_sorted(report.upshift_kmh.begin(), report.upshift_kmh.end()));

    eng::Result<std::optional<float>> abs = VehicleDyno::Braking(resources, GetParam(), 1, true);
    ASSERT_TRUE(abs.ok());
    ASSERT_TRUE(abs->has_value());
    EXPECT_GE(**abs, 30.0f);
    EXPECT_LE(**abs, 50.0f);
}
INSTANTIATE_TEST_SUITE_P(Shipped, TemplateOnTheDynoTest, ::testing::ValuesIn(Names()),
                         [](const ::testing::TestParamInfo<std::string>& shipped) { return shipped.param; });

TEST(VehicleDynoTest, ReportsOneJsonObjectWithNullsForWhatWasNotMeasured)
{
    VehicleDyno::Report report;
    report.vehicle = "Van";
    report.accel_0_100_s = 15.26f;
    report.top_speed_kmh = 153.5f;
    report.brake_abs_on_m = 43.1f;
    report.upshift_kmh = {19.9f, 39.7f};
    report.circle_50m_kmh = 72.8f;
    EXPECT_EQ(VehicleDyno::ToJson(report),
              "{\"vehicle\": \"Van\", \"accel_0_100_s\": 15.3, \"top_speed_kmh\": 153.5, \"brake_100_0_m\": "
              "{\"abs_on\": 43.1, \"abs_off\": null}, \"upshift_kmh\": [19.9, 39.7], \"circle_50m_kmh\": 72.8}");
}

TEST(VehicleDynoTest, TheSameSeedGivesTheSameFiguresBitForBit)
{
    const eng::Resources resources(RACER_ASSETS_DIR);
    const eng::Result<VehicleDyno::Report> first = VehicleDyno::Measure(resources, "RallyCar", 7);
    const eng::Result<VehicleDyno::Report> second = VehicleDyno::Measure(resources, "RallyCar", 7);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(first->top_speed_kmh, second->top_speed_kmh);
    EXPECT_EQ(first->brake_abs_on_m, second->brake_abs_on_m);
    EXPECT_EQ(first->circle_50m_kmh, second->circle_50m_kmh);
    EXPECT_EQ(first->upshift_kmh, second->upshift_kmh);
}

TEST(VehicleDynoTest, AnUnknownVehicleIsAnError)
{
    const eng::Resources resources(RACER_ASSETS_DIR);
    const eng::Result<VehicleDyno::Report> report = VehicleDyno::Measure(resources, "Bathtub");
    EXPECT_FALSE(report.ok());
}

} // namespace
