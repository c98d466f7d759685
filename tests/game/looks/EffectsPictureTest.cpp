// The race's effects as a player sees them, drawn through Mesa at a 16:9 and a 19.5:9 screen:
// dark skid strips on the road where the car slid, a dented nose, and a shower of sparks at the
// point of impact. RACER_EFFECTS_SHOTS=DIR keeps the pictures.
#include "OffscreenDrawing.h"

#include "engine/core/Image.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Contacts.h"
#include "engine/platform/SimulationServices.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/ImageFile.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "engine/ui/Ui.h"
#include "game/effects/DRV_ContactSparkles.h"
#include "game/effects/SkidStripLook.h"
#include "game/effects/VehicleEffects.h"
#include "game/looks/SceneLooks.h"
#include "game/scenes/GameComponents.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_SkidmarksManager.h"

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>

namespace {

// Built on first use and shared by both screens. Being static, it outlives the worlds whose
// resource cache holds its address.
const eng::Resources& Assets()
{
    static const eng::Resources resources(RACER_ASSETS_DIR);
    return resources;
}

struct Screen {
    const char* name;
    glm::ivec2 size;
};

class EffectsPictureTest : public ::testing::TestWithParam<Screen> {
protected:
    static void SetUpTestSuite() { RegisterGameComponents(); }

    // The window comes before the renderer that draws into it, and the services before the scene
    // that is loaded with them. A failed ASSERT here keeps gtest from running the test body.
    void SetUp() override
    {
        window = looks_test::OpenOffscreenWindow(GetParam().size, "effects pictures");
        ASSERT_NE(window, nullptr);
        world = std::make_unique<eng::World>(3);
        renderer = looks_test::AddDrawingRenderer(*world, *window, 2);
        ASSERT_NE(renderer, nullptr);
        // The software renderer is slow: the frames between the pictures run undrawn.
        renderer->DrawFrom(std::numeric_limits<double>::infinity());
        world->AddSubsystem<eng::Ui>(*world);
        world->AddSubsystem<eng::ResourceCache>(&Assets());
        eng::AddSimulationServices(*world);
        world->AddSubsystem<eng::SceneFiles>(*world, Assets());
        SceneLooks::AddTrackScenes(*world, Assets());
        ASSERT_TRUE(world->LoadSceneNow("Coastway").ok());
        world->Step(2);
    }

    // The world goes first, because its renderer still refers to the window.
    void TearDown() override
    {
        world.reset();
        window.reset();
    }

    // Lets exactly one frame be drawn, then turns drawing off again, so every picture also moves
    // the world on by a step. With the environment variable set, the picture is written too, for
    // example as effects-clean-16x9.png.
    eng::Image Shot(std::string_view what)
    {
        renderer->DrawFrom(0.0);
        world->Step(1);
        renderer->DrawFrom(std::numeric_limits<double>::infinity());
        eng::Image image;
        EXPECT_TRUE(renderer->Capture(image));
        if (const char* dir = std::getenv("RACER_EFFECTS_SHOTS")) {
            const auto path = std::filesystem::path(dir) / fmt::format("effects-{}-{}.png", what, GetParam().name);
            EXPECT_TRUE(eng::WritePng(image, path).ok()) << path;
        }
        return image;
    }

    // A hard knock on the car's front-left corner, as the physics would hand it over.
    void Knock(DRV_CarControllerV3& car)
    {
        eng::Object& post = world->CreateObject("Post");
        // In the car's frame: 0.7 m to the left, 0.75 m up and 1.9 m ahead.
        const eng::Vec3 corner = car.transform().TransformPoint({-0.7f, 0.75f, 1.9f});
        post.transform().SetPosition(corner + car.transform().forward() * 0.5f);
        auto& other = post.AddComponent<eng::BoxCollider>();
        auto* self = car.object().Find("Body")->GetComponent<eng::BoxCollider>();
        // Points back and to the right, from the corner into the car.
        const eng::Vec3 normal = eng::Normalize(-car.transform().forward() + car.transform().right() * 0.4f);
        const eng::ContactPoint contact{corner, normal, -0.01f, self, &other};
        // About 16.8 m/s, or 60 km/h, mostly straight back against the nose.
        const eng::Vec3 velocity = car.transform().TransformDirection({5.0f, 0.0f, -16.0f});
        // Calls the hook directly, without a physics step. The collision views the local contact
        // through a span and refers to the post's collider, so the post may go only once the call
        // has returned.
        eng::Hooks::CollisionEnter(car.object(), eng::Collision{*self, other, nullptr, velocity, std::span(&contact, 1)});
        world->DestroyImmediate(post);
    }

