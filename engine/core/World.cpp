/*
 * Runs one game world. A frame advances the clocks, starts waiting components, simulates the fixed
 * steps that are due, runs hooks, routines and services, and finally destroys what was queued and
 * builds a requested scene. Callbacks may create and destroy freely, so passes walk by index up to
 * a count taken beforehand, and removed components are nulled or left in the lists until
 * FlushDestroys. Destroyed objects lose their handles at once but keep their memory until then.
 * Copies are built detached and have their inner references redirected before they enter the
 * world.
 */
#include "engine/core/World.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <unordered_map>

namespace eng {

// The world starts with an empty, nameless active scene, so root objects have a place before any
// scene is loaded.
World::World(std::uint64_t seed)
    : rng(seed), active(std::make_unique<Scene>("", -1)), kept(std::make_unique<Scene>("DontDestroyOnLoad", -1)),
      templates(std::make_unique<Scene>("Templates", -1))
{
}

World::~World()
{
    // Callbacks still run on shutdown, while every service and template exists.
    for (Scene* scene : {active.get(), kept.get()}) {
        while (!scene->roots.empty()) DestroyImmediate(*scene->roots.back());
    }
    // Objects still waiting in the graveyard are freed while the templates and services exist.
    graveyard.clear();
    templates.reset();
    services.clear();
}

// ---------------------------------------------------------------- frames

void World::Frame(float unscaledDelta)
{
    // The negated test also turns NaN into 0, which a plain check for less than 0 would let
    // through.
    if (!(unscaledDelta >= 0.0f)) unscaledDelta = 0.0f;
    clock.unscaledDelta = unscaledDelta;
    // The clamp limits how many physics steps a long frame can demand. At scale 1 a frame of 0.5 s
    // moves the game by a third of a second, while the real clock takes the full 0.5.
    clock.delta = std::min(unscaledDelta, Time::kMaximumDeltaTime) * clock.scale;
    clock.realClock += unscaledDelta;
    clock.scaledClock += clock.delta;
    clock.accumulator += clock.delta;
    ++clock.frames;

    ForEachService([&](Subsystem& s) { s.BeginFrame(); });
    // Comes before the physics steps and Update, because RunHook skips components that have not
    // started.
    RunStarts();

    const double step = clock.fixedDelta;
    // The remainder carries over to the next frame: with a step of 0.02, an accumulated 0.05 runs
    // two steps and leaves about 0.01.
    while (clock.accumulator >= step) {
        clock.accumulator -= step;
        RunPhysicsStep();
    }

    RunHook(Hook::Update);
    // Frame routines run between the two hooks, so LateUpdate sees what they changed in this
    // frame.
    scheduler.Resume(RoutineScheduler::Phase::Frame);
    RunHook(Hook::LateUpdate);
    ForEachService([&](Subsystem& s) { s.Render(); });
    // End-of-frame routines run when the services have rendered but not yet presented.
    scheduler.Resume(RoutineScheduler::Phase::EndOfFrame);
    ForEachService([&](Subsystem& s) { s.Present(); });

    // Waits until the frame's hooks, routines and services are done, since it frees the memory of
    // destroyed objects they may still be using.
    FlushDestroys();
    if (pendingLoad) {
        const std::size_t index = *pendingLoad;
        // Cleared before the build, so a LoadScene called by the scene's builder is kept for the
        // end of the next frame.
        pendingLoad.reset();
        if (const Status status = BuildScene(buildList[index], static_cast<int>(index)); !status) {
            log::Error("Scene \"{}\" failed to load: {}", buildList[index].name, status.error().ToString());
        }
    }
}

void World::RunPhysicsStep()
{
    clock.fixedClock += clock.fixedDelta;
    clock.inStep = true;
    RunHook(Hook::FixedUpdate);
    ForEachService([&](Subsystem& s) { s.Simulate(clock.fixedDelta); });
    // Counts completed steps, so the hooks of the very first step still read 0.
    ++clock.steps;
    // Cleared before the routines resume: one that awaited NextPhysicsStep finds inPhysicsStep
    // false.
    clock.inStep = false;
    scheduler.Resume(RoutineScheduler::Phase::PhysicsStep);
}

void World::Step(int frames, float frameTime)
{
    for (int i = 0; i < frames; ++i) Frame(frameTime);
}

template <typename Visit>
void World::ForEachUpdatable(Visit&& visit)
{
    // Components created during the pass wait for their start; removed ones read as null.
    const std::size_t count = updatables.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Read by index because a visited component may register others and make the vector
        // reallocate.
        Component* c = updatables[i];
        if (c && c->hasStarted && c->isActiveAndEnabled()) visit(*c);
    }
}

