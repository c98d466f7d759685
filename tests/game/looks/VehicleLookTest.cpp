/*
 * Checks the meshes, materials and placement that make up a vehicle's look, and the wheel mesh on
 * its own. For each vehicle name, a shape is read from the vehicle's template in a world shared by
 * the suite, and the generated body, wheels and shadow are measured against that shape. The wheel
 * tests need no world: they build wheels straight from a radius, a rim style and a side, then look
 * at their bounds and at the triangles of the rim.
 */
#include "game/looks/VehicleLook.h"

#include "MeshChecks.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "game/looks/BodyMesh.h"
#include "game/looks/WheelMesh.h"
#include "game/vehicle/DRV_GroundMaterials.h"
#include "game/vehicle/DRV_Settings.h"
#include "game/vehicle/VehicleProvingGround.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using looks_test::BoundsOf;
using looks_test::IsWellFormed;
using looks_test::SignedVolume;

const eng::Resources& Assets()
{
    static const eng::Resources resources(RACER_ASSETS_DIR);
    return resources;
}

// The proving ground is created once for the suite and only supplies templates. It exists from
// SetUpTestSuite to TearDownTestSuite, so nothing that runs while the tests are being registered
// may use it.
class VehicleLookTest : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() { ground = std::make_unique<VehicleProvingGround>(Assets()); }
    static void TearDownTestSuite() { ground.reset(); }

    // Looks the template up by the vehicle's name and converts it. A failure is recorded and an
    // empty shape returned, because a fatal assertion cannot be used in a function that returns a
    // value.
    VehicleShape Shape() const
    {
        eng::Result<eng::Object*> vehicle = ground->world().GetSubsystem<eng::SceneFiles>()->Template("vehicles/" + GetParam());
        EXPECT_TRUE(vehicle.ok());
        if (!vehicle) return {};
        eng::Result<VehicleShape> shape = VehicleShape::FromVehicle(**vehicle);
        EXPECT_TRUE(shape.ok()) << (shape.ok() ? "" : shape.error().ToString());
        return shape ? *shape : VehicleShape{};
    }

    static std::unique_ptr<VehicleProvingGround> ground;
};

std::unique_ptr<VehicleProvingGround> VehicleLookTest::ground;

TEST_P(VehicleLookTest, BodyFillsTheTemplatesBoxesAndNoMore)
{
    const VehicleShape shape = Shape();
    const eng::MeshData body = BuildBodyMesh(shape);
    ASSERT_TRUE(IsWellFormed(body, 1.0f));
    const looks_test::Bounds b = BoundsOf(body);
    // Mirrors stand out a little beyond the body's width.
    EXPECT_NEAR(b.max.z - b.min.z, shape.bodySize.z, 0.01f);
    // Together with the length check this pins both ends of the body along z, not just its size.
    EXPECT_NEAR(b.Centre().z, shape.bodyCentre.z, 0.01f);
    EXPECT_NEAR(b.Centre().x, 0.0f, 1e-4f);
    // The width may fall 2% short of the template's box or exceed it by 0.4 in all, which leaves
    // room for the mirrors. The centre check above keeps them even on both sides.
    EXPECT_GE(b.Size().x, 0.98f * shape.bodySize.x);
    EXPECT_LE(b.Size().x, shape.bodySize.x + 0.4f);
    EXPECT_NEAR(b.min.y, shape.BodyBottom(), 0.01f);
    // The cabin stands on top of the body box, so its height is added to the body's top.
    EXPECT_NEAR(b.max.y, shape.BodyTop() + shape.cabinSize.y, 0.01f);
    // Inside out, the enclosed volume turns negative; a lost panel or cap shrinks it.
    const float boxes = shape.bodySize.x * shape.bodySize.y * shape.bodySize.z + shape.cabinSize.x * shape.cabinSize.y * shape.cabinSize.z;
    // With a body box of 2 x 1 x 4 and a cabin of 1.5 x 0.5 x 2 the boxes hold 9.5, so the mesh
    // must enclose between 4.75 and 9.975. The lower limit allows for rounded shapes and wheel
    // arches, the upper one for small additions.
    EXPECT_GT(SignedVolume(body), 0.5f * boxes);
    EXPECT_LT(SignedVolume(body), 1.05f * boxes);
}

