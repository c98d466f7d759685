/*
 * Turns a planned path, ray probes and brake zones into pedal and steering inputs for the vehicle
 * on the same object. Start prepares two child objects: one carries the navigation agent, the
 * other a trigger sphere that feeds the chase list. Update prunes that list and picks the target
 * that Navigation later drives towards. In a physics step the stages share state through the
 * public input fields: Navigation fills them, FixedRaycasts refreshes the obstacle term, FeedDRV
 * copies the inputs to the vehicle and Resetting may flip its direction.
 */
#include "game/ai/DRV_AICarController.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/math/MathUtil.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Contacts.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/ai/DRV_AIBrakeZone.h"
#include "game/ai/DRV_AIDetector.h"

#include <algorithm>
#include <bit>
#include <cmath>

using eng::Clamp;
using eng::Clamp01;
using eng::Lerp;
using eng::Vec3;

namespace {

// Start looks these children up by name, so a copied driver finds the ones it brought along
// instead of making a second set.
constexpr std::string_view kNavigatorName = "Navigator";
constexpr std::string_view kDetectorName = "Detector";

// One obstacle probe: its turn from the forward axis (positive to the right), its length field,
// and the steering it asks for when the obstacle is right at its origin.
struct Probe {
    float angle;
    std::int32_t DRV_AICarController::*length;
    float atZero;
};

// Mirrored pairs: an obstacle on the right asks for steering to the left and the other way round,
// so equal hits on both sides cancel out.
constexpr std::array<Probe, 6> kProbes{{
    {25.0f, &DRV_AICarController::wideRayLength, -0.5f},
    {-25.0f, &DRV_AICarController::wideRayLength, 0.5f},
    {7.0f, &DRV_AICarController::tightRayLength, -1.0f},
    {-7.0f, &DRV_AICarController::tightRayLength, 1.0f},
    {90.0f, &DRV_AICarController::sideRayLength, -1.0f},
    {-90.0f, &DRV_AICarController::sideRayLength, 1.0f},
}};

} // namespace

// ---------------------------------------------------------------- lifecycle

void DRV_AICarController::OnCreate()
{
    // Without a vehicle the handle stays empty, and Update and DriveStep return early on it.
    carController = GetComponent<DRV_CarControllerV3>();
    if (DRV_CarControllerV3* car = carController.Get()) {
        car->externalController = true;
    } else {
        eng::log::Error("\"{}\" has a DRV_AICarController but no DRV_CarControllerV3 to drive.", object().name());
    }
}

void DRV_AICarController::OnEnable() { OnDRVAISpawned.Raise(this); }

void DRV_AICarController::OnDestroy() { OnDRVAIDestroyed.Raise(this); }

void DRV_AICarController::Start()
{
    if (!waypointsContainer) waypointsContainer = world().FindObjectOfType<DRV_AIWaypointsContainer>();
    CreateNavigator();
    CreateDetector();
}

void DRV_AICarController::CreateNavigator()
{
    // A copy of a driver that already started brings its own navigator along.
    eng::Object* holder = object().Find(kNavigatorName);
    eng::NavMeshAgent* agent = holder ? holder->GetComponent<eng::NavMeshAgent>() : nullptr;
    if (!agent) {
        eng::Object& fresh = world().CreateObject(kNavigatorName, &object());
        // Configured before it is enabled: the agent joins the crowd with these values.
        fresh.SetActive(false);
        // With a speed of 1 the agent's desired velocity is close to a plain direction, which is
        // what Navigation scales into steering. The very high turn and acceleration limits keep it
        // from lagging behind the path.
        agent = &fresh.AddComponent<eng::NavMeshAgent>();
        agent->radius = 1.0f;
        agent->speed = 1.0f;
        agent->angularSpeed = 100000.0f;
        agent->acceleration = 100000.0f;
        agent->height = 1.0f;
        agent->avoidancePriority = 99;
        fresh.transform().SetLocalPosition({0.0f, 0.0f, FrontAxleZ()});
        fresh.SetActive(true);
    }
    navigator = agent;
}