void World::RunHook(Hook hook)
{
    const auto index = static_cast<std::size_t>(hook);
    std::vector<Component*>& list = hooked[index];
    // By index: components created during the pass are appended (and wait for their start).
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Unlike updatables, this list may still hold a destroyed component. Its memory stays in a
        // graveyard until FlushDestroys, which rebuilds the lists after freeing it.
        Component& c = *list[i];
        if (!c.hasStarted || !c.isActiveAndEnabled()) continue;
        switch (hook) {
        case Hook::FixedUpdate: c.FixedUpdate(); break;
        case Hook::Update: c.Update(); break;
        case Hook::LateUpdate: c.LateUpdate(); break;
        }
    }
    const auto bit = static_cast<std::uint8_t>(1u << index);
    // A set bit asks for one sweep that drops the components with the same bit in inheritedHooks.
    // It waits until the loop is over, because erasing would shift the indices still to be
    // visited.
    if (hooksToPrune & bit) {
        hooksToPrune = static_cast<std::uint8_t>(hooksToPrune & ~bit);
        std::erase_if(list, [&](const Component* c) { return (c->inheritedHooks & bit) != 0; });
    }
}

void World::RebuildHooked()
{
    for (std::size_t index = 0; index < hooked.size(); ++index) {
        const auto bit = static_cast<std::uint8_t>(1u << index);
        std::vector<Component*>& list = hooked[index];
        list.clear();
        // Refilled in the order of updatables, so the hooks keep running in registration order.
        for (Component* c : updatables) {
            if (c && (c->inheritedHooks & bit) == 0) list.push_back(c);
        }
    }
}

void World::RunStarts()
{
    // Components registered by one of these Start calls are appended beyond count and wait for the
    // next RunStarts.
    const std::size_t count = pendingStarts.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = pendingStarts[i];
        // An inactive component keeps its place in the queue and starts in the first frame that
        // finds it active and enabled.
        if (!c || !c->isActiveAndEnabled()) continue;
        // The entry and flags are settled before Start runs, so a component that destroys itself
        // there has nothing left in the queue.
        pendingStarts[i] = nullptr;
        c->startQueued = false;
        c->hasStarted = true;
        c->Start();
    }
    pendingStarts.erase(std::remove(pendingStarts.begin(), pendingStarts.end(), nullptr), pendingStarts.end());
}

void World::SendApplicationPause(bool paused)
{
    ForEachUpdatable([paused](Component& c) { c.OnApplicationPause(paused); });
}

void World::SendApplicationQuit()
{
    ForEachUpdatable([](Component& c) { c.OnApplicationQuit(); });
}

// ---------------------------------------------------------------- lifecycle plumbing

void World::Register(Component& c)
{
    c.updatableIndex = updatables.size();
    updatables.push_back(&c);
    // A new component joins all the hook lists; RunHook later sweeps it out of those marked in its
    // inheritedHooks.
    for (std::vector<Component*>& list : hooked) list.push_back(&c);
    c.startQueued = true;
    pendingStarts.push_back(&c);
    // On an inactive object OnCreate and OnEnable are put off until Activate reaches the
    // component.
    if (c.owner->hierarchyActive) CreateAndEnable(c);
}

