// Crashes dent the drawn body near the contact and nowhere else, throw sparkles, and a repair
// gives back the undamaged body exactly; a copy of a dented car starts undamaged.
#include "EffectsFixture.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Contacts.h"
#include "engine/render/MeshRenderer.h"
#include "game/effects/DRV_ContactSparkles.h"
#include "game/effects/DRV_Damage.h"

#include <gtest/gtest.h>

namespace effects_test {
namespace {

// The front of the Hatchback's body box, in the car's frame.
constexpr float kFront = 1.95f;

int Firing(const DRV_ContactSparkles& sparkles)
{
    int firing = 0;
    for (const auto& system : sparkles.contactSparkeList) firing += system && system->isPlaying() ? 1 : 0;
    return firing;
}

float DeepestDent(const eng::MeshData& now, const eng::MeshData& undamaged)
{
    float deepest = 0.0f;
    for (std::size_t i = 0; i < now.positions.size(); ++i) {
        deepest = std::max(deepest, eng::Distance(now.positions[i], undamaged.positions[i]));
    }
    return deepest;
}

TEST_F(EffectsTest, ACrashDentsTheBodyNearTheContactOnlyAndRepairRestoresItExactly)
{
    DRV_CarControllerV3& car = Car();
    Wall(30.0f);
    const auto* damage = car.GetComponent<DRV_Damage>();
    const auto* sparkles = car.GetComponent<DRV_ContactSparkles>();
    ASSERT_NE(damage, nullptr);
    ASSERT_NE(sparkles, nullptr);
    ASSERT_EQ(damage->deformableMeshFilters().size(), 1u) << "the body dents, the wheels do not";
    // A pool of five sparkle systems, and five more for a car that takes damage.
    EXPECT_EQ(sparkles->contactSparkeList.size(), 2u * static_cast<std::size_t>(car.maximumContactSparkle));
    EXPECT_EQ(Firing(*sparkles), 0);
    const eng::MeshData undamaged = Body(car).mesh->data();

    for (int step = 0; step < 600 && car.repaired; ++step) {
        car.gasInput = 1.0f;
        ground->Step();
    }
    ASSERT_FALSE(car.repaired) << "the car never hit the wall hard enough";
    EXPECT_EQ(Firing(*sparkles), static_cast<int>(sparkles->contactSparkeList.size()));
    const eng::Vec3 nose = car.transform().TransformPoint({0.0f, 0.68f, kFront});
    for (const auto& system : sparkles->contactSparkeList) EXPECT_LT(eng::Distance(system->transform().position(), nose), 1.5f);
    car.gasInput = 0.0f;
    car.brakeInput = 1.0f;
    ground->Run(0.5f);

    const eng::MeshData dented = Body(car).mesh->data();
    ASSERT_EQ(dented.positions.size(), undamaged.positions.size());
    EXPECT_GT(DeepestDent(dented, undamaged), 0.05f);
    EXPECT_LE(DeepestDent(dented, undamaged), car.maximumDamage + 1e-4f);
    EXPECT_LT(car.localVector.z, 0.0f) << "the nose is pushed in, not out";
    for (std::size_t i = 0; i < dented.positions.size(); ++i) {
        const eng::Vec3 u = undamaged.positions[i];
        ASSERT_TRUE(eng::IsFinite(dented.positions[i]));
        // Everything farther than the damage radius from the front is as it was.
        if (u.z < kFront - car.damageRadius - 0.01f) {
            ASSERT_EQ(dented.positions[i], u) << "vertex " << i;
        }
    }

    car.repairNow = true;
    for (int step = 0; step < 400 && !car.repaired; ++step) ground->Step();
    ASSERT_TRUE(car.repaired);
    EXPECT_FALSE(car.repairNow);
    const eng::MeshData& repaired = Body(car).mesh->data();
    EXPECT_EQ(repaired.positions, undamaged.positions);
    EXPECT_EQ(repaired.normals, undamaged.normals);
}

// The rules of a dent, each impact delivered as the physics would: where it is, how fast, along
// which normal, from which layer.
struct ImpactCase {
    const char* name;
    eng::Vec3 normal;             // from the other collider towards the car
    eng::Vec3 relativeVelocity;   // the other's velocity minus the car's, m/s
    bool filtered;                // the other object's layer is left out of damageFilter
    bool dents;
    bool sparkles;
};

class ImpactTest : public EffectsTest, public ::testing::WithParamInterface<ImpactCase> {};

TEST_P(ImpactTest, DentsAndSparklesAsTheImpactDeserves)
{
    const ImpactCase& c = GetParam();
    DRV_CarControllerV3& car = Car();
    eng::Object& other = Wall(30.0f);
    other.SetLayer(world().layers().Declare("Scenery Props"));
    if (c.filtered) car.damageFilter = ~(1 << other.layer());
    const eng::MeshData undamaged = Body(car).mesh->data();

    auto* self = car.object().Find("Body")->GetComponent<eng::BoxCollider>();
    auto* wall = other.GetComponent<eng::BoxCollider>();
    const eng::ContactPoint contact{car.transform().TransformPoint({0.0f, 0.68f, kFront}), c.normal, -0.01f, self, wall};
    const eng::Collision collision{*self, *wall, nullptr, c.relativeVelocity, std::span(&contact, 1)};
    eng::Hooks::CollisionEnter(car.object(), collision);

    EXPECT_EQ(!car.repaired, c.dents);
    EXPECT_EQ(DeepestDent(Body(car).mesh->data(), undamaged) > 0.01f, c.dents);
    EXPECT_EQ(Firing(*car.GetComponent<DRV_ContactSparkles>()) > 0, c.sparkles);
}

INSTANTIATE_TEST_SUITE_P(
    Impacts, ImpactTest,
    ::testing::Values(ImpactCase{"HeadOn", eng::Back, {0.0f, 0.0f, -14.0f}, false, true, true},
                      // Landing on the wheels' axis dents nothing, though it throws sparks.
                      ImpactCase{"Landing", eng::Up, {0.0f, 8.0f, 0.0f}, false, false, true},
                      ImpactCase{"Gentle", eng::Back, {0.0f, 0.0f, -3.0f}, false, false, false},
                      ImpactCase{"OffTheFilter", eng::Back, {0.0f, 0.0f, -14.0f}, true, false, true},
                      // Scraping along a wall: the motion is across the normal.
                      ImpactCase{"Scrape", eng::Left, {0.0f, 0.0f, -14.0f}, false, false, true}),
    [](const ::testing::TestParamInfo<ImpactCase>& param) { return std::string(param.param.name); });

TEST_F(EffectsTest, ACopyOfADentedCarStartsUndamagedWithAMeshOfItsOwn)
{
    DRV_CarControllerV3& car = Car();
    const eng::MeshData undamaged = Body(car).mesh->data();
    car.repaired = false;
    car.localVector = {0.0f, 0.0f, -0.3f};
    eng::Mesh& mesh = *Body(car).mesh;
    mesh.MutableData().positions.front() += eng::Vec3(0.0f, 0.0f, -0.3f);

    eng::Object& copy = world().Instantiate(car.object(), {10.0f, 0.0f, 0.0f}, eng::Identity);
    auto& copied = *copy.GetComponent<DRV_CarControllerV3>();
    ASSERT_NE(Body(copied).mesh, Body(car).mesh);
    EXPECT_EQ(Body(copied).mesh->data().positions, undamaged.positions);
    EXPECT_EQ(copy.GetComponent<DRV_ContactSparkles>()->contactSparkeList.size(),
              car.GetComponent<DRV_ContactSparkles>()->contactSparkeList.size());
}

} // namespace
} // namespace effects_test
