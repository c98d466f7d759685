#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector.h"
#include "game/ai/DRV_AICarController.h"
#include "game/common/AiDifficulty.h"
#include "game/race/Statistics.h"
#include "game/vehicle/DRV_CarControllerV3.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace eng {
struct Collision;
}

// Whether an overtake attempt is running. Stored by member name; never renumber.
enum class AiState : std::int32_t { FollowingPath = 0, Overtaking = 1 };

template <>
struct eng::EnumNames<AiState> {
    static constexpr std::array<std::string_view, 2> names{"FollowingPath", "Overtaking"};
};

// The race kit's computer racer. It drives at the route target point the racer's progress tracker
// keeps ahead of it, wanders across the road with smooth noise, slows down before sharp bends and
// while spinning, steers away from racers beside it, overtakes racers ahead, backs up when blocked
// and asks the race for a respawn when it stays stuck. Its difficulty sets how hard it accelerates
// and brakes, how much its throttle fluctuates and how often it uses nitro.
//
// Every frame: the sensor pass, then the stuck check. Every physics step: the vehicle's
// DRV_AICarController (if any) drives first, then this writes the pedals and steering, so these are
// the inputs the vehicle keeps: the race's difficulty, overtaking and avoidance live here. The
// waypoint driver still counts its waypoints, and it is the one that puts a computer-driven car in
// reverse when it is stuck; while it backs the car out this leaves it the pedals, since over them
// its forward throttle would brake the reversing car. The overtake, reverse and nitro routines
// advance once per frame.
class OpponentControl : public eng::Component {
public:
    AiDifficulty difficulty = AiDifficulty::Meduim;
    AiState aiState = AiState::FollowingPath;
    eng::Handle<Statistics> stats;
    eng::Handle<DRV_CarControllerV3> drv_controller;
    float accelerationSensitivity = 1.0f;    // throttle gain below the required speed
    float accelerationWander = 0.1f;         // share of the throttle that fluctuates
    float accelerationFluctationRate = 0.5f; // time scale of the throttle noise
    float brakeSensitivity = 1.0f;           // throttle gain above the required speed
    float steerSensitivity = 0.01f;          // steering per degree of target angle
    float avoidanceSensitivity = 0.1f;
    float maxWanderDistance = 3.0f;          // metres
    float wanderRate = 0.1f;                 // time scale of the wander noise
    float cautionSpeed = 0.3f;               // share of the bend's speed kept at full spin
    float overtakeStrength = 1.5f;           // metres aside while overtaking
    float nitroProbability = 0.5f;
    float cautionAngle = 45.0f;              // degrees at which caution is full
    float cautionAmount = 30.0f;             // degrees of caution per radian per second of spin
    float maxOvertakeTime = 5.0f;            // seconds
    bool randomBehaviour = true;
    float forwardDistance = 18.0f;           // metres, the three forward sensors
    float forwardLateralDistance = 1.5f;     // metres aside of the outer forward sensors
    float sidewayDistance = 2.5f;            // metres, the two 90° sensors
    float angleDistance = 8.0f;              // metres, the two 30° sensors
    float sensorHeight = 0.0f;               // metres above the racer's position
    float respawnTime = 10.0f;               // seconds stuck before a respawn is asked for
    eng::Handle<eng::Object> target;         // the racer's route target point
    eng::Handle<eng::Object> overtakeTarget; // the racer being overtaken
    eng::Vec3 offsetTargetPos{0.0f};         // the point actually steered at
    eng::Vec3 steerVector{0.0f};             // that point in the racer's frame
    float newSteer = 0.0f;
    float avoidanceSteer = 0.0f;
    float avoidOffset = 0.0f;                // metres aside while overtaking
    float randomValue = 0.0f;                // noise seed, 0..100
    float requiredSpeed = 0.0f;              // km/h
    float aproachingAngle = 0.0f;            // degrees between the racer's and the target's forward axes
    float spinningAngle = 0.0f;
    float cautionRequired = 0.0f;            // 0..1
    float throttleSensitvity = 0.0f;
    float throttle = 0.0f;                   // −1..1, negative brakes
    float targetAngle = 0.0f;                // degrees to the steering point, positive to the right
    float stuckTimer = 0.0f;                 // seconds slower than 3 km/h
    float reverseTimer = 0.0f;               // seconds into a reverse
    float topSpeed = 0.0f;                   // km/h
    float currentSpeed = 0.0f;               // km/h
    float brakeSpeed = 50.0f;                // km/h cap in a kit brake zone and once knocked out
    float overtakeCounter = 0.0f;            // seconds into the current overtake
    bool overtakeNow = false;
    bool reverse = false;
    bool somethingFront = false;
    int closeRacersAhead = 0;                // forward sensors that saw a racer within 5 m
    bool somethingLeft = false;
    bool somethingRight = false;
    bool brakezone = false;
    // Friction of the car's tyres on the ground corner speeds are worked out for: the least peak
    // sideways grip of its wheels. Read from the wheels on first use; 0 until then.
    float cornerGrip = 0.0f;
    float cornerGripShare = 1.0f;            // of cornerGrip the driver counts on; set by the level
    float bendSpeed = 0.0f;                  // km/h this car's tyres hold on the bend ahead
    bool usingNitro = false;                 // a UseNitro run holds the boost
    bool zoneSeen = false;                   // a zone's contact set brakeSpeed since the last step

