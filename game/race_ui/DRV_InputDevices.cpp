/*
 * Answers the vehicle code's input queries from the world's input service and turns player crashes
 * into gamepad rumble. The service is looked up on each call, and without one axes read 0 and
 * buttons and keys read as not pressed. Between OnEnable and OnDisable a subscription to the
 * player collision event leads through PlayerCollision to RumbleForHit.
 */
#include "game/race_ui/DRV_InputDevices.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/math/MathUtil.h"
#include "engine/physics/Contacts.h"
#include "game/vehicle/DRV_CarControllerV3.h"

#include <glm/geometric.hpp>

eng::Input* DRV_InputDevices::input() const { return world().GetSubsystem<eng::Input>(); }

float DRV_InputDevices::GetAxis(std::string_view axis) const
{
    const eng::Input* in = input();
    return in ? in->GetAxis(axis) : 0.0f;
}

bool DRV_InputDevices::GetButton(std::string_view button) const
{
    const eng::Input* in = input();
    return in && in->GetButton(button);
}

bool DRV_InputDevices::GetButtonDown(std::string_view button) const
{
    const eng::Input* in = input();
    return in && in->GetButtonDown(button);
}

bool DRV_InputDevices::GetKey(std::string_view key) const
{
    const eng::Input* in = input();
    // A name that matches no key gives an empty optional, so the query answers false.
    const std::optional<eng::Key> k = eng::KeyFromName(key);
    return in && k && in->GetKey(*k);
}

bool DRV_InputDevices::GetKeyDown(std::string_view key) const
{
    const eng::Input* in = input();
    const std::optional<eng::Key> k = eng::KeyFromName(key);
    return in && k && in->GetKeyDown(*k);
}

bool DRV_InputDevices::GetKeyUp(std::string_view key) const
{
    const eng::Input* in = input();
    const std::optional<eng::Key> k = eng::KeyFromName(key);
    return in && k && in->GetKeyUp(*k);
}

void DRV_InputDevices::SetCursorLocked(bool locked)
{
    if (eng::Input* in = input()) in->SetCursorLocked(locked);
}

void DRV_InputDevices::RumbleForHit(float relativeSpeed)
{
    eng::Input* in = input();
    // A fullRumbleSpeed of 0 turns rumble off and keeps the division below from dividing by zero.
    if (!in || fullRumbleSpeed <= 0.0f) return;
    const float strength = eng::Clamp01(relativeSpeed / fullRumbleSpeed);
    for (int i = 0; i < in->padCount(); ++i) {
        // A 10 m/s hit with fullRumbleSpeed 20 gives strength 0.5, passed on as 0.5, 0.3 and
        // 0.325; from 20 m/s up the values stay at 1, 0.6 and 0.5.
        if (const eng::Pad* pad = in->GetPad(i)) in->Rumble(pad->id, strength, 0.6f * strength, 0.15f + 0.35f * strength);
    }
}

void DRV_InputDevices::PlayerCollision(DRV_CarControllerV3* vehicle, const eng::Collision& collision)
{
    // The event is shared by every world, so a crash in another world must be filtered out here.
    if (vehicle && &vehicle->world() == &world()) RumbleForHit(glm::length(collision.relativeVelocity));
}

void DRV_InputDevices::OnEnable()
{
    DRV_Devices::OnEnable();
    // A second subscription would overwrite the stored id, and the first handler could then no
    // longer be removed.
    if (subscribed) return;
    subscribed = true;
    collisionSubscription = DRV_CarControllerV3::OnDRVPlayerCollision.Subscribe(
        [this](DRV_CarControllerV3* v, const eng::Collision& c) { PlayerCollision(v, c); });
}

void DRV_InputDevices::OnDisable()
{
    DRV_Devices::OnDisable();
    if (!subscribed) return;
    subscribed = false;
    // The handler captures `this`, so it must be gone before the component is.
    DRV_CarControllerV3::OnDRVPlayerCollision.Unsubscribe(collisionSubscription);
}

void DRV_InputDevices::Describe(eng::FieldVisitor& v) { eng::Field(v, "fullRumbleSpeed", fullRumbleSpeed, eng::Limits{0, 1000}); }