void World::Unregister(Component& c)
{
    scheduler.StopAll(&c);
    if (c.updatableIndex != Component::kNotUpdatable) {
        // Nulled rather than erased, so that a pass in progress and the updatableIndex of other
        // components stay correct; FlushDestroys closes the gaps.
        updatables[c.updatableIndex] = nullptr;
        c.updatableIndex = Component::kNotUpdatable;
        compactUpdatables = true;
    }
    if (c.startQueued) {
        // Also nulled in place, because RunStarts may be walking this list by index.
        std::replace(pendingStarts.begin(), pendingStarts.end(), &c, static_cast<Component*>(nullptr));
        c.startQueued = false;
    }
}

void World::Enter(Object& object)
{
    if (object.entered) return;
    object.entered = true;
    // Relies on the parent's hierarchyActive being settled already, which is why the walk goes
    // from the top down.
    object.hierarchyActive = object.selfActive && (!object.parentObject || object.parentObject->hierarchyActive);
    // Callbacks may add components or destroy the object, so the size and the dead flag are read
    // again on every turn.
    for (std::size_t i = 0; i < object.components.size() && !object.dead; ++i) {
        Component& c = *object.components[i];
        if (!c.removed && c.updatableIndex == Component::kNotUpdatable) Register(c);
    }
    for (std::size_t i = 0; i < object.children.size() && !object.dead; ++i) Enter(*object.children[i]);
}

void World::Activate(Object& object)
{
    for (std::size_t i = 0; i < object.components.size(); ++i) {
        // Stops as soon as a callback has destroyed or deactivated the object, leaving the
        // remaining components without OnEnable.
        if (!CreateAndEnable(*object.components[i])) return;
    }
}

bool World::CreateAndEnable(Component& c)
{
    // Returning true lets the caller move on to the next component; false means the object itself
    // is dead or inactive.
    if (c.removed) return true;
    const Object& object = *c.owner;
    if (!c.created) {
        // This flag and enableNotified are set before their callbacks, so a callback that leads
        // back here does not run a second time.
        c.created = true;
        c.OnCreate();
    }
    // OnCreate may have destroyed or deactivated the object, in which case OnEnable must not
    // follow.
    if (object.dead || !object.hierarchyActive) return false;
    if (c.isEnabled && !c.enableNotified && !c.removed) {
        c.enableNotified = true;
        c.OnEnable();
    }
    return !object.dead && object.hierarchyActive;
}

void World::Deactivate(Object& object)
{
    for (std::size_t i = 0; i < object.components.size(); ++i) {
        Component& c = *object.components[i];
        // Pairs each OnDisable with an OnEnable that was really sent, so a component that was
        // never enabled hears nothing.
        if (c.enableNotified) {
            c.enableNotified = false;
            c.OnDisable();
        }
        // Deactivating an object ends the routines of everything on it.
        scheduler.StopAll(&c);
    }
}

// ---------------------------------------------------------------- creating

Object& World::CreateObject(std::string_view name, Object* parent)
{
    std::unique_ptr<Object> owned(new Object(*this, name));
    Object& object = *owned;
    // A child of a template is attached without Enter, so its components are not registered and
    // get no callbacks.
    if (parent && parent->isTemplate()) {
        object.parentObject = parent;
        parent->children.push_back(std::move(owned));
        ++hierarchyChanges;
        return object;
    }
    // Has to come before Enter, which reads the parent to work out whether the object is active.
    Place(std::move(owned), parent);
    Enter(object);
    return object;
}

Object& World::CreateTemplate(std::string_view name)
{
    std::unique_ptr<Object> owned(new Object(*this, name));
    Object& object = *owned;
    object.ownerScene = templates.get();
    templates->roots.push_back(std::move(owned));
    ++hierarchyChanges;
    return object;
}

void World::Place(std::unique_ptr<Object> object, Object* parent)
{
    ++hierarchyChanges;
    if (parent) {
        object->parentObject = parent;
        // Only roots carry an ownerScene. Take relies on this split to find the list that owns an
        // object.
        object->ownerScene = nullptr;
        parent->children.push_back(std::move(object));
    } else {
        object->parentObject = nullptr;
        object->ownerScene = active.get();
        active->roots.push_back(std::move(object));
    }
}

