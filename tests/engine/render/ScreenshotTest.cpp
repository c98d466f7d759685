// Offscreen pictures through the OpenGL renderer (Mesa's llvmpipe on a machine with no display),
// checked by properties a real fault would break rather than by golden images.
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowOptions.h"
#include "engine/render/Camera.h"
#include "engine/render/ImageFile.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiImage.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace eng {
namespace {

// Used both for the window and for the expected size of each capture. Tests place their sample
// points as fractions of it.
constexpr glm::ivec2 kSize{192, 108};

// Channels run from 0 to 1. Brightness is the plain mean of the three, with no weighting for the
// eye.
struct Colour {
    float r, g, b;
    float brightness() const { return (r + g + b) / 3.0f; }
};

// One offscreen window serves a whole suite, while each test gets a new world and renderer. A test
// adds objects, calls Shoot() to step and capture, then reads the picture with At(), AtWorld() or
// Count(). Those three read the stored shot, so they mean nothing before the first capture.
class ScreenshotTest : public ::testing::Test {
protected:
    // Opening a window is done once per suite. If it fails, window stays null and SetUp() stops
    // each test before its body runs.
    static void SetUpTestSuite()
    {
        WindowOptions options;
        options.offscreen = true;
        options.size = kSize;
        auto opened = Window::Open(options, "render tests");
        ASSERT_TRUE(opened) << opened.error().ToString();
        window = std::move(*opened);
    }
    static void TearDownTestSuite() { window.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(window);
        RendererSettings settings;
        settings.shaderDir = std::filesystem::path(RACER_ASSETS_DIR) / "shaders";
        // The renderer gets a plain pointer, so the window has to outlive the world.
        settings.surface = window.get();
        // A fixed level keeps the pictures independent of the default. QualityLevelPictureTest
        // replaces it.
        settings.qualityLevel = 2;
        world = std::make_unique<World>();
        renderer = &world->AddSubsystem<Renderer>(*world, settings);
        // A headless renderer would make each pixel check fail in a confusing way, so the test
        // ends here instead.
        ASSERT_FALSE(renderer->headless());
    }
    // Destroys the renderer along with the world, while the window is still open. The renderer
    // pointer is stale until the next SetUp().
    void TearDown() override { world.reset(); }

    // Each camera made here carries the MainCamera tag, also when a test adds several.
    Camera& AddCamera(glm::vec3 position, glm::vec3 target)
    {
        Object& o = world->CreateObject("Camera");
        o.transform().SetPosition(position);
        o.transform().LookAt(target);
        o.SetTag("MainCamera");
        return o.AddComponent<Camera>();
    }
    Light& AddSun(glm::vec3 euler, float intensity = 1.2f)
    {
        Object& o = world->CreateObject("Sun");
        o.transform().SetEulerAngles(euler);
        auto& light = o.AddComponent<Light>();
        light.type = LightType::Directional;
        light.intensity = intensity;
        return light;
    }
    // Each call makes its own mesh and material, so changing one thing in a test cannot affect
    // another.
    MeshRenderer& Add(MeshData mesh, glm::vec3 position, std::string_view shader, glm::vec4 colour, int layer = 0)
    {
        Object& o = world->CreateObject("Thing");
        o.transform().SetPosition(position);
        o.SetLayer(layer);
        auto& r = o.AddComponent<MeshRenderer>();
        r.mesh = std::make_shared<Mesh>(std::move(mesh));
        r.SetSharedMaterial(std::make_shared<Material>(shader, colour));
        return r;
    }
    // Returns a reference to the one stored picture, which the next call overwrites. The checks
    // are EXPECT because gtest's ASSERT macros work only in functions that return void.
    const Image& Shoot()
    {
        world->Step(1);
        EXPECT_TRUE(renderer->Capture(shot));
        EXPECT_EQ(shot.width, kSize.x);
        EXPECT_EQ(shot.height, kSize.y);
        return shot;
    }
    // The colour at a screen point (pixels, origin bottom left), as 0..1.
    Colour At(glm::vec2 point) const
    {
        // A point on the right edge, x = 192, would be one past the last column and is clamped to
        // 191.
        const int x = std::clamp(static_cast<int>(point.x), 0, shot.width - 1);
        // Image rows start at the top while screen y starts at the bottom. A y of 107.5 becomes
        // 107, and 108 - 1 - 107 gives row 0.
        const int y = std::clamp(shot.height - 1 - static_cast<int>(point.y), 0, shot.height - 1);
        const std::uint8_t* p = shot.pixel(x, y);
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    }
    // Reads the pixel where the point projects. Anything nearer to the camera on that line hides
    // the point, so callers choose points in plain view.
    Colour AtWorld(const Camera& camera, glm::vec3 point) const
    {
        const glm::vec3 s = camera.WorldToScreenPoint(point, {shot.width, shot.height});
        EXPECT_GT(s.z, 0.0f) << "the point is behind the camera";
        return At({s.x, s.y});
    }
    // Takes a plain function pointer, so a lambda passed here cannot capture. The added 0.5 aims
    // at pixel centres, which At() truncates back to x and y.
    int Count(bool (*match)(Colour)) const
    {
        int n = 0;
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) n += match(At({x + 0.5f, y + 0.5f})) ? 1 : 0;
        }
        return n;
    }
    // The result is dropped on purpose: failing to write a picture for a person to look at must
    // not fail the test.
    void SaveForInspection(const char* name) const { (void)WritePng(shot, std::filesystem::temp_directory_path() / name); }

    // Static, since the suite's set-up and tear-down run without a test object.
    static inline std::unique_ptr<Window> window;
    std::unique_ptr<World> world;
    Renderer* renderer = nullptr;
    Image shot;
};

