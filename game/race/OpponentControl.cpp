#include "game/race/OpponentControl.h"

#include "engine/core/World.h"
#include "engine/math/MathUtil.h"
#include "engine/math/Noise.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Contacts.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/ai/Brakezone.h"
#include "game/ai/DRV_AICarController.h"
#include "game/common/SceneNames.h"
#include "game/race/ProgressTracker.h"
#include "game/race/RaceManager.h"
#include "game/vehicle/DRV_WheelCollider.h"

#include <algorithm>
#include <cmath>

using eng::Clamp;
using eng::Vec3;

namespace {

constexpr std::string_view kNitroTag = "NitroTrigger";
constexpr std::string_view kIgnoreLayer = layerNames::IgnoreCollision;
constexpr float kStuckSpeed = 3.0f;        // km/h: slower than this counts as stuck
constexpr float kReverseAfter = 3.0f;      // seconds stuck, blocked in front
constexpr float kReverseSeconds = 3.0f;
constexpr float kNitroSeconds = 5.0f;
constexpr float kRespawnIgnoreCollision = 3.0f;
constexpr float kCloseAhead = 5.0f;        // metres: a racer this close ahead slows the one behind
constexpr float kPassedDistance = 5.0f;    // metres behind: the overtaken racer has been passed
constexpr float kLostDistance = 20.0f;     // metres away: the overtaken racer has been lost
constexpr float kGravity = 9.81f;
constexpr float kBoostThrottle = 0.5f;     // nitro only with the throttle at least this open
// Share of the cornering grip counted on for braking into a zone: room for the turn-in and for
// brakes that do not hold every wheel at its peak.
constexpr float kBrakingShare = 0.75f;
// Share of the tyres' grip each level drives on: the hardest drivers go to the car's limit.
constexpr float kEasyGripShare = 0.8f;
constexpr float kMediumGripShare = 0.9f;
constexpr float kHardGripShare = 0.97f;

enum class Side { Front, Left, Right };

} // namespace

// ---------------------------------------------------------------- set-up

void OpponentControl::OnCreate()
{
    waypointDriver = {};
    stats = GetComponent<Statistics>();
    drv_controller = GetComponent<DRV_CarControllerV3>();
    if (DRV_CarControllerV3* car = drv_controller.Get()) car->externalController = true;
    randomValue = world().random().Value() * 100.0f;
}

void OpponentControl::Start()
{
    // The race set the level before the start; the draws are made again for it here.
    SetDifficulty(difficulty);
    RandomizeAIBehaviour();
}

void OpponentControl::SetDifficulty(AiDifficulty level)
{
    difficulty = level;
    eng::Random& random = world().random();
    switch (level) {
    case AiDifficulty::Easy:
        accelerationSensitivity = 0.5f;
        brakeSensitivity = 0.5f;
        accelerationWander = random.Range(0.5f, 0.75f);
        nitroProbability = random.Range(0.0f, 0.25f);
        cornerGripShare = kEasyGripShare;
        break;
    case AiDifficulty::Meduim:
        accelerationSensitivity = 0.8f;
        brakeSensitivity = 0.8f;
        accelerationWander = random.Range(0.1f, 0.25f);
        nitroProbability = random.Range(0.25f, 0.75f);
        cornerGripShare = kMediumGripShare;
        break;
    case AiDifficulty::Hard:
        accelerationSensitivity = 1.0f;
        brakeSensitivity = 1.0f;
        accelerationWander = 0.0f;
        nitroProbability = random.Range(0.5f, 1.0f);
        cornerGripShare = kHardGripShare;
        break;
    }
}

void OpponentControl::RandomizeAIBehaviour()
{
    if (!randomBehaviour) return;
    eng::Random& random = world().random();
    wanderRate = random.Range(0.01f, 0.25f);
    accelerationFluctationRate = random.Range(0.1f, 1.0f);
}

// ---------------------------------------------------------------- every frame

void OpponentControl::Update()
{
    SensorPass();
    CheckIfStuck();
}

