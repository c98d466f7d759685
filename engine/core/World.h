#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Layers.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Result.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

#include <array>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class World;

/// An engine service that takes part in the frame: input, physics, navigation, audio, rendering.
/// The world calls these at their points of the frame, in the order the services were added.
///
/// One service per job, found by its own type (`world.GetSubsystem<Renderer>()`). Where a job
/// has several back-ends (a null renderer headless, OpenGL in a window; null audio or OpenAL),
/// the service chooses one inside itself when it is made and keeps the same API for both, so
/// components never know which one runs.
class Subsystem {
public:
    virtual ~Subsystem() = default;
    /// Start of a frame, after time advanced: sample input, dispatch pointer events.
    virtual void BeginFrame() {}
    /// One physics step of `dt` seconds, after the physics-step hooks: simulate and deliver contacts.
    virtual void Simulate(float /*dt*/) {}
    /// After every after-movement hook: draw.
    virtual void Render() {}
    /// After the routines waiting for the end of the frame: present the frame, commit audio.
    virtual void Present() {}
    /// Before the objects of `scene` are destroyed by a scene change.
    virtual void SceneUnloading(Scene&) {}
};

/// Builds the objects of a scene into the world's freshly created active scene.
using SceneBuilder = std::function<Status(World&)>;

/// The running game: scenes and their objects, time, the timed routines, the random source,
/// the layers, and the services. It runs one frame at a time in this fixed order:
///
///   1. time advances (scaled frame time capped at 1/3 s, times the time scale);
///   2. services begin the frame (input sampled, pointer events dispatched);
///   3. pending first-frame starts run (components created since the last frame);
///   4. zero or more physics steps from the accumulated scaled time, each:
///      physics-step hooks -> services simulate and deliver contacts -> routines waiting
///      for a physics step;
///   5. frame updates;
///   6. routines waiting for a frame or for seconds;
///   7. after-movement hooks;
///   8. services render;
///   9. routines waiting for the end of the frame;
///  10. services present (swap the window's buffers, commit audio);
///  11. deferred destruction;
///  12. a requested scene load replaces the active scene.
class World {
public:
    explicit World(std::uint64_t seed = 1);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Time& time() { return clock; }
    const Time& time() const { return clock; }
    Random& random() { return rng; }
    Layers& layers() { return layerTable; }
    const Layers& layers() const { return layerTable; }
    RoutineScheduler& routines() { return scheduler; }
    /// Goes up whenever one of this world's objects changes layer: lets caches keyed on layers
    /// see they may be stale.
    std::uint64_t LayerChanges() const { return layerChanges; }
    /// Goes up whenever one of this world's objects is placed, taken out, moved in the hierarchy
    /// or renamed: lets work derived from names and hierarchy order see it may be stale.
    std::uint64_t HierarchyChanges() const { return hierarchyChanges; }

    // --- frames
    /// Runs one frame of `unscaledDelta` real (or virtual) seconds.
    void Frame(float unscaledDelta);
    /// Runs `frames` frames of a fixed virtual frame time, as fast as the CPU allows.
    void Step(int frames, float frameTime = 1.0f / 60.0f);
    /// Tells every active component that the application paused or resumed.
    void SendApplicationPause(bool paused);
    /// Tells every active component that the application is quitting.
    void SendApplicationQuit();

    /// The frame hooks a component may override, each called over its own list of components.
    enum class Hook : std::uint8_t { FixedUpdate = 0, Update = 1, LateUpdate = 2 };
    /// How many components the world still calls in `hook`: every component starts in each list
    /// and leaves it the first time the world finds it runs the empty hook it inherits.
    std::size_t HookedComponents(Hook hook) const { return hooked[static_cast<std::size_t>(hook)].size(); }

    // --- objects
    /// A new active object at the root of the active scene, or under `parent`.
    Object& CreateObject(std::string_view name, Object* parent = nullptr);
    /// A template object: never updated, never in a scene, kept for the life of the world.
    /// Instantiate copies it.
    Object& CreateTemplate(std::string_view name);
    /// A deep copy of `source` (a template or a live object) with its components' state;
    /// references that point inside the copied hierarchy point into the copy. The copy is
    /// named "<name>(Clone)", keeps the source's world pose, and runs its created and enabled
    /// callbacks before this returns.
    Object& Instantiate(const Object& source, Object* parent = nullptr);
    Object& Instantiate(const Object& source, glm::vec3 position, glm::quat rotation, Object* parent = nullptr);
    /// A new template root that is a deep copy of `source` (a template or a live object), named
    /// `name`, with references inside the copied hierarchy pointing into the copy. Nothing in it
    /// comes to life; it lives with the other templates for the life of the world.
    Object& CreateTemplateCopy(const Object& source, std::string_view name);
    /// Moves a template root into the active scene and brings it to life (created and enabled
    /// callbacks run), without copying: how loaders turn what they built into scene objects.
    Object& PromoteTemplate(Object& templateRoot);
    /// Frees a template root that will never be used (a loader that failed half-way).
    void DiscardTemplate(Object& templateRoot);
    /// Destroys at the end of the frame.
    void Destroy(Object& object);
    /// Destroys at the end of the first frame at least `seconds` of game time from now.
    void Destroy(Object& object, float seconds);
    void Destroy(Component& component);
    /// Destroys now (disabled and destroyed callbacks run before this returns).
    void DestroyImmediate(Object& object);
    void DestroyImmediate(Component& component);
    /// Keeps a root object (moved to the root if needed) alive across scene loads.
    void DontDestroyOnLoad(Object& object);