TEST_F(ScreenshotTest, SkyAtTheTopRoadBelowTheCarPaintInsideItsBox)
{
    Add(PlaneMesh(400.0f, 400.0f), {0, 0, 0}, Shaders::kStandard, {0.12f, 0.12f, 0.12f, 1.0f});
    MeshRenderer& car = Add(BoxMesh({2.0f, 1.2f, 4.0f}), {0, 0.6f, 0}, Shaders::kStandard, {0.8f, 0.03f, 0.02f, 1.0f});
    AddSun({50.0f, 30.0f, 0.0f});
    Camera& camera = AddCamera({0, 3.0f, -9.0f}, {0, 0.5f, 0});
    Shoot();
    SaveForInspection("render_test_car.png");

    // Sky: the top row is a light blue.
    for (int x = 0; x < kSize.x; x += 16) {
        // The centre of the top pixel row, sampled every 16 pixels across the width.
        const Colour c = At({x + 0.5f, kSize.y - 0.5f});
        EXPECT_GT(c.b, c.r + 0.05f) << x;
        EXPECT_GT(c.brightness(), 0.5f) << x;
    }
    // The car's paint fills the middle of its projected box.
    const Bounds box = *car.bounds();
    // Starts inside out, so the first corner replaces both limits.
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (int k = 0; k < 8; ++k) {
        // The three bits of k choose the max or min of each axis: k = 5 is binary 101 and gives
        // max x, min y, max z.
        const glm::vec3 corner((k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y, (k & 4) ? box.max.z : box.min.z);
        const glm::vec3 s = camera.WorldToScreenPoint(corner, kSize);
        lo = glm::min(lo, glm::vec2(s));
        hi = glm::max(hi, glm::vec2(s));
    }
    const Colour paint = At((lo + hi) * 0.5f);
    EXPECT_GT(paint.r, 2.0f * paint.g);
    EXPECT_GT(paint.r, 2.0f * paint.b);
    EXPECT_GT(paint.r, 0.3f);
    // The road just in front of the car and below it: dark grey, not sky, not paint.
    const Colour road = AtWorld(camera, {0, 0, -3.0f});
    // The point is one metre in front of the car's near face at z = -2. The tolerances leave room
    // for a slight tint from the light.
    EXPECT_NEAR(road.r, road.g, 0.06f);
    EXPECT_NEAR(road.g, road.b, 0.08f);
    EXPECT_LT(road.brightness(), 0.6f);
}

TEST_F(ScreenshotTest, TransparentMaterialBlendsWithWhatIsBehind)
{
    Add(BoxMesh({20.0f, 20.0f, 0.5f}), {0, 0, 12}, Shaders::kUnlit, {1, 1, 1, 1});
    MeshRenderer& glass = Add(BoxMesh({2.0f, 2.0f, 0.1f}), {0, 0, 5}, Shaders::kTransparentDiffuse, {1, 0, 0, 0.5f});
    // Keeps shadows out of the glass, so its colour comes from paint, light and blending alone.
    glass.receiveShadows = false;
    AddSun({20.0f, 0.0f, 0.0f});
    Camera& camera = AddCamera({0, 0, 0}, {0, 0, 1});
    camera.clearFlags = CameraClear::SolidColor;
    camera.backgroundColor = {0, 0, 0, 1};
    Shoot();
    SaveForInspection("render_test_glass.png");

    // The wall is 0.5 thick around z = 12, so its near face is at 11.75 and this point lies just
    // before it. At x = 3 it is clear of the glass.
    const Colour behind = AtWorld(camera, {3.0f, 0, 11.7f});
    EXPECT_GT(behind.brightness(), 0.95f) << "the white wall alone";
    const Colour blend = AtWorld(camera, {0, 0, 5});
    // Half red over white leaves red high and green and blue near 0.5. The wide limits allow for
    // the light on the glass.
    EXPECT_GT(blend.r, 0.8f);
    EXPECT_GT(blend.g, 0.3f) << "white shows through";
    EXPECT_LT(blend.g, 0.7f) << "and the red covers half of it";
    EXPECT_NEAR(blend.g, blend.b, 0.05f);
}

// The parameter says whether the camera's mask includes the hidden layer.
class LayerCullingTest : public ScreenshotTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LayerCullingTest, ACulledLayerIsAbsent)
{
    const bool seen = GetParam();
    constexpr int kHidden = 9;
    Add(BoxMesh(glm::vec3(2.0f)), {0, 0, 8}, Shaders::kUnlit, {0, 1, 0, 1}, kHidden);
    Add(BoxMesh(glm::vec3(1.0f)), {3, 0, 8}, Shaders::kUnlit, {0, 0, 1, 1});
    Camera& camera = AddCamera({0, 0, 0}, {0, 0, 1});
    camera.clearFlags = CameraClear::SolidColor;
    camera.backgroundColor = {0, 0, 0, 1};
    // Clears bit 9 alone, so the blue box on layer 0 is drawn in both runs and proves that the
    // picture is not simply empty.
    camera.cullingMask = seen ? Layers::kAll : ~(1u << kHidden);
    Shoot();
    // Unlit paint reaches the picture without shading, so narrow colour limits can tell the two
    // boxes apart.
    const int green = Count([](Colour c) { return c.g > 0.8f && c.r < 0.2f && c.b < 0.2f; });
    const int blue = Count([](Colour c) { return c.b > 0.8f && c.r < 0.2f && c.g < 0.2f; });
    EXPECT_GT(blue, 0) << "the other layer is drawn either way";
    if (seen) EXPECT_GT(green, 100);
    else EXPECT_EQ(green, 0);
}

