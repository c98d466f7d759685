// The OpenGL 3.3 core back-end: every GL call of the engine is in this folder.
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/GlFunctions.h"
#include "engine/render/GlResources.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/RenderSurface.h"
#include "engine/render/TextMesh.h"
#include "engine/render/TransformMatrix.h"
#include "engine/ui/Ui.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace eng {
namespace {

// Sizes the light arrays below; the shader's u_lightPos, u_lightColor and u_lightDir arrays must
// hold at least this many entries.
constexpr int kMaxLights = 8;

// Render targets: the 3D view at the quality's scale (multisampled or not), and the final
// image at the drawable's size that the UI is drawn over and captures read.
struct Target {
    GLuint fbo = 0;
    GLuint color = 0;      // texture, or renderbuffer when multisampled
    GLuint depth = 0;      // renderbuffer
    glm::ivec2 size{0};
    int samples = 0;
    // The result of the last completeness check, kept so that a size that failed is not rebuilt
    // and logged again on the next frame.
    bool complete = false;

    // samples tells which kind of object color names, so it must still hold the value the target
    // was built with. The reset to zeros makes a second call do nothing and forces the next Ensure
    // to build.
    void Release()
    {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) {
            if (samples > 0) glDeleteRenderbuffers(1, &color);
            else glDeleteTextures(1, &color);
        }
        if (depth) glDeleteRenderbuffers(1, &depth);
        *this = {};
    }

    // Builds the target on first use and again when the size or sample count changes, else returns
    // the remembered result. withDepth is not part of that comparison, so a target has to be asked
    // for with the same value each time. Building leaves the new framebuffer bound.
    bool Ensure(glm::ivec2 wanted, int wantedSamples, bool withDepth)
    {
        if (fbo && size == wanted && samples == wantedSamples) return complete;
        Release();
        size = wanted;
        samples = wantedSamples;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        if (samples > 0) {
            glGenRenderbuffers(1, &color);
            // A multisampled image cannot be read as an ordinary 2D texture, so a renderbuffer is
            // enough; Render resolves it with a blit.
            glBindRenderbuffer(GL_RENDERBUFFER, color);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        } else {
            glGenTextures(1, &color);
            glBindTexture(GL_TEXTURE_2D, color);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            // The default minifying filter expects mipmaps and this texture has none: without this
            // line it would be incomplete and could not be sampled.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        }
        if (withDepth) {
            glGenRenderbuffers(1, &depth);
            glBindRenderbuffer(GL_RENDERBUFFER, depth);
            // Colour and depth must have the same sample count, or the framebuffer is incomplete.
            if (samples > 0) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, size.y);
            else glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        }
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (!complete) log::Error("render: a {}x{} render target ({} samples) is incomplete", size.x, size.y, samples);
        return complete;
    }
};

// A square depth texture and the framebuffer that fills it, reused until another resolution is
// asked for.
struct ShadowMap {
    GLuint fbo = 0;
    GLuint depth = 0;
    int resolution = 0;

    void Release()
    {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (depth) glDeleteTextures(1, &depth);
        *this = {};
    }

    void Ensure(int wanted)
    {
        if (resolution == wanted && fbo) return;
        Release();
        resolution = wanted;
        glGenTextures(1, &depth);
        glBindTexture(GL_TEXTURE_2D, depth);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, resolution, resolution, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Lookups return the result of comparing a reference depth with the stored one, and the
        // linear filter can blend neighbouring results into a softer edge. The shader has to read
        // this texture through a shadow sampler.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
        // There is no colour attachment, so drawing and reading colour are switched off; OpenGL
        // 3.3 would call the framebuffer incomplete otherwise.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    }
};

// A camera's target texture on the GPU, kept while its image lives. The image is held weakly so
// that a freed image whose address comes back as another one never finds this texture.
struct TextureTarget {
    std::weak_ptr<Image> image;
    // Compared first when searching, and the key that Alias gets; a match counts only while the
    // weak pointer still leads to the same image.
    const Image* address = nullptr;
    Target target;
};

// Local lights chosen for a frame, in the shader's layout.
struct LocalLights {
    int count = 0;
    // xyz is the world position, w the range.
    std::array<glm::vec4, kMaxLights> position{};
    // rgb is the colour times the intensity; w is 1 for a spot light and 0 otherwise.
    std::array<glm::vec4, kMaxLights> color{};
    // xyz is the unit forward vector, w the cosine of half the spot angle.
    std::array<glm::vec4, kMaxLights> direction{};
};

// What the cameras of one frame share. ChooseLights fills the sun and the local lights, then
// DrawShadows the shadow fields. The defaults mean a black sun and no shadows, so a world without
// them needs no special case.
struct FrameLighting {
    glm::vec3 sunDir{0.0f, -1.0f, 0.0f};
    glm::vec3 sunColor{0.0f};
    bool shadows = false;
    glm::mat4 shadowMatrix{1.0f};
    // The size of one shadow-map texel in uv units, such as 1/2048 at resolution 2048.
    float shadowTexel = 0.0f;
    float shadowDistance = 0.0f;
    LocalLights lights;
};

// Render draws a frame in stages: lights and shadow map, cameras with a target texture, screen
// cameras into scene, a copy scaled into final, then the UI. Present copies final to the window
// and Capture reads it back, so both work on the last rendered picture. The OpenGL context must be
// current on the calling thread throughout, for the destructor too.
class GlBackend final : public RenderBackend {
public:
    // The surface is held by reference and must outlive this object.
    GlBackend(RenderSurface& target, const RendererSettings& settings) : surface(target), programs(settings.shaderDir) {}
    ~GlBackend() override
    {
        scene.Release();
        resolved.Release();
        final.Release();
        shadow.Release();
        for (TextureTarget& t : textureTargets) t.target.Release();
        if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
    }

