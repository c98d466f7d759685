/*
 * Checks how mesh renderers share and copy materials, report their bounds and register with the
 * renderer, and how a mesh recomputes its normals and bounds. Make() builds boxes that start out
 * on one shared material, so a write through one renderer can be checked against the others. The
 * renderer subsystem is added before any box exists, which lets the boxes appear in its list as
 * they are created. The mesh tests at the end need no world.
 */
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

namespace eng {
namespace {

class MeshRendererTest : public ::testing::Test {
protected:
    World world;
    Renderer& renderer = world.AddSubsystem<Renderer>(world);
    std::shared_ptr<Material> shared = std::make_shared<Material>(Shaders::kStandard, glm::vec4(1, 0, 0, 1));

    MeshRenderer& Make(std::string_view name, glm::vec3 position, Object* parent = nullptr)
    {
        Object& o = world.CreateObject(name, parent);
        o.transform().SetPosition(position);
        auto& r = o.AddComponent<MeshRenderer>();
        // A box 2 wide, 1 high and 4 long, centred on its object. The unequal sides let the bounds
        // test tell the axes apart.
        r.mesh = std::make_shared<Mesh>(BoxMesh({2.0f, 1.0f, 4.0f}));
        r.SetSharedMaterial(shared);
        return r;
    }
};

TEST_F(MeshRendererTest, OwnMaterialIsACopyMadeOnFirstWrite)
{
    MeshRenderer& a = Make("A", {});
    MeshRenderer& b = Make("B", {});
    EXPECT_FALSE(a.ownsMaterial(0));
    // Asking for material() is what makes the copy, so ownsMaterial(0) has to be checked before
    // this line to see false.
    Material& own = a.material();
    own.color = {0, 1, 0, 0.3f};
    EXPECT_TRUE(a.ownsMaterial(0));
    EXPECT_EQ(&a.material(), &own) << "later calls return the same copy";
    EXPECT_EQ(shared->color, glm::vec4(1, 0, 0, 1)) << "the shared material is untouched";
    EXPECT_EQ(b.sharedMaterial(), shared);
    // Once the renderer owns a copy, sharedMaterial() returns that copy: its alpha is 0.3 while
    // the original keeps 1.
    EXPECT_EQ(a.sharedMaterial()->color.a, 0.3f);
}

TEST_F(MeshRendererTest, EverySlotAndCopiesShareUntilTheyWrite)
{
    MeshRenderer& a = Make("A", {});
    a.SetSharedMaterials({shared, shared, shared});
    // The three slots hold the same material, yet each must get a separate copy, or writing one
    // slot would recolour the others.
    const auto own = a.materials();
    ASSERT_EQ(own.size(), 3u);
    EXPECT_NE(own[0], own[1]) << "each slot gets its own copy";
    for (const auto& m : own) EXPECT_NE(m, shared);

    Object& copy = world.Instantiate(a.object());
    auto* c = copy.GetComponent<MeshRenderer>();
    ASSERT_NE(c, nullptr);
    // The clone points at the source's own copy without owning it. Its first write must therefore
    // copy again and leave own[0] as it was.
    EXPECT_EQ(c->sharedMaterials()[0], own[0]);
    EXPECT_FALSE(c->ownsMaterial(0));
    c->material(0).color = {0, 0, 1, 1};
    EXPECT_NE(own[0]->color, glm::vec4(0, 0, 1, 1));
}

TEST_F(MeshRendererTest, BoundsFollowThePoseAndCombineUnderAnObject)
{
    MeshRenderer& root = Make("Car", {10.0f, 0.0f, 0.0f});
    root.object().transform().SetEulerAngles({0.0f, 90.0f, 0.0f});   // the 4 m length now lies along x
    // A quarter turn about y swaps the sides, so 2 by 4 in x and z becomes 4 by 2. The value is
    // optional, hence the dereference.
    const Bounds box = *root.bounds();
    EXPECT_NEAR(box.size().x, 4.0f, 1e-4f);
    EXPECT_NEAR(box.size().z, 2.0f, 1e-4f);
    EXPECT_NEAR(box.center().x, 10.0f, 1e-4f);

    Make("Wheel", {10.0f, 0.0f, 5.0f}, &root.object());   // turned with its parent: 2 m along z
    const Bounds all = *RenderBoundsUnder(root.object());
    // The car covers z from -1 to 1 and the wheel 5 - 1 to 5 + 1, so together they run from -1 to
    // 6. Make() sets the wheel's position in world space, not relative to its parent.
    EXPECT_NEAR(all.min.z, -1.0f, 1e-4f);
    EXPECT_NEAR(all.max.z, 6.0f, 1e-4f);
    EXPECT_FALSE(RenderBoundsUnder(world.CreateObject("Nothing")).has_value());
}

TEST_F(MeshRendererTest, RegistersWhileActiveAndEnabled)
{
    MeshRenderer& a = Make("A", {});
    MeshRenderer& b = Make("B", {});
    EXPECT_EQ(renderer.meshRenderers().size(), 2u);
    a.object().SetActive(false);
    ASSERT_EQ(renderer.meshRenderers().size(), 1u);
    EXPECT_EQ(renderer.meshRenderers()[0], &b);
    b.SetEnabled(false);
    EXPECT_TRUE(renderer.meshRenderers().empty());
    // Registered again first, so that the destruction below has an entry to remove. The other
    // renderer is still disabled.
    a.object().SetActive(true);
    world.DestroyImmediate(a.object());
    EXPECT_TRUE(renderer.meshRenderers().empty());
}

TEST(MeshTest, EditVerticesAndRecomputeNormalsAndBounds)
{
    Mesh mesh(PlaneMesh(2.0f, 2.0f));
    const std::uint32_t before = mesh.version();
    std::vector<glm::vec3> v(mesh.vertices().begin(), mesh.vertices().end());
    // The plane spans x from -1 to 1, so y now covers the same range. The normal of the slope y =
    // x is (-1, 1, 0) / sqrt(2).
    for (glm::vec3& p : v) p.y = p.x;   // tilt the plane: it rises to the right
    mesh.SetVertices(v);
    mesh.RecalculateNormals();
    mesh.RecalculateBounds();
    EXPECT_GT(mesh.version(), before);
    const glm::vec3 n = mesh.data().normals[0];
    EXPECT_NEAR(n.x, -std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(n.y, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(mesh.bounds().min.y, -1.0f, 1e-5f);
    EXPECT_NEAR(mesh.bounds().max.y, 1.0f, 1e-5f);
}

TEST(MeshTest, BoxNormalsFaceOutOfTheirFaces)
{
    Mesh mesh(BoxMesh(glm::vec3(1.0f)));
    // A copy, because RecalculateNormals() overwrites the mesh's own array.
    const std::vector<glm::vec3> given = mesh.data().normals;
    mesh.RecalculateNormals();   // from the winding: clockwise seen from the front
    // Flat faces share no vertices, so recomputed normals equal the given ones.
    for (std::size_t k = 0; k < given.size(); ++k) EXPECT_NEAR(glm::dot(given[k], mesh.data().normals[k]), 1.0f, 1e-5f) << k;
}

} // namespace
} // namespace eng