INSTANTIATE_TEST_SUITE_P(SeenOrCulled, LayerCullingTest, ::testing::Bool());

TEST_F(ScreenshotTest, ShadowsAreDarkerThanLitGround)
{
    Add(PlaneMesh(200.0f, 200.0f), {0, 0, 0}, Shaders::kStandard, {0.6f, 0.6f, 0.6f, 1.0f});
    Add(BoxMesh(glm::vec3(2.0f)), {0, 1.0f, 0}, Shaders::kStandard, {0.2f, 0.4f, 0.8f, 1.0f});
    AddSun({60.0f, 0.0f, 0.0f});   // from behind (-z), 60 degrees up: the shadow falls towards +z
    Camera& camera = AddCamera({12.0f, 8.0f, 1.5f}, {0, 0, 1.5f});
    Shoot();
    SaveForInspection("render_test_shadow.png");

    // The box is 2 high and ends at z = 1. With the sun at 60 degrees its shadow reaches 2 /
    // tan(60), about 1.15 further, to z = 2.15. This point lies inside it, and the two lit ones
    // lie on either side.
    const Colour shadowed = AtWorld(camera, {0, 0, 1.5f});
    const Colour lit = AtWorld(camera, {0, 0, -3.0f});
    const Colour litFar = AtWorld(camera, {-2.0f, 0, 5.0f});
    EXPECT_LT(shadowed.brightness(), 0.8f * lit.brightness());
    EXPECT_LT(shadowed.brightness(), 0.8f * litFar.brightness());
    EXPECT_GT(shadowed.brightness(), 0.08f) << "shadows are never pure black";
}