TEST_P(VehicleLookTest, EverySlotIsUsedAndEveryMaterialNamesAMadeTexture)
{
    const VehicleLook look = BuildVehicleLook(Shape(), VehicleStyle::ForVehicle(GetParam()));
    // An empty slot would still count as a submesh, so the number of slots and the indices in each
    // are checked separately.
    ASSERT_EQ(look.body.mesh.subMeshes.size(), static_cast<std::size_t>(kBodySlots));
    for (const eng::MeshData::SubMesh& slot : look.body.mesh.subMeshes) EXPECT_GT(slot.indexCount, 0u);
    // These pointers refer to parts inside the look, which has to stay alive and unchanged while
    // they are used.
    std::vector<const LookPart*> parts{&look.body, &look.shadow};
    for (const WheelLook& wheel : look.wheels) parts.push_back(&wheel.part);
    for (const LookPart* part : parts) {
        // A mesh without submeshes still needs one material for the whole of it, hence the minimum
        // of 1.
        ASSERT_EQ(part->materials.size(), std::max<std::size_t>(1, part->mesh.subMeshes.size())) << part->name;
        for (const LookMaterial& material : part->materials) {
            const auto texture = look.textures.find(material.texture);
            ASSERT_NE(texture, look.textures.end()) << part->name << ": " << material.texture;
            EXPECT_FALSE(texture->second.empty()) << material.texture;
        }
    }
}

// The wheel arches leave room for the tyres: no corner of the body lies inside a wheel.
TEST_P(VehicleLookTest, WheelsSitAtTheirCollidersInsideClearArches)
{
    const VehicleShape shape = Shape();
    ASSERT_EQ(shape.wheels.size(), 4u);
    const VehicleLook look = BuildVehicleLook(shape, VehicleStyle::ForVehicle(GetParam()));
    // Wheels of the look and of the shape are matched by index below, so both lists need the same
    // length and order.
    ASSERT_EQ(look.wheels.size(), shape.wheels.size());
    eng::Result<eng::Object*> vehicle = ground->world().GetSubsystem<eng::SceneFiles>()->Template("vehicles/" + GetParam());
    ASSERT_TRUE(vehicle.ok());
    for (std::size_t k = 0; k < shape.wheels.size(); ++k) {
        const WheelPlacement& wheel = shape.wheels[k];
        EXPECT_EQ(look.wheels[k].model, wheel.model);
        // The template's own wheel model is the independent reference: the shape's wheel centre
        // has to agree with it in x and z. Height is not compared.
        const eng::Object* model = (*vehicle)->Find("Wheel Models/" + wheel.model);
        ASSERT_NE(model, nullptr) << wheel.model;
        EXPECT_NEAR(model->transform().localPosition().x, wheel.centre.x, 1e-4f);
        EXPECT_NEAR(model->transform().localPosition().z, wheel.centre.z, 1e-4f);
        const WheelSize size = WheelSize::ForRadius(wheel.radius);
        for (const eng::Vec3& p : look.body.mesh.positions) {
            // The tyre is treated as a cylinder along x. For a wheel centred at y 0.33 and z 1.3
            // with radius 0.33, a body point at y 0.5 and z 1.5 is about 0.26 from the axle, so it
            // fails if it is also within half the tyre's width.
            const bool across = std::abs(p.x - wheel.centre.x) < 0.5f * size.width;
            const float fromAxle = std::hypot(p.y - wheel.centre.y, p.z - wheel.centre.z);
            EXPECT_FALSE(across && fromAxle < wheel.radius) << GetParam() << " " << wheel.model << " body point in the tyre at (" << p.x
                                                            << ", " << p.y << ", " << p.z << ")";
            // One offending point is enough; going on would report every other corner in the same
            // arch.
            if (across && fromAxle < wheel.radius) return;
        }
    }
}

TEST_P(VehicleLookTest, ShadowLiesFlatUnderTheBodyAtTheWheelsFeet)
{
    const VehicleShape shape = Shape();
    const VehicleLook look = BuildVehicleLook(shape, VehicleStyle::ForVehicle(GetParam()));
    ASSERT_TRUE(IsWellFormed(look.shadow.mesh, 1.0f));
    const looks_test::Bounds b = BoundsOf(look.shadow.mesh);
    const WheelPlacement& wheel = shape.wheels.front();
    // The lowest point of the wheel, where it meets the ground.
    EXPECT_NEAR(b.min.y, wheel.centre.y - wheel.radius, 0.05f);
    // Equal lowest and highest points make the shadow flat.
    EXPECT_FLOAT_EQ(b.min.y, b.max.y);
    EXPECT_GT(b.Size().x, shape.bodySize.x);
    EXPECT_GT(b.Size().z, shape.bodySize.z);
    // The normals must point up, or the shadow would be lit and seen from below.
    for (const eng::Vec3& n : look.shadow.mesh.normals) EXPECT_GT(n.y, 0.99f);
}

// The parameter list is evaluated before the suite is set up, so it opens its own resources and
// does not go through the shared proving ground.
INSTANTIATE_TEST_SUITE_P(ShippedVehicles, VehicleLookTest,
                         ::testing::ValuesIn(VehicleProvingGround::VehicleNames(eng::Resources(RACER_ASSETS_DIR))));

