#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Layers.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/ai/DRV_AIWaypointsContainer.h"
#include "game/vehicle/DRV_CarControllerV3.h"

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Collider;
class Rigidbody;
}

// The waypoint driver's goal. Stored by member name; never renumber.
enum class AIType : std::int32_t { FollowWaypoints = 0, ChaseTarget = 1 };

template <>
struct eng::EnumNames<AIType> {
    static constexpr std::array<std::string_view, 2> names{"FollowWaypoints", "ChaseTarget"};
};

// The vehicle package's computer driver. It sits next to the vehicle's DRV_CarControllerV3 and,
// once per physics step, steers along the path a navigation agent plans towards its destination
// (the next waypoint, or the nearest vehicle carrying `targetTag`), adds an obstacle term from
// six ray probes, slows down in brake zones, and backs up when it is stuck.
//
// Every frame (while the vehicle is controllable): the navigator is put back at the front axle
// and the chase list is pruned. Every physics step (while controllable): Navigation,
// FixedRaycasts, FeedDRV, Resetting. On a race opponent OpponentControl runs this step itself,
// just before its own (see DriveStep).
class DRV_AICarController final : public eng::Component {
public:
    using onDRVAISpawned = std::function<void(DRV_AICarController* DRVAI)>;
    using onDRVAIDestroyed = std::function<void(DRV_AICarController* DRVAI)>;
    /// Raised each time a driver is enabled; its carController is already known then.
    static inline thread_local eng::Event<DRV_AICarController*> OnDRVAISpawned;
    /// Raised when a driver is destroyed.
    static inline thread_local eng::Event<DRV_AICarController*> OnDRVAIDestroyed;

    eng::Handle<DRV_CarControllerV3> carController;
    eng::Handle<DRV_AIWaypointsContainer> waypointsContainer;   // none: the scene's first one at start
    std::int32_t currentWaypoint = 0;
    eng::Handle<eng::Object> targetChase;
    std::string targetTag = "Player";
    AIType _AIType = AIType::FollowWaypoints;
    std::int32_t wideRayLength = 20;    // metres, the two 25° probes
    std::int32_t tightRayLength = 20;   // metres, the two 7° probes
    std::int32_t sideRayLength = 3;     // metres, the two 90° probes
    std::uint32_t obstacleLayers = eng::Layers::kAll;
    float rayInput = 0.0f;              // summed obstacle steering of the last probe pass
    bool raycasting = false;            // some probe hit in the last pass
    float resetTime = 0.0f;             // seconds stuck
    float steerInput = 0.0f;            // −1..1
    float gasInput = 0.0f;              // 0..1
    float brakeInput = 0.0f;            // 0..1
    bool limitSpeed = false;
    float maximumSpeed = 100.0f;        // km/h, with limitSpeed
    bool smoothedSteer = true;
    float maximumSpeedInBrakeZone = 0.0f;   // km/h, the zone's targetSpeed
    bool inBrakeZone = false;
    std::int32_t lap = 0;                    // times currentWaypoint wrapped to 0
    std::int32_t totalWaypointPassed = 0;
    std::int32_t nextWaypointPassRadius = 40;   // metres
    bool ignoreWaypointNow = false;          // the obstacle term alone steers
    eng::Handle<eng::NavMeshAgent> navigator;   // on the child "Navigator", created at start
    eng::Handle<eng::Object> detector;          // the child "Detector" with the chase sphere
    float detectorRadius = 100.0f;              // metres
    std::vector<eng::Handle<DRV_CarControllerV3>> targetsInZone;

    /// Holds the vehicle: no steering, no throttle, full brake.
    void Stop();
    /// The vehicle nearest this one (squared distance, earliest of equals); nullptr for an empty
    /// list. Destroyed entries are passed over.
    eng::Object* GetClosestEnemy(std::span<const eng::Handle<DRV_CarControllerV3>> vehicles) const;
    /// This physics step's driving (Navigation, FixedRaycasts, FeedDRV, Resetting), at most once per
    /// step and only while the vehicle is controllable. OpponentControl calls it at the start of its
    /// own step, so that its inputs are the ones the vehicle keeps.
    void DriveStep();
    /// A collider the chase sphere started touching (called by the sphere's DRV_AIDetector).
    void DetectorEntered(const eng::Collider& other);

    void Describe(eng::FieldVisitor& v) override;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnTriggerEnter(const eng::TriggerContact& contact) override;
    void OnTriggerExit(const eng::TriggerContact& contact) override;
    void OnDestroy() override;

private:
    void Navigation(DRV_CarControllerV3& car);
    void FixedRaycasts();
    void FeedDRV(DRV_CarControllerV3& car);
    void Resetting(DRV_CarControllerV3& car);

    void CreateNavigator();
    void CreateDetector();
    void NoteChaseCandidate(const eng::Collider& other);
    /// The front axle's distance ahead of the vehicle's origin, in the vehicle's frame.
    float FrontAxleZ() const;
    eng::Rigidbody* Body() const;

    std::uint64_t drivenStep = std::numeric_limits<std::uint64_t>::max();
};