TEST_F(ScreenshotTest, CamerasDrawInDepthOrderIntoTheirViewports)
{
    Camera& under = AddCamera({0, 0, 0}, {0, 0, 1});
    under.clearFlags = CameraClear::SolidColor;
    under.backgroundColor = {0, 1, 0, 1};
    // Drawn first and over the whole screen. Its green survives only where the later viewports do
    // not cover it.
    under.depth = -1.0f;
    Camera& left = AddCamera({0, 0, 0}, {0, 0, 1});
    left.rect = {0.0f, 0.0f, 0.5f, 1.0f};
    left.clearFlags = CameraClear::SolidColor;
    left.backgroundColor = {1, 0, 0, 1};
    Camera& right = AddCamera({0, 0, 0}, {0, 0, 1});
    // Only the lower half of the right side, which leaves the upper right quarter to the camera
    // underneath.
    right.rect = {0.5f, 0.0f, 0.5f, 0.5f};
    right.clearFlags = CameraClear::SolidColor;
    right.backgroundColor = {0, 0, 1, 1};
    right.depth = 1.0f;
    Shoot();
    // The scene has no objects, so each sample shows the clear colour of the last camera to draw
    // there. A clear that ignored its viewport would wipe out the others.
    const Colour l = At({kSize.x * 0.25f, kSize.y * 0.5f});
    const Colour r = At({kSize.x * 0.75f, kSize.y * 0.25f});
    const Colour topRight = At({kSize.x * 0.75f, kSize.y * 0.75f});
    EXPECT_GT(l.r, 0.9f);
    EXPECT_GT(r.b, 0.9f);
    EXPECT_GT(topRight.g, 0.9f) << "the lowest camera shows where no other draws";
    EXPECT_EQ(renderer->stats().cameras, 3);
}

TEST_F(ScreenshotTest, ACameraDrawsIntoATextureAUiImageShowsTheRightWayUp)
{
    // Red above, blue below, seen only by the texture's camera; the screen's camera sees black.
    constexpr int kMarks = 9;
    Add(BoxMesh({2.0f, 1.0f, 0.2f}), {0, 1.0f, 6}, Shaders::kUnlit, {1, 0, 0, 1}, kMarks);
    Add(BoxMesh({2.0f, 1.0f, 0.2f}), {0, -1.0f, 6}, Shaders::kUnlit, {0, 0, 1, 1}, kMarks);
    Camera& screen = AddCamera({0, 0, 0}, {0, 0, 1});
    screen.clearFlags = CameraClear::SolidColor;
    screen.backgroundColor = {0, 0, 0, 1};
    // Without this the marks would also show directly on screen, and the picture could not prove
    // that they came through the texture.
    screen.cullingMask = ~(1u << kMarks);
    Camera& mapCamera = AddCamera({0, 0, 0}, {0, 0, 1});
    mapCamera.targetTexture = std::make_shared<Image>();
    // Only the size is set here. The pixels come from the camera's drawing.
    mapCamera.targetTexture->width = mapCamera.targetTexture->height = 32;
    mapCamera.fieldOfView = 40.0f;
    mapCamera.clearFlags = CameraClear::SolidColor;
    mapCamera.backgroundColor = {0, 1, 0, 1};
    // Neither the higher depth nor the tag set by AddCamera() may make this the main camera.
    mapCamera.depth = 5.0f;

    world->AddSubsystem<Ui>(*world);
    Object& canvas = world->CreateObject("Canvas");
    canvas.AddComponent<RectTransform>();
    // Equal to the picture's size, so the canvas has nothing to scale.
    canvas.AddComponent<Canvas>().referenceResolution = glm::vec2(kSize);
    Object& map = world->CreateObject("Map", &canvas);
    map.AddComponent<RectTransform>().Stretch({0.0f, 0.0f}, {0.5f, 1.0f});
    // The image and the camera share one Image, so what the camera draws is what the UI shows.
    map.AddComponent<UiImage>().sprite = mapCamera.targetTexture;
    Shoot();
    SaveForInspection("render_test_texture_camera.png");

    EXPECT_EQ(renderer->mainCamera(), &screen) << "a camera drawing into a texture is never the main camera";
    // At a 40 degree view the red mark lies about 13 to 38 pixels above the middle of the 108
    // pixel high image, so an offset of 25 hits it. Blue mirrors it below, and a flipped texture
    // would swap the two.
    const Colour top = At({kSize.x * 0.25f, kSize.y * 0.5f + 25.0f});
    const Colour bottom = At({kSize.x * 0.25f, kSize.y * 0.5f - 25.0f});
    const Colour edge = At({kSize.x * 0.25f, kSize.y - 2.0f});
    const Colour outside = At({kSize.x * 0.75f, kSize.y * 0.5f});
    EXPECT_GT(top.r, 0.8f) << "red above";
    EXPECT_LT(top.b, 0.2f);
    EXPECT_GT(bottom.b, 0.8f) << "blue below";
    EXPECT_LT(bottom.r, 0.2f);
    EXPECT_GT(edge.g, 0.8f) << "the texture camera's own clear colour round the marks";
    EXPECT_LT(outside.brightness(), 0.05f) << "the screen's camera sees neither mark";
}