    // Reads the driver's limits and makes the objects Render relies on. It returns false when one
    // of the four named programs is not found, so the caller can stop before the first frame.
    bool Init()
    {
        const std::string device = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const bool software = device.find("llvmpipe") != std::string::npos || device.find("softpipe") != std::string::npos;
        // llvmpipe filters anisotropically by walking a texture's whole footprint: a road or
        // field seen at a grazing angle costs it seconds a frame. Software drivers filter
        // trilinearly, which looks nearly the same at the sizes they draw.
        if (!software && gl::HasExtension("GL_EXT_texture_filter_anisotropic")) textures.SetMaxAnisotropy(8.0f);
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // A core profile refuses to draw with no vertex array bound, even when the vertices need
        // no data, as in DrawSky.
        glGenVertexArrays(1, &emptyVao);
        for (std::string_view name : {std::string_view("Standard"), std::string_view("Internal/Sky"),
                                      std::string_view("Internal/Shadow"), std::string_view("Internal/Ui")}) {
            if (programs.Find(name) < 0) return false;
        }
        // Bound in DrawItems for materials without a texture, so the same shader serves both:
        // multiplying by white leaves a colour as it is.
        whiteImage = SolidWhite();
        return true;
    }

    // At least 1x1 even while the window is minimised, so callers can divide by it.
    glm::ivec2 screenSize() const override { return glm::max(surface.drawableSize(), glm::ivec2(1)); }

    void Render(Renderer& renderer, RenderStats& stats) override;
    void Present() override;
    bool Capture(Image& out) override;

private:
    static Image SolidWhite()
    {
        Image white;
        white.width = white.height = 1;
        white.rgba = {255, 255, 255, 255};
        return white;
    }

    void ChooseLights(Renderer& renderer, glm::vec3 eye, FrameLighting& lighting);
    void DrawShadows(Renderer& renderer, const Camera* view, float aspect, FrameLighting& lighting, RenderStats& stats);
    void DrawCamera(Renderer& renderer, Camera& camera, glm::ivec2 targetSize, bool flipY, const FrameLighting& lighting,
                    RenderStats& stats);
    void DrawTextureTargets(Renderer& renderer, std::span<Camera* const> cameras, const FrameLighting& lighting,
                            RenderStats& stats);
    TextureTarget* TargetFor(const std::shared_ptr<Image>& image);
    void SetFrameUniforms(const GlProgram& program, const Renderer& renderer, const Camera& camera, const glm::mat4& viewProj,
                          const FrameLighting& lighting);
    void DrawItems(std::span<const DrawItem> items, Renderer& renderer, const Camera& camera, const glm::mat4& viewProj,
                   const FrameLighting& lighting, RenderStats& stats);
    void DrawSky(const Renderer& renderer, const Camera& camera, const glm::mat4& viewProj, const FrameLighting& lighting);
    void DrawParticles(Renderer& renderer, const Camera& camera, const glm::mat4& viewProj, const FrameLighting& lighting,
                       RenderStats& stats);
    void DrawTexts(Renderer& renderer, const Camera& camera, const glm::mat4& viewProj, const FrameLighting& lighting,
                   RenderStats& stats);
    void DrawUi(Renderer& renderer, glm::ivec2 size, RenderStats& stats);

