// Cost on the CPU of one rendered frame of a track with 8 cars, offscreen through OpenGL on
// whatever driver there is (Mesa's llvmpipe on our machines): the culling and sorting of the main
// camera's draw list alone, and whole frames (culling, shadow casters, submission of every draw,
// the sky, the resolve and the swap). Reports the frame's draw calls and triangles, and the heap
// allocations made through operator new per frame once the frame has warmed up (meant to be 0).
//
// The track is Coastway's ground, barriers and props, built as the race builds them; each car is
// a body, a cabin and four wheels, moved along the road every frame so the poses keep changing.
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowOptions.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "game/scenes/TrackBuilder.h"
#include "game/scenes/TrackMesh.h"

#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/quaternion.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr int kCars = 8;

std::shared_ptr<eng::Material> Paint(glm::vec4 colour)
{
    auto m = std::make_shared<eng::Material>(eng::Shaders::kStandard, colour);
    m->doubleSided = true;
    return m;
}

// A world drawing into an offscreen window: Coastway and 8 cars on its grid, a chase camera on
// the last car, the sun.
struct Scene {
    std::unique_ptr<eng::Window> window;
    std::unique_ptr<eng::World> world;
    eng::Renderer* renderer = nullptr;
    eng::Camera* camera = nullptr;
    std::vector<eng::Object*> cars;
    TrackLayout layout;
    float along = 0.0f;

    bool Build()
    {
        eng::WindowOptions options;
        options.offscreen = true;
        options.size = {1280, 720};
        auto opened = eng::Window::Open(options, "render bench");
        if (!opened) {
            std::fprintf(stderr, "%s\n", opened.error().ToString().c_str());
            return false;
        }
        window = std::move(*opened);
        world = std::make_unique<eng::World>();
        eng::RendererSettings settings;
        settings.shaderDir = std::string(RACER_ASSETS_DIR) + "/shaders";
        settings.surface = window.get();
        renderer = &world->AddSubsystem<eng::Renderer>(*world, settings);

        static const eng::Resources resources(RACER_ASSETS_DIR);
        world->AddSubsystem<eng::ResourceCache>(&resources);   // ground materials are read through it
        eng::Result<Track> track = Track::Load(resources, "tracks/Coastway");
        if (!track) {
            std::fprintf(stderr, "%s\n", track.error().ToString().c_str());
            return false;
        }
        layout = track->layout;
        TrackMeshes meshes = BuildTrackMeshes(track->description, track->layout);
        const auto addGround = [&](eng::TriangleMesh& tri, glm::vec4 colour) {
            eng::MeshData data;
            data.positions = tri.vertices;
            data.indices = tri.indices;
            auto mesh = std::make_shared<eng::Mesh>(std::move(data));
            mesh->RecalculateNormals();
            auto& r = world->CreateObject("Ground").AddComponent<eng::MeshRenderer>();
            r.mesh = std::move(mesh);
            r.SetSharedMaterial(Paint(colour));
        };
        for (TrackGroundPart& part : meshes.ground) addGround(part.mesh, {0.1f, 0.1f, 0.1f, 1.0f});
        addGround(meshes.barriers, {0.7f, 0.7f, 0.7f, 1.0f});
        auto propMesh = std::make_shared<eng::Mesh>(eng::BoxMesh(glm::vec3(1.0f)));
        auto propPaint = Paint({0.3f, 0.4f, 0.2f, 1.0f});
        for (const TrackPropPlacement& prop : track->layout.props) {
            eng::Object& o = world->CreateObject("Prop");
            o.transform().SetPosition(prop.centre);
            o.transform().SetRotation(prop.rotation);
            o.transform().SetLocalScale({prop.size.z, prop.size.y, prop.size.x});
            auto& r = o.AddComponent<eng::MeshRenderer>();
            r.mesh = propMesh;
            r.SetSharedMaterial(propPaint);
        }

        auto body = std::make_shared<eng::Mesh>(eng::BoxMesh({1.8f, 0.6f, 4.2f}, {0, 0.6f, 0}));
        auto cabin = std::make_shared<eng::Mesh>(eng::BoxMesh({1.5f, 0.5f, 2.0f}, {0, 1.15f, -0.2f}));
        auto wheel = std::make_shared<eng::Mesh>(eng::BoxMesh({0.3f, 0.66f, 0.66f}));
        auto tyre = Paint({0.05f, 0.05f, 0.05f, 1.0f});
        for (int k = 0; k < kCars; ++k) {
            eng::Object& car = world->CreateObject("Car");
            auto& r = car.AddComponent<eng::MeshRenderer>();
            r.mesh = body;
            r.SetSharedMaterial(Paint({0.1f * k, 0.2f, 0.8f - 0.08f * k, 1.0f}));
            auto& c = world->CreateObject("Cabin", &car).AddComponent<eng::MeshRenderer>();
            c.mesh = cabin;
            c.SetSharedMaterial(Paint({0.05f, 0.05f, 0.08f, 1.0f}));
            for (int w = 0; w < 4; ++w) {
                eng::Object& o = world->CreateObject("Wheel", &car);
                o.transform().SetLocalPosition({(w & 1) ? 0.85f : -0.85f, 0.33f, (w & 2) ? 1.3f : -1.3f});
                auto& wr = o.AddComponent<eng::MeshRenderer>();
                wr.mesh = wheel;
                wr.SetSharedMaterial(tyre);
            }
            cars.push_back(&car);
        }
        eng::Object& sun = world->CreateObject("Sun");
        sun.transform().SetEulerAngles({48.0f, 35.0f, 0.0f});
        auto& light = sun.AddComponent<eng::Light>();
        light.type = eng::LightType::Directional;
        eng::Object& eye = world->CreateObject("Camera");
        eye.SetTag("MainCamera");
        camera = &eye.AddComponent<eng::Camera>();
        camera->farClipPlane = 2500.0f;
        Move();
        return true;
    }

