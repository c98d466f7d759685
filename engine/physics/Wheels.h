#pragma once
#include "engine/core/Handle.h"
#include "engine/core/World.h"
#include "engine/physics/WheelCollider.h"

#include <utility>
#include <vector>

namespace eng {

class PhysicsWorld;

/// Steps every enabled WheelCollider of its world once per physics step, in the order they were
/// enabled. Services simulate in the order they were added, so add this one before the
/// PhysicsWorld:
///
///     world.AddSubsystem<Wheels>(world);
///     world.AddSubsystem<PhysicsWorld>();
///
/// Then each step runs: physics-step hooks (the game sets torques and steering) → wheels probe
/// the ground and add their forces → the physics world integrates those forces in that same step.
class Wheels final : public Subsystem {
public:
    /// The wheels' service of `world`; logs an error if the world already has its PhysicsWorld.
    explicit Wheels(World& world);
    ~Wheels() override;
    Wheels(const Wheels&) = delete;
    Wheels& operator=(const Wheels&) = delete;

    /// Probes, suspension and tyres of every wheel for a step of `dt` seconds.
    void Simulate(float dt) override;

private:
    friend class WheelCollider;

    void Add(WheelCollider& wheel);
    void Remove(WheelCollider& wheel);
    /// Makes `source`'s sub-stepping that of every wheel of its body, now and joining later.
    void Configure(WheelCollider& source);
    // Finds each wheel's body, counts the wheels per body and hands out sub-stepping.
    void Regroup();

    World& home;
    PhysicsWorld* physics = nullptr;   // found at the first step; services live as long as the world
    std::vector<WheelCollider*> wheels;
    std::vector<std::pair<Handle<Rigidbody>, WheelSubsteps>> vehicles;
    bool regroup = false;
};

} // namespace eng