TEST_F(ScreenshotTest, DrawsImGuiDrawListsWithTexturesAndClipping)
{
    Camera& camera = AddCamera({0, 0, 0}, {0, 0, 1});
    camera.clearFlags = CameraClear::SolidColor;
    camera.backgroundColor = {0, 0, 0, 1};
    const Image yellow = SolidImage(2, 2, {1, 1, 0, 1});

    // Two quads by hand: a blue one, untextured, over the left half; a textured one over the
    // right half, clipped to its top half.
    ImDrawList list(nullptr);
    const auto quad = [&](float x0, float y0, float x1, float y1, ImU32 colour) {
        // Taken before the vertices are added. The second quad starts at 4, so its indices are 4,
        // 5, 6 and 4, 6, 7.
        const auto base = static_cast<ImDrawIdx>(list.VtxBuffer.Size);
        list.VtxBuffer.push_back({ImVec2(x0, y0), ImVec2(0, 0), colour});
        list.VtxBuffer.push_back({ImVec2(x1, y0), ImVec2(1, 0), colour});
        list.VtxBuffer.push_back({ImVec2(x1, y1), ImVec2(1, 1), colour});
        list.VtxBuffer.push_back({ImVec2(x0, y1), ImVec2(0, 1), colour});
        for (const int k : {0, 1, 2, 0, 2, 3}) list.IdxBuffer.push_back(static_cast<ImDrawIdx>(base + k));
    };
    const float w = kSize.x, h = kSize.y;
    quad(0, 0, w * 0.5f, h, IM_COL32(0, 0, 255, 255));
    // Vertex colour multiplies the texture, so white leaves the yellow unchanged.
    quad(w * 0.5f, 0, w, h, IM_COL32(255, 255, 255, 255));
    ImDrawCmd blue;
    // ImGui clip rectangles hold two corners, left, top, right and bottom, not a position and a
    // size.
    blue.ClipRect = ImVec4(0, 0, w, h);
    blue.TextureId = nullptr;
    blue.ElemCount = 6;
    ImDrawCmd textured;
    textured.ClipRect = ImVec4(0, 0, w, h * 0.5f);   // top half, y down
    textured.TextureId = const_cast<Image*>(&yellow);
    // The first command uses indices 0 to 5, so the second must start at 6 or it would draw the
    // blue quad again.
    textured.IdxOffset = 6;
    textured.ElemCount = 6;
    list.CmdBuffer.push_back(blue);
    list.CmdBuffer.push_back(textured);
    ImDrawList* lists[] = {&list};
    ImDrawData data;
    // ImGui::Render() normally fills in this structure. Here it is done by hand, so no ImGui
    // context is needed.
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.TotalVtxCount = list.VtxBuffer.Size;
    data.TotalIdxCount = list.IdxBuffer.Size;
    data.DisplayPos = ImVec2(0, 0);
    data.DisplaySize = ImVec2(w, h);
    data.FramebufferScale = ImVec2(1, 1);
    renderer->SetOverlay(&data);
    Shoot();
    // The overlay is a pointer to locals of this test, so it is taken back before they go out of
    // scope.
    renderer->SetOverlay(nullptr);
    list.CmdBuffer.clear();   // the list's own destructor frees its buffers

    const Colour left = At({w * 0.25f, h * 0.5f});
    // At() counts y from the bottom while the clip rectangle counts from the top, so h * 0.75 is
    // inside the clipped half that remains.
    const Colour topRight = At({w * 0.75f, h * 0.75f});
    const Colour bottomRight = At({w * 0.75f, h * 0.25f});
    EXPECT_GT(left.b, 0.9f);
    EXPECT_LT(left.r, 0.1f);
    EXPECT_GT(topRight.r, 0.9f);
    EXPECT_GT(topRight.g, 0.9f);
    EXPECT_LT(topRight.b, 0.1f) << "the texture tints the white quad yellow";
    EXPECT_LT(bottomRight.brightness(), 0.05f) << "clipped away";
}