std::unique_ptr<Object> World::Take(Object& object)
{
    // The object must currently sit under a parent or in a scene. The caller receives ownership
    // and has to place it again, bury it or let it go.
    auto& list = object.parentObject ? object.parentObject->children : object.ownerScene->roots;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &object; });
    std::unique_ptr<Object> owned = std::move(*it);
    list.erase(it);
    ++hierarchyChanges;
    object.parentObject = nullptr;
    object.ownerScene = nullptr;
    return owned;
}

namespace {

using CopyMap = std::unordered_map<const void*, HandleBase>;

// Points every reference into the copied hierarchy at the copy; others stay as they are.
class RemapReferences final : public ReferenceVisitor {
public:
    explicit RemapReferences(const CopyMap& copies) : map(copies) {}
    void Reference(std::string_view, HandleBase& handle, const ReferenceTarget&) override
    {
        if (const void* raw = handle.Raw()) {
            // Looked up by the original's address; a target outside the copied tree has no entry
            // and the handle is left alone.
            if (auto it = map.find(raw); it != map.end()) handle = it->second;
        }
    }
    void RuntimeReference(std::string_view name, HandleBase& handle, const ReferenceTarget& target) override
    {
        Reference(name, handle, target);
    }

private:
    const CopyMap& map;
};

} // namespace

std::unique_ptr<Object> World::CloneTree(const Object& source, std::vector<std::pair<const void*, HandleBase>>& map)
{
    std::unique_ptr<Object> copy(new Object(*this, source.objectName));
    copy->objectTag = source.objectTag;
    copy->objectLayer = source.objectLayer;
    copy->selfActive = source.selfActive;
    copy->pose.localPos = source.pose.localPos;
    copy->pose.localRot = source.pose.localRot;
    copy->pose.localScl = source.pose.localScl;
    // Objects and components share one map from the original's address to the copy's handle, which
    // Copy uses to redirect references.
    map.emplace_back(&source, copy->handle());
    for (const auto& c : source.components) {
        if (c->removed) continue;
        // A component left out here gets no map entry, so references to it in the copy keep
        // pointing at the original.
        if (!c->componentType->clone) {
            log::Warning("\"{}\": a component of type \"{}\" cannot be copied and was left out", source.objectName,
                         c->componentType->name);
            continue;
        }
        std::unique_ptr<Component> cloned = c->componentType->clone(*c);
        map.emplace_back(c.get(), Handle<Component>(cloned.get()));
        cloned->owner = copy.get();
        cloned->componentType = c->componentType;
        copy->components.push_back(std::move(cloned));
    }
    for (const auto& child : source.children) {
        std::unique_ptr<Object> childCopy = CloneTree(*child, map);
        childCopy->parentObject = copy.get();
        copy->children.push_back(std::move(childCopy));
    }
    return copy;
}

std::unique_ptr<Object> World::Copy(const Object& source)
{
    std::vector<std::pair<const void*, HandleBase>> pairs;
    std::unique_ptr<Object> copy = CloneTree(source, pairs);
    // Redirecting waits for the whole tree, because a component copied early may refer to an
    // object copied late.
    const CopyMap map(pairs.begin(), pairs.end());
    RemapReferences remap(map);
    std::vector<Object*> objects = copy->Descendants();
    objects.insert(objects.begin(), copy.get());
    for (Object* o : objects) {
        for (auto& c : o->components) c->Describe(remap);
    }
    // Only the top object gets the suffix; its descendants keep their names.
    copy->objectName += "(Clone)";
    return copy;
}

Object& World::Instantiate(const Object& source, Object* parent)
{
    std::unique_ptr<Object> copy = Copy(source);
    // The clone holds the source's local pose, which means something else without the parent. A
    // source at local (1, 0, 0) under an unrotated, unscaled parent at (5, 0, 0) becomes a root at
    // (6, 0, 0). The scale remains the local one.
    if (!parent) {
        copy->pose.localPos = source.pose.position();
        copy->pose.localRot = source.pose.rotation();
    }
    Object& object = *copy;
    Place(std::move(copy), parent);
    // Done before Enter, whose callbacks may already read the world pose.
    object.pose.MarkDirty();
    Enter(object);
    return object;
}

