#pragma once
#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace eng {

class Renderer;

/// Draws a mesh with one material per sub-mesh slot. A thin front: it registers itself with the
/// world's Renderer while active and enabled, and the renderer reads it when it draws.
///
/// Materials are shared (`sharedMaterials`, the same objects other renderers use) until this
/// renderer asks for its own with `material()` / `materials()`: the first such call copies the
/// shared ones, later calls return the same copies.
class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(const MeshRenderer& other);
    ~MeshRenderer() override;

    std::shared_ptr<Mesh> mesh;
    bool castShadows = true;
    bool receiveShadows = true;

    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return slots; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    /// The first slot's shared material (null when there are no slots).
    std::shared_ptr<Material> sharedMaterial() const { return slots.empty() ? nullptr : slots.front(); }
    /// Sets every slot to the same shared material (one slot when there were none).
    void SetSharedMaterial(std::shared_ptr<Material> material);
    std::size_t materialCount() const { return slots.size(); }

    /// This renderer's own copy of slot `index`'s material (made on first use; a slot with no
    /// material gets a new standard one). `index` past the end grows the list.
    Material& material(std::size_t index = 0);
    /// Every slot as this renderer's own copies.
    std::span<const std::shared_ptr<Material>> materials();
    /// Whether slot `index` is this renderer's own copy rather than a shared material.
    bool ownsMaterial(std::size_t index) const { return index < owned.size() && owned[index]; }

    /// The mesh's bounds around its world pose (nullopt without a mesh).
    std::optional<Bounds> bounds() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Renderer;
    std::vector<std::shared_ptr<Material>> slots;
    std::vector<bool> owned;
    Renderer* registeredWith = nullptr;
    std::size_t registryIndex = 0;
};

/// The combined world box of every active mesh renderer on `object` and below it (particle
/// systems and text are not counted); nullopt when there is none.
std::optional<Bounds> RenderBoundsUnder(const Object& object);

/// A box in an object's local space carried to world space: the world box of its corners.
Bounds TransformBounds(const Bounds& local, const glm::mat4& localToWorld);

} // namespace eng