TEST_F(ScreenshotTest, TextParticlesAndLampsDraw)
{
    Camera& camera = AddCamera({0, 0, 0}, {0, 0, 1});
    camera.clearFlags = CameraClear::SolidColor;
    camera.backgroundColor = {0, 0, 0, 1};
    Object& label = world->CreateObject("Label");
    label.transform().SetPosition({-1.2f, 0.6f, 4.0f});
    auto& text = label.AddComponent<TextMesh>();
    text.text = "WWW";
    text.characterSize = 0.8f;
    Object& fire = world->CreateObject("Fire");
    fire.transform().SetPosition({1.5f, 0.5f, 5.0f});
    auto& flames = fire.AddComponent<ParticleSystem>(ParticlePreset::Sparks);
    // No gravity, a long life and a large size keep the sparks near the emitter and big enough to
    // find in a small picture.
    flames.settings.gravity = glm::vec3(0.0f);
    flames.settings.lifetime = 10.0f;
    flames.settings.startSpeed = 1.0f;
    flames.settings.startSize = flames.settings.endSize = 0.4f;
    flames.Emit(30);
    // A dark floor lit only by a lamp above its right part.
    Add(PlaneMesh(40.0f, 40.0f), {0, -1.5f, 10.0f}, Shaders::kStandard, {0.5f, 0.5f, 0.5f, 1});
    Object& lamp = world->CreateObject("Lamp");
    // One metre above the floor at y = -1.5. The dark sample at x = -6 is about 8 metres away,
    // well outside the range of 4.
    lamp.transform().SetPosition({2.0f, -0.5f, 8.0f});
    auto& light = lamp.AddComponent<Light>();
    light.type = LightType::Point;
    light.range = 4.0f;
    light.intensity = 3.0f;
    // There is no sun and the ambient light is almost off, so any brightness on the floor comes
    // from the lamp.
    renderer->environment().ambientSky = renderer->environment().ambientGround = glm::vec3(0.02f);
    Shoot();
    SaveForInspection("render_test_text.png");

    const int white = Count([](Colour c) { return c.brightness() > 0.9f; });
    EXPECT_GT(white, 20) << "the letters";
    // Red must exceed blue by 0.25, which excludes the white letters and the grey floor.
    const int warm = Count([](Colour c) { return c.r > 0.5f && c.r > c.b + 0.25f; });
    EXPECT_GT(warm, 3) << "the sparks";
    EXPECT_GT(AtWorld(camera, {2.0f, -1.5f, 8.0f}).brightness(), AtWorld(camera, {-6.0f, -1.5f, 8.0f}).brightness() + 0.2f)
        << "the lamp lights the floor below it";
    EXPECT_GT(renderer->stats().particles, 0);
}

