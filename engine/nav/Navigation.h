#pragma once
#include "engine/core/Handle.h"
#include "engine/core/Result.h"
#include "engine/core/World.h"
#include "engine/nav/NavMesh.h"

#include <glm/vec3.hpp>

#include <memory>
#include <vector>

namespace eng {

class NavMeshAgent;

/// The world's navigation: the active mesh and one crowd that turns every enabled
/// NavMeshAgent's destination into a desired velocity, steering along Detour path corridors.
///
/// The crowd advances once per frame, at the start of the frame, so every physics step and
/// update of that frame reads desired velocities for where the agents' objects stood when
/// the frame began (after the previous frame's physics). Each frame, first every agent is
/// re-seated at its object's world position, then the crowd runs one update for corners,
/// steering and separation. The crowd's agents have no acceleration, so the crowd never moves
/// them, and the agents never move their objects.
///
/// Add it to the world before objects with agents come to life.
class Navigation final : public Subsystem {
public:
    /// Agents beyond this many at once are on the mesh but get no path.
    static constexpr int kMaxAgents = 128;

    explicit Navigation(World& world);
    ~Navigation() override;
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    /// Makes `mesh` the one agents walk on (a track loaded); every agent re-seats on it at
    /// once and has no destination until it is given one.
    Status SetMesh(NavMesh mesh);
    /// Drops the mesh and every destination (a track unloaded); agents stay registered and
    /// report that they are off the mesh until the next SetMesh.
    void Clear();
    /// The active mesh, for queries; nullptr when there is none.
    const NavMesh* mesh() const { return active.get(); }

    /// Re-seats every agent and advances the crowd by the frame's scaled time.
    void BeginFrame() override;
    /// Clears the mesh: it belonged to the scene that is going away.
    void SceneUnloading(Scene&) override;

private:
    friend class NavMeshAgent;
    struct CrowdAgent;
    struct Crowd;

    void Register(NavMeshAgent& agent);
    void Unregister(NavMeshAgent& agent);
    bool SetDestination(NavMeshAgent& agent, glm::vec3 point);
    void ResetPath(NavMeshAgent& agent);

    void Seat(NavMeshAgent& agent);
    bool Plan(NavMeshAgent& agent);
    void Forget(NavMeshAgent& agent);
    void Publish(NavMeshAgent& agent);
    glm::vec3 PlacementExtents(const NavMeshAgent& agent) const;

    World* home;
    std::unique_ptr<NavMesh> active;
    std::unique_ptr<Crowd> crowd;
    std::vector<Handle<NavMeshAgent>> agents;   // in the order they were enabled
    bool warnedFull = false;
};

} // namespace eng