    std::unique_ptr<eng::Window> window;
    std::unique_ptr<eng::World> world;
    eng::Renderer* renderer = nullptr;
};

// Screen points count y from the bottom and image rows from the top, so y is flipped: at a height
// of 270, y = 0 reads row 269. Points off the picture read the nearest edge pixel. The colour
// comes back in the range 0 to 1.
glm::vec3 Pixel(const eng::Image& image, glm::vec3 screen)
{
    const int x = std::clamp(static_cast<int>(screen.x), 0, image.width - 1);
    const int y = std::clamp(image.height - 1 - static_cast<int>(screen.y), 0, image.height - 1);
    const std::uint8_t* p = image.pixel(x, y);
    return glm::vec3(p[0], p[1], p[2]) / 255.0f;
}

TEST_P(EffectsPictureTest, SkidStripsDentsAndSparksShow)
{
    // A car of our own on the open road ahead of the grid, facing along it, dressed and fitted
    // as the racers are.
    const eng::Object* route = world->Find("Route");
    ASSERT_NE(route, nullptr);
    ASSERT_GT(route->childCount(), 8u);
    const eng::Vec3 from = route->child(3)->transform().position();
    const eng::Vec3 to = route->child(4)->transform().position();
    eng::Result<eng::Object*> hatchback = world->GetSubsystem<eng::SceneFiles>()->Template("vehicles/Hatchback");
    ASSERT_TRUE(hatchback) << hatchback.error().ToString();
    // Dropped from 0.3 m above the route. The direction is flattened, so the car starts level even
    // where the road climbs.
    eng::Object& made = world->Instantiate(**hatchback, from + eng::Up * 0.3f, eng::LookRotation(eng::ProjectOnPlane(to - from, eng::Up)));
    ASSERT_TRUE(SceneLooks::DressVehicle(*world, made, "Hatchback").ok());
    VehicleEffects::Equip(made);
    auto& car = *made.GetComponent<DRV_CarControllerV3>();
    car.externalController = true;
    world->Step(30);
    // Off the grid at speed, then a handbrake turn.
    for (int frame = 0; frame < 360 && car.speed < 55.0f; ++frame) {
        car.gasInput = 1.0f;
        world->Step(1);
    }
    for (int frame = 0; frame < 40; ++frame) {
        car.gasInput = 0.2f;
        car.steerInput = 0.7f;
        car.handbrakeInput = 1.0f;
        world->Step(1);
    }
    // Brakes the car to a stand, since the pictures below are compared pixel by pixel and need the
    // same view.
    for (int frame = 0; frame < 150; ++frame) {
        car.gasInput = 0.0f;
        car.steerInput = 0.0f;
        car.brakeInput = 1.0f;
        world->Step(1);
    }
    auto* manager = world->FindObjectOfType<DRV_SkidmarksManager>();
    ASSERT_NE(manager, nullptr);
    std::vector<const eng::Mesh*> drawn;
    std::size_t laid = 0;
    for (const auto& strip : manager->skidmarks) {
        const eng::Mesh* mesh = strip->GetComponent<SkidStripLook>()->drawnMesh();
        ASSERT_NE(mesh, nullptr);
        drawn.push_back(mesh);
        // Counts vertices, four to a quad, so the limit of 40 asks for more than ten quads over
        // all strips together.
        laid += mesh->data().positions.size();
    }
    ASSERT_GT(laid, 40u) << "the slide left no marks";

    eng::Object& eye = world->CreateObject("Effects Camera");
    eye.SetTag("MainCamera");
    const eng::Vec3 at = car.transform().position();
    // From ahead and to the left of the car, looking back along the marks it left.
    eye.transform().SetPosition(at + car.transform().forward() * 5.0f - car.transform().right() * 3.5f + eng::Up * 3.0f);
    eye.transform().LookAt(at - car.transform().forward() * 2.5f);
    auto& camera = eye.AddComponent<eng::Camera>();
    camera.depth = 100.0f;
    camera.fieldOfView = 55.0f;

    const eng::Image clean = Shot("clean");
    // The strips darken the road where they lie.
    std::vector<eng::MeshRenderer*> strips;
    for (const auto& s : manager->skidmarks) strips.push_back(s->GetComponent<eng::MeshRenderer>());
    // The same view without the strips: what differs from the first picture at their places is
    // their doing.
    for (eng::MeshRenderer* r : strips) r->SetEnabled(false);
    const eng::Image bare = Shot("bare");
    for (eng::MeshRenderer* r : strips) r->SetEnabled(true);
    const glm::ivec2 size{clean.width, clean.height};
    int seen = 0, darker = 0;
    for (const eng::Mesh* mesh : drawn) {
        const auto& points = mesh->data().positions;
        for (std::size_t k = 0; k + 3 < points.size(); k += 4) {
            // The middle of the quad, clear of its edges, where a pixel could show bare road.
            const eng::Vec3 middle = 0.25f * (points[k] + points[k + 1] + points[k + 2] + points[k + 3]);
            const glm::vec3 s = camera.WorldToScreenPoint(middle, size);
            // A point behind the camera has no positive depth, and its screen position would mean
            // nothing. Points outside the picture are dropped here, as Pixel would move them to
            // the edge.
            if (s.z <= 0.0f || s.x < 0 || s.y < 0 || s.x >= size.x || s.y >= size.y) continue;
            if (mesh->data().colors[k + 2].a < 0.3f) continue;   // a faint end of a mark
            ++seen;
            const glm::vec3 with = Pixel(clean, s), without = Pixel(bare, s);
            // Compares the sums of the three channels, which run from 0 to 3. The margin of 0.05
            // keeps slight noise between the two frames from counting as darker.
            darker += with.r + with.g + with.b < without.r + without.g + without.b - 0.05f ? 1 : 0;
        }
    }
    ASSERT_GT(seen, 5) << "no strip in view";
    // Some lie under the car, hidden in both pictures.
    EXPECT_GE(2 * darker, seen) << darker << " of " << seen << " strip points darker";

    // A dent shows at the nose once the sparks have died down.
    Knock(car);
    // Waits out the sparks, so that the change measured below is the dent's and not theirs.
    for (int frame = 0; frame < 60; ++frame) world->Step(1);
    const eng::Image dented = Shot("dented");
    const glm::vec3 nose = camera.WorldToScreenPoint(car.transform().TransformPoint({-0.6f, 0.8f, 1.8f}), size);
    // A height of 270 gives a reach of 19, so the square around the nose is 39 by 39 pixels.
    const int reach = size.y / 14;
    float change = 0.0f;
    for (int y = -reach; y <= reach; ++y) {
        for (int x = -reach; x <= reach; ++x) {
            const glm::vec3 p = nose + glm::vec3(x, y, 0);
            change += glm::length(Pixel(dented, p) - Pixel(clean, p));
        }
    }
    // The mean colour change per pixel of the square, so the limit doesn't depend on the size of
    // the picture.
    EXPECT_GT(change / static_cast<float>((2 * reach + 1) * (2 * reach + 1)), 0.02f) << "the nose looks as it did";

    // Sparks: bright orange points around the corner hit.
    Knock(car);
    // Just a few frames this time, so the sparks are still in the air.
    for (int frame = 0; frame < 3; ++frame) world->Step(1);
    const eng::Image sparks = Shot("sparks");
    int bright = 0;
    for (int y = 0; y < sparks.height; ++y) {
        for (int x = 0; x < sparks.width; ++x) {
            const std::uint8_t* p = sparks.pixel(x, y);
            const std::uint8_t* q = dented.pixel(x, y);
            // Set against the dented picture, not the first one, so the earlier dent doesn't count
            // as sparks. A pixel must be strong in red and green and also brighter than before by
            // more than 120 of 765, which leaves out paint and sky that were bright already.
            bright += p[0] > 220 && p[1] > 150 && p[0] + p[1] + p[2] > q[0] + q[1] + q[2] + 120 ? 1 : 0;
        }
    }
    EXPECT_GT(bright, 8) << "no sparks to see";
}

// Both screens are 270 pixels high and differ in width. gtest allows just letters, digits and
// underscores in test names, so the third character is replaced: "19.5x9" becomes "19_5x9" and
// "16x9" becomes "16_9".
INSTANTIATE_TEST_SUITE_P(Screens, EffectsPictureTest,
                         ::testing::Values(Screen{"16x9", {480, 270}}, Screen{"19.5x9", {585, 270}}),
                         [](const ::testing::TestParamInfo<Screen>& param) { return std::string(param.param.name).replace(2, 1, "_"); });

} // namespace