// A moving emitter lays each frame's particles along the way it came (a trail, not a puff per
// frame); one moved before it starts playing strews nothing from where it was.
TEST_F(ScreenshotTest, AMovingEmitterLaysItsParticlesAlongItsPath)
{
    Object& exhaust = world->CreateObject("Exhaust");
    auto& smoke = exhaust.AddComponent<ParticleSystem>(ParticlePreset::Smoke);
    smoke.settings.emissionRate = 600.0f;   // ten a frame
    smoke.settings.startSpeed = 0.0f;
    smoke.settings.gravity = glm::vec3(0.0f);
    smoke.settings.drag = 0.0f;
    smoke.settings.lifetime = 10.0f;
    // Far above the twenty or so particles of two frames, so the cap does not cut the trail short.
    smoke.settings.maxParticles = 200;
    world->Step(1);
    // New particles are expected after this index. That holds because the ten second lifetime lets
    // none die in between.
    const std::size_t before = smoke.particles().size();
    ASSERT_GT(before, 0u);
    exhaust.transform().SetPosition({0.0f, 0.0f, 3.0f});
    world->Step(1);
    std::vector<float> along;
    for (std::size_t k = before; k < smoke.particles().size(); ++k) along.push_back(smoke.particles()[k].position.z);
    ASSERT_GE(along.size(), 8u);
    EXPECT_NEAR(*std::max_element(along.begin(), along.end()), 3.0f, 1e-4f);
    // Ten particles over 3 metres lie 0.3 apart, so the first is expected near 0.3 and the last at
    // 3.
    EXPECT_LT(*std::min_element(along.begin(), along.end()), 0.5f) << "the first of the frame near where it came from";
    // std::unique removes only equal neighbours, so the values have to be sorted first.
    std::sort(along.begin(), along.end());
    EXPECT_EQ(std::unique(along.begin(), along.end()) - along.begin(), static_cast<std::ptrdiff_t>(along.size())) << "no two in one place";

    smoke.Stop(true);
    world->Step(1);
    exhaust.transform().SetPosition({0.0f, 0.0f, 10.0f});
    // Moved before Play(), so the 7 metres travelled while stopped must not be filled with
    // particles.
    smoke.Play();
    world->Step(1);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(smoke.particles().empty());
    for (const ParticleSystem::Particle& p : smoke.particles()) EXPECT_NEAR(p.position.z, 10.0f, 1e-4f);
}

// Every level draws, multisampled ones too, even where the driver has fewer samples than the
// level asks for (llvmpipe has 4; Ultra asks for 8).
class QualityLevelPictureTest : public ScreenshotTest, public ::testing::WithParamInterface<int> {};

TEST_P(QualityLevelPictureTest, SkyAboveAndThePaintOfTheBoxInTheMiddle)
{
    // Replaces the level from SetUp() before the first frame is drawn.
    renderer->SetQualityLevel(GetParam());
    Add(PlaneMesh(400.0f, 400.0f), {0, 0, 0}, Shaders::kStandard, {0.12f, 0.12f, 0.12f, 1.0f});
    Add(BoxMesh({2.0f, 1.2f, 4.0f}), {0, 0.6f, 0}, Shaders::kStandard, {0.8f, 0.03f, 0.02f, 1.0f});
    AddSun({50.0f, 30.0f, 0.0f});
    Camera& camera = AddCamera({0, 3.0f, -9.0f}, {0, 0.5f, 0});
    Shoot();
    const Colour sky = At({kSize.x * 0.5f, kSize.y - 0.5f});
    EXPECT_GT(sky.b, sky.r + 0.05f);
    // The centre of the box's near face, at z = -2.
    const Colour paint = AtWorld(camera, {0, 0.6f, -2.0f});
    EXPECT_GT(paint.r, 2.0f * paint.g);
    EXPECT_GT(paint.r, 0.3f);
}

// The end of the range is excluded, so this runs levels 0 to 5.
INSTANTIATE_TEST_SUITE_P(EveryLevel, QualityLevelPictureTest, ::testing::Range(0, 6));

