// The looks in the scenes: a headless world builds none, a drawing one dresses the track and
// every racer, and the picture shows them where they are.
#include "game/looks/SceneLooks.h"

#include "engine/platform/SimulationServices.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowOptions.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "game/looks/BodyMesh.h"
#include "game/looks/WheelMesh.h"
#include "game/race/Statistics.h"
#include "game/scenes/GameComponents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <memory>

namespace {

const eng::Resources& Assets()
{
    static const eng::Resources resources(RACER_ASSETS_DIR);
    return resources;
}

class SceneLooksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterGameComponents(); }

    // Coastway with its racers on the grid, in `world` with what the test gave it.
    static void Load(eng::World& world)
    {
        world.AddSubsystem<eng::ResourceCache>(&Assets());
        eng::AddSimulationServices(world);
        world.AddSubsystem<eng::SceneFiles>(world, Assets());
        SceneLooks::AddTrackScenes(world, Assets());
        ASSERT_TRUE(world.LoadSceneNow("Coastway").ok());
        world.Step(1);
    }

    static std::vector<Statistics*> Racers(eng::World& world) { return world.FindObjectsOfType<Statistics>(); }
};

TEST_F(SceneLooksTest, HeadlessWorldsBuildNoLooks)
{
    for (const bool nullRenderer : {false, true}) {
        eng::World world(1);
        if (nullRenderer) {
            ASSERT_TRUE(world.AddSubsystem<eng::Renderer>(world).headless());
        }
        Load(world);
        EXPECT_FALSE(Racers(world).empty());
        EXPECT_EQ(world.Find(SceneLooks::kScenery), nullptr);
        EXPECT_TRUE(world.FindObjectsOfType<eng::MeshRenderer>().empty());
    }
}

class DrawnSceneLooksTest : public SceneLooksTest {
protected:
    static constexpr glm::ivec2 kSize{320, 180};

    static void SetUpTestSuite()
    {
        SceneLooksTest::SetUpTestSuite();
        eng::WindowOptions options;
        options.offscreen = true;
        options.size = kSize;
        auto opened = eng::Window::Open(options, "looks tests");
        ASSERT_TRUE(opened) << opened.error().ToString();
        window = std::move(*opened);
    }
    static void TearDownTestSuite()
    {
        world.reset();
        window.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(window);
        if (world) return;   // one drawn race for the suite: the tests only look at it
        eng::RendererSettings settings;
        settings.shaderDir = std::filesystem::path(RACER_ASSETS_DIR) / "shaders";
        settings.surface = window.get();
        settings.qualityLevel = 2;
        world = std::make_unique<eng::World>(1);
        ASSERT_FALSE(world->AddSubsystem<eng::Renderer>(*world, settings).headless());
        Load(*world);
    }

    static eng::Object& Player()
    {
        for (Statistics* racer : Racers(*world)) {
            if (racer->object().CompareTag("Player")) return racer->object();
        }
        ADD_FAILURE() << "no player";
        return Racers(*world).front()->object();
    }

    static inline std::unique_ptr<eng::Window> window;
    static inline std::unique_ptr<eng::World> world;
};

TEST_F(DrawnSceneLooksTest, TrackRacersAndSunAreDressed)
{
    const eng::Object* scenery = world->Find(SceneLooks::kScenery);
    ASSERT_NE(scenery, nullptr);
    EXPECT_GT(scenery->childCount(), 20u);
    const eng::Object* sun = world->Find(SceneLooks::kSun);
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(world->GetSubsystem<eng::Renderer>()->sun(), sun->GetComponent<eng::Light>());
    for (Statistics* racer : Racers(*world)) {
        eng::Object& car = racer->object();
        const eng::Object* body = car.Find(SceneLooks::kBodyLook);
        ASSERT_NE(body, nullptr) << car.name();
        EXPECT_EQ(body->GetComponent<eng::MeshRenderer>()->materialCount(), static_cast<std::size_t>(kBodySlots));
        EXPECT_NE(car.Find(SceneLooks::kShadow), nullptr) << car.name();
        int wheels = 0;
        for (const eng::Object* part : car.Descendants()) {
            if (part->name() != SceneLooks::kWheelLook) continue;
            ++wheels;
            // Under its model (inside the pivot the wheel spins and steers), centred on it.
            EXPECT_TRUE(part->parent()->name().ends_with("Model")) << part->parent()->name();
            EXPECT_LT(eng::Distance(part->transform().position(), part->parent()->transform().position()), 1e-4f);
        }
        EXPECT_EQ(wheels, 4) << car.name();
    }
}

