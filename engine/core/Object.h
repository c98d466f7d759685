#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace eng {

class World;
class Scene;

/// A scene object: a name, a tag, a physics layer, an active flag, a place in a transform
/// hierarchy and an ordered list of components. Objects are owned by their parent (or their
/// scene, at the root) and created and destroyed through the World.
class Object {
public:
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return objectName; }
    void SetName(std::string_view value);
    const std::string& tag() const { return objectTag; }
    void SetTag(std::string_view value) { objectTag = value; }
    bool CompareTag(std::string_view value) const { return objectTag == value; }
    int layer() const { return objectLayer; }
    void SetLayer(int value);

    /// The object's own active flag.
    bool activeSelf() const { return selfActive; }
    /// Active itself and every ancestor active: only such objects run their components.
    bool activeInHierarchy() const { return hierarchyActive; }
    /// Activates or deactivates; components get enabled or disabled callbacks, and deactivation
    /// stops the routines of every component below.
    void SetActive(bool value);

    Transform& transform() { return pose; }
    const Transform& transform() const { return pose; }
    World& world() const { return *home; }
    /// The scene the object's root belongs to.
    Scene* scene() const;
    Handle<Object> handle() { return Handle<Object>(this); }
    /// True from Destroy until the object is gone at the end of the frame.
    bool isDestroying() const { return destroying; }
    /// False once destroyed (its memory lives on until the end of the frame).
    bool isAlive() const { return !dead; }
    /// Whether this is a template (never updated, copied by Instantiate).
    bool isTemplate() const { return !entered; }

    // Hierarchy
    Object* parent() const { return parentObject; }
    Object& root();
    std::size_t childCount() const { return children.size(); }
    Object* child(std::size_t index) const { return index < children.size() ? children[index].get() : nullptr; }
    /// Direct child by name, or a path of names separated by '/'. Nullptr when absent.
    Object* Find(std::string_view path) const;
    /// Every object below this one in hierarchy order (depth-first, children in sibling order),
    /// this one excluded.
    std::vector<Object*> Descendants() const;
    /// The same into `out`, which is cleared first: no allocation once it has grown.
    void Descendants(std::vector<Object*>& out) const;
    /// Whether `other` is this object or below it.
    bool IsSelfOrAncestorOf(const Object& other) const;
    std::size_t siblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    /// Moves under `newParent` (nullptr: to the scene root). With `keepWorldPose` the world
    /// placement stays and the local pose is recomputed; without it the local pose stays.
    void SetParent(Object* newParent, bool keepWorldPose = true);

    // Components
    /// Adds a component. On an active object it is created and enabled before this returns;
    /// it gets its first-frame start and updates from the next frame on.
    template <typename T, typename... Args>
    T& AddComponent(Args&&... args)
    {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        Attach(std::move(owned), &ComponentType::Of<T>());
        return ref;
    }
    /// First component of type T (or derived from it) on this object.
    template <typename T>
    T* GetComponent() const
    {
        for (const auto& c : components) {
            if constexpr (std::is_final_v<T>) {
                // Nothing derives from T: the exact type says it, far cheaper than a cast's search.
                const Component& component = *c;
                if (typeid(component) == typeid(T) && !component.removed) return static_cast<T*>(c.get());
            } else {
                if (auto* typed = dynamic_cast<T*>(c.get()); typed && !c->removed) return typed;
            }
        }
        return nullptr;
    }
    /// All components of type T on this object.
    template <typename T>
    std::vector<T*> GetComponents() const
    {
        std::vector<T*> found;
        CollectComponents(found);
        return found;
    }
    /// First T on this object or below it in hierarchy order; inactive objects only when asked.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    /// All T on this object and below, in hierarchy order.
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    /// First T on this object or the nearest ancestor that has one.
    template <typename T>
    T* GetComponentInParent() const
    {
        for (const Object* o = this; o; o = o->parentObject) {
            if (T* found = o->GetComponent<T>()) return found;
        }
        return nullptr;
    }
    /// Adds a component of a type known only at run time (scene files); created and enabled as
    /// AddComponent does. Nullptr when the type cannot be default-constructed.
    Component* AddComponent(const ComponentType& type);
    std::size_t componentCount() const { return components.size(); }
    Component* component(std::size_t index) const { return components[index].get(); }

private:
    void AppendDescendants(std::vector<Object*>& out) const;
    friend class World;
    friend class Scene;
    friend class Component;
    friend class Transform;
    friend HandleBase HandleOf(const Object*);

    Object(World& world, std::string_view name);

    void Attach(std::unique_ptr<Component> component, const ComponentType* type);
    template <typename T>
    void CollectComponents(std::vector<T*>& out) const
    {
        for (const auto& c : components) {
            if (auto* typed = dynamic_cast<T*>(c.get()); typed && !c->removed) out.push_back(typed);
        }
    }
    template <typename F>
    void ForEachInHierarchy(F&& visit, bool includeInactive) const;
    void RefreshActive();

    World* home;
    Scene* ownerScene = nullptr;    // set on roots only
    std::uint32_t slot;
    std::string objectName;
    std::string objectTag = "Untagged";
    int objectLayer = 0;
    bool selfActive = true;
    bool hierarchyActive = false;   // false until the object enters the world
    bool entered = false;           // created callbacks may run only once it has entered
    bool destroying = false;
    bool dead = false;              // destroyed: callbacks ran, memory freed at the end of the frame
    Transform pose;
    Object* parentObject = nullptr;
    std::vector<std::unique_ptr<Object>> children;
    std::vector<std::unique_ptr<Component>> components;
};

template <typename T>
T* Component::GetComponent() const
{
    return owner->GetComponent<T>();
}

template <typename F>
void Object::ForEachInHierarchy(F&& visit, bool includeInactive) const
{
    if (!includeInactive && !hierarchyActive && entered) return;
    visit(*this);
    for (const auto& c : children) c->ForEachInHierarchy(visit, includeInactive);
}

template <typename T>
T* Object::GetComponentInChildren(bool includeInactive) const
{
    T* found = nullptr;
    ForEachInHierarchy([&](const Object& o) { if (!found) found = o.GetComponent<T>(); }, includeInactive);
    return found;
}

template <typename T>
std::vector<T*> Object::GetComponentsInChildren(bool includeInactive) const
{
    std::vector<T*> found;
    ForEachInHierarchy([&](const Object& o) { o.CollectComponents(found); }, includeInactive);
    return found;
}

template <>
struct ReferenceTargetOf<Object> {
    static constexpr ReferenceTarget value{"Object", [](Object& o) -> HandleBase { return o.handle(); }};
};

template <typename T>
struct ReferenceTargetOf {
    static_assert(std::is_base_of_v<Component, T>);
    static HandleBase Find(Object& o) { return Handle<T>(o.GetComponent<T>()); }
    static constexpr ReferenceTarget value{"component", &Find};
};

} // namespace eng