void OpponentControl::SensorPass()
{
    avoidanceSteer = 0.0f;
    closeRacersAhead = 0;
    somethingFront = somethingLeft = somethingRight = false;
    eng::PhysicsWorld* physics = world().GetSubsystem<eng::PhysicsWorld>();
    if (!physics) return;

    const eng::Transform& pose = transform();
    const Vec3 origin = pose.position() + eng::Up * sensorHeight;
    const Vec3 forward = pose.forward();
    const Vec3 right = pose.right();
    const Vec3 up = pose.up();
    const Vec3 aside = right * forwardLateralDistance;
    const float avoid = 0.5f * avoidanceSensitivity;

    struct Sensor {
        Vec3 from;
        Vec3 direction;
        float length;
        Side side;
        float avoidance;   // avoidanceSteer for a racer seen by a side sensor
    };
    const std::array<Sensor, 7> sensors{{
        {origin, forward, forwardDistance, Side::Front, 0.0f},
        {origin + aside, forward, forwardDistance, Side::Front, 0.0f},
        {origin - aside, forward, forwardDistance, Side::Front, 0.0f},
        {origin, eng::AngleAxis(30.0f, up) * forward, angleDistance, Side::Right, -avoid},
        {origin, eng::AngleAxis(-30.0f, up) * forward, angleDistance, Side::Left, avoid},
        {origin, right, sidewayDistance, Side::Right, -avoid},
        {origin, -right, sidewayDistance, Side::Left, avoid},
    }};

    // Layers are only ever added, so once found the number holds.
    if (ignoreLayer < 0) ignoreLayer = world().layers().NameToLayer(kIgnoreLayer);
    const eng::Rigidbody* own = Body();
    for (std::size_t row = 0; row < sensors.size(); ++row) {
        const Sensor& sensor = sensors[row];
        // Triggers are passed over: every opponent carries a 100 m chase sphere, which would read
        // as a racer in front. So is the racer's own body.
        const auto hit = physics->Raycast(sensor.from, sensor.direction, sensor.length, eng::Layers::kAll,
                                          eng::QueryTriggers::Ignore, own);
        if (!hit) continue;
        eng::Collider* collider = hit->collider.Get();
        if (!collider || object().IsSelfOrAncestorOf(collider->object())) continue;

        const bool ignored = collider->object().layer() == ignoreLayer;
        const bool racer = collider->object().root().GetComponent<Statistics>() != nullptr;
        if (!ignored && racer) {
            if (row == 0) TryOvertake(HitObject(*collider));
            if (sensor.side == Side::Front && hit->distance <= kCloseAhead) ++closeRacersAhead;
            if (sensor.side != Side::Front) avoidanceSteer = sensor.avoidance;   // the last one to see a racer decides
        }
        switch (sensor.side) {
        case Side::Front: somethingFront = true; break;
        case Side::Left: somethingLeft = true; break;
        case Side::Right: somethingRight = true; break;
        }
    }
}

void OpponentControl::CheckIfStuck()
{
    const RaceManager* race = RaceManager::instance;
    const Statistics* record = stats.Get();
    if (!race || !race->raceStarted || !record || record->finishedRace || record->knockedOut) return;

    if (currentSpeed > kStuckSpeed) {
        stuckTimer = 0.0f;
        return;
    }
    stuckTimer += world().time().deltaTime();
    if (stuckTimer >= kReverseAfter && !reverse && somethingFront) StartRoutine(Reverse());
    if (stuckTimer >= respawnTime) RespawnRacer();
}

void OpponentControl::RespawnRacer()
{
    stuckTimer = 0.0f;
    RaceManager* race = RaceManager::instance;
    const Statistics* record = stats.Get();
    if (race && record) race->RespawnRacer(object(), record->lastPassedNode.Get(), kRespawnIgnoreCollision);
}

// ---------------------------------------------------------------- every physics step

void OpponentControl::FixedUpdate()
{
    // The waypoint driver writes the same pedals: it goes first, so what Navigate writes below is
    // what the vehicle keeps this step.
    if (DRV_AICarController* driver = WaypointDriver(); driver && driver->started() && driver->isActiveAndEnabled()) {
        driver->DriveStep();
    }
    if (stats) Navigate();
}