    /// Stores the level and sets the throttle gains, the fluctuating share, the nitro chance and the
    /// share of the tyres' grip it drives on.
    void SetDifficulty(AiDifficulty level);
    /// With randomBehaviour, draws the wander and fluctuation rates.
    void RandomizeAIBehaviour();
    /// Writes one set of inputs into the vehicle: motor 0..1, a negative brake as braking, steering
    /// plus twice the avoidance term; while reversing full brake and mirrored steering.
    void FeedInput(float motor, float brake, float steer);
    /// Aims aside of overtakeTarget, once per frame, until passed, lost or maxOvertakeTime is up.
    eng::Routine AttemptOvertake();
    void EndOvertake();
    /// Backs up for 3 s.
    eng::Routine Reverse();
    /// Nitro for `time` seconds: on a DRV_CarControllerV3 that carries it (`useNOS`), boost while
    /// the throttle is well open; none into a racer right ahead.
    eng::Routine UseNitro(float time);
    /// `speed`, set for tyres of friction `grip`, for the grip this driver counts on: corner
    /// speeds go as the square root of the grip. Unchanged when either grip is unknown.
    float ForOwnGrip(float speed, float grip);
    /// `cornerGrip`, read from the wheels the first time they can tell.
    float CornerGrip();
    /// The grip the driver counts on: cornerGrip × cornerGripShare.
    float DrivingGrip();
    void CheckIfStuck();
    /// Asks the race to put the racer back at its last passed route node.
    void RespawnRacer();
    static float PositionDifference(eng::Vec3 a, eng::Vec3 b);

    void Describe(eng::FieldVisitor& v) override;

protected:
    void OnCreate() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const eng::Collision& collision) override;
    void OnTriggerEnter(const eng::TriggerContact& contact) override;
    void OnTriggerStay(const eng::TriggerContact& contact) override;
    void OnTriggerExit(const eng::TriggerContact& contact) override;

private:
    void SensorPass();
    void Navigate();
    void TryOvertake(eng::Object& other);
    /// Whether the vehicle's DRV_AICarController is backing it out of a stuck position.
    bool WaypointDriverBacksOut(const DRV_CarControllerV3& car) const;
    /// The vehicle's DRV_AICarController, if it has one: looked up until found, then held.
    DRV_AICarController* WaypointDriver() const;
    eng::Rigidbody* Body() const;
    /// What a ray hit counts as: the object of its body (the whole car) when it has one.
    static eng::Object& HitObject(const eng::Collider& collider);

    int ignoreLayer = -1;   // the layer the sensors pass over, looked up by name until found
    // Asked for every physics step; a copy finds its own again (cleared when it is created).
    mutable eng::Handle<DRV_AICarController> waypointDriver;
};
