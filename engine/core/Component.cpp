/*
 * Base-class side of components: handle registration, enable state, routines and hook dispatch.
 * The base versions of the hooks do nothing but record that they ran, so a component without its
 * own override marks itself on the first call. Frame hooks pass that mark on to the world through
 * hooksToPrune, while Hooks::Deliver reads the contact marks itself before calling.
 */
#include "engine/core/Component.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace eng {

Component::Component() : slot(HandleRegistry::Register(this)) {}

// Takes its own slot and copies only isEnabled; the other base members keep their initialisers, so
// the copy has no owner and its created and enableNotified flags are false.
Component::Component(const Component& other) : slot(HandleRegistry::Register(this)), isEnabled(other.isEnabled) {}

Component::~Component()
{
    if (slot != 0) HandleRegistry::Release(slot);
}

void Component::Update() { InheritedHookRan(static_cast<unsigned>(World::Hook::Update)); }

void Component::FixedUpdate() { InheritedHookRan(static_cast<unsigned>(World::Hook::FixedUpdate)); }

void Component::LateUpdate() { InheritedHookRan(static_cast<unsigned>(World::Hook::LateUpdate)); }

void Component::InheritedHookRan(unsigned hookIndex)
{
    // Index 2 gives 1 << 2 = 4; an index of 8 or more would be lost in the cast.
    const auto bit = static_cast<std::uint8_t>(1u << hookIndex);
    inheritedHooks = static_cast<std::uint8_t>(inheritedHooks | bit);
    if (owner) owner->world().hooksToPrune = static_cast<std::uint8_t>(owner->world().hooksToPrune | bit);
}

Transform& Component::transform() const { return owner->transform(); }

World& Component::world() const { return owner->world(); }

bool Component::isActiveAndEnabled() const
{
    return isEnabled && !removed && owner && owner->activeInHierarchy();
}

void Component::SetEnabled(bool value)
{
    if (isEnabled == value) return;
    isEnabled = value;
    // The new flag is already stored, so a change made while the object is inactive is kept even
    // though no callback runs here.
    if (!owner || !owner->entered || !owner->hierarchyActive || removed) return;
    if (value && !enableNotified) {
        // Set before the callback: if OnEnable calls SetEnabled(false), the nested call sees true
        // here and runs the matching OnDisable.
        enableNotified = true;
        OnEnable();
    } else if (!value && enableNotified) {
        enableNotified = false;
        OnDisable();
    }
}

RoutineId Component::StartRoutine(Routine routine)
{
    // The component's own enabled flag is not tested, so a disabled component on an active object
    // can still start routines.
    if (!owner || !owner->activeInHierarchy() || removed) {
        log::Warning("Routine not started: \"{}\" is inactive", owner ? owner->name() : std::string("?"));
        return 0;
    }
    return world().routines().Start(std::move(routine), this);
}

void Component::StopRoutine(RoutineId id)
{
    if (owner) world().routines().Stop(id);
}

void Component::StopAllRoutines()
{
    if (owner) world().routines().StopAll(this);
}

namespace {
// Bits of Component::inheritedContacts.
enum ContactHook : std::uint8_t { kTriggerEnter = 1, kTriggerStay = 2, kTriggerExit = 4, kCollisionEnter = 8 };
} // namespace

// An override that calls this base version sets the bit too, and Deliver then passes the component
// by.
void Component::OnTriggerEnter(const TriggerContact&) { inheritedContacts = static_cast<std::uint8_t>(inheritedContacts | kTriggerEnter); }
void Component::OnTriggerStay(const TriggerContact&) { inheritedContacts = static_cast<std::uint8_t>(inheritedContacts | kTriggerStay); }
void Component::OnTriggerExit(const TriggerContact&) { inheritedContacts = static_cast<std::uint8_t>(inheritedContacts | kTriggerExit); }
void Component::OnCollisionEnter(const Collision&) { inheritedContacts = static_cast<std::uint8_t>(inheritedContacts | kCollisionEnter); }

template <typename F>
void Hooks::Deliver(Object& object, std::uint8_t hook, F&& call)
{
    // The count and the component are read afresh each pass because a callback may add components.
    for (std::size_t i = 0; i < object.componentCount(); ++i) {
        Component* c = object.component(i);
        // With inheritedContacts at 5 (enter and exit), kTriggerStay gives 5 & 2 = 0, so the stay
        // hook is still called.
        if ((c->inheritedContacts & hook) == 0 && c->isActiveAndEnabled()) call(*c);
        if (!object.isAlive()) return;
    }
}

void Hooks::TriggerEnter(Component& c, const TriggerContact& contact)
{
    if (c.isActiveAndEnabled()) c.OnTriggerEnter(contact);
}
void Hooks::TriggerStay(Component& c, const TriggerContact& contact)
{
    if (c.isActiveAndEnabled()) c.OnTriggerStay(contact);
}
void Hooks::TriggerExit(Component& c, const TriggerContact& contact)
{
    if (c.isActiveAndEnabled()) c.OnTriggerExit(contact);
}
void Hooks::CollisionEnter(Component& c, const Collision& collision)
{
    if (c.isActiveAndEnabled()) c.OnCollisionEnter(collision);
}
void Hooks::TriggerEnter(Object& o, const TriggerContact& contact)
{
    // The bit and the hook called in the lambda must name the same event, or Deliver filters by
    // the wrong mark.
    Deliver(o, kTriggerEnter, [&](Component& c) { c.OnTriggerEnter(contact); });
}
void Hooks::TriggerStay(Object& o, const TriggerContact& contact)
{
    Deliver(o, kTriggerStay, [&](Component& c) { c.OnTriggerStay(contact); });
}
void Hooks::TriggerExit(Object& o, const TriggerContact& contact)
{
    Deliver(o, kTriggerExit, [&](Component& c) { c.OnTriggerExit(contact); });
}
void Hooks::CollisionEnter(Object& o, const Collision& collision)
{
    Deliver(o, kCollisionEnter, [&](Component& c) { c.OnCollisionEnter(collision); });
}

} // namespace eng