// Offscreen runs skip drawing the frames before their first picture; the picture itself must
// be the one a run drawing every frame takes.
TEST_F(ScreenshotTest, FramesBeforeDrawFromAreNotDrawnAndTheLaterPictureIsTheSame)
{
    // Both runs build their scene through this one lambda, in the same order, so the pictures can
    // differ only through the skipped frames.
    auto stage = [this] {
        Add(PlaneMesh(40.0f, 40.0f), {0, -1.0f, 8.0f}, Shaders::kStandard, {0.4f, 0.5f, 0.3f, 1});
        Object& smoke = world->CreateObject("Smoke");
        smoke.transform().SetPosition({0, 0, 6.0f});
        smoke.AddComponent<ParticleSystem>(ParticlePreset::Smoke).Play();
        AddSun({50.0f, 30.0f, 0.0f});
        AddCamera({0, 1.0f, 0}, {0, 0, 6.0f});
    };
    stage();
    world->Step(30);
    ASSERT_TRUE(renderer->Capture(shot));
    // A copy, because the second run captures into shot again.
    const Image everyFrame = shot;
    ASSERT_GT(renderer->stats().particles, 0) << "something moves between the frames";

    // Called by hand to get a new world and renderer with the clock back at zero. The window stays
    // open.
    TearDown();
    SetUp();
    stage();
    renderer->DrawFrom(0.4);
    // At 60 steps a second, 20 steps reach 0.33 s, before the limit. The 10 below reach 0.5 s, the
    // same moment as the 30 steps of the first run.
    world->Step(20);
    EXPECT_FALSE(renderer->Capture(shot)) << "nothing drawn before 0.4 s";
    EXPECT_EQ(renderer->stats().drawCalls, 0);
    world->Step(10);
    ASSERT_TRUE(renderer->Capture(shot));
    // Compared byte for byte, so the simulation has to advance in the same way in frames that are
    // not drawn.
    EXPECT_TRUE(shot.rgba == everyFrame.rgba);
}

TEST_F(ScreenshotTest, ABrokenShaderIsNamedByFileAndLineAndDrawsAsStandard)
{
    // The shipped shaders and one with a mistake on its third line, in a folder of their own.
    const test::ScratchDir scratch;
    const auto dir = scratch.Path() / "shaders";
    // The renderer takes its shaders from a single folder, so the broken one needs the others
    // beside it, including the common file it includes.
    std::filesystem::copy(std::filesystem::path(RACER_ASSETS_DIR) / "shaders", dir, std::filesystem::copy_options::recursive);
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the renderer reads it.
    std::ofstream(dir / "Broken.glsl") << "#include \"common/Frame.glsl\"\nout vec4 o_color;\nvoid main() { o_color = vec4(undefinedThing); }\n";
    // The renderer from SetUp() goes first, since the new one uses the same window.
    world.reset();
    world = std::make_unique<World>();
    RendererSettings settings;
    settings.shaderDir = dir;
    settings.surface = window.get();
    renderer = &world->AddSubsystem<Renderer>(*world, settings);
    ASSERT_FALSE(renderer->headless());

    Add(BoxMesh(glm::vec3(2.0f)), {0, 0, 6}, "Broken", {0.0f, 0.9f, 0.0f, 1.0f});
    AddSun({30.0f, 20.0f, 0.0f});
    Camera& camera = AddCamera({0, 0, 0}, {0, 0, 1});
    camera.clearFlags = CameraClear::SolidColor;
    camera.backgroundColor = {0, 0, 0, 1};
    // Must exist before Shoot(), which is when the error is expected in the log.
    log::Capture capture;
    Shoot();
    // The included file adds lines ahead of the mistake, so the reported number must be counted in
    // Broken.glsl itself.
    EXPECT_TRUE(capture.Contains(log::Level::Error, "Broken.glsl:3")) << "the file and line of the mistake";
    const Colour drawn = AtWorld(camera, {0, 0, 5});
    EXPECT_GT(drawn.g, 0.3f) << "drawn with the standard shader instead";
    EXPECT_GT(drawn.g, 2.0f * drawn.r);
    // Done here rather than in TearDown(), because the scratch folder with the shaders goes away
    // when this function returns.
    world.reset();
}

TEST_F(ScreenshotTest, CaptureWritesAPngThatReadsBack)
{
    Camera& camera = AddCamera({0, 0, 0}, {0, 0, 1});
    camera.clearFlags = CameraClear::Sky;
    Shoot();
    const test::ScratchDir scratch;
    const auto file = scratch.Path() / "capture.png";
    ASSERT_TRUE(WritePng(shot, file));
    const Result<Image> back = LoadPng(file);
    ASSERT_TRUE(back) << back.error().ToString();
    EXPECT_EQ(back->width, shot.width);
    EXPECT_EQ(back->height, shot.height);
    // PNG is lossless, so the pixels must come back exactly equal, with no tolerance.
    EXPECT_EQ(back->rgba, shot.rgba);
}

} // namespace
} // namespace eng
