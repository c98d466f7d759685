#pragma once
#include "engine/core/Handle.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contacts.h"
#include "engine/physics/Rigidbody.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace eng {

namespace physics_detail {
struct Engine;
}

// Whether a query reports trigger colliders.
enum class QueryTriggers : std::int32_t { Ignore = 0, Collide = 1 };

/// What a ray, line or sphere test hit. Safe to keep: the references are handles.
struct RaycastHit {
    Handle<Collider> collider;
    Handle<Rigidbody> rigidbody;   // empty for static colliders
    glm::vec3 point{0.0f};         // world space, on the hit surface
    glm::vec3 normal{0.0f};        // unit, world space, facing the query
    float distance = 0.0f;         // along the direction from the origin (for spheres: of the centre)
};

/// The physics service: one Bullet world stepping every Rigidbody and Collider of the world it
/// is added to (`world.AddSubsystem<PhysicsWorld>()`, before physics components are enabled).
///
/// Each physics step, after the physics-step hooks, Simulate:
///   1. takes in what changed since the last step: colliders and bodies added or removed,
///      collider fields and layers, poses set on transforms (teleports), body fields;
///   2. applies accumulated forces, set velocities, drag and kinematic moves;
///   3. advances the simulation by exactly dt, in one step;
///   4. writes body poses and velocities back to their objects; a body the step flung faster
///      than kRunawaySpeed or to a non-finite pose (a solver blow-up under deep contact) is put
///      back where it was before the step, at rest, with a warning;
///   5. delivers what the step found: trigger enters, stays and exits and collision enters, in
///      the order of the collider pairs (by when the colliders were enabled).
///
/// Contacts are tracked per collider pair. A collider that leaves the world (disabled,
/// deactivated or destroyed) while touching a trigger ends its pairs at once: the objects on
/// both sides that are not themselves being destroyed receive OnTriggerExit during that call,
/// with both colliders still valid. Pairs of a scene being unloaded end silently.
///
/// The same setup and inputs give the same motion bit for bit.
class PhysicsWorld final : public Subsystem {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    static constexpr float kRunawaySpeed = 300.0f;   // m/s: nothing in the game moves this fast

    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    glm::vec3 gravity() const;
    void SetGravity(glm::vec3 value);

    /// One step of exactly `dt` seconds, in the order above.
    void Simulate(float dt) override;
    void SceneUnloading(Scene& scene) override;

    /// Takes in added or removed colliders and bodies and poses set on transforms now, so that
    /// queries see them before the next step. Queries already do this for added or removed ones.
    void SyncTransforms();

    /// The nearest collider along a ray, if any; of two at the very same distance, the one
    /// enabled first. `direction` need not be unit length. `ignore` skips the colliders of that
    /// body (a car probing from inside itself). A ray that starts inside a box or sphere collider
    /// does not hit that collider. Static colliders are best left in place: one that comes, goes
    /// or changes shape has rays rebuild their view of its kind (meshes, or all other shapes).
    std::optional<RaycastHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance = kInfinity,
                                      std::uint32_t layerMask = Layers::kAll,
                                      QueryTriggers triggers = QueryTriggers::Ignore, const Rigidbody* ignore = nullptr);
    /// Every collider along a ray, nearest first.
    std::vector<RaycastHit> RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance = kInfinity,
                                       std::uint32_t layerMask = Layers::kAll,
                                       QueryTriggers triggers = QueryTriggers::Ignore,
                                       const Rigidbody* ignore = nullptr);
    /// The nearest collider on the segment from `from` to `to`, if any.
    std::optional<RaycastHit> Linecast(glm::vec3 from, glm::vec3 to, std::uint32_t layerMask = Layers::kAll,
                                       QueryTriggers triggers = QueryTriggers::Ignore, const Rigidbody* ignore = nullptr);
    /// The first collider a sphere of `radius` meets when swept along a ray. A sphere that
    /// starts inside a collider may report it at distance 0.
    std::optional<RaycastHit> SphereCast(glm::vec3 origin, float radius, glm::vec3 direction,
                                         float maxDistance = kInfinity, std::uint32_t layerMask = Layers::kAll,
                                         QueryTriggers triggers = QueryTriggers::Ignore,
                                         const Rigidbody* ignore = nullptr);
    /// Every collider touching or inside a sphere, in the order they were added. The pointers
    /// are for immediate use; keep handles.
    std::vector<Collider*> OverlapSphere(glm::vec3 center, float radius, std::uint32_t layerMask = Layers::kAll,
                                         QueryTriggers triggers = QueryTriggers::Ignore);

private:
    friend class Collider;
    friend class Rigidbody;

    std::unique_ptr<physics_detail::Engine> engine;
};

} // namespace eng