void DRV_AICarController::CreateDetector()
{
    // Each missing part is added separately, so a child that already exists keeps what it has and
    // is only completed.
    eng::Object* holder = object().Find(kDetectorName);
    if (!holder) {
        holder = &world().CreateObject(kDetectorName, &object());
        holder->transform().ResetLocalPose();
    }
    // A body of its own: the sphere's contacts go to the chase list only (see DRV_AIDetector).
    if (!holder->GetComponent<eng::Rigidbody>()) {
        // Kinematic and without gravity, the body follows its parent instead of falling or being
        // pushed.
        auto& body = holder->AddComponent<eng::Rigidbody>();
        body.isKinematic = true;
        body.useGravity = false;
    }
    eng::SphereCollider* sphere = holder->GetComponent<eng::SphereCollider>();
    if (!sphere) sphere = &holder->AddComponent<eng::SphereCollider>();
    sphere->isTrigger = true;
    // The radius is copied only here; changing detectorRadius later alters the pruning distance in
    // Update but not the sphere.
    sphere->radius = detectorRadius;
    DRV_AIDetector* relay = holder->GetComponent<DRV_AIDetector>();
    if (!relay) relay = &holder->AddComponent<DRV_AIDetector>();
    // Set on a reused child too, so that a copied detector reports to this driver.
    relay->driver = this;
    detector = holder;
    // Only chasing reads what the sphere finds: it is live only while chasing (see Update).
    holder->SetActive(_AIType == AIType::ChaseTarget);
}

// ---------------------------------------------------------------- every frame