void OpponentControl::Navigate()
{
    const Statistics& record = *stats.Get();
    DRV_CarControllerV3* car = drv_controller.Get();
    if (car) {
        currentSpeed = car->speed;
        topSpeed = car->maxspeed;
    }
    if (brakezone || record.knockedOut) topSpeed = brakeSpeed;
    zoneSeen = false;   // the contacts of the coming step gather the zones afresh
    if (car && !car->canControl) return;

    target = record.target;
    const eng::Object* aim = target.Get();
    if (!aim) return;
    const eng::Transform& pose = transform();
    aproachingAngle = eng::Angle(aim->transform().forward(), pose.forward());

    const eng::Rigidbody* body = Body();
    spinningAngle = (body ? eng::Magnitude(body->angularVelocity()) : 0.0f) * cautionAmount;
    cautionRequired = eng::InverseLerp(0.0f, cautionAngle, std::max(spinningAngle, aproachingAngle));
    // The route turns by the approaching angle over the look-ahead: a bend of radius look-ahead /
    // angle, which this car's own tyres hold at sqrt(grip · g · radius). A spinning car slows
    // further, down to `cautionSpeed` of that at full spin.
    const auto* tracker = GetComponent<ProgressTracker>();
    const float lookAhead = tracker ? tracker->lookAheadForSpeedOffset +
                                          tracker->lookAheadForSpeedFactor * std::fabs(currentSpeed) / eng::kKmhPerMs
                                    : eng::Distance(aim->transform().position(), pose.position());
    const float turn = std::max(aproachingAngle * eng::kDeg2Rad, 1e-3f);
    const float grip = DrivingGrip();
    bendSpeed = grip > 0.0f ? std::sqrt(grip * kGravity * std::max(lookAhead, 1.0f) / turn) * eng::kKmhPerMs : topSpeed;
    const float spin = eng::InverseLerp(0.0f, cautionAngle, spinningAngle);
    requiredSpeed = eng::Lerp(1.0f, cautionSpeed, spin) * std::min(topSpeed, bendSpeed);
    // A racer close ahead halves the speed sought, once for each forward sensor that sees it, so a
    // car queueing into a corner does not push the one in front off the road.
    for (int k = 0; k < closeRacersAhead; ++k) requiredSpeed *= 0.5f;

    const auto now = static_cast<float>(world().time().time());
    const float offset = aiState == AiState::Overtaking
                             ? avoidOffset
                             : (eng::PerlinNoise(now * wanderRate, randomValue) * 2.0f - 1.0f) * maxWanderDistance;
    offsetTargetPos = aim->transform().position() + aim->transform().right() * offset;

    throttleSensitvity = requiredSpeed < currentSpeed ? brakeSensitivity : accelerationSensitivity;
    const float fluctuation =
        (1.0f - accelerationWander) + eng::PerlinNoise(now * accelerationFluctationRate, randomValue) * accelerationWander;
    throttle = Clamp((requiredSpeed - currentSpeed) * throttleSensitvity, -1.0f, 1.0f) * fluctuation;

    steerVector = pose.InverseTransformPoint(offsetTargetPos);
    targetAngle = std::atan2(steerVector.x, steerVector.z) * eng::kRad2Deg;
    newSteer = Clamp(targetAngle * steerSensitivity, -1.0f, 1.0f) * eng::Sign(currentSpeed);

    FeedInput(throttle, throttle, newSteer);
}

void OpponentControl::FeedInput(float motor, float brake, float steer)
{
    float motorInput = Clamp(motor, 0.0f, 1.0f);
    float brakeValue = 0.0f - Clamp(brake, -1.0f, 0.0f);   // a negative throttle brakes
    float steering = steer;
    if (reverse) {
        // Full brake drives backwards once the gearbox is in reverse.
        motorInput = 0.0f;
        brakeValue = 1.0f;
        steering = -steer;
    }
    steering += 2.0f * avoidanceSteer;

    if (DRV_CarControllerV3* car = drv_controller.Get(); car && !WaypointDriverBacksOut(*car)) {
        car->gasInput = motorInput;
        car->brakeInput = brakeValue;
        car->handbrakeInput = 0.0f;
        car->steerInput = steering;
        // The nitro burns only while the driver is on the throttle, never into a braking zone.
        if (usingNitro) car->boostInput = motorInput >= kBoostThrottle && brakeValue <= 0.0f ? 1.0f : 0.0f;
    }
}

// ---------------------------------------------------------------- routines