Object& World::Instantiate(const Object& source, glm::vec3 position, glm::quat rotation, Object* parent)
{
    std::unique_ptr<Object> copy = Copy(source);
    Object& object = *copy;
    Place(std::move(copy), parent);
    // The conversion to local values needs the new parent, so this follows Place; it precedes
    // Enter so that OnCreate sees the final pose.
    object.pose.SetPositionAndRotation(position, rotation);
    Enter(object);
    return object;
}

Object& World::CreateTemplateCopy(const Object& source, std::string_view name)
{
    std::unique_ptr<Object> copy = Copy(source);
    // Replaces the name Copy made, suffix included.
    copy->objectName = std::string(name);
    copy->pose.localPos = source.pose.position();
    copy->pose.localRot = source.pose.rotation();
    copy->pose.MarkDirty();
    Object& object = *copy;
    // Filed under the templates without Enter, so the copy stays dormant until it is instantiated
    // or promoted.
    object.ownerScene = templates.get();
    templates->roots.push_back(std::move(copy));
    ++hierarchyChanges;
    return object;
}

Object& World::PromoteTemplate(Object& templateRoot)
{
    // Only the top of a template tree can be promoted; anything else is logged and returned
    // unchanged.
    if (!templateRoot.isTemplate() || templateRoot.parentObject) {
        log::Error("\"{}\" is not a template root", templateRoot.objectName);
        return templateRoot;
    }
    std::unique_ptr<Object> owned = Take(templateRoot);
    Place(std::move(owned), nullptr);
    templateRoot.pose.MarkDirty();
    // Creating a template does not enter it, so this is where its components are registered and
    // get their first callbacks.
    Enter(templateRoot);
    return templateRoot;
}

void World::DiscardTemplate(Object& templateRoot)
{
    if (!templateRoot.isTemplate() || templateRoot.parentObject) return;
    // The tree is freed when this pointer goes out of scope, with no OnDestroy and no stay in the
    // graveyard.
    std::unique_ptr<Object> owned = Take(templateRoot);
}

// ---------------------------------------------------------------- destroying

void World::Destroy(Object& object)
{
    if (object.destroying || object.dead) return;
    object.destroying = true;
    // Marking the descendants makes a separate Destroy of a child a no-op, as it goes with its
    // parent anyway.
    for (Object* d : object.Descendants()) d->destroying = true;
    // Queued as a handle, so an object destroyed some other way before the flush simply reads as
    // empty.
    destroyObjects.push_back(object.handle());
}

void World::Destroy(Object& object, float seconds)
{
    // Zero, negative and NaN delays all count as a destroy at the end of this frame.
    if (!(seconds > 0.0f)) {
        Destroy(object);
        return;
    }
    // Due on the scaled clock: 2 seconds asked for at time 10 fall due at 12, and a time scale of
    // 0 holds them off.
    timedDestroys.emplace_back(clock.scaledClock + seconds, object.handle());
}

void World::Destroy(Component& component)
{
    if (component.removed) return;
    // The same component can be queued twice; its slot is released by the first destroy, so the
    // second handle reads as empty.
    destroyComponents.push_back(Handle<Component>(&component));
}

// Works in separate passes over the tree: OnDisable for all active objects, then OnDestroy for all
// created components, and only then the release of handles. Callbacks in one part of the tree can
// therefore still reach the other parts.
void World::DestroyImmediate(Object& object)
{
    if (object.dead) return;
    if (object.isTemplate()) {
        log::Error("Templates live as long as the world; \"{}\" was not destroyed", object.objectName);
        return;
    }
    // The root's components may first move out children that must outlive it; what is left
    // under it after that goes with it.
    for (std::size_t i = 0; i < object.components.size(); ++i) {
        Component& c = *object.components[i];
        if (c.created && !c.removed) c.OnDestroying();
    }
    object.destroying = true;
    std::vector<Object*> tree = object.Descendants();
    tree.insert(tree.begin(), &object);
    for (Object* o : tree) o->destroying = true;

    for (Object* o : tree) {
        if (o->hierarchyActive) {
            o->hierarchyActive = false;
            Deactivate(*o);
        }
    }
    for (Object* o : tree) {
        for (std::size_t i = 0; i < o->components.size(); ++i) {
            Component& c = *o->components[i];
            if (c.created && !c.removed) {
                // Set before the callback, so a component that destroys itself in OnDestroy is not
                // torn down twice. One that was never created is marked below without a callback.
                c.removed = true;
                c.OnDestroy();
            }
            c.removed = true;
        }
    }
    for (Object* o : tree) {
        o->dead = true;
        for (auto& c : o->components) Unregister(*c);
        // Handles read as empty from now on; the memory lives until the end of the frame
        // because the caller may be one of the destroyed components.
        for (auto& c : o->components) {
            HandleRegistry::Release(c->slot);
            c->slot = 0;
        }
        HandleRegistry::Release(o->slot);
        o->slot = 0;
    }
    graveyard.push_back(Take(object));
}