    // Two rows of four along the road, moving on; the camera chases the last car.
    void Move()
    {
        along += 0.5f;
        for (int k = 0; k < kCars; ++k) {
            const TrackSection s = layout.SectionAt(along + 8.0f * static_cast<float>(k / 2));
            const float side = (k % 2 == 0 ? -2.5f : 2.5f);
            cars[static_cast<std::size_t>(k)]->transform().SetPositionAndRotation(s.centre + s.right * side,
                                                                           glm::quatLookAtLH(s.forward, s.normal));
        }
        const TrackSection chase = layout.SectionAt(along - 8.0f);
        camera->transform().SetPosition(chase.centre + glm::vec3(0, 3.0f, 0));
        camera->transform().LookAt(layout.SectionAt(along + 12.0f).centre);
    }
};

Scene* TheScene()
{
    static Scene* scene = [] {
        auto* s = new Scene();
        if (!s->Build()) std::exit(1);
        return s;
    }();
    return scene;
}

void BM_CullAndSort(benchmark::State& state)
{
    Scene& scene = *TheScene();
    eng::DrawList list;
    const auto shaderOf = [](const eng::Material& m) { return m.transparent() ? 1 : 0; };
    for (int k = 0; k < 10; ++k) list.Build(*scene.camera, 16.0f / 9.0f, scene.renderer->meshRenderers(), 900.0f, shaderOf);
    const long long before = bench::allocations.load();
    for (auto _ : state) {
        scene.Move();
        list.Build(*scene.camera, 16.0f / 9.0f, scene.renderer->meshRenderers(), 900.0f, shaderOf);
        benchmark::DoNotOptimize(list.opaque().data());
    }
    state.counters["renderers"] = static_cast<double>(scene.renderer->meshRenderers().size());
    state.counters["visible"] = list.visibleRenderers();
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CullAndSort)->Unit(benchmark::kMicrosecond);

void BM_RenderFrame(benchmark::State& state)
{
    Scene& scene = *TheScene();
    scene.renderer->SetQualityLevel(static_cast<int>(state.range(0)));
    for (int k = 0; k < 30; ++k) {
        scene.Move();
        scene.world->Frame(1.0f / 60.0f);
    }
    const long long before = bench::allocations.load();
    for (auto _ : state) {
        scene.Move();
        scene.world->Frame(1.0f / 60.0f);
    }
    state.SetLabel(std::string(scene.renderer->quality().name));
    state.counters["draw_calls"] = scene.renderer->stats().drawCalls;
    state.counters["triangles"] = scene.renderer->stats().triangles;
    state.counters["shadow_casters"] = scene.renderer->stats().shadowCasters;
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RenderFrame)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