eng::Routine OpponentControl::AttemptOvertake()
{
    aiState = AiState::Overtaking;
    overtakeNow = true;
    while (overtakeNow) {
        overtakeCounter += world().time().deltaTime();
        const eng::Object* other = overtakeTarget.Get();
        if (overtakeCounter > maxOvertakeTime) {
            overtakeNow = false;
            EndOvertake();
        } else if (other) {
            // Aim to the side away from the racer being overtaken.
            const Vec3 local = transform().InverseTransformPoint(other->transform().position());
            avoidOffset = -eng::Sign(std::atan2(local.x, local.z)) * overtakeStrength;
        }
        if (other) {
            const Vec3 toOther = other->transform().position() - transform().position();
            const float distance = eng::Magnitude(toOther);
            const bool passed = eng::Angle(transform().forward(), toOther) > 90.0f && distance > kPassedDistance;
            if (passed || distance > kLostDistance) {
                overtakeNow = false;
                EndOvertake();
            }
        }
        co_await eng::NextFrame{};
    }
}

void OpponentControl::EndOvertake()
{
    aiState = AiState::FollowingPath;
    overtakeCounter = 0.0f;
}

eng::Routine OpponentControl::Reverse()
{
    reverse = true;
    while (reverseTimer < kReverseSeconds) {
        reverseTimer += world().time().deltaTime();
        co_await eng::NextFrame{};
    }
    reverseTimer = 0.0f;
    reverse = false;
}

eng::Routine OpponentControl::UseNitro(float time)
{
    DRV_CarControllerV3* car = drv_controller.Get();
    const Statistics* record = stats.Get();
    if (!isActiveAndEnabled() || (record && record->knockedOut) || !car || !car->useNOS || usingNitro) co_return;
    if (somethingFront) co_return;
    usingNitro = true;
    co_await eng::WaitSeconds{time};
    usingNitro = false;
    if (DRV_CarControllerV3* still = drv_controller.Get()) still->boostInput = 0.0f;
}

float OpponentControl::CornerGrip()
{
    if (cornerGrip > 0.0f) return cornerGrip;
    const DRV_CarControllerV3* car = drv_controller.Get();
    if (!car) return 0.0f;
    float least = 0.0f;
    for (const auto& handle : car->allWheelColliders) {
        const DRV_WheelCollider* wheel = handle.Get();
        if (!wheel) continue;
        if (!wheel->started()) return 0.0f;   // its curves are not the tyre's yet: ask again later
        // The curve as the tyre brings it: the ground row rewrites its stiffness every step.
        DRV_WheelCollider::FrictionCurve curve = wheel->sidewaysFrictionCurve;
        curve.stiffness = wheel->sidewaysTyreStiffness;
        const float peak = curve.Peak();
        if (peak > 0.0f && (least <= 0.0f || peak < least)) least = peak;
    }
    cornerGrip = least;
    return cornerGrip;
}

float OpponentControl::DrivingGrip() { return CornerGrip() * cornerGripShare; }

float OpponentControl::ForOwnGrip(float speed, float grip)
{
    const float own = DrivingGrip();
    return grip > 0.0f && own > 0.0f ? speed * std::sqrt(own / grip) : speed;
}

// ---------------------------------------------------------------- contacts

void OpponentControl::TryOvertake(eng::Object& other)
{
    overtakeTarget = &other;
    if (aiState != AiState::Overtaking) StartRoutine(AttemptOvertake());
}

void OpponentControl::OnCollisionEnter(const eng::Collision& collision)
{
    eng::Object& other = collision.otherBody ? collision.otherBody->object() : collision.other.object();
    if (!other.root().GetComponent<Statistics>()) return;
    const Vec3 toOther = other.transform().position() - transform().position();
    if (eng::Angle(transform().forward(), toOther) < 90.0f) TryOvertake(other);
}

void OpponentControl::OnTriggerEnter(const eng::TriggerContact& contact)
{
    if (!contact.other.object().CompareTag(kNitroTag)) return;
    if (world().random().Value() <= nitroProbability) StartRoutine(UseNitro(kNitroSeconds));
}

