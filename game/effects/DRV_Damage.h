#pragma once
#include "engine/core/Component.h"
#include "engine/render/MeshData.h"
#include "engine/render/MeshRenderer.h"

#include <memory>
#include <vector>

#include "game/vehicle/DRV_CarControllerV3.h"

// Dents the drawn body of its vehicle on hard impacts and repairs it when the vehicle's
// `repairNow` is set, reading the damage fields of the vehicle's DRV_CarControllerV3. Only the
// meshes move: the colliders, and so the race, never change.
//
// At creation every drawn mesh of the vehicle (not the wheels, not see-through decals such as
// the shadow) gets a copy of its own, finely enough divided that a dent has vertices to move
// wherever it lands; a vehicle copied from a dented one starts from the undamaged body.
class DRV_Damage : public eng::Component {
public:
    // One deformable mesh and its undamaged geometry (shared by copies of the vehicle).
    struct originalMeshVerts {
        eng::Handle<eng::MeshRenderer> renderer;
        std::shared_ptr<const eng::MeshData> undamaged;
    };

    /// Below this edge length (metres) the body is divided for denting.
    static constexpr float kDentResolution = 0.12f;

    std::vector<originalMeshVerts> originalMeshData;   // one per deformable mesh, hierarchy order

    /// The meshes that dent (their renderers), in order.
    std::vector<eng::MeshRenderer*> deformableMeshFilters() const;

protected:
    void OnCreate() override;
    void Update() override;
    void OnCollisionEnter(const eng::Collision& collision) override;

private:
    void InitDamage();
    void DeformMesh(eng::MeshRenderer& renderer, const eng::MeshData& undamaged, const eng::Collision& collision,
                    float strength);
    void Repair(float dt);

    eng::Handle<DRV_CarControllerV3> vehicle;
    std::vector<eng::Vec3> undamagedScratch;   // the undamaged positions of the mesh being dented
};
