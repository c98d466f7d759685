#pragma once
#include "engine/core/Fields.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace eng {

class Object;
class Transform;
class World;
class Component;
// Contact records are defined by the physics module; components only see them in hooks.
struct TriggerContact;
struct Collision;

/// Per-type facts the engine needs to create and copy components without knowing their type.
struct ComponentType {
    std::string name;   // set when the type is registered for scene files; may stay empty
    std::unique_ptr<Component> (*create)() = nullptr;
    std::unique_ptr<Component> (*clone)(const Component&) = nullptr;

    template <typename T>
    static ComponentType& Of()
    {
        static ComponentType type = Make<T>();
        return type;
    }

private:
    template <typename T>
    static ComponentType Make()
    {
        ComponentType type;
        if constexpr (std::is_default_constructible_v<T>) {
            type.create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
        }
        if constexpr (std::is_copy_constructible_v<T>) {
            type.clone = [](const Component& source) -> std::unique_ptr<Component> {
                return std::make_unique<T>(static_cast<const T&>(source));
            };
        }
        return type;
    }
};

/// Base of everything attached to a scene object. The engine calls the hooks below at fixed
/// points of the frame (see World::Frame for the order). A copy (through the copy constructor)
/// carries the designer-set and runtime state but none of the identity: owner, handle, enabled
/// callbacks already run, routines.
class Component {
public:
    Component();
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    Object& object() const { return *owner; }
    /// Whether the component sits on an object: a copy not yet added to one does not.
    bool hasObject() const { return owner != nullptr; }
    Transform& transform() const;
    World& world() const;
    const ComponentType& type() const { return *componentType; }

    bool enabled() const { return isEnabled; }
    /// Enables or disables; a disabled component gets no frame, step or contact callbacks.
    /// Its routines keep running.
    void SetEnabled(bool value);
    /// Enabled and on an object active in the hierarchy.
    bool isActiveAndEnabled() const;
    /// Whether its first-frame start has run.
    bool started() const { return hasStarted; }

    template <typename T>
    T* GetComponent() const;

    /// Runs `routine` until its first wait and then from the main loop. The routine belongs to
    /// this component: it ends when the object is destroyed or deactivated, or by StopRoutine.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    /// Designer-set fields, for scene files and for remapping references in copies.
    virtual void Describe(FieldVisitor&) {}

protected:
    /// Once, when the component first comes to life on an active object.
    virtual void OnCreate() {}
    /// Each time it becomes enabled and active.
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    /// Once, just before its first Update.
    virtual void Start() {}
    // The three frame hooks. The ones inherited from here do nothing and tell the world so: it
    // stops calling them on this component, so a frame costs only the hooks that do work.
    /// Once per rendered frame.
    virtual void Update();
    /// Once per physics step, before the simulation advances.
    virtual void FixedUpdate();
    /// Once per frame after every Update and the routines of the frame.
    virtual void LateUpdate();
    // The contact hooks inherited from here do nothing either and mark the component, so the
    // contacts of every later step pass it by.
    virtual void OnTriggerEnter(const TriggerContact&);
    virtual void OnTriggerStay(const TriggerContact&);
    virtual void OnTriggerExit(const TriggerContact&);
    virtual void OnCollisionEnter(const Collision&);
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    /// Once, when the component or its object is destroyed (only if OnCreate ran).
    virtual void OnDestroy() {}
    /// Just before the object this component is on is destroyed as the root of what goes, while
    /// everything under it is still whole: the moment to move out a child that must outlive it.
    virtual void OnDestroying() {}

private:
    friend class Object;
    friend class World;
    void InheritedHookRan(unsigned hookIndex);
    friend struct Hooks;
    friend HandleBase HandleOf(const Component*);

    Object* owner = nullptr;
    const ComponentType* componentType = nullptr;
    std::uint32_t slot;
    bool isEnabled = true;
    bool created = false;        // OnCreate ran
    bool enableNotified = false; // OnEnable ran without a matching OnDisable
    bool hasStarted = false;
    bool removed = false;        // destroyed; hidden from lookups until freed
    bool startQueued = false;
    std::uint8_t inheritedHooks = 0;   // bits by World::Hook: hooks found to be this class's empty ones
    std::uint8_t inheritedContacts = 0;   // bits by ContactHook: the same for the contact hooks
    std::size_t updatableIndex = kNotUpdatable;
    static constexpr std::size_t kNotUpdatable = static_cast<std::size_t>(-1);
};

/// Delivery of contact and application events to components; used by engine modules.
struct Hooks {
    static void TriggerEnter(Object& object, const TriggerContact& contact);
    static void TriggerStay(Object& object, const TriggerContact& contact);
    static void TriggerExit(Object& object, const TriggerContact& contact);
    static void CollisionEnter(Object& object, const Collision& collision);
    static void TriggerEnter(Component& component, const TriggerContact& contact);
    static void TriggerStay(Component& component, const TriggerContact& contact);
    static void TriggerExit(Component& component, const TriggerContact& contact);
    static void CollisionEnter(Component& component, const Collision& collision);

private:
    // To every component of `object` that is active and enabled and has its own `hook` (a bit of
    // Component::inheritedContacts), in order; stops if the object dies on the way.
    template <typename F>
    static void Deliver(Object& object, std::uint8_t hook, F&& call);
};

} // namespace eng

// Components use their object's API everywhere; Object.h also defines Component::GetComponent.
#include "engine/core/Object.h"
