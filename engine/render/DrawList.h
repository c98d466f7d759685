#pragma once
#include "engine/math/Bounds.h"

#include <cstdint>
#include <functional>
#include <glm/mat4x4.hpp>
#include <span>
#include <vector>

namespace eng {

class Camera;
class Mesh;
class MeshRenderer;
struct Material;

/// One sub-mesh to draw with one material.
struct DrawItem {
    const MeshRenderer* renderer = nullptr;
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    int shader = 0;            // the back-end's index of the material's shader
    float distance = 0.0f;     // camera to the renderer's bounds centre, along the view
    glm::mat4 model{1.0f};
};

/// The six planes of a view volume, normals pointing in.
struct Frustum {
    glm::vec4 planes[6];
    /// From a combined projection × view matrix (OpenGL clip space).
    static Frustum FromMatrix(const glm::mat4& viewProjection);
    bool Intersects(const Bounds& box) const;
};

/// What one camera draws this frame: the renderers it sees (by layer, inside its view volume,
/// within the draw distance), opaque ones sorted front to back by shader and material, then
/// transparent ones back to front. Built into vectors that keep their memory across frames.
class DrawList {
public:
    /// Gathers and sorts. `shaderOf` gives the back-end's index for a material's shader.
    void Build(const Camera& camera, float aspect, std::span<MeshRenderer* const> renderers, float drawDistance,
               const std::function<int(const Material&)>& shaderOf);
    /// The shadow casters inside a light's view volume (any order that groups materials).
    void BuildCasters(const glm::mat4& lightViewProjection, std::span<MeshRenderer* const> renderers);

    std::span<const DrawItem> opaque() const { return opaqueItems; }
    std::span<const DrawItem> transparent() const { return transparentItems; }
    /// Renderers seen (each counted once, however many sub-meshes it has).
    int visibleRenderers() const { return visible; }

private:
    std::vector<DrawItem> opaqueItems;
    std::vector<DrawItem> transparentItems;
    int visible = 0;
};

} // namespace eng
