/*
 * Checks how a draw list picks and orders what a camera will draw. Box() places an object and
 * records its renderer, and Build() hands the recorded renderers to the list with the camera, a
 * fixed 16:9 aspect and a draw distance. The tests then read the opaque and transparent halves.
 * Build() may run again after a change of mask or distance, and the results then reflect the new
 * settings.
 */
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace eng {
namespace {

// A camera at the origin looking along +z and boxes placed in front of it, gathered by hand.
class DrawListTest : public ::testing::Test {
protected:
    World world;
    Camera& camera = world.CreateObject("Camera").AddComponent<Camera>();
    // Plain pointers to components that the world owns. They stay usable as long as the test
    // destroys none of the boxes.
    std::vector<MeshRenderer*> renderers;
    DrawList list;
    std::shared_ptr<Mesh> box = std::make_shared<Mesh>(BoxMesh(glm::vec3(1.0f)));

    MeshRenderer& Box(glm::vec3 position, std::shared_ptr<Material> material, int layer = 0)
    {
        Object& o = world.CreateObject("Box");
        o.transform().SetPosition(position);
        o.SetLayer(layer);
        auto& r = o.AddComponent<MeshRenderer>();
        r.mesh = box;
        r.SetSharedMaterial(std::move(material));
        renderers.push_back(&r);
        return r;
    }
    void Build(float drawDistance = 0.0f)
    {
        // The callback ranks opaque materials 0 and transparent ones 1. A draw distance of 0 means
        // no limit.
        list.Build(camera, 16.0f / 9.0f, renderers, drawDistance, [](const Material& m) { return m.transparent() ? 1 : 0; });
    }
};

TEST_F(DrawListTest, CullsByLayerAndViewVolume)
{
    auto paint = std::make_shared<Material>();
    const MeshRenderer& seen = Box({0, 0, 10}, paint, 0);
    Box({0, 0, 12}, paint, 7);      // on a layer the camera leaves out
    Box({0, 0, -10}, paint, 0);     // behind the camera
    Box({500, 0, 10}, paint, 0);    // far off to the side
    camera.cullingMask = ~(1u << 7);
    Build();
    // This has to be an ASSERT, because the next line indexes element 0.
    ASSERT_EQ(list.opaque().size(), 1u);
    EXPECT_EQ(list.opaque()[0].renderer, &seen);
    EXPECT_EQ(list.visibleRenderers(), 1);

    camera.cullingMask = Layers::kAll;
    Build();
    // The layer 7 box comes back, while the boxes behind and to the side stay out whatever the
    // mask says.
    EXPECT_EQ(list.opaque().size(), 2u);
}

TEST_F(DrawListTest, DrawDistanceLeavesOutFarObjects)
{
    auto paint = std::make_shared<Material>();
    Box({0, 0, 10}, paint);
    Box({0, 0, 300}, paint);
    Build(100.0f);
    EXPECT_EQ(list.opaque().size(), 1u);
    // The same list is built again: the box at 300 was beyond the limit of 100 and returns once
    // the limit is lifted.
    Build(0.0f);
    EXPECT_EQ(list.opaque().size(), 2u);
}

TEST_F(DrawListTest, OpaqueFrontToBackByMaterialTransparentBackToFront)
{
    auto a = std::make_shared<Material>();
    auto glass = std::make_shared<Material>(Shaders::kTransparentDiffuse, glm::vec4(1, 1, 1, 0.5f));
    Box({0, 0, 30}, a);
    Box({0, 0, 10}, a);
    Box({0, 0, 20}, a);
    Box({0, 0, 15}, glass);
    Box({0, 0, 25}, glass);
    Box({0, 0, 5}, glass);
    Build();
    ASSERT_EQ(list.opaque().size(), 3u);
    ASSERT_EQ(list.transparent().size(), 3u);
    // Boxes were added at z = 30, 10, 20, so insertion order would fail. The expected order is 10,
    // 20, 30 here and 25, 15, 5 for the glass.
    EXPECT_TRUE(std::is_sorted(list.opaque().begin(), list.opaque().end(),
                               [](const DrawItem& x, const DrawItem& y) { return x.distance < y.distance; }));
    EXPECT_TRUE(std::is_sorted(list.transparent().begin(), list.transparent().end(),
                               [](const DrawItem& x, const DrawItem& y) { return x.distance > y.distance; }));
}

TEST_F(DrawListTest, InactiveAndMeshlessRenderersAreSkipped)
{
    auto paint = std::make_shared<Material>();
    MeshRenderer& hidden = Box({0, 0, 10}, paint);
    MeshRenderer& empty = Box({0, 0, 12}, paint);
    empty.mesh = nullptr;
    // The renderer is still in the hand-made vector, so Build() itself has to notice that its
    // object is inactive.
    hidden.object().SetActive(false);
    Build();
    EXPECT_TRUE(list.opaque().empty());
}

} // namespace
} // namespace eng