void OpponentControl::OnTriggerStay(const eng::TriggerContact& contact)
{
    if (const auto* zone = contact.other.object().GetComponent<Brakezone>()) {
        float speed = ForOwnGrip(zone->targetSpeed, zone->grip);
        if (zone->dueAt != eng::Zero) {
            // Still this far from where the speed is due: brake towards it, no sooner than needed.
            const Vec3 gap = zone->dueAt - transform().position();
            const float left = eng::Magnitude(Vec3(gap.x, 0.0f, gap.z));
            const float deceleration = DrivingGrip() * kGravity * kBrakingShare;
            const float due = speed / eng::kKmhPerMs;
            speed = std::sqrt(due * due + 2.0f * deceleration * left) * eng::kKmhPerMs;
        }
        // Inside several zones at once the slowest speed holds.
        brakeSpeed = brakezone && zoneSeen ? std::min(brakeSpeed, speed) : speed;
        brakezone = true;
        zoneSeen = true;
    }
}

void OpponentControl::OnTriggerExit(const eng::TriggerContact& contact)
{
    if (const auto* zone = contact.other.object().GetComponent<Brakezone>()) {
        brakezone = false;
        // What a knocked-out racer keeps as its cap is the zone's own speed, not the allowance
        // for braking into it.
        if (zone->dueAt != eng::Zero) brakeSpeed = ForOwnGrip(zone->targetSpeed, zone->grip);
    }
}

// ---------------------------------------------------------------- helpers

float OpponentControl::PositionDifference(eng::Vec3 a, eng::Vec3 b) { return eng::Distance(a, b); }

bool OpponentControl::WaypointDriverBacksOut(const DRV_CarControllerV3& car) const
{
    // Only the waypoint driver's stuck recovery puts a computer-driven car in reverse. Written over
    // by this behaviour, whose throttle the reversed pedals turn into braking, the car would stay
    // pinned where it got stuck until it is respawned.
    if (car.direction != -1) return false;
    const DRV_AICarController* driver = WaypointDriver();
    return driver && driver->started() && driver->isActiveAndEnabled();
}

DRV_AICarController* OpponentControl::WaypointDriver() const
{
    if (!waypointDriver) waypointDriver = GetComponent<DRV_AICarController>();
    return waypointDriver.Get();
}

eng::Rigidbody* OpponentControl::Body() const
{
    const DRV_CarControllerV3* car = drv_controller.Get();
    if (eng::Rigidbody* body = car ? car->rigid.Get() : nullptr) return body;
    return GetComponent<eng::Rigidbody>();
}

eng::Object& OpponentControl::HitObject(const eng::Collider& collider)
{
    if (eng::Rigidbody* body = collider.attachedRigidbody()) return body->object();
    return collider.object();
}

void OpponentControl::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "difficulty", difficulty);
    eng::Field(v, "aiState", aiState);
    eng::Field(v, "accelerationSensitivity", accelerationSensitivity);
    eng::Field(v, "accelerationWander", accelerationWander);
    eng::Field(v, "accelerationFluctationRate", accelerationFluctationRate);
    eng::Field(v, "brakeSensitivity", brakeSensitivity);
    eng::Field(v, "steerSensitivity", steerSensitivity);
    eng::Field(v, "avoidanceSensitivity", avoidanceSensitivity);
    eng::Field(v, "maxWanderDistance", maxWanderDistance);
    eng::Field(v, "wanderRate", wanderRate);
    eng::Field(v, "cautionSpeed", cautionSpeed);
    eng::Field(v, "overtakeStrength", overtakeStrength);
    eng::Field(v, "nitroProbability", nitroProbability);
    eng::Field(v, "cautionAngle", cautionAngle);
    eng::Field(v, "cautionAmount", cautionAmount);
    eng::Field(v, "maxOvertakeTime", maxOvertakeTime);
    eng::Field(v, "randomBehaviour", randomBehaviour);
    eng::Field(v, "forwardDistance", forwardDistance);
    eng::Field(v, "forwardLateralDistance", forwardLateralDistance);
    eng::Field(v, "sidewayDistance", sidewayDistance);
    eng::Field(v, "angleDistance", angleDistance);
    eng::Field(v, "sensorHeight", sensorHeight);
    eng::Field(v, "respawnTime", respawnTime);
    // Found and worked out as it drives: copies remap the references, files set none of it.
    eng::RuntimeField(v, "stats", stats);
    eng::RuntimeField(v, "drv_controller", drv_controller);
    eng::RuntimeField(v, "target", target);
    eng::RuntimeField(v, "overtakeTarget", overtakeTarget);
}