    RenderSurface& surface;
    GlPrograms programs;
    GlMeshes meshes;
    GlTextures textures;
    GlStream stream;
    FontAtlas font;
    // Holds the 3D view at the render scale. resolved gets its single-sample copy when
    // multisampling is on, and final has the drawable's size.
    Target scene;
    Target resolved;
    Target final;
    ShadowMap shadow;
    // TargetFor returns pointers into this vector, which hold only until the next entry is added
    // or erased.
    std::vector<TextureTarget> textureTargets;
    GLuint emptyVao = 0;
    Image whiteImage;
    DrawList list;
    DrawList casters;
    // Shared by particles and text, so each batch clears both vectors before filling them and
    // draws before the next one starts.
    std::vector<float> scratch;   // streamed vertices (particles, text)
    std::vector<std::uint32_t> scratchIndices;
    std::vector<std::pair<float, const Light*>> lightOrder;
    // Size of the picture in final. It stays zero until a frame has been rendered, which is how
    // Present and Capture know that there is nothing to show.
    glm::ivec2 lastFrame{0};
    // Goes up by one for each Render that is not skipped, and is handed to the Use and Evict calls
    // of meshes and textures.
    std::uint64_t frameNumber = 0;
    int maxSamples = 0;   // the driver's, or 0 once a multisampled target failed
};

// Fills in the sun and up to kMaxLights local lights, nearest first. lightOrder is a member so
// that its memory is reused; it is cleared and refilled on each call, so its pointers are not
// carried into the next frame.
void GlBackend::ChooseLights(Renderer& renderer, glm::vec3 eye, FrameLighting& lighting)
{
    if (const Light* sun = renderer.sun()) {
        lighting.sunDir = glm::normalize(sun->transform().forward());
        lighting.sunColor = sun->color * sun->intensity;
    }
    // The local lights nearest the camera (by distance to their reach).
    lightOrder.clear();
    for (const Light* l : renderer.lights()) {
        if (l->type == LightType::Directional || l->intensity <= 0.0f || l->range <= 0.0f) continue;
        // Measured to the edge of the light's reach, so a strong lamp can beat a nearer small one:
        // 30 m away with range 25 gives 5, 10 m away with range 2 gives 8. A negative value means
        // the eye is within reach.
        lightOrder.emplace_back(glm::length(l->transform().position() - eye) - l->range, l);
    }
    const auto nearest = lightOrder.begin() + std::min<std::ptrdiff_t>(kMaxLights, std::ssize(lightOrder));
    // Orders just the entries that are kept: of 20 lights the best 8 come first and the rest stay
    // unsorted.
    std::partial_sort(lightOrder.begin(), nearest, lightOrder.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    LocalLights& out = lighting.lights;
    out.count = static_cast<int>(nearest - lightOrder.begin());
    for (int k = 0; k < out.count; ++k) {
        const Light& l = *lightOrder[static_cast<std::size_t>(k)].second;
        const bool spot = l.type == LightType::Spot;
        out.position[static_cast<std::size_t>(k)] = glm::vec4(l.transform().position(), l.range);
        out.color[static_cast<std::size_t>(k)] = glm::vec4(l.color * l.intensity, spot ? 1.0f : 0.0f);
        // With the cosine a shader can test the cone by a dot product instead of an angle: a spot
        // angle of 60 degrees gives cos 30 = 0.866.
        out.direction[static_cast<std::size_t>(k)] =
            glm::vec4(glm::normalize(l.transform().forward()), std::cos(glm::radians(std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f)));
    }
}

// Renders the sun's depth map, fitted to the main camera and shared by all cameras of the frame.
// It needs sunDir from ChooseLights. The shadow fields are set at the end, so the early return
// leaves shadows off. The shadow framebuffer and viewport stay set, and later passes must bind
// their own.
void GlBackend::DrawShadows(Renderer& renderer, const Camera* view, float aspect, FrameLighting& lighting, RenderStats& stats)
{
    const QualityLevel& q = renderer.quality();
    const Light* sun = renderer.sun();
    if (!sun || !sun->shadows || q.shadowResolution <= 0 || q.shadowDistance <= 0.0f || !view) return;
    shadow.Ensure(q.shadowResolution);

    // One map over a sphere that holds the near part of the main camera's view, its centre
    // snapped to whole texels so the shadows do not shimmer as the camera moves.
    const float distance = std::min(q.shadowDistance, view->farClipPlane);
    const glm::vec3 eye = view->transform().position();
    const glm::vec3 forward = view->transform().forward();
    float radius = distance * 0.5f;
    if (!view->orthographic) {
        const float tanHalf = std::tan(glm::radians(view->VerticalFieldOfView(aspect)) * 0.5f);
        // Half the diagonal of the view's cross-section at that distance: for 100 m, 60 degrees
        // and aspect 16:9 it is 100 * 0.577 * 2.04, about 118.
        const float farHalf = distance * tanHalf * std::sqrt(1.0f + aspect * aspect);
        // The root is the distance from the middle of the view to a far corner, 128 in the same
        // case, and is cut to 96. The far corners fall outside the sphere, and the rest gets finer
        // texels.
        radius = std::sqrt(0.25f * distance * distance + farHalf * farHalf) * 0.75f;
        radius = std::max(radius, distance * 0.5f);
    }
    glm::vec3 centre = eye + forward * (distance * 0.5f);
    const glm::vec3 dir = lighting.sunDir;
    // lookAt needs an up vector that is not parallel to the direction; with y up, a sun straight
    // overhead would give a broken matrix.
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // Based at the world origin and not at the centre, so the texel grid stays put while the
    // camera moves.
    glm::mat4 lightView = glm::lookAtLH(glm::vec3(0.0f), dir, up);
    const float texel = 2.0f * radius / static_cast<float>(q.shadowResolution);
    glm::vec3 lc = glm::vec3(lightView * glm::vec4(centre, 1.0f));
    // With radius 102.4 and 2048 texels a texel is 0.1 m, so x 3.27 becomes 3.2. z is left alone,
    // since moving along the light does not shift the grid.
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    centre = glm::vec3(glm::inverse(lightView) * glm::vec4(lc, 1.0f));
    const float depthRange = radius * 2.0f + 150.0f;   // casters behind the sphere (trees, hills) still count
    // The eye stands 150 m in front of the sphere, so casters up to about that far towards the sun
    // are still inside the volume.
    lightView = glm::lookAtLH(centre - dir * (radius + 150.0f), centre, up);
    const glm::mat4 lightProj = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.1f, depthRange + 150.0f);
    const glm::mat4 lightViewProj = lightProj * lightView;

    casters.BuildCasters(lightViewProj, renderer.meshRenderers());
    stats.shadowCasters = casters.visibleRenderers();

    glBindFramebuffer(GL_FRAMEBUFFER, shadow.fbo);
    glViewport(0, 0, shadow.resolution, shadow.resolution);
    // A scissor left on would limit both the clear and the drawing to its rectangle.
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);   // thin and open meshes cast too
    glEnable(GL_POLYGON_OFFSET_FILL);   // depth pushed back by the slope: no acne on lit faces
    glPolygonOffset(2.0f, 4.0f);
    const GlProgram& program = programs.Get(programs.Find("Internal/Shadow"));
    glUseProgram(program.id);
    glUniformMatrix4fv(program.Uniform("u_viewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj));
    const GLint model = program.Uniform("u_model");
    for (const DrawItem& item : casters.opaque()) {
        const GlMesh* mesh = meshes.Use(*item.mesh, frameNumber);
        if (!mesh) continue;
        glBindVertexArray(mesh->vao);
        glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(item.model));
        // The last argument is a byte offset into the bound index buffer: first index 300 gives
        // 1200.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(item.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(item.firstIndex) * sizeof(std::uint32_t)));
        ++stats.drawCalls;
    }

    glDisable(GL_POLYGON_OFFSET_FILL);
    // Clip space to shadow-map uv and depth is done in the shader (x 0.5 + 0.5).
    lighting.shadows = true;
    lighting.shadowMatrix = lightViewProj;
    lighting.shadowTexel = 1.0f / static_cast<float>(shadow.resolution);
    lighting.shadowDistance = distance;
}

// Sends what stays the same for one camera and program. glUniform acts on the program in use, so p
// must be current; uniforms belong to a program, so this is repeated after each switch.
void GlBackend::SetFrameUniforms(const GlProgram& p, const Renderer& renderer, const Camera& camera,
                                 const glm::mat4& viewProj, const FrameLighting& lighting)
{
    const RenderEnvironment& env = renderer.environment();
    glUniformMatrix4fv(p.Uniform("u_viewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(p.Uniform("u_cameraPos"), 1, glm::value_ptr(camera.transform().position()));
    glUniform3fv(p.Uniform("u_sunDir"), 1, glm::value_ptr(lighting.sunDir));
    glUniform3fv(p.Uniform("u_sunColor"), 1, glm::value_ptr(lighting.sunColor));
    glUniform3fv(p.Uniform("u_ambientSky"), 1, glm::value_ptr(env.ambientSky));
    glUniform3fv(p.Uniform("u_ambientGround"), 1, glm::value_ptr(env.ambientGround));
    // Fog fades into the horizon colour, so distant objects merge with the sky behind them.
    glUniform3fv(p.Uniform("u_fogColor"), 1, glm::value_ptr(env.skyHorizon));
    const float drawDistance = renderer.quality().drawDistance;
    // Fog always ends before the draw distance, so nothing pops in out of a clear sky.
    const float fogEnd = drawDistance > 0.0f ? std::min(env.fogEnd, drawDistance * 0.95f) : env.fogEnd;
    // The start is held to at most half the end. With draw distance 200, fog end 500 and fog start
    // 120, the fog runs from 95 to 190. The third number switches it on or off.
    glUniform3f(p.Uniform("u_fog"), std::min(env.fogStart, fogEnd * 0.5f), fogEnd, env.fog && camera.fog ? 1.0f : 0.0f);
    glUniform3f(p.Uniform("u_shadow"), lighting.shadows ? 1.0f : 0.0f, lighting.shadowTexel, lighting.shadowDistance);
    glUniformMatrix4fv(p.Uniform("u_shadowMatrix"), 1, GL_FALSE, glm::value_ptr(lighting.shadowMatrix));
    // These are texture units, not texture names: DrawItems binds the material's texture to unit
    // 0, DrawCamera the shadow map to unit 1.
    glUniform1i(p.Uniform("u_mainTex"), 0);
    glUniform1i(p.Uniform("u_shadowMap"), 1);
    const LocalLights& l = lighting.lights;
    glUniform1i(p.Uniform("u_lightCount"), l.count);
    // Without lights the arrays keep older values, so the shader has to go by u_lightCount.
    if (l.count > 0) {
        glUniform4fv(p.Uniform("u_lightPos[0]"), l.count, glm::value_ptr(l.position[0]));
        glUniform4fv(p.Uniform("u_lightColor[0]"), l.count, glm::value_ptr(l.color[0]));
        glUniform4fv(p.Uniform("u_lightDir[0]"), l.count, glm::value_ptr(l.direction[0]));
    }
}

// Fills the viewport with the sky before the camera's objects are drawn. It leaves depth testing
// and depth writing off, so DrawCamera has to switch both on again before the opaque items.
void GlBackend::DrawSky(const Renderer& renderer, const Camera& camera, const glm::mat4& viewProj, const FrameLighting& lighting)
{
    const RenderEnvironment& env = renderer.environment();
    const GlProgram& p = programs.Get(programs.Find("Internal/Sky"));
    glUseProgram(p.id);
    SetFrameUniforms(p, renderer, camera, viewProj, lighting);
    // The sky is at infinity: only the rotation of the view matters.
    const glm::mat4 inverse = glm::inverse(viewProj);
    glUniformMatrix4fv(p.Uniform("u_invViewProj"), 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3fv(p.Uniform("u_skyTop"), 1, glm::value_ptr(env.skyTop));
    glUniform3fv(p.Uniform("u_skyHorizon"), 1, glm::value_ptr(env.skyHorizon));
    glUniform3fv(p.Uniform("u_skyGround"), 1, glm::value_ptr(env.groundColor));
    glUniform1f(p.Uniform("u_sunDisc"), env.sunDiscSize);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glBindVertexArray(emptyVao);
    // Three vertices without any attributes: the shader has to place them from their index.
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Draws the items in the given order and changes program and material state only where an item
// differs from the one before, which is what the sorting in DrawList pays for. Blending, depth
// state, winding and the shadow map must be set by the caller.
void GlBackend::DrawItems(std::span<const DrawItem> items, Renderer& renderer, const Camera& camera, const glm::mat4& viewProj,
                          const FrameLighting& lighting, RenderStats& stats)
{
    int currentShader = -1;
    const Material* currentMaterial = nullptr;
    const GlProgram* p = nullptr;
    // The cull state on entry is not known, so the first material sets it whichever way it wants.
    bool cullSet = false, cullOn = false;
    for (const DrawItem& item : items) {
        const GlMesh* mesh = meshes.Use(*item.mesh, frameNumber);
        if (!mesh) continue;
        if (item.shader != currentShader) {
            currentShader = item.shader;
            p = &programs.Get(item.shader);
            glUseProgram(p->id);
            SetFrameUniforms(*p, renderer, camera, viewProj, lighting);
            // The new program has not been given this material's uniforms, so they are sent again
            // even when the next item has the same material.
            currentMaterial = nullptr;
        }
        const Material& m = *item.material;
        if (&m != currentMaterial) {
            currentMaterial = &m;
            glUniform4fv(p->Uniform("u_color"), 1, glm::value_ptr(m.color));
            glUniform4f(p->Uniform("u_texTransform"), m.textureScale.x, m.textureScale.y, m.textureOffset.x, m.textureOffset.y);
            glUniform1f(p->Uniform("u_smoothness"), m.smoothness);
            glUniform3fv(p->Uniform("u_emission"), 1, glm::value_ptr(m.emission));
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, textures.Use(m.mainTexture ? m.mainTexture.get() : &whiteImage, true, frameNumber));
            const bool wantCull = !m.doubleSided;
            if (!cullSet || wantCull != cullOn) {
                if (wantCull) glEnable(GL_CULL_FACE);
                else glDisable(GL_CULL_FACE);
                cullSet = true;
                cullOn = wantCull;
            }
        }
        glUniform1f(p->Uniform("u_receiveShadows"), item.renderer->receiveShadows ? 1.0f : 0.0f);
        glUniformMatrix4fv(p->Uniform("u_model"), 1, GL_FALSE, glm::value_ptr(item.model));
        // Normals need the inverse transpose to stay perpendicular under uneven scaling: a model
        // stretched by 2 along x multiplies a normal's x by 0.5.
        const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(item.model));
        glUniformMatrix3fv(p->Uniform("u_normalMatrix"), 1, GL_FALSE, glm::value_ptr(normalMatrix));
        glBindVertexArray(mesh->vao);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(item.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(item.firstIndex) * sizeof(std::uint32_t)));
        ++stats.drawCalls;
        stats.triangles += static_cast<int>(item.indexCount / 3);
    }
}

// Draws one camera into the bound framebuffer, whose size must be targetSize: clear, opaque items,
// then transparent items, particles and texts, which blend over what is there. On return depth
// writing is on, blending and culling are off and clockwise faces are front again, but the scissor
// test is still on for the caller to turn off.
void GlBackend::DrawCamera(Renderer& renderer, Camera& camera, glm::ivec2 targetSize, bool flipY, const FrameLighting& lighting,
                           RenderStats& stats)
{
    const PixelRect r = camera.pixelRect(targetSize);
    glViewport(r.x, r.y, r.width, r.height);
    // glClear ignores the viewport but obeys the scissor; without it, a small viewport's clear
    // would wipe the whole target.
    glScissor(r.x, r.y, r.width, r.height);
    glEnable(GL_SCISSOR_TEST);
    const float aspect = static_cast<float>(r.width) / static_cast<float>(r.height);
    // A texture the UI shows has its first row at the top, as images do: drawn upside down, it
    // shows the right way up, and the mirrored triangles turn the other way round.
    const glm::mat4 flip = flipY ? glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, -1, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, 0, 0, 1))
                                 : glm::mat4(1.0f);
    const glm::mat4 viewProj = flip * camera.projectionMatrix(aspect) * camera.viewMatrix();
    // A depth clear has no effect while depth writing is off.
    glDepthMask(GL_TRUE);
    switch (camera.clearFlags) {
    case CameraClear::Sky:
        // Colour is not cleared here, as the sky is drawn over the viewport next.
        glClear(GL_DEPTH_BUFFER_BIT);
        DrawSky(renderer, camera, viewProj, lighting);
        break;
    case CameraClear::SolidColor:
        glClearColor(camera.backgroundColor.r, camera.backgroundColor.g, camera.backgroundColor.b, camera.backgroundColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    case CameraClear::DepthOnly: glClear(GL_DEPTH_BUFFER_BIT); break;
    }

    list.Build(camera, aspect, renderer.meshRenderers(), renderer.quality().drawDistance,
               [this](const Material& m) { return programs.FindOrStandard(m.shader); });
    stats.visibleRenderers += list.visibleRenderers();

    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow.depth);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glFrontFace(flipY ? GL_CCW : GL_CW);
    DrawItems(list.opaque(), renderer, camera, viewProj, lighting, stats);

    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: alpha 0.5 over an empty texture stays
    // 0.5, where the colour factors would give 0.25. This matters for a target texture that the UI
    // blends later.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces still test against the opaque depth but do not write their own, or a near
    // one could hide blended things drawn after it.
    glDepthMask(GL_FALSE);
    DrawItems(list.transparent(), renderer, camera, viewProj, lighting, stats);
    // Particles and texts are to show from either side, and DrawItems may have left culling on.
    glDisable(GL_CULL_FACE);
    DrawParticles(renderer, camera, viewProj, lighting, stats);
    DrawTexts(renderer, camera, viewProj, lighting, stats);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CW);
}