void DRV_AICarController::Update()
{
    // A 100 m sphere overlapping the whole track costs every physics step; only chasing needs it.
    if (eng::Object* sphere = detector.Get()) {
        const bool chasing = _AIType == AIType::ChaseTarget;
        if (sphere->activeSelf() != chasing) sphere->SetActive(chasing);
    }

    const DRV_CarControllerV3* car = carController.Get();
    // The sphere is switched before this check. While the vehicle is not controllable, the chase
    // list and the target stay as they were.
    if (!car || !car->canControl) return;

    // Put back every frame so that the path is planned from the front axle, wherever the agent has
    // moved since.
    if (eng::NavMeshAgent* agent = navigator.Get()) agent->transform().SetLocalPosition({0.0f, 0.0f, FrontAxleZ()});

    // The index moves on after a removal too, so the entry that slid into its place waits a frame.
    const float reach = 1.25f * detectorRadius;
    const Vec3 here = transform().position();
    for (std::size_t i = 0; i < targetsInZone.size(); ++i) {
        const DRV_CarControllerV3* candidate = targetsInZone[i].Get();
        // Distance is what takes a vehicle off the list, as OnTriggerExit only handles brake
        // zones. With the default radius of 100 m an entry is dropped beyond 125 m, so a car
        // hovering at the sphere's edge does not flicker in and out.
        if (!candidate || !candidate->object().activeInHierarchy() ||
            eng::Distance(candidate->transform().position(), here) > reach) {
            targetsInZone.erase(targetsInZone.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // Overwritten every controllable frame, so a target set from outside lasts only until the next
    // one. An empty target makes Navigation hold the car when chasing.
    targetChase = targetsInZone.empty() ? nullptr : GetClosestEnemy(targetsInZone);
}

eng::Object* DRV_AICarController::GetClosestEnemy(std::span<const eng::Handle<DRV_CarControllerV3>> vehicles) const
{
    const Vec3 here = transform().position();
    eng::Object* closest = nullptr;
    float best = eng::kInfinity;
    for (const auto& vehicle : vehicles) {
        DRV_CarControllerV3* candidate = vehicle.Get();
        if (!candidate) continue;
        const float squared = eng::SqrMagnitude(candidate->transform().position() - here);
        // The second test lets the first live vehicle win even if its squared distance is not
        // below infinity.
        if (squared < best || !closest) {
            best = squared;
            closest = &candidate->object();
        }
    }
    return closest;
}

// ---------------------------------------------------------------- every physics step

void DRV_AICarController::FixedUpdate() { DriveStep(); }

void DRV_AICarController::DriveStep()
{
    // Both drivers write the same pedals. OpponentControl calls this at the start of its own
    // step; whichever of the two components the engine steps first, the driving happens once and
    // before OpponentControl writes, so its inputs are the ones the vehicle keeps.
    const std::uint64_t step = world().time().physicsStepCount();
    // The counter is remembered before the vehicle is checked, so a second call in the same step
    // does nothing even if the first could not drive.
    if (step == drivenStep) return;
    drivenStep = step;
    DRV_CarControllerV3* car = carController.Get();
    if (!car || !car->canControl) return;
    // The order matters: FeedDRV needs the inputs Navigation has just set, and Resetting comes
    // last, so a change of direction first affects the inputs of the next step.
    Navigation(*car);
    FixedRaycasts();
    FeedDRV(*car);
    Resetting(*car);
}

// Chooses a destination for the agent, then derives throttle, steering and brake from the speed,
// the path and the probes. When there is nothing to drive to, it calls Stop and returns; the later
// stages still run and pass that on.
void DRV_AICarController::Navigation(DRV_CarControllerV3& car)
{
    eng::NavMeshAgent* agent = navigator.Get();
    float n = 0.0f;
    // The sideways part of the desired velocity is the steering. For a full velocity of 1 pointing
    // 30° to the right, x is 0.5 and n is 0.75; at 45° the product passes 1 and is clamped.
    // Without an agent n stays 0 and only the probes steer.
    if (agent) n = Clamp(1.5f * transform().InverseTransformDirection(agent->desiredVelocity()).x, -1.0f, 1.0f);
    const bool onMesh = agent && agent->isOnNavMesh();

    if (_AIType == AIType::FollowWaypoints) {
        const DRV_AIWaypointsContainer* container = waypointsContainer.Get();
        if (!container) {
            eng::log::Error("Waypoints Container Couldn't Found!");
            Stop();
            return;
        }
        const auto& waypoints = container->waypoints;
        if (waypoints.empty()) {
            eng::log::Error("Waypoints Container Doesn't Have Any Waypoints!");
            Stop();
            return;
        }
        const auto count = static_cast<std::int32_t>(waypoints.size());
        // A designer-set index or a route shortened under the driver: back onto the route.
        if (currentWaypoint < 0 || currentWaypoint >= count) currentWaypoint = eng::Repeat(currentWaypoint, count);
        const eng::Object* waypoint = waypoints[static_cast<std::size_t>(currentWaypoint)].Get();
        if (!waypoint) {
            eng::log::Error("Waypoint {} of \"{}\" is missing!", currentWaypoint, container->object().name());
            Stop();
            return;
        }
        const Vec3 at = waypoint->transform().position();
        // Measured at the vehicle's own height, so a waypoint placed well above or below the road
        // still counts as passed. The agent gets the true position.
        const Vec3 level{at.x, transform().position().y, at.z};
        const Vec3 offset = transform().InverseTransformPoint(level);
        if (onMesh) agent->SetDestination(at);
        // The destination above is still the waypoint being passed; the next one is used from the
        // following step. With five waypoints, passing index 4 returns to 0 and adds a lap.
        if (eng::Magnitude(offset) < static_cast<float>(nextWaypointPassRadius)) {
            ++currentWaypoint;
            ++totalWaypointPassed;
            if (currentWaypoint >= count) {
                currentWaypoint = 0;
                ++lap;
            }
        }
    } else {
        const eng::Object* target = targetChase.Get();
        if (!target) {
            Stop();
            return;
        }
        if (onMesh) agent->SetDestination(target->transform().position());
    }

    const float v = car.speed;
    // A gear change cuts the throttle before any other case is considered, brake zones included.
    if (car.changingGear) {
        gasInput = 0.0f;
    } else if (inBrakeZone) {
        // With a zone speed of 50, the throttle falls from 1 at standstill through 0.5 at 25 to 0
        // at 50. The zone speed must be above 0, since both pedals divide by it.
        gasInput = Lerp(1.0f, 0.0f, v / maximumSpeedInBrakeZone);
    } else if (v < 10.0f) {
        gasInput = 1.0f;
    } else {
        // A full path turn (n = ±1) with no obstacle gives 1 − 0.1 = 0.9; an obstacle term offsets
        // that reduction.
        gasInput = Clamp(1.0f + std::fabs(rayInput / 10.0f) - std::fabs(n / 10.0f), 0.75f, 1.0f);
    }

    // The probe term of the previous step: this step's probes run after the navigation.
    const float steer = ignoreWaypointNow ? rayInput : n + rayInput;
    // Multiplying by the direction mirrors the steering in reverse, so that backing up still
    // swings the nose towards the wanted side.
    steerInput = Clamp(steer, -1.0f, 1.0f) * static_cast<float>(car.direction);

    if (inBrakeZone) {
        // Braking starts at the zone speed and is full at twice that: for 50, a car at 75 brakes
        // with 0.5.
        brakeInput = Lerp(0.0f, 1.0f, (v - maximumSpeedInBrakeZone) / maximumSpeedInBrakeZone);
    } else if (v < 25.0f) {
        brakeInput = 0.0f;
    } else {
        // Uses the steering computed just above, so it must come after it: half lock brakes with
        // 0.125, full lock with 0.25.
        brakeInput = Lerp(0.0f, 0.25f, std::fabs(steerInput));
    }
}

// Casts the probes from the front axle and sums their steering. The results stay in fields until
// Navigation reads them on the next step.
void DRV_AICarController::FixedRaycasts()
{
    eng::PhysicsWorld* physics = world().GetSubsystem<eng::PhysicsWorld>();
    const eng::Transform& pose = transform();
    const Vec3 forward = pose.forward();
    const Vec3 up = pose.up();
    const Vec3 origin = pose.position() + forward * FrontAxleZ();
    const eng::Rigidbody* own = Body();

    bool hitSomething = false;
    float sum = 0.0f;
    for (const Probe& probe : kProbes) {
        // Without a physics world nothing is cast, and the code below clears the obstacle state.
        if (!physics) break;
        const float length = static_cast<float>(this->*probe.length);
        const Vec3 direction = eng::AngleAxis(probe.angle, up) * forward;
        // The car's own body is passed over, so a probe sees what lies beyond its bumper.
        const auto hit = physics->Raycast(origin, direction, length, obstacleLayers, eng::QueryTriggers::Ignore, own);
        if (!hit) continue;
        const eng::Collider* collider = hit->collider.Get();
        // A rejected hit ends this probe; it is not cast again to look behind that collider.
        if (!collider || collider->isTrigger || object().IsSelfOrAncestorOf(collider->object())) continue;
        hitSomething = true;
        // The closer the hit, the stronger the term: the right 25° probe, 20 m long and hitting at
        // 5 m, adds −0.5 × 0.75 = −0.375.
        sum += Lerp(probe.atZero, 0.0f, hit->distance / length);
    }

    raycasting = hitSomething;
    rayInput = hitSomething ? sum : 0.0f;
    // Above 0.5 the path is ignored. One 25° probe can reach 0.5 but not exceed it, so alone it
    // never takes over; a 7° probe of 20 m does so for a hit closer than 10 m.
    ignoreWaypointNow = hitSomething && std::fabs(rayInput) > 0.5f;
}

void DRV_AICarController::FeedDRV(DRV_CarControllerV3& car)
{
    const bool forward = car.direction == 1;
    float gas = 0.0f;
    // The speed cap acts on the forward throttle only: at 95 km/h under a cap of 100 the factor is
    // 0.5.
    if (forward) {
        gas = gasInput;
        // Full throttle up to 90 % of the cap, none from the cap on.
        if (limitSpeed) gas *= Clamp01(Lerp(10.0f, 0.0f, car.speed / maximumSpeed));
    }
    car.gasInput = gas;
    const float dt = world().time().fixedDeltaTime();
    // Smoothing starts from the value the vehicle already holds. With a step of 0.02 s it closes
    // 40 % of the gap each time, so going from 0 to 1 gives 0.4, then 0.64.
    car.steerInput = smoothedSteer ? Lerp(car.steerInput, steerInput, 20.0f * dt) : steerInput;
    // In reverse the automatic box swaps the pedals: the brake drives the car backwards.
    car.brakeInput = forward ? brakeInput : gasInput;
}

// Counts the time spent nearly still, backs up from 2 s on and goes forward again at 4 s. Only
// reaching 4 s or a speed of 25 clears the timer, so separate slow spells add up.
void DRV_AICarController::Resetting(DRV_CarControllerV3& car)
{
    const float v = car.speed;
    const eng::Rigidbody* body = Body();
    // The velocity along the vehicle's own forward axis; a car creeping ahead at 1 or more is not
    // counted as stuck.
    const float f = body ? transform().InverseTransformDirection(body->velocity()).z : 0.0f;
    if (v <= 5.0f && f < 1.0f) resetTime += world().time().fixedDeltaTime();
    if (resetTime >= 2.0f) car.direction = -1;
    // Tested after the reversal, so once the time is up the direction ends the step as forward.
    if (resetTime >= 4.0f || v >= 25.0f) {
        car.direction = 1;
        resetTime = 0.0f;
    }
}

void DRV_AICarController::Stop()
{
    // Only the driver's own fields change; FeedDRV carries them to the vehicle, and the next
    // successful Navigation replaces them.
    steerInput = 0.0f;
    gasInput = 0.0f;
    brakeInput = 1.0f;
}

// ---------------------------------------------------------------- contacts

void DRV_AICarController::OnTriggerEnter(const eng::TriggerContact& contact)
{
    // Entering another zone replaces the speed of the one before.
    if (const auto* zone = contact.other.object().GetComponent<DRV_AIBrakeZone>()) {
        inBrakeZone = true;
        maximumSpeedInBrakeZone = zone->targetSpeed;
    }
    NoteChaseCandidate(contact.other);
}

void DRV_AICarController::OnTriggerExit(const eng::TriggerContact& contact)
{
    if (contact.other.object().GetComponent<DRV_AIBrakeZone>()) {
        inBrakeZone = false;
        maximumSpeedInBrakeZone = 0.0f;
    }
}

void DRV_AICarController::DetectorEntered(const eng::Collider& other) { NoteChaseCandidate(other); }

// Goes from the touched collider to its body and up to the vehicle controller, then rejects this
// driver's own car and those without the target tag.
void DRV_AICarController::NoteChaseCandidate(const eng::Collider& other)
{
    // Vehicles are found by their solid parts; another driver's chase sphere is no vehicle.
    if (other.isTrigger) return;
    // A collider with no body, such as fixed scenery, cannot belong to a vehicle.
    const eng::Rigidbody* body = other.attachedRigidbody();
    if (!body) return;
    DRV_CarControllerV3* candidate = body->object().GetComponentInParent<DRV_CarControllerV3>();
    if (!candidate || candidate == carController.Get() || !candidate->object().CompareTag(targetTag)) return;
    const eng::Handle<DRV_CarControllerV3> handle(candidate);
    // A vehicle with several colliders is reported once for each, but is listed once.
    if (std::find(targetsInZone.begin(), targetsInZone.end(), handle) != targetsInZone.end()) return;
    targetsInZone.push_back(handle);
}

// ---------------------------------------------------------------- helpers

float DRV_AICarController::FrontAxleZ() const
{
    const DRV_CarControllerV3* car = carController.Get();
    const DRV_WheelCollider* wheel = car ? car->FrontLeftWheelCollider.Get() : nullptr;
    // With 0 the probes and the navigator start at the vehicle's origin instead.
    if (!wheel) return 0.0f;
    // In the vehicle's frame: the wheel may sit under a grouping object.
    return transform().InverseTransformPoint(wheel->transform().position()).z;
}

eng::Rigidbody* DRV_AICarController::Body() const
{
    const DRV_CarControllerV3* car = carController.Get();
    // The body the vehicle names comes first; the one on this object is the fallback, and the
    // result may still be null.
    if (eng::Rigidbody* body = car ? car->rigid.Get() : nullptr) return body;
    return GetComponent<eng::Rigidbody>();
}

void DRV_AICarController::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "carController", carController);
    eng::Field(v, "waypointsContainer", waypointsContainer);
    eng::Field(v, "currentWaypoint", currentWaypoint);
    eng::Field(v, "targetChase", targetChase);
    eng::Field(v, "targetTag", targetTag);
    eng::Field(v, "_AIType", _AIType);
    eng::Field(v, "wideRayLength", wideRayLength);
    eng::Field(v, "tightRayLength", tightRayLength);
    eng::Field(v, "sideRayLength", sideRayLength);
    // The mask goes through the visitor as a signed number, so all 32 bits set appears as −1. It
    // is copied back afterwards because the visitor may have written a new value.
    auto layers = std::bit_cast<std::int32_t>(obstacleLayers);
    eng::Field(v, "obstacleLayers", layers);
    obstacleLayers = std::bit_cast<std::uint32_t>(layers);
    eng::Field(v, "rayInput", rayInput);
    eng::Field(v, "raycasting", raycasting);
    eng::Field(v, "resetTime", resetTime);
    eng::Field(v, "steerInput", steerInput);
    eng::Field(v, "gasInput", gasInput);
    eng::Field(v, "brakeInput", brakeInput);
    eng::Field(v, "limitSpeed", limitSpeed);
    eng::Field(v, "maximumSpeed", maximumSpeed);
    eng::Field(v, "smoothedSteer", smoothedSteer);
    eng::Field(v, "maximumSpeedInBrakeZone", maximumSpeedInBrakeZone);
    eng::Field(v, "inBrakeZone", inBrakeZone);
    eng::Field(v, "lap", lap);
    eng::Field(v, "totalWaypointPassed", totalWaypointPassed);
    eng::Field(v, "nextWaypointPassRadius", nextWaypointPassRadius);
    eng::Field(v, "ignoreWaypointNow", ignoreWaypointNow);
    eng::Field(v, "navigator", navigator);
    eng::Field(v, "detector", detector);
    eng::Field(v, "detectorRadius", detectorRadius);
    eng::Field(v, "targetsInZone", targetsInZone);
}