// One wheel to build. With faceLeft set the rim's face points to negative x, otherwise to positive
// x.
struct WheelCase {
    RimStyle style;
    bool faceLeft;
};

class WheelMeshTest : public ::testing::TestWithParam<WheelCase> {};

// The wheel model's pivot is the centre of its bounds: the axle has to be there.
TEST_P(WheelMeshTest, BoundsAreCentredOnTheAxleAndSizedByTheWheel)
{
    const WheelSize size = WheelSize::ForRadius(0.33f);
    const eng::MeshData wheel = BuildWheelMesh(size, GetParam().style, GetParam().faceLeft);
    ASSERT_TRUE(IsWellFormed(wheel, 1.0f));
    ASSERT_EQ(wheel.subMeshes.size(), static_cast<std::size_t>(kWheelSlots));
    for (const eng::MeshData::SubMesh& slot : wheel.subMeshes) EXPECT_GT(slot.indexCount, 0u);
    const looks_test::Bounds b = BoundsOf(wheel);
    EXPECT_NEAR(eng::Magnitude(b.Centre()), 0.0f, 1e-4f);
    // Height and length are both the full diameter, 0.66 for the radius used here, while the width
    // lies along x.
    EXPECT_NEAR(b.Size().y, 2.0f * size.radius, 1e-4f);
    EXPECT_NEAR(b.Size().z, 2.0f * size.radius, 1e-4f);
    EXPECT_NEAR(b.Size().x, size.width, 1e-4f);
}

// The rim's face is seen from outside the car: most of its area faces outwards.
TEST_P(WheelMeshTest, RimFacesOutOfTheCar)
{
    const eng::MeshData wheel = BuildWheelMesh(WheelSize::ForRadius(0.33f), GetParam().style, GetParam().faceLeft);
    const eng::MeshData::SubMesh rim = wheel.subMeshes[static_cast<std::size_t>(WheelSlot::Rim)];
    const float outwards = GetParam().faceLeft ? -1.0f : 1.0f;
    float out = 0.0f;
    float in = 0.0f;
    for (std::uint32_t t = rim.firstIndex; t < rim.firstIndex + rim.indexCount; t += 3) {
        const eng::Vec3 a = wheel.positions[wheel.indices[t]];
        // The x part of the cross product is twice the triangle's area as seen along the axle, and
        // its sign tells which way the triangle faces. Surfaces parallel to the axle add nothing
        // to either sum.
        const eng::Vec3 cross = eng::Cross(wheel.positions[wheel.indices[t + 1]] - a, wheel.positions[wheel.indices[t + 2]] - a);
        (cross.x * outwards > 0.0f ? out : in) += std::abs(cross.x);
    }
    EXPECT_GT(out, 2.0f * in);
}

INSTANTIATE_TEST_SUITE_P(Styles, WheelMeshTest,
                         ::testing::Values(WheelCase{RimStyle::FiveSpoke, false}, WheelCase{RimStyle::FiveSpoke, true},
                                           WheelCase{RimStyle::MultiSpoke, false}, WheelCase{RimStyle::Dish, true},
                                           WheelCase{RimStyle::Split, false}, WheelCase{RimStyle::Split, true}));

// Builds the same size of wheel in each style and compares the rims pairwise.
TEST(WheelMeshStylesTest, EachRimStyleHasItsOwnShape)
{
    const RimStyle styles[] = {RimStyle::FiveSpoke, RimStyle::MultiSpoke, RimStyle::Dish, RimStyle::Split};
    std::vector<std::vector<eng::Vec3>> rims;
    for (const RimStyle style : styles) {
        const eng::MeshData wheel = BuildWheelMesh(WheelSize::ForRadius(0.3f), style, false);
        const eng::MeshData::SubMesh rim = wheel.subMeshes[static_cast<std::size_t>(WheelSlot::Rim)];
        std::vector<eng::Vec3> corners;
        // Indices are resolved to positions, so rims are compared by the shape they draw, in
        // drawing order.
        for (std::uint32_t i = rim.firstIndex; i < rim.firstIndex + rim.indexCount; ++i) corners.push_back(wheel.positions[wheel.indices[i]]);
        // The number of rims stored so far is the place of the current style in the list, which is
        // how the message finds its name. The list has to follow the order of the enum's names.
        for (const std::vector<eng::Vec3>& other : rims) EXPECT_NE(other, corners) << eng::EnumNames<RimStyle>::names[rims.size()];
        // Stored only after the comparison, so a rim is never compared with itself.
        rims.push_back(std::move(corners));
    }
}

} // namespace
