#pragma once
#include "engine/core/Image.h"
#include "engine/core/World.h"
#include "engine/render/QualityLevels.h"

#include <cstddef>
#include <filesystem>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <span>
#include <vector>

struct ImDrawData;

namespace eng {

class Camera;
class Light;
class MeshRenderer;
class ParticleSystem;
class RenderBackend;
class RenderSurface;
class TextMesh;

/// The sky and the air: a gradient from the horizon up, the ground colour below it, a sun disc
/// where the sun is, fog that fades distant things into the horizon colour, and the ambient
/// light from sky and ground. Colours are linear.
struct RenderEnvironment {
    glm::vec3 skyTop{0.20f, 0.42f, 0.82f};
    glm::vec3 skyHorizon{0.62f, 0.76f, 0.90f};
    glm::vec3 groundColor{0.30f, 0.32f, 0.26f};
    glm::vec3 ambientSky{0.34f, 0.40f, 0.50f};
    glm::vec3 ambientGround{0.18f, 0.17f, 0.14f};
    float sunDiscSize = 1.0f;     // 1 = the default disc; 0 = none
    bool fog = true;              // the fog colour is the horizon's
    float fogStart = 80.0f;       // metres: clear up to here
    float fogEnd = 900.0f;        // fully fogged from here
};

/// What the last frame drew.
struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    int visibleRenderers = 0;
    int shadowCasters = 0;
    int cameras = 0;
    int particles = 0;
};

/// Where the renderer finds its shaders and how it starts.
struct RendererSettings {
    std::filesystem::path shaderDir;          // assets/shaders
    RenderSurface* surface = nullptr;         // null: the null back-end (headless)
    glm::ivec2 headlessSize{1280, 720};       // the screen size cameras assume headless
    int qualityLevel = kDefaultQualityLevel;
};

/// The rendering service. Scene components (MeshRenderer, Camera, Light, ParticleSystem,
/// TextMesh) register with it while active; each frame it draws every enabled camera, lowest
/// depth first, into its viewport, then the UI (the Ui service's draw lists) over the whole
/// screen, and shows the frame at Present.
///
/// The back-end is chosen when the service is made: OpenGL 3.3 when given a surface, else the
/// null back-end, which draws nothing and costs nothing, so headless runs keep every scene and
/// component unchanged.
class Renderer final : public Subsystem {
public:
    explicit Renderer(World& world, RendererSettings settings = {});
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Whether this is the null back-end.
    bool headless() const { return nullBackend; }
    /// The screen's size in pixels (the window's drawable, or the headless size); at least 1x1.
    glm::ivec2 screenSize() const;

    RenderEnvironment& environment() { return env; }
    const RenderEnvironment& environment() const { return env; }

    /// Applies a quality level (clamped to the list). Without `applyExpensiveChanges` the
    /// level's anti-aliasing waits for the next expensive change, as a live settings slider would.
    void SetQualityLevel(int level, bool applyExpensiveChanges = true);
    int qualityLevel() const { return level; }
    const QualityLevel& quality() const;
    /// The multisampling in use (may lag the level, see SetQualityLevel).
    int msaa() const { return samples; }

    const RenderStats& stats() const { return frameStats; }

    /// Of the enabled cameras that draw to the screen (no target texture): the one tagged
    /// "MainCamera", else the one of the lowest depth.
    Camera* mainCamera() const;
    /// The sun: the first enabled directional light.
    Light* sun() const;

    /// The last frame drawn, rows from the top. False (and `out` untouched) headless or before
    /// the first frame.
    bool Capture(Image& out);

    /// Frames before this game time (Time::time) are not drawn or shown: an offscreen run that
    /// keeps only pictures taken later skips the frames nobody sees. The world still steps them.
    void DrawFrom(double gameTime) { drawFrom = gameTime; }

    /// Dear ImGui draw lists drawn over the UI every frame until replaced (null: none); the
    /// data must stay valid while it is set. Debug read-outs and tests use it.
    void SetOverlay(const ImDrawData* drawData) { overlayData = drawData; }
    const ImDrawData* overlay() const { return overlayData; }

    // Subsystem
    void Render() override;
    void Present() override;

    // Registration by the components, while they are active and enabled.
    void Register(MeshRenderer& renderer);
    void Unregister(MeshRenderer& renderer);
    void Register(Camera& camera);
    void Unregister(Camera& camera);
    void Register(Light& light);
    void Unregister(Light& light);
    void Register(ParticleSystem& system);
    void Unregister(ParticleSystem& system);
    void Register(TextMesh& text);
    void Unregister(TextMesh& text);

    std::span<MeshRenderer* const> meshRenderers() const { return renderers; }
    std::span<Camera* const> cameras() const { return cameraList; }
    std::span<Light* const> lights() const { return lightList; }
    std::span<ParticleSystem* const> particleSystems() const { return particleList; }
    std::span<TextMesh* const> texts() const { return textList; }

    /// The cameras that draw this frame, lowest depth first (shared by the back-ends).
    std::span<Camera* const> camerasInOrder();
    World& world() { return home; }

private:
    template <typename T>
    static void Add(std::vector<T*>& list, T& item, Renderer* self);
    template <typename T>
    static void Remove(std::vector<T*>& list, T& item);

    World& home;
    RendererSettings settings;
    RenderEnvironment env;
    RenderStats frameStats;
    int level = kDefaultQualityLevel;
    int samples = 0;
    bool nullBackend = true;
    double drawFrom = 0.0;
    bool drawn = false;   // this frame
    std::vector<MeshRenderer*> renderers;
    std::vector<Camera*> cameraList;
    std::vector<Light*> lightList;
    std::vector<ParticleSystem*> particleList;
    std::vector<TextMesh*> textList;
    std::vector<Camera*> ordered;
    const ImDrawData* overlayData = nullptr;
    std::unique_ptr<RenderBackend> backend;
    friend class RenderBackend;
    friend class GlBackend;
};

} // namespace eng
