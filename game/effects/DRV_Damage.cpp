/*
 * Dents the drawn meshes of a vehicle on hard impacts and eases them back when a repair is asked
 * for. InitDamage gives each body mesh its own copy and keeps the undamaged data in
 * originalMeshData, from which both dents and repairs are measured. OnCollisionEnter filters the
 * hit, leaves the push in the controller's localVector and runs DeformMesh on each mesh. Update
 * runs Repair while the controller's repairNow is set and repaired is not, so those two flags
 * steer the whole cycle.
 */
#include "game/effects/DRV_Damage.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contacts.h"
#include "engine/render/Material.h"
#include "game/effects/BodyDents.h"
#include "game/vehicle/DRV_CarControllerV3.h"

#include <algorithm>
#include <cmath>

namespace {

// See-through parts (the soft shadow on the ground) are decals, not panels: they never dent.
bool IsDecal(const eng::MeshRenderer& renderer)
{
    const auto& slots = renderer.sharedMaterials();
    // One opaque slot is enough to make the renderer a panel, and so is having no materials;
    // without the empty test, all_of would be true for an empty list.
    return !slots.empty() && std::all_of(slots.begin(), slots.end(), [](const auto& m) { return m && m->transparent(); });
}

BodyDents::Limits LimitsOf(const DRV_CarControllerV3& car)
{
    return {car.damageRadius, car.randomizeVertices, car.maximumDamage};
}

void WriteBack(eng::Mesh& mesh)
{
    // Both were worked out for the old vertex places. Left stale, dents would be lit like the
    // undented panel and the bounds would not fit the new shape.
    mesh.RecalculateNormals();
    mesh.RecalculateBounds();
}

} // namespace

std::vector<eng::MeshRenderer*> DRV_Damage::deformableMeshFilters() const
{
    std::vector<eng::MeshRenderer*> found;
    for (const originalMeshVerts& entry : originalMeshData) {
        // Renderers that are gone are left out, so positions in this list need not match those in
        // originalMeshData.
        if (eng::MeshRenderer* renderer = entry.renderer.Get()) found.push_back(renderer);
    }
    return found;
}

void DRV_Damage::OnCreate()
{
    vehicle = GetComponent<DRV_CarControllerV3>();
    const DRV_CarControllerV3* car = vehicle.Get();
    if (!car || !car->useDamage) {
        originalMeshData.clear();
        return;
    }
    InitDamage();
}

void DRV_Damage::InitDamage()
{
    const DRV_CarControllerV3& car = *vehicle.Get();
    std::vector<const eng::Object*> wheels;
    for (const auto* model : {&car.FrontLeftWheelTransform, &car.FrontRightWheelTransform, &car.RearLeftWheelTransform,
                              &car.RearRightWheelTransform}) {
        if (const eng::Object* o = model->Get()) wheels.push_back(o);
    }
    for (const eng::Handle<eng::Object>& model : car.ExtraRearWheelsTransform) {
        if (const eng::Object* o = model.Get()) wheels.push_back(o);
    }
    const auto onWheel = [&wheels](const eng::Object& o) {
        // Matches the wheel model itself and everything below it, so tyres and rims keep their
        // shape.
        return std::any_of(wheels.begin(), wheels.end(), [&o](const eng::Object* w) { return w->IsSelfOrAncestorOf(o); });
    };

    // A copied vehicle carries the undamaged meshes of its source, in the same order.
    const std::vector<originalMeshVerts> inherited = std::move(originalMeshData);
    originalMeshData.clear();
    for (eng::MeshRenderer* renderer : object().GetComponentsInChildren<eng::MeshRenderer>()) {
        if (!renderer->mesh || onWheel(renderer->object()) || IsDecal(*renderer)) continue;
        // Counts accepted renderers only, which lines k up with the inherited list as long as the
        // copy passes the same tests in the same order.
        const std::size_t k = originalMeshData.size();
        // An inherited entry is preferred because the copied car's drawn mesh may already be
        // dented; refining that would make the dents its undamaged shape. It also saves splitting
        // the triangles again.
        std::shared_ptr<const eng::MeshData> undamaged =
            k < inherited.size() && inherited[k].undamaged ? inherited[k].undamaged
                                                           : std::make_shared<const eng::MeshData>(
                                                                 BodyDents::Refine(renderer->mesh->data(), kDentResolution));
        // The drawn mesh is this vehicle's own from now on: a dent shows on this car alone.
        renderer->mesh = std::make_shared<eng::Mesh>(*undamaged);
        originalMeshData.push_back({eng::Handle<eng::MeshRenderer>(renderer), std::move(undamaged)});
    }
}

