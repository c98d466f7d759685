/*
 * Decides what a view draws. Build takes the renderers a camera can see, splits their sub-meshes
 * into opaque and transparent items and sorts both; BuildCasters gathers the opaque items inside a
 * light's volume. Both test world boxes against a Frustum taken from the combined matrix, and both
 * start by clearing the vectors, so a list holds the result of its last call. Items keep plain
 * pointers to renderers, meshes and materials, which must outlive their use.
 */
#include "engine/render/DrawList.h"

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TransformMatrix.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace eng {

Frustum Frustum::FromMatrix(const glm::mat4& m)
{
    // Gribb and Hartmann: each plane is the fourth row plus or minus another.
    Frustum f;
    // glm indexes the column first, so a row is gathered across the four columns.
    const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    // A point is inside when -w <= x <= w, so w + x >= 0 is the left plane and w - x >= 0 the
    // right. The near plane, r3 + r2, relies on depth starting at -1.
    f.planes[0] = r3 + r0;
    f.planes[1] = r3 - r0;
    f.planes[2] = r3 + r1;
    f.planes[3] = r3 - r1;
    f.planes[4] = r3 + r2;
    f.planes[5] = r3 - r2;
    for (glm::vec4& p : f.planes) {
        const float length = glm::length(glm::vec3(p));
        if (length > 0.0f) p /= length;
    }
    return f;
}

bool Frustum::Intersects(const Bounds& box) const
{
    const glm::vec3 c = box.center();
    const glm::vec3 e = box.extents();
    for (const glm::vec4& p : planes) {
        const glm::vec3 n(p);
        // The box's half-size along the plane's normal. With normal (1, 0, 0), w 5 and half-size
        // 1, a centre at x = -7 gives -2 < -1 and is out, while -5.5 gives -0.5 and stays. A box
        // just outside a corner of the volume may still pass, which costs a draw but loses
        // nothing.
        const float reach = glm::dot(glm::abs(n), e);
        if (glm::dot(n, c) + p.w < -reach) return false;
    }
    return true;
}

namespace {

// Whether a renderer can be drawn at all this frame, and its world box and matrix.
bool Drawable(const MeshRenderer& r, Bounds& box, glm::mat4& model)
{
    if (!r.mesh || r.mesh->data().indices.empty() || !r.object().activeInHierarchy()) return false;
    model = LocalToWorld(r.transform());
    box = TransformBounds(r.mesh->bounds(), model);
    return true;
}

float DistanceToBox(glm::vec3 point, const Bounds& box)
{
    // Zero inside the box. Measuring to the nearest point keeps a large mesh whose centre is far
    // away but whose edge is close.
    const glm::vec3 outside = glm::max(glm::max(box.min - point, point - box.max), glm::vec3(0.0f));
    return glm::length(outside);
}

} // namespace

void DrawList::Build(const Camera& camera, float aspect, std::span<MeshRenderer* const> renderers, float drawDistance,
                     const std::function<int(const Material&)>& shaderOf)
{
    opaqueItems.clear();
    transparentItems.clear();
    visible = 0;
    const glm::mat4 view = camera.viewMatrix();
    const Frustum frustum = Frustum::FromMatrix(camera.projectionMatrix(aspect) * view);
    const glm::vec3 eye = camera.transform().position();
    const glm::vec3 forward = camera.transform().forward();
    for (const MeshRenderer* r : renderers) {
        if (!camera.Sees(r->object().layer())) continue;
        Bounds box;
        glm::mat4 model;
        if (!Drawable(*r, box, model) || !frustum.Intersects(box)) continue;
        if (drawDistance > 0.0f && DistanceToBox(eye, box) > drawDistance) continue;
        ++visible;
        const float distance = glm::dot(box.center() - eye, forward);
        const auto& slots = r->sharedMaterials();
        const std::size_t subMeshes = r->mesh->subMeshCount();
        for (std::size_t k = 0; k < subMeshes; ++k) {
            // Sub-meshes beyond the last slot reuse it: with two slots, sub-mesh 2 takes slots[1].
            // A null slot skips its sub-mesh.
            const Material* material = k < slots.size() ? slots[k].get() : (slots.empty() ? nullptr : slots.back().get());
            if (!material) continue;
            const MeshData::SubMesh range = r->mesh->subMesh(k);
            if (range.indexCount == 0) continue;
            DrawItem item{r, r->mesh.get(), material, range.firstIndex, range.indexCount, shaderOf(*material), distance, model};
            (material->transparent() ? transparentItems : opaqueItems).push_back(item);
        }
    }
    // A shader switch makes DrawItems resend all frame uniforms, so shader is the first key and
    // material the second; nearer items first lets the depth test reject hidden pixels.
    std::sort(opaqueItems.begin(), opaqueItems.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.shader != b.shader) return a.shader < b.shader;
        if (a.material != b.material) return a.material->sortKey() < b.material->sortKey();
        return a.distance < b.distance;
    });
    std::sort(transparentItems.begin(), transparentItems.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
}

void DrawList::BuildCasters(const glm::mat4& lightViewProjection, std::span<MeshRenderer* const> renderers)
{
    opaqueItems.clear();
    transparentItems.clear();
    visible = 0;
    const Frustum frustum = Frustum::FromMatrix(lightViewProjection);
    for (const MeshRenderer* r : renderers) {
        // Layers and draw distance play no part here: an object the camera does not see may still
        // throw a shadow into its view.
        if (!r->castShadows) continue;
        Bounds box;
        glm::mat4 model;
        if (!Drawable(*r, box, model) || !frustum.Intersects(box)) continue;
        ++visible;
        const auto& slots = r->sharedMaterials();
        const std::size_t subMeshes = r->mesh->subMeshCount();
        for (std::size_t k = 0; k < subMeshes; ++k) {
            const Material* material = k < slots.size() ? slots[k].get() : (slots.empty() ? nullptr : slots.back().get());
            if (!material || material->transparent()) continue;
            const MeshData::SubMesh range = r->mesh->subMesh(k);
            if (range.indexCount == 0) continue;
            opaqueItems.push_back({r, r->mesh.get(), material, range.firstIndex, range.indexCount, 0, 0.0f, model});
        }
    }
    // The depth pass runs one program and reads no material, so items are grouped by mesh alone.
    std::sort(opaqueItems.begin(), opaqueItems.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.mesh < b.mesh; });
}

} // namespace eng