// Finds the entry kept for an image or adds one with no GPU objects yet; Ensure builds those
// afterwards.
TextureTarget* GlBackend::TargetFor(const std::shared_ptr<Image>& image)
{
    for (TextureTarget& t : textureTargets) {
        if (t.address == image.get() && t.image.lock() == image) return &t;
    }
    TextureTarget& made = textureTargets.emplace_back();
    made.image = image;
    made.address = image.get();
    return &made;
}

// Draws the cameras that have a target texture, then makes textures hand out the results under the
// images' addresses. It changes the bound framebuffer and the viewport, so Render binds scene only
// afterwards.
void GlBackend::DrawTextureTargets(Renderer& renderer, std::span<Camera* const> cameras, const FrameLighting& lighting,
                                   RenderStats& stats)
{
    // Targets whose image is gone are freed; the others stay aliased, so a UI image keeps
    // showing the last picture while its camera is off.
    textures.ClearAliases();
    std::erase_if(textureTargets, [](TextureTarget& t) {
        if (!t.image.expired()) return false;
        t.target.Release();
        return true;
    });
    for (Camera* camera : cameras) {
        const std::shared_ptr<Image>& image = camera->targetTexture;
        if (!image || image->empty()) continue;
        TextureTarget& t = *TargetFor(image);
        // Worked out before Ensure, which makes the sizes match and so would hide that the texture
        // is new.
        const bool fresh = t.target.fbo == 0 || t.target.size != glm::ivec2(image->width, image->height);
        // Zero samples makes the colour a texture that can be sampled directly, with no resolve.
        if (!t.target.Ensure({image->width, image->height}, 0, true)) continue;
        glBindFramebuffer(GL_FRAMEBUFFER, t.target.fbo);
        if (fresh) {
            // Transparent until the camera's own clear: nothing shows before its first picture.
            glDisable(GL_SCISSOR_TEST);
            glViewport(0, 0, image->width, image->height);
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        DrawCamera(renderer, *camera, t.target.size, true, lighting, stats);
        ++stats.cameras;
    }
    // Set after the loop, when no camera draws into these textures any more; Ensure may also have
    // given a target a new colour texture.
    for (const TextureTarget& t : textureTargets) textures.Alias(t.address, t.target.color);
    glDisable(GL_SCISSOR_TEST);
}

// Draws each visible system as one batch of quads facing the camera, built on the CPU from its
// right and up vectors. Particles keep their stored order and are not sorted by distance.
void GlBackend::DrawParticles(Renderer& renderer, const Camera& camera, const glm::mat4& viewProj, const FrameLighting& lighting,
                              RenderStats& stats)
{
    const glm::vec3 right = camera.transform().right();
    const glm::vec3 up = camera.transform().up();
    const GlProgram& p = programs.Get(programs.Find("Internal/Particles"));
    bool bound = false;
    for (const ParticleSystem* system : renderer.particleSystems()) {
        if (!camera.Sees(system->object().layer()) || system->particles().empty()) continue;
        const ParticleSettings& s = system->settings;
        scratch.clear();
        scratchIndices.clear();
        for (const ParticleSystem::Particle& particle : system->particles()) {
            // The share of life used up, from 0 to 1; the floor keeps a zero lifetime from
            // dividing by zero. At age 1 of 4, a size going from 1 to 3 is 1.5, so half is 0.75.
            const float t = std::clamp(particle.age / std::max(particle.lifetime, 1e-4f), 0.0f, 1.0f);
            const float half = 0.5f * (s.startSize + (s.endSize - s.startSize) * t);
            const glm::vec4 c = s.startColor + (s.endColor - s.startColor) * t;
            // Nine floats a vertex: position 3, uv 2 and colour 4, the same layout that
            // stream.Draw is given below.
            const auto base = static_cast<std::uint32_t>(scratch.size() / 9);
            const glm::vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (const glm::vec2 uv : corners) {
                const glm::vec3 pos = particle.position + right * ((uv.x * 2.0f - 1.0f) * half) + up * ((uv.y * 2.0f - 1.0f) * half);
                scratch.insert(scratch.end(), {pos.x, pos.y, pos.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
            }
            scratchIndices.insert(scratchIndices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        // The program is bound at the first system that has something to draw, so a camera that
        // sees no particles sends no uniforms.
        if (!bound) {
            glUseProgram(p.id);
            SetFrameUniforms(p, renderer, camera, viewProj, lighting);
            bound = true;
        }
        glUniform1f(p.Uniform("u_lit"), s.additive ? 0.0f : 1.0f);
        if (s.additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        stream.Draw(scratch, scratchIndices, {3, 2, 4});
        ++stats.drawCalls;
        stats.particles += static_cast<int>(system->particles().size());
    }
    // DrawTexts comes next and expects normal blending, which an additive system may have changed.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Draws the visible texts, each as a batch for its shadow, if it has one, and a batch for itself.
// Layout already applies the model matrix, so vertices arrive in world space and no u_model is
// sent. Blending on, depth writing off and culling off come from DrawCamera.
void GlBackend::DrawTexts(Renderer& renderer, const Camera& camera, const glm::mat4& viewProj, const FrameLighting& lighting,
                          RenderStats& stats)
{
    if (renderer.texts().empty()) return;
    // The font is loaded here, the first time a camera is drawn while the world has a text.
    if (!font.Ready()) return;
    const GlProgram& p = programs.Get(programs.Find("Internal/Text"));
    glUseProgram(p.id);
    SetFrameUniforms(p, renderer, camera, viewProj, lighting);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textures.Use(&font.atlas(), false, frameNumber));
    for (const TextMesh* text : renderer.texts()) {
        if (text->text.empty() || !camera.Sees(text->object().layer())) continue;
        glm::mat4 model = [&] {
            const Transform& t = text->transform();
            if (!text->faceCamera) return LocalToWorld(t);
            // Turned to the camera: the text's back faces the camera's front.
            glm::mat4 m(1.0f);
            m[0] = glm::vec4(camera.transform().right() * t.lossyScale().x, 0.0f);
            m[1] = glm::vec4(camera.transform().up() * t.lossyScale().y, 0.0f);
            m[2] = glm::vec4(camera.transform().forward() * t.lossyScale().z, 0.0f);
            m[3] = glm::vec4(t.position(), 1.0f);
            return m;
        }();
        if (text->shadowColor.a > 0.0f) {
            // The shadow first: texts do not write depth, so the text itself lands on top.
            const float o = text->shadowOffset * text->characterSize;
            // The shift follows the model's own scaled axes, right and down, so it turns and grows
            // with the text: size 0.5 and shadow offset 0.1 give o = 0.05.
            const glm::mat4 below = glm::translate(glm::mat4(1.0f), glm::vec3(model[0]) * o - glm::vec3(model[1]) * o) * model;
            scratch.clear();
            scratchIndices.clear();
            font.Layout(text->text, text->characterSize, below, scratch, scratchIndices);
            if (scratchIndices.empty()) continue;
            glUniform4fv(p.Uniform("u_color"), 1, glm::value_ptr(text->shadowColor));
            stream.Draw(scratch, scratchIndices, {3, 2});
            ++stats.drawCalls;
        }
        scratch.clear();
        scratchIndices.clear();
        font.Layout(text->text, text->characterSize, model, scratch, scratchIndices);
        if (scratchIndices.empty()) continue;
        glUniform4fv(p.Uniform("u_color"), 1, glm::value_ptr(text->color));
        stream.Draw(scratch, scratchIndices, {3, 2});
        ++stats.drawCalls;
    }
}

// Draws the world's UI and then the overlay on top of it, into the framebuffer and viewport that
// Render has set. This comes after the scaling step, so the UI has full resolution even at a low
// render scale.
void GlBackend::DrawUi(Renderer& renderer, glm::ivec2 size, RenderStats& stats)
{
    const GlProgram& program = programs.Get(programs.Find("Internal/Ui"));
    if (Ui* ui = renderer.world().GetSubsystem<Ui>()) {
        const ImDrawData* data = ui->Draw(size.x, size.y);
        if (data && data->CmdListsCount > 0) DrawImGui(*data, size, program, textures, stream, whiteImage, frameNumber, stats.drawCalls);
    }
    if (const ImDrawData* data = renderer.overlay(); data && data->CmdListsCount > 0) {
        DrawImGui(*data, size, program, textures, stream, whiteImage, frameNumber, stats.drawCalls);
    }
}

// Produces one picture in final. The order matters: lights before shadows, which use the sun's
// direction, and target textures before the screen, so that materials and the UI show this frame's
// pictures.
void GlBackend::Render(Renderer& renderer, RenderStats& stats)
{
    const glm::ivec2 drawable = surface.drawableSize();
    if (drawable.x <= 0 || drawable.y <= 0) return;   // minimised: nothing to see
    ++frameNumber;
    const QualityLevel& q = renderer.quality();
    // 1920x1080 at scale 0.5 is drawn at 960x540; a tiny window still gets one pixel.
    const glm::ivec2 sceneSize = glm::max(glm::ivec2(glm::round(glm::vec2(drawable) * q.renderScale)), glm::ivec2(1));
    int samples = std::min(renderer.msaa(), maxSamples);
    if (!scene.Ensure(sceneSize, samples, true)) {
        if (samples == 0) return;
        log::Warning("render: no multisampling from now on");
        // The member is zeroed too, so later frames do not try multisampling again and the warning
        // is logged once.
        maxSamples = samples = 0;
        if (!scene.Ensure(sceneSize, samples, true)) return;
    }
    if (samples > 0 && !resolved.Ensure(sceneSize, 0, false)) return;
    if (!final.Ensure(drawable, 0, false)) return;

    std::span<Camera* const> cameras = renderer.camerasInOrder();
    Camera* view = renderer.mainCamera();
    FrameLighting lighting;
    // Without a main camera the lights are chosen around the world origin and no shadow map is
    // drawn.
    ChooseLights(renderer, view ? view->transform().position() : glm::vec3(0.0f), lighting);
    if (view) DrawShadows(renderer, view, view->aspect(sceneSize), lighting, stats);
    DrawTextureTargets(renderer, cameras, lighting, stats);

    glBindFramebuffer(GL_FRAMEBUFFER, scene.fbo);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, scene.size.x, scene.size.y);
    const glm::vec3 horizon = renderer.environment().skyHorizon;
    // A clear bypasses the shaders, so the linear colour is brought to display values here: 0.5
    // becomes about 0.73. It shows where no camera's viewport reaches.
    glClearColor(std::pow(horizon.r, 1.0f / 2.2f), std::pow(horizon.g, 1.0f / 2.2f), std::pow(horizon.b, 1.0f / 2.2f), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (Camera* camera : cameras) {
        if (camera->targetTexture) continue;   // drawn into its texture above
        DrawCamera(renderer, *camera, scene.size, false, lighting, stats);
        ++stats.cameras;
    }
    // Blits obey the scissor too, and the last camera left its own rectangle active.
    glDisable(GL_SCISSOR_TEST);

    // Multisamples resolve at the view's own size, then the view scales to the window's.
    GLuint source = scene.fbo;
    if (samples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scene.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved.fbo);
        // A multisample resolve may not change the size in OpenGL 3.3, hence the equal rectangles
        // here and a second blit for the scaling.
        glBlitFramebuffer(0, 0, sceneSize.x, sceneSize.y, 0, 0, sceneSize.x, sceneSize.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = resolved.fbo;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, final.fbo);
    glBlitFramebuffer(0, 0, sceneSize.x, sceneSize.y, 0, 0, drawable.x, drawable.y, GL_COLOR_BUFFER_BIT,
                      sceneSize == drawable ? GL_NEAREST : GL_LINEAR);

    glBindFramebuffer(GL_FRAMEBUFFER, final.fbo);
    glViewport(0, 0, drawable.x, drawable.y);
    DrawUi(renderer, drawable, stats);
    glBindVertexArray(0);
    lastFrame = drawable;
    // Eviction comes last, when the meshes and textures this frame needed have been through Use
    // with the current frameNumber.
    meshes.Evict(frameNumber);
    textures.Evict(frameNumber);
}

// Copies the last picture to the window, scaled if the window has changed size since Render.
// Before the first picture it returns without swapping.
void GlBackend::Present()
{
    if (lastFrame.x <= 0 || final.fbo == 0) return;
    const glm::ivec2 drawable = surface.drawableSize();
    // While minimised there is nowhere to copy to, but the buffers are still swapped.
    if (drawable.x > 0 && drawable.y > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, final.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, lastFrame.x, lastFrame.y, 0, 0, drawable.x, drawable.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    surface.SwapBuffers();
}

// Reads back final, so the UI is included and the size is that of the last rendered frame, not of
// the window now. Before the first frame it returns false and leaves out unchanged.
bool GlBackend::Capture(Image& out)
{
    if (lastFrame.x <= 0 || final.fbo == 0) return false;
    out.width = lastFrame.x;
    out.height = lastFrame.y;
    const std::size_t row = static_cast<std::size_t>(out.width) * 4;
    out.rgba.resize(row * static_cast<std::size_t>(out.height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, final.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    // GL reads bottom row first; images run from the top.
    for (int y = 0; y < out.height / 2; ++y) {
        // Row y trades places with its mirror row: of 5 rows, 0 swaps with 4 and 1 with 3, while
        // the middle one stays.
        std::swap_ranges(out.rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)),
                         out.rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y + 1)),
                         out.rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(out.height - 1 - y)));
    }
    ++out.version;
    return true;
}

} // namespace

// Needs a current context whose functions are already loaded. Returns null after logging the
// reason when the version is too old or Init fails.
std::unique_ptr<RenderBackend> MakeGlBackend(RenderSurface& surface, const RendererSettings& settings)
{
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // The version as one number: 4.1 gives 41 and passes, 3.2 gives 32 and is refused.
    if (major * 10 + minor < 33) {
        log::Error("render: OpenGL {}.{} is too old; the game needs OpenGL 3.3", major, minor);
        return nullptr;
    }
    auto backend = std::make_unique<GlBackend>(surface, settings);
    // On failure the return destroys backend, whose destructor frees the vertex array Init has
    // made.
    if (!backend->Init()) {
        log::Error("render: the shaders in {} could not be built", settings.shaderDir.string());
        return nullptr;
    }
    log::Info("render: OpenGL {}.{} on {}", major, minor, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return backend;
}

} // namespace eng