void World::DestroyImmediate(Component& component)
{
    if (component.removed) return;
    Object& owner = *component.owner;
    if (component.enableNotified) {
        component.enableNotified = false;
        component.OnDisable();
    }
    component.removed = true;
    // OnDestroy goes only to components that had their OnCreate.
    if (component.created) component.OnDestroy();
    Unregister(component);
    HandleRegistry::Release(component.slot);
    component.slot = 0;
    auto it = std::find_if(owner.components.begin(), owner.components.end(),
                           [&](const auto& p) { return p.get() == &component; });
    if (it != owner.components.end()) {
        // The memory is kept until FlushDestroys, since the call may come from one of this
        // component's own methods.
        componentGraveyard.push_back(std::move(*it));
        owner.components.erase(it);
    }
}

void World::FlushDestroys()
{
    if (!timedDestroys.empty()) {
        const double now = clock.scaledClock;
        for (auto& [due, handle] : timedDestroys) {
            if (due > now) continue;
            // Joins the ordinary queue and is destroyed by the rounds below, in this same call.
            if (Object* o = handle.Get()) Destroy(*o);
            // An emptied handle marks the entry for the erase that follows, which also drops
            // entries whose object is already gone.
            handle = {};
        }
        std::erase_if(timedDestroys, [](const auto& entry) { return !entry.second; });
    }
    // Destroy callbacks may destroy more; a bounded number of rounds guards against ping-pong.
    for (int round = 0; round < 16 && (!destroyObjects.empty() || !destroyComponents.empty()); ++round) {
        // Moved out first, so that callbacks can queue more without disturbing this loop. New
        // requests wait for the next round, and what is left after 16 rounds stays queued for the
        // next flush.
        auto components = std::move(destroyComponents);
        destroyComponents.clear();
        for (const auto& h : components) {
            if (Component* c = h.Get()) DestroyImmediate(*c);
        }
        auto objects = std::move(destroyObjects);
        destroyObjects.clear();
        for (const auto& h : objects) {
            if (Object* o = h.Get()) DestroyImmediate(*o);
        }
    }
    graveyard.clear();
    componentGraveyard.clear();
    // The hook lists may still name components that were just freed, so they are rebuilt here
    // before another hook runs.
    if (compactUpdatables) {
        std::size_t out = 0;
        for (Component* c : updatables) {
            if (!c) continue;
            c->updatableIndex = out;
            // The write position never passes the read position, so closing up in place is sound:
            // in A, null, C the last moves to slot 1 and gets updatableIndex 1.
            updatables[out++] = c;
        }
        updatables.resize(out);
        compactUpdatables = false;
        RebuildHooked();
    }
}

void World::DontDestroyOnLoad(Object& object)
{
    if (object.isTemplate() || object.dead) return;
    // The whole tree moves with its root, even when a child was passed in.
    Object& top = object.root();
    if (top.ownerScene == kept.get()) return;
    std::unique_ptr<Object> owned = Take(top);
    owned->ownerScene = kept.get();
    kept->roots.push_back(std::move(owned));
    ++hierarchyChanges;
}

// ---------------------------------------------------------------- finding