// Eight cars of three models still show eight paints: opponents of a model already on the grid
// are repainted, while the player's car keeps its model's colour.
TEST_F(DrawnSceneLooksTest, OpponentsOfOneModelWearDifferentPaints)
{
    world->Step(2);   // the racers' first frame has run
    std::map<std::string, std::set<const eng::Image*>> paints;
    std::map<std::string, int> racers;
    for (Statistics* racer : Racers(*world)) {
        if (!racer->object().CompareTag("Opponent")) continue;
        const auto* body = racer->object().Find(SceneLooks::kBodyLook)->GetComponent<eng::MeshRenderer>();
        const std::string& model = racer->racerDetails.vehicleName;
        paints[model].insert(body->sharedMaterials()[static_cast<std::size_t>(BodySlot::Paint)]->mainTexture.get());
        ++racers[model];
    }
    ASSERT_FALSE(racers.empty());
    for (const auto& [model, count] : racers) {
        EXPECT_EQ(paints[model].size(), static_cast<std::size_t>(std::min(count, 6))) << model;
    }
}

// Seen from behind on the grid: the player's yellow paint where the car is, grey asphalt
// below it, blue sky above, and no shadow under the car as dark as black.
TEST_F(DrawnSceneLooksTest, ChaseViewShowsPaintRoadAndSky)
{
    eng::Object& player = Player();
    eng::Object& eye = world->CreateObject("Test Camera");
    eye.SetTag("MainCamera");
    const eng::Vec3 car = player.transform().position();
    eye.transform().SetPosition(car - player.transform().forward() * 7.0f + eng::Up * 2.5f);
    eye.transform().LookAt(car + eng::Up * 0.7f);
    auto& camera = eye.AddComponent<eng::Camera>();
    camera.depth = 100.0f;
    world->Step(1);
    eng::Image shot;
    ASSERT_TRUE(world->GetSubsystem<eng::Renderer>()->Capture(shot));
    const auto at = [&](eng::Vec3 point) {
        const glm::vec3 s = camera.WorldToScreenPoint(point, {shot.width, shot.height});
        const int x = std::clamp(static_cast<int>(s.x), 0, shot.width - 1);
        const int y = std::clamp(shot.height - 1 - static_cast<int>(s.y), 0, shot.height - 1);
        const std::uint8_t* p = shot.pixel(x, y);
        return eng::Vec3{p[0], p[1], p[2]} / 255.0f;
    };
    const eng::Vec3 paint = at(car + eng::Up * 0.8f - player.transform().forward() * 2.0f);
    EXPECT_GT(paint.r, paint.b + 0.3f) << "not the Hatchback's yellow";
    EXPECT_GT(paint.g, paint.b + 0.2f) << "not the Hatchback's yellow";
    const eng::Vec3 road = at(car - player.transform().forward() * 4.0f);
    EXPECT_LT(std::abs(road.r - road.b), 0.12f) << "not grey asphalt";
    EXPECT_GT(road.g, 0.12f) << "black, not lit asphalt";
    // The gantry crosses the top of the picture; the sky fills most of the rest of it.
    int blue = 0;
    const int rows = shot.height / 8;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const std::uint8_t* p = shot.pixel(x, y);
            blue += p[2] > p[0] + 15 && p[2] > 150 ? 1 : 0;
        }
    }
    EXPECT_GT(blue, rows * shot.width / 2) << "no blue sky above the track";
}

} // namespace
