/*
 * Builds filtered copies of the sub-mesh and material lists side by side, so entry k still pairs
 * with entry k; vertices and indices stay untouched.
 */
#include "game/looks/LookPart.h"

void DropEmptySlots(LookPart& part)
{
    std::vector<eng::MeshData::SubMesh> kept;
    std::vector<LookMaterial> materials;
    for (std::size_t k = 0; k < part.mesh.subMeshes.size() && k < part.materials.size(); ++k) {
        if (part.mesh.subMeshes[k].indexCount == 0) continue;
        kept.push_back(part.mesh.subMeshes[k]);
        materials.push_back(part.materials[k]);
    }
    part.mesh.subMeshes = std::move(kept);
    part.materials = std::move(materials);
}
