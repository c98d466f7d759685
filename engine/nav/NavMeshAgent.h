#pragma once
#include "engine/core/Component.h"

#include <glm/vec3.hpp>

#include <cstdint>

namespace eng {

class Navigation;

/// A path agent standing at its object's world position on the world's navigation mesh. It
/// never moves or turns its object: whoever carries the object (a car) places it, and the
/// agent reports which way its path goes from there. See Navigation for when it updates.
class NavMeshAgent final : public Component {
public:
    // Designer-set.
    float radius = 1.0f;               // m: its disc, for separation from other agents
    float height = 1.0f;               // m
    float speed = 1.0f;                // m/s: the length of the desired velocity
    float angularSpeed = 100000.0f;    // degrees/s; kept for scene files, the agent never turns its object
    float acceleration = 100000.0f;    // m/s²; kept for scene files, the agent never moves its object
    // 0 is the most important, 99 the least. Detour avoids by separation, without ranks, so the
    // number sets how much this agent gives way: 99 separates fully from agents whose discs
    // overlap it, 0 holds its line. Separation never acts on agents that do not overlap.
    std::int32_t avoidancePriority = 50;

    /// Plans from the object's current position to the mesh point nearest `point`; true when a
    /// complete path exists. Without one (off the mesh, destination unreachable or too far from
    /// the mesh) the agent has no path and its desired velocity is zero. An agent whose object
    /// leaves the mesh keeps its destination and plans again once back on it.
    bool SetDestination(glm::vec3 point);
    /// Drops the path; the desired velocity is zero until the next destination.
    void ResetPath();

    /// World velocity toward the next corner of the path, `speed` long; it eases off over the
    /// last two radii before the destination. Zero without a path or off the mesh. Refreshed
    /// at the start of each frame.
    glm::vec3 desiredVelocity() const { return seat.velocity; }
    /// Whether the object stands on the mesh as of the last re-seat, counting the strip the mesh
    /// leaves free along its edges (the larger of the two agent radii plus a cell) and up to
    /// `height` above or below it.
    bool isOnNavMesh() const { return seat.onMesh; }
    /// Whether a path leads from where the agent stands to its destination.
    bool hasPath() const { return seat.hasPath; }
    /// The destination's mesh point (meaningful while hasPath()).
    glm::vec3 destination() const { return seat.target; }
    /// The corner of the path the desired velocity aims at (the destination on the last leg);
    /// the agent's own mesh point without a path.
    glm::vec3 steeringTarget() const { return seat.hasPath ? seat.steering : seat.position; }
    /// Metres left along the path; infinity when the end lies beyond the corners the crowd looks
    /// ahead to; zero without a path.
    float remainingDistance() const { return seat.remaining; }

    /// The designer fields above, by their member names.
    void Describe(FieldVisitor& visitor) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Navigation;

    // Runtime state owned by the Navigation service. A copy of the agent starts fresh and
    // seats itself when it is enabled.
    struct Seat {
        Navigation* service = nullptr;
        int crowdSlot = -1;
        std::uint64_t polygon = 0;     // the mesh polygon it stood in at the last re-seat
        bool onMesh = false;
        bool hasPath = false;          // a path exists from where the agent stands now
        bool hasDestination = false;   // kept while the object is briefly off the mesh
        glm::vec3 position{0.0f};      // where the crowd agent was seated this frame
        glm::vec3 goal{0.0f};          // the point asked for
        glm::vec3 target{0.0f};        // its mesh point
        glm::vec3 steering{0.0f};      // the next corner
        glm::vec3 velocity{0.0f};
        float remaining = 0.0f;
        // The last mesh look-up: a frame re-seats the agent, and its driver sets a destination
        // from the same spot before anything moved, which asks the very same question again.
        bool hasLookup = false;
        glm::vec3 lookedUpAt{0.0f};
        glm::vec3 lookedUpReach{0.0f};
        std::uint64_t lookedUpPolygon = 0;   // 0: none within reach
        glm::vec3 lookedUpNearest{0.0f};
        // The destination's last look-up: every re-plan on the way to one waypoint asks it again.
        bool hasGoalLookup = false;
        glm::vec3 goalLookedUpAt{0.0f};
        glm::vec3 goalLookedUpReach{0.0f};
        std::uint64_t goalLookedUpPolygon = 0;   // 0: none within reach
        glm::vec3 goalLookedUpNearest{0.0f};

        Seat() = default;
        Seat(const Seat&) {}
        Seat& operator=(const Seat&) = delete;
        // Back to "off the mesh, no path", still registered with `service`.
        void Drop()
        {
            crowdSlot = -1;
            polygon = 0;
            onMesh = hasPath = hasDestination = hasLookup = hasGoalLookup = false;
            velocity = glm::vec3(0.0f);
            remaining = 0.0f;
        }
    };
    Seat seat;
};

} // namespace eng
