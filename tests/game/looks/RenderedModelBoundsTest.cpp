// A wheel model's pivot on a real car: at the centre of the model's drawn geometry.
#include "game/looks/RenderedModelBounds.h"

#include "engine/core/World.h"
#include "engine/math/Vector.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Resources.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/VehicleProvingGround.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

struct PivotCase {
    const char* name;
    bool drawn;          // model bounds are published
    bool hasMesh;        // the model carries a mesh
    float offAxle;       // metres across the car from the wheel's axle to the centre of the model
};
void PrintTo(const PivotCase& c, std::ostream* os) { *os << c.name; }
class WheelPivotTest : public ::testing::TestWithParam<PivotCase> {};

TEST_P(WheelPivotTest, SitsAtTheCentreOfTheModelsBounds)
{
    const PivotCase& c = GetParam();
    const eng::Resources resources(RACER_ASSETS_DIR);
    VehicleProvingGround ground(resources);
    std::optional<RenderedModelBounds> bounds;
    if (c.drawn) bounds.emplace();
    eng::Result<DRV_CarControllerV3*> car = ground.Spawn("Hatchback");
    ASSERT_TRUE(car.ok());
    eng::Object& vehicle = (*car)->object();
    eng::Object* model = vehicle.Find("Wheel Models/FL Model");
    ASSERT_NE(model, nullptr);

    if (c.hasMesh) {
        // A wheel whose mesh sits 0.1 m outboard of its object and reaches 0.3 m round it.
        eng::Object& look = ground.world().CreateObject("Wheel Look", model);
        eng::MeshData data;
        data.positions = {{-0.2f, -0.3f, -0.3f}, {0.0f, 0.3f, 0.3f}, {-0.2f, 0.3f, -0.3f}};
        data.indices = {0, 1, 2};
        look.AddComponent<eng::MeshRenderer>().mesh = std::make_shared<eng::Mesh>(data);
    }
    ground.Step(2);   // the wheels start on the first

    const eng::Object* pivot = vehicle.Find("Wheel Models/Pivot_FL Model");
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(model->parent(), pivot) << "the model hangs under its pivot";
    // The pivot follows the wheel: what it turns about, the centre of the geometry, is on the axle.
    const eng::Object* wheel = vehicle.Find("Wheel Colliders/FL");
    ASSERT_NE(wheel, nullptr);
    const std::optional<eng::Bounds> drawn = eng::RenderBoundsUnder(*model);
    const eng::Vec3 centre = drawn ? drawn->center() : model->transform().position();
    const eng::Vec3 offAxle = centre - wheel->transform().position();
    EXPECT_NEAR(offAxle.x, c.offAxle, 0.01f);
    EXPECT_NEAR(offAxle.z, 0.0f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Models, WheelPivotTest,
                         // With nothing drawn, the model's origin stands for its centre.
                         ::testing::Values(PivotCase{"DrawnMesh", true, true, 0.0f}, PivotCase{"NoMesh", true, false, 0.0f},
                                           PivotCase{"NothingDrawn", false, true, -0.1f}),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
