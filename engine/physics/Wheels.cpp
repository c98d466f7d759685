/*
 * Pairs registered wheels with the bodies that carry them and steps them in list order. Add and
 * Remove only mark the grouping stale; the next Simulate rebuilds it once before stepping, so a
 * batch of changes costs one Regroup. Sub-stepping is kept per body in `vehicles`, which lets a
 * wheel that joins later take over its body's setting.
 */
#include "engine/physics/Wheels.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>

namespace eng {

namespace {

// The nearest enabled body on the wheel's object or above it: the one its colliders join too.
Rigidbody* BodyOf(const WheelCollider& wheel)
{
    for (const Object* o = &wheel.object(); o; o = o->parent()) {
        // A disabled body does not end the search: the walk goes on to the parents.
        if (Rigidbody* body = o->GetComponent<Rigidbody>(); body && body->enabled()) return body;
    }
    return nullptr;
}

} // namespace

Wheels::Wheels(World& world) : home(world)
{
    if (world.GetSubsystem<PhysicsWorld>()) {
        log::Error("Wheels added after the PhysicsWorld: wheel forces will reach the bodies a step late; "
                   "add Wheels first");
    }
}

Wheels::~Wheels()
{
    // Wheels can outlive the service, so none may keep a pointer to it.
    for (WheelCollider* wheel : wheels) wheel->registration.service = nullptr;
}

void Wheels::Add(WheelCollider& wheel)
{
    if (wheel.registration.service == this) return;
    wheel.registration.service = this;
    wheel.body = nullptr;
    wheels.push_back(&wheel);
    regroup = true;
}

void Wheels::Remove(WheelCollider& wheel)
{
    if (wheel.registration.service != this) return;
    wheel.registration.service = nullptr;
    // The check above means the wheel is in the list, so find does not yield end() here.
    wheels.erase(std::find(wheels.begin(), wheels.end(), &wheel));
    regroup = true;
}

void Wheels::Configure(WheelCollider& source)
{
    Rigidbody* body = BodyOf(source);
    if (!body) {
        source.hasVehicleSubsteps = true;   // spread once the wheel finds its body
        return;
    }
    source.hasVehicleSubsteps = false;
    const Handle<Rigidbody> handle(body);
    auto entry = std::find_if(vehicles.begin(), vehicles.end(), [&](const auto& v) { return v.first == handle; });
    if (entry == vehicles.end()) {
        vehicles.emplace_back(handle, source.substeps);
    } else {
        entry->second = source.substeps;
    }
    for (WheelCollider* wheel : wheels) {
        if (wheel->body == handle) wheel->substeps = source.substeps;
    }
}

void Wheels::Regroup()
{
    regroup = false;
    std::erase_if(vehicles, [](const auto& v) { return !v.first; });
    for (WheelCollider* wheel : wheels) wheel->body = BodyOf(*wheel);
    // Runs before the loop below so that waiting settings are in `vehicles` when they are handed
    // out; if two wheels of one body wait, the later in the list wins.
    for (WheelCollider* wheel : wheels) {
        if (wheel->hasVehicleSubsteps && wheel->body) Configure(*wheel);
    }
    for (WheelCollider* wheel : wheels) {
        const auto sameBody = [&](const WheelCollider* w) { return w->body == wheel->body; };
        wheel->wheelsOnBody = static_cast<int>(std::count_if(wheels.begin(), wheels.end(), sameBody));
        for (const auto& [handle, steps] : vehicles) {
            if (wheel->body == handle) wheel->substeps = steps;
        }
    }
}

void Wheels::Simulate(float dt)
{
    // Written negated so that NaN is turned away along with zero and negatives.
    if (!(dt > 0.0f)) return;
    if (!physics) physics = home.GetSubsystem<PhysicsWorld>();
    if (!physics) return;
    if (regroup) Regroup();
    for (WheelCollider* wheel : wheels) {
        Rigidbody* body = wheel->body.Get();
        if (!body) {
            // Its body was destroyed or came after the wheel: look again, then recount.
            body = BodyOf(*wheel);
            if (!body) continue;
            // Takes effect at the next step; until then this wheel steps with its old
            // `wheelsOnBody`.
            regroup = true;
            wheel->body = body;
        }
        if (body->isActiveAndEnabled()) wheel->Step(dt, *physics, *body);
    }
}

} // namespace eng
