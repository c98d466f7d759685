/*
 * Holds a renderer's mesh and material slots, and registers it with the world's Renderer on
 * enable. Each slot has an owned flag: setting shared materials clears the flags, and asking for a
 * slot's own material copies it once and sets the flag. The rest works out world boxes, for one
 * renderer or for a whole object tree.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "engine/render/TransformMatrix.h"

namespace eng {

MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Component(other), mesh(other.mesh), castShadows(other.castShadows), receiveShadows(other.receiveShadows),
      slots(other.slots), owned(other.slots.size(), false)
{
    // A copy shares the source's materials, its own ones too, until it asks for its own.
}

MeshRenderer::~MeshRenderer()
{
    if (registeredWith) registeredWith->Unregister(*this);
}

void MeshRenderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials)
{
    slots = std::move(materials);
    // owned must stay as long as slots, since material() indexes both with the same number.
    owned.assign(slots.size(), false);
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material)
{
    if (slots.empty()) slots.resize(1);
    for (auto& s : slots) s = material;
    owned.assign(slots.size(), false);
}

Material& MeshRenderer::material(std::size_t index)
{
    if (index >= slots.size()) {
        slots.resize(index + 1);
        owned.resize(index + 1, false);
    }
    if (!owned[index]) {
        // Only this slot's pointer is replaced, so other holders of the shared material see no
        // later edits made here.
        slots[index] = slots[index] ? std::make_shared<Material>(*slots[index]) : std::make_shared<Material>();
        owned[index] = true;
    }
    return *slots[index];
}

std::span<const std::shared_ptr<Material>> MeshRenderer::materials()
{
    // Walks the slots that exist, so the list never grows here.
    for (std::size_t k = 0; k < slots.size(); ++k) material(k);
    return slots;
}

std::optional<Bounds> MeshRenderer::bounds() const
{
    if (!mesh) return std::nullopt;
    return TransformBounds(mesh->bounds(), LocalToWorld(transform()));
}

void MeshRenderer::OnEnable()
{
    if (auto* renderer = world().GetSubsystem<Renderer>()) renderer->Register(*this);
}

void MeshRenderer::OnDisable()
{
    if (registeredWith) registeredWith->Unregister(*this);
}

Bounds TransformBounds(const Bounds& local, const glm::mat4& m)
{
    // Arvo's method: the world box of a transformed box from the matrix's absolute columns.
    const glm::vec3 centre = glm::vec3(m * glm::vec4(local.center(), 1.0f));
    const glm::vec3 e = local.extents();
    glm::vec3 extent(0.0f);
    for (int axis = 0; axis < 3; ++axis) {
        // Absolute values make every axis push the box outwards whatever its sign. Half extents
        // (2, 1, 1) turned 90 degrees about y become (1, 1, 2).
        extent += glm::abs(glm::vec3(m[axis])) * e[axis];
    }
    return {centre - extent, centre + extent};
}

std::optional<Bounds> RenderBoundsUnder(const Object& object)
{
    // Stays empty until the first box is found, so the origin is never merged in by accident.
    std::optional<Bounds> total;
    for (const MeshRenderer* r : object.GetComponentsInChildren<MeshRenderer>()) {
        if (!r->enabled()) continue;
        const std::optional<Bounds> box = r->bounds();
        if (!box) continue;
        if (total) total->Encapsulate(*box);
        else total = box;
    }
    return total;
}

} // namespace eng
