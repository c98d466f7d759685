/*
 * Builds visible meshes from collision shapes, for a world in which nothing has a mesh renderer.
 * Mesh colliders come first, coloured by the start of their object's name, then box colliders,
 * coloured by the rigid body they belong to. Both passes skip an object that already has a
 * renderer, so it is drawn once, from the first usable collider met. The world must hold its
 * colliders before the call, since later ones are not picked up.
 */
#include "StandInLooks.h"

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Color.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace racer {
namespace {

std::shared_ptr<eng::Material> Flat(std::uint32_t rgb, float smoothness = 0.2f)
{
    auto m = std::make_shared<eng::Material>(eng::Shaders::kStandard, eng::Rgb(rgb));
    m->smoothness = smoothness;
    m->doubleSided = true;   // collider triangles do not promise a winding
    return m;
}

// Matches the start of the name, case-sensitively; a name with no known start gets the last
// colour.
std::uint32_t GroundColour(std::string_view name)
{
    if (name.starts_with("Road")) return 0x55585c;
    if (name.starts_with("Kerbs")) return 0xc23b32;
    if (name.starts_with("Verges")) return 0x5d8f3a;
    if (name.starts_with("Run-off")) return 0xb59f74;
    if (name.starts_with("Barriers")) return 0xd8d8d0;
    return 0x6e7d52;
}

} // namespace

void AddStandInLooks(eng::World& world)
{
    // A scene that draws anything has looks of its own: stand-ins would only cover them.
    if (world.FindObjectOfType<eng::MeshRenderer>()) return;
    constexpr std::array<std::uint32_t, 8> kPaint{0xe2412c, 0x2f6fd6, 0xf2c12e, 0x2fae5b, 0x8e44ad, 0xf07f22, 0x1fb5b5, 0xe8e8e8};
    std::vector<std::pair<const eng::Rigidbody*, std::shared_ptr<eng::Material>>> paints;   // one paint per car
    for (eng::MeshCollider* collider : world.FindObjectsOfType<eng::MeshCollider>()) {
        eng::Object& object = collider->object();
        if (object.GetComponent<eng::MeshRenderer>() || !collider->sharedMesh) continue;
        eng::MeshData data;
        // Only positions and triangles are taken from the collider's mesh, so the normals that
        // lighting needs have to be worked out below.
        data.positions = collider->sharedMesh->vertices;
        data.indices = collider->sharedMesh->indices;
        auto mesh = std::make_shared<eng::Mesh>(std::move(data));
        mesh->RecalculateNormals();
        auto& renderer = object.AddComponent<eng::MeshRenderer>();
        renderer.mesh = std::move(mesh);
        renderer.SetSharedMaterial(Flat(GroundColour(object.name())));
    }
    for (eng::BoxCollider* box : world.FindObjectsOfType<eng::BoxCollider>()) {
        eng::Object& object = box->object();
        // Triggers mark volumes and block nothing, so drawing them would show walls that are not
        // there.
        if (object.GetComponent<eng::MeshRenderer>() || box->isTrigger) continue;
        auto& renderer = object.AddComponent<eng::MeshRenderer>();
        // The box's size and centre go into the mesh itself, which leaves the object's transform,
        // and so its physics, alone.
        renderer.mesh = std::make_shared<eng::Mesh>(eng::BoxMesh(box->size, box->center));
        const eng::Rigidbody* body = object.GetComponentInParent<eng::Rigidbody>();
        if (!body) {
            renderer.SetSharedMaterial(Flat(0x7a6a55));
            continue;
        }
        // Boxes under the same body share one material, so a car built from several boxes has a
        // single colour.
        auto paint = std::find_if(paints.begin(), paints.end(), [body](const auto& p) { return p.first == body; });
        if (paint == paints.end()) {
            // The index is worked out before the new entry goes in: the first body takes colour 0,
            // the eighth colour 7, and the ninth starts again at 0.
            paints.emplace_back(body, Flat(kPaint[paints.size() % kPaint.size()], 0.7f));
            // emplace_back may move the vector's storage, so the iterator is taken afresh.
            paint = paints.end() - 1;
        }
        renderer.SetSharedMaterial(paint->second);
    }
}

} // namespace racer
