/*
 * Runs the renderer without a window and checks that game code gets the same answers as it would
 * with one. The first test steps a full scene and then asks about statistics, the main camera, the
 * sun, capturing and particle playback. The second walks the quality levels and checks how a
 * change of level is clamped and when it touches anti-aliasing. Both create the renderer without
 * settings, so it has no surface to draw on and is headless.
 */
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"

#include <gtest/gtest.h>

namespace eng {
namespace {

// Headless, a scene with every kind of render component runs unchanged and nothing is drawn.
TEST(NullRendererTest, RunsAWholeSceneDrawingNothing)
{
    World world(7);
    Renderer& renderer = world.AddSubsystem<Renderer>(world);
    ASSERT_TRUE(renderer.headless());
    // With no window to measure, a fixed size is reported, so code that depends on the screen size
    // still works.
    EXPECT_EQ(renderer.screenSize(), glm::ivec2(1280, 720));

    Object& car = world.CreateObject("Car");
    auto& body = car.AddComponent<MeshRenderer>();
    body.mesh = std::make_shared<Mesh>(BoxMesh({1.8f, 1.2f, 4.0f}));
    body.SetSharedMaterial(std::make_shared<Material>());
    Object& smoke = world.CreateObject("Smoke", &car);
    auto& particles = smoke.AddComponent<ParticleSystem>(ParticlePreset::Smoke);
    auto& sparks = world.CreateObject("Sparks", &car).AddComponent<ParticleSystem>(ParticlePreset::Sparks);
    world.CreateObject("Label", &car).AddComponent<TextMesh>().text = "1st";
    auto& camera = world.CreateObject("Camera").AddComponent<Camera>();
    camera.object().SetTag("MainCamera");
    auto& sun = world.CreateObject("Sun").AddComponent<Light>();
    sun.type = LightType::Directional;

    // 120 steps are two seconds at 60 steps a second, long enough for the one-shot sparks to run
    // out while the looping smoke plays on.
    for (int frame = 0; frame < 120; ++frame) {
        car.transform().SetPosition({0.0f, 0.0f, frame * 0.5f});
        world.Step(1);
    }
    EXPECT_EQ(renderer.stats().drawCalls, 0);
    EXPECT_EQ(renderer.mainCamera(), &camera);
    EXPECT_EQ(renderer.sun(), &sun);
    Image image;
    // A failed capture returns false and leaves the image empty.
    EXPECT_FALSE(renderer.Capture(image));
    EXPECT_TRUE(image.empty());

    // Playing and emission answer as they would in a window; nothing is simulated.
    EXPECT_TRUE(particles.isPlaying());
    EXPECT_TRUE(particles.particles().empty());
    EXPECT_FALSE(sparks.isPlaying()) << "a one-shot system stops after its duration";
    particles.SetEmissionEnabled(false);
    EXPECT_FALSE(particles.emissionEnabled());
    // The step lets the system notice that it has neither emission nor live particles. Play()
    // below then has to turn emission back on as well.
    world.Step(1);
    EXPECT_FALSE(particles.isPlaying()) << "no emission and no live particles: stopped";
    particles.Play();
    EXPECT_TRUE(particles.isPlaying());
    EXPECT_TRUE(particles.emissionEnabled());
    particles.Stop();
    EXPECT_FALSE(particles.isPlaying());
}

TEST(NullRendererTest, QualityLevelsAreNamedInOrderAndClamped)
{
    World world;
    Renderer& renderer = world.AddSubsystem<Renderer>(world);
    const auto levels = QualityLevels();
    ASSERT_GE(levels.size(), 6u);
    for (std::size_t k = 1; k < levels.size(); ++k) {
        // Neighbouring levels may be equal, but none may ask for less than the one before it.
        EXPECT_GE(levels[k].shadowResolution, levels[k - 1].shadowResolution);
        EXPECT_GE(levels[k].drawDistance, levels[k - 1].drawDistance);
        EXPECT_GE(levels[k].particleBudget, levels[k - 1].particleBudget);
        EXPECT_GE(levels[k].renderScale, levels[k - 1].renderScale);
        EXPECT_FALSE(levels[k].name.empty());
    }
    EXPECT_EQ(QualityLevelByName("Ultra"), static_cast<int>(levels.size()) - 1);
    EXPECT_EQ(QualityLevelByName("Nope"), -1);
    // Clamped to the last level, which also applies that level's anti-aliasing. The next check
    // relies on this.
    renderer.SetQualityLevel(99);
    EXPECT_EQ(renderer.qualityLevel(), static_cast<int>(levels.size()) - 1);
    // With false, the level changes at once but the costly sample count stays at the last level's
    // value.
    renderer.SetQualityLevel(0, false);
    EXPECT_EQ(renderer.qualityLevel(), 0);
    EXPECT_EQ(renderer.msaa(), levels.back().msaa) << "anti-aliasing waits for an expensive change";
    // The level is already 0, yet the call must still apply the sample count that was held back.
    renderer.SetQualityLevel(0, true);
    EXPECT_EQ(renderer.msaa(), levels[0].msaa);
}

} // namespace
} // namespace eng