Object* World::FindWithTag(std::string_view tag) const
{
    // The first match wins; later objects are still visited but no longer considered.
    Object* found = nullptr;
    ForEachRoot([&](Object& r) {
        if (found) return;
        r.ForEachInHierarchy([&](const Object& o) { if (!found && o.objectTag == tag) found = const_cast<Object*>(&o); },
                             false);
    });
    return found;
}

std::vector<Object*> World::FindObjectsWithTag(std::string_view tag) const
{
    std::vector<Object*> found;
    ForEachRoot([&](Object& r) {
        r.ForEachInHierarchy([&](const Object& o) { if (o.objectTag == tag) found.push_back(const_cast<Object*>(&o)); },
                             false);
    });
    return found;
}

Object* World::Find(std::string_view name) const
{
    const std::size_t slash = name.find('/');
    if (slash != std::string_view::npos) {
        const std::string_view first = name.substr(0, slash);
        Object* found = nullptr;
        ForEachRoot([&](Object& r) {
            // For "Car/Body/Wheel" the root must be active and named "Car", and its own Find gets
            // "Body/Wheel". An inactive result counts as not found, without trying further roots
            // of that name.
            if (!found && r.objectName == first && r.hierarchyActive) found = r.Find(name.substr(slash + 1));
        });
        return found && found->hierarchyActive ? found : nullptr;
    }
    Object* found = nullptr;
    ForEachRoot([&](Object& r) {
        if (found) return;
        r.ForEachInHierarchy([&](const Object& o) { if (!found && o.objectName == name) found = const_cast<Object*>(&o); },
                             false);
    });
    return found;
}

// ---------------------------------------------------------------- scenes

void World::AddScene(std::string name, SceneBuilder build)
{
    // The order of the calls sets the build indices. When two entries share a name, lookups by
    // name take the earlier one.
    buildList.push_back({std::move(name), std::move(build)});
}

bool World::HasScene(std::string_view name) const
{
    return std::any_of(buildList.begin(), buildList.end(), [&](const SceneEntry& e) { return e.name == name; });
}

bool World::LoadScene(std::string_view name)
{
    for (std::size_t i = 0; i < buildList.size(); ++i) {
        if (buildList[i].name == name) {
            // Only recorded here; Frame builds the scene at its end, and a later request in the
            // same frame replaces this one.
            pendingLoad = i;
            return true;
        }
    }
    log::Error("Scene \"{}\" is not in the build list", name);
    return false;
}

bool World::LoadScene(int buildIndex)
{
    // The sign is tested first, since a negative index cast to size_t would turn into a huge one.
    if (buildIndex < 0 || static_cast<std::size_t>(buildIndex) >= buildList.size()) {
        log::Error("No scene at build index {}", buildIndex);
        return false;
    }
    pendingLoad = static_cast<std::size_t>(buildIndex);
    return true;
}

Status World::LoadSceneNow(std::string_view name)
{
    for (std::size_t i = 0; i < buildList.size(); ++i) {
        // Frees the active scene's objects within this call, unlike LoadScene, so it must not be
        // called from a method of one of them.
        if (buildList[i].name == name) return BuildScene(buildList[i], static_cast<int>(i));
    }
    return Error{Error::Kind::Missing, "", 0, "scene \"" + std::string(name) + "\" is not in the build list"};
}

void World::UnloadActiveScene()
{
    // Services hear of the unloading while the scene's objects still exist.
    ForEachService([&](Subsystem& s) { s.SceneUnloading(*active); });
    while (!active->roots.empty()) DestroyImmediate(*active->roots.back());
    // Frees the old objects and cleans the component lists before the next scene fills them.
    FlushDestroys();
}

Status World::BuildScene(const SceneEntry& entry, int index)
{
    UnloadActiveScene();
    // Only the active scene is replaced, so objects moved by DontDestroyOnLoad live on.
    active = std::make_unique<Scene>(entry.name, index);
    // An entry without a builder loads as an empty scene and counts as a success.
    Status status = entry.build ? entry.build(*this) : Status{};
    // After a failed build the event is not raised, and whatever the builder had already created
    // stays in the active scene.
    if (status) sceneLoaded.Raise(*active);
    return status;
}

} // namespace eng