    // --- finding (active objects of the active scene and of the kept objects, in hierarchy order)
    Object* FindWithTag(std::string_view tag) const;
    std::vector<Object*> FindObjectsWithTag(std::string_view tag) const;
    /// First active object with this name; a path "A/B" starts at a root named A.
    Object* Find(std::string_view name) const;
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const
    {
        T* found = nullptr;
        ForEachRoot([&](Object& r) { if (!found) found = r.GetComponentInChildren<T>(includeInactive); });
        return found;
    }
    template <typename T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const
    {
        std::vector<T*> found;
        ForEachRoot([&](Object& r) {
            for (T* c : r.GetComponentsInChildren<T>(includeInactive)) found.push_back(c);
        });
        return found;
    }

    // --- scenes
    /// Adds a scene to the build list; its build index is its position in the list.
    void AddScene(std::string name, SceneBuilder build);
    bool HasScene(std::string_view name) const;
    /// Replaces the active scene at the end of the frame. False for an unknown scene.
    bool LoadScene(std::string_view name);
    bool LoadScene(int buildIndex);
    /// Loads a scene at once (start-up and tests): unloads the active one and builds the new one.
    Status LoadSceneNow(std::string_view name);
    Scene& activeScene() { return *active; }
    const Scene& activeScene() const { return *active; }
    /// Raised after a scene was built, before its first frame.
    Event<Scene&> sceneLoaded;

    // --- services
    template <typename T, typename... Args>
    T& AddSubsystem(Args&&... args)
    {
        auto service = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *service;
        services.push_back({TypeKey<T>(), std::move(service)});
        return ref;
    }
    template <typename T>
    T* GetSubsystem() const
    {
        for (const auto& s : services) {
            if (s.type == TypeKey<T>()) return static_cast<T*>(s.service.get());
        }
        return nullptr;
    }

private:
    friend class Object;
    friend class Component;

    // One address per service type: a pointer compare per service, cheaper than type_index.
    template <typename T>
    static const void* TypeKey()
    {
        static const char key = 0;
        return &key;
    }
    struct Service {
        const void* type;
        std::unique_ptr<Subsystem> service;
    };
    struct SceneEntry {
        std::string name;
        SceneBuilder build;
    };

    template <typename F>
    void ForEachRoot(F&& visit) const
    {
        for (const auto& r : active->roots) visit(*r);
        for (const auto& r : kept->roots) visit(*r);
    }

    // Lifecycle plumbing used by Object.
    void Enter(Object& object);
    void Register(Component& component);
    void Unregister(Component& component);
    void Activate(Object& object);
    // OnCreate the first time, then OnEnable if the component is enabled. Either hook may
    // deactivate or destroy the object: false then, and the object's later components wait.
    bool CreateAndEnable(Component& component);
    void Deactivate(Object& object);
    void RunStarts();
    void RunPhysicsStep();
    void FlushDestroys();
    void UnloadActiveScene();
    Status BuildScene(const SceneEntry& entry, int index);
    std::unique_ptr<Object> CloneTree(const Object& source, std::vector<std::pair<const void*, HandleBase>>& map);
    // A detached deep copy with references remapped, named "<name>(Clone)".
    std::unique_ptr<Object> Copy(const Object& source);
    std::unique_ptr<Object> Take(Object& object);
    void Place(std::unique_ptr<Object> object, Object* parent);
    template <typename Visit>
    void ForEachUpdatable(Visit&& visit);
    void RunHook(Hook hook);
    // The per-hook lists again from `updatables`, without those known to inherit the hook.
    void RebuildHooked();
    // By index: a service may be added during a hook (one made on first use), which may move
    // the list but never a service.
    template <typename Hook>
    void ForEachService(Hook&& hook)
    {
        for (std::size_t k = 0; k < services.size(); ++k) hook(*services[k].service);
    }

    Time clock;
    Random rng;
    Layers layerTable;
    RoutineScheduler scheduler{clock};
    std::vector<Service> services;

    std::unique_ptr<Scene> active;
    std::unique_ptr<Scene> kept;         // objects kept across scene loads
    std::unique_ptr<Scene> templates;    // never updated; copied by Instantiate
    std::vector<SceneEntry> buildList;
    std::optional<std::size_t> pendingLoad;

    std::vector<Component*> updatables;  // created components in creation order; null = removed
    // Per Hook, the components of `updatables` (in its order) whose hook may do something. A
    // removed component stays listed, skipped as it is, until FlushDestroys rebuilds the lists.
    std::array<std::vector<Component*>, 3> hooked;
    std::uint8_t hooksToPrune = 0;       // bits by Hook: an inherited hook ran, its list shrinks
    std::vector<Component*> pendingStarts;
    std::vector<std::unique_ptr<Object>> graveyard;             // destroyed, freed at the end of the frame
    std::vector<std::unique_ptr<Component>> componentGraveyard;
    std::vector<Handle<Object>> destroyObjects;
    std::vector<std::pair<double, Handle<Object>>> timedDestroys;   // (game time due, object)
    std::vector<Handle<Component>> destroyComponents;
    bool compactUpdatables = false;
    std::uint64_t layerChanges = 0;
    std::uint64_t hierarchyChanges = 0;
};

} // namespace eng