void DRV_Damage::OnCollisionEnter(const eng::Collision& collision)
{
    DRV_CarControllerV3* car = vehicle.Get();
    if (!car || !car->useDamage || collision.contacts.empty()) return;
    if (eng::Magnitude(collision.relativeVelocity) < car->minimumCollisionForce) return;
    const int layer = collision.other.object().layer();
    // The range test must come first, as shifting a 32-bit value by a negative count or by 32 or
    // more is undefined. Layer 8, for example, needs the bit worth 256 in damageFilter.
    if (layer < 0 || layer > 31 || ((static_cast<std::uint32_t>(car->damageFilter) >> layer) & 1u) == 0) return;

    // Impacts along the vehicle's up axis (landings) do not dent.
    const eng::Vec3 normal = collision.contacts.front().normal;
    // Against a wall the dot product is 0 and the full velocity counts; with the normal 60 degrees
    // from up it is 0.5, so 10 m/s counts as 5.
    const eng::Vec3 v = collision.relativeVelocity * (1.0f - std::fabs(eng::Dot(transform().up(), normal)));
    // The cosine of the angle between the hit and the normal: 1 for a square hit, near 0 for a
    // graze. The test below therefore compares the speed straight into the surface, and the same
    // factor scales the dent.
    const float strength = std::fabs(eng::Dot(normal, eng::Normalize(v)));
    if (eng::Magnitude(v) * strength < car->minimumCollisionForce) return;

    car->repaired = false;
    // Kept in the vehicle's frame for DeformMesh to read, so it must be set before the loop. A
    // damageMultiplier of 50 leaves the velocity's size unchanged.
    car->localVector = transform().InverseTransformDirection(v) * (car->damageMultiplier / 50.0f);
    // OnCreate skips the setup while useDamage is off, so damage switched on later gets its meshes
    // at the first hit.
    if (originalMeshData.empty()) InitDamage();
    for (const originalMeshVerts& entry : originalMeshData) {
        if (eng::MeshRenderer* renderer = entry.renderer.Get(); renderer && renderer->mesh && entry.undamaged) {
            DeformMesh(*renderer, *entry.undamaged, collision, strength);
        }
    }
}

void DRV_Damage::DeformMesh(eng::MeshRenderer& renderer, const eng::MeshData& undamaged, const eng::Collision& collision,
                            float strength)
{
    const DRV_CarControllerV3& car = *vehicle.Get();
    eng::Mesh& mesh = *renderer.mesh;
    // Vertices are paired with their undamaged places by index, so a mesh swapped for one of
    // another size is left alone.
    if (mesh.data().positions.size() != undamaged.positions.size()) return;
    const eng::Transform& frame = renderer.transform();
    std::vector<eng::Vec3>& vertices = mesh.MutableData().positions;
    for (const eng::ContactPoint& contact : collision.contacts) {
        // Each mesh has its own frame, so the world contact point is converted for each. Dents
        // from several contacts add up, but Dent holds the sum within the damage limit.
        BodyDents::Dent(vertices, undamaged.positions, frame.InverseTransformPoint(contact.point), car.localVector,
                        strength, car.rot, LimitsOf(car));
    }
    WriteBack(mesh);
}

void DRV_Damage::Update()
{
    DRV_CarControllerV3* car = vehicle.Get();
    if (!car || !car->useDamage || car->repaired || !car->repairNow) return;
    Repair(world().time().deltaTime());
}

void DRV_Damage::Repair(float dt)
{
    DRV_CarControllerV3& car = *vehicle.Get();
    // Assumes success until a mesh below proves otherwise. Skipped entries do not clear the flag,
    // so a lost renderer cannot hold up the repair.
    car.repaired = true;
    for (const originalMeshVerts& entry : originalMeshData) {
        eng::MeshRenderer* renderer = entry.renderer.Get();
        if (!renderer || !renderer->mesh || !entry.undamaged) continue;
        eng::Mesh& mesh = *renderer->mesh;
        if (mesh.data().positions.size() != entry.undamaged->positions.size()) continue;
        // At 0.02 s a frame the fraction is 0.04, so a 10 cm dent shrinks to 9.6 cm, then to about
        // 9.2. Such steps only creep towards zero, which is why a distance threshold ends the
        // repair.
        const bool done = BodyDents::Repair(mesh.MutableData().positions, entry.undamaged->positions, 2.0f * dt,
                                            car.minimumVertDistanceForDamagedMesh);
        if (done) {
            // The last millimetres go at once: a repaired body is the undamaged one, bit for bit.
            mesh.SetData(*entry.undamaged);
        } else {
            car.repaired = false;
            WriteBack(mesh);
        }
    }
    // The request lasts until every mesh is done and is then dropped; left set, it would start
    // mending the next dent at once.
    if (car.repaired) car.repairNow = false;
}
