/*
 * Keeps a Bullet world in step with the engine's colliders and rigidbodies, and advances it one
 * step at a time. Adding or removing a component only edits a record and raises a stale flag. The
 * next sync builds shapes, places static colliders and rebuilds the bodies marked dirty. A step
 * then runs in fixed order: sync, push forces and requested moves into Bullet, simulate, write
 * poses and velocities back, and handle contacts. Each transform's changed flag ties the halves
 * together: the sync reads it as a move made from outside, so every pose this code writes or
 * consumes must clear it.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/BakeCache.h"
#include "engine/core/Log.h"
#include "engine/math/Rotation.h"
#include "engine/math/Vector.h"
#include "engine/physics/BoxFeatures.h"
#include "engine/physics/PhysicsInternal.h"

#include <btBulletDynamicsCommon.h>

#include <glm/geometric.hpp>
#include <glm/vector_relational.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include <algorithm>
#include <cmath>

namespace eng::physics_detail {

// Bullet's world, with each body's maximum angular velocity applied between solving the
// contacts and integrating the poses. The track's hundreds of static objects never move on
// their own and never wake (they are placed asleep, and only a forced activation wakes a static
// object), so the passes Bullet makes over every object each step visit only the others: the
// same calls in the same order, without the walk past every static.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    // The list of moving objects holds raw pointers, so these add and remove overrides all mark it
    // stale. A removed object may be destroyed before the next pass, and a list still naming it
    // would then be read through a dangling pointer.
    void addCollisionObject(btCollisionObject* object, int group, int mask) override
    {
        btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
        movingStale = true;
    }
    void removeCollisionObject(btCollisionObject* object) override
    {
        btDiscreteDynamicsWorld::removeCollisionObject(object);
        movingStale = true;
    }
    void addRigidBody(btRigidBody* body) override
    {
        btDiscreteDynamicsWorld::addRigidBody(body);
        movingStale = true;
    }
    void addRigidBody(btRigidBody* body, int group, int mask) override
    {
        btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
        movingStale = true;
    }
    void removeRigidBody(btRigidBody* body) override
    {
        btDiscreteDynamicsWorld::removeRigidBody(body);
        movingStale = true;
    }

    // Static objects are skipped, so whoever moves one must refresh its bounds with
    // updateSingleAabb, as FollowStatic does. Sleeping bodies are skipped too, because their
    // bounds still fit.
    void updateAabbs() override
    {
        if (getForceUpdateAllAabbs()) {
            btDiscreteDynamicsWorld::updateAabbs();
            return;
        }
        if (movingStale) ListMoving();
        for (btCollisionObject* object : moving) {
            if (object->isActive()) updateSingleAabb(object);
        }
    }

protected:
    void saveKinematicState(btScalar timeStep) override
    {
        // Each kinematic body keeps its own pose for the next step's velocity.
        if (movingStale) ListMoving();
        for (btCollisionObject* object : moving) {
            // upcast gives null for plain collision objects. The carriers of body triggers are in
            // this list as such objects, and they have no velocity to derive.
            btRigidBody* body = btRigidBody::upcast(object);
            if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) {
                body->saveKinematicState(timeStep);
            }
        }
    }

    // Scales the spin down to the record's limit and keeps its axis. With a limit of 7, a spin of
    // (0, 14, 0) has squared length 196 > 49 and is multiplied by 7/14, giving (0, 7, 0). A limit
    // of 0 stops all spin, and a spin of zero never reaches the division, since 0 > 0 is false.
    void integrateTransforms(btScalar timeStep) override
    {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            const auto* record = static_cast<const BodyRecord*>(body->getUserPointer());
            if (!record || !body->isActive()) continue;
            const btVector3 w = body->getAngularVelocity();
            const btScalar limit = record->maxAngularVelocity;
            const btScalar squared = w.length2();
            if (squared > limit * limit) body->setAngularVelocity(w * (limit / btSqrt(squared)));
        }
        // The clamp has to come first: the base call turns the velocities into new poses, so a
        // later clamp would leave this step's rotation too large.
        btDiscreteDynamicsWorld::integrateTransforms(timeStep);
    }

private:
    // Every object but the static ones, in the world's own order. Kinematic bodies carry the
    // static flag too (they have no mass) but move.
    void ListMoving()
    {
        moving.clear();
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* object = m_collisionObjects[i];
            if (!object->isStaticObject() || object->isKinematicObject()) moving.push_back(object);
        }
        movingStale = false;
    }

    // Not owned, and valid only while movingStale is false. It starts out stale so that the first
    // pass fills it.
    std::vector<btCollisionObject*> moving;
    bool movingStale = true;
};

namespace {

// Bullet calls its global contact-added callback only for contacts in which at least one object
// carries this flag, so both static colliders and bodies are given it.
constexpr int kMaterialCallback = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
// Bullet keeps contact manifolds and pair algorithms in pools it fills up front, every page
// touched: 4096 of each by default, 4.4 MB. Ten cars racing peaked at 184 manifolds and 284
// algorithms while trigger pairs still went through the narrow phase (they hold neither now, so
// races need fewer); past the pool Bullet takes more from the heap, so a busier scene still
// works and the contacts are the same either way. 256 and 384: 0.3 MB.
constexpr int kManifoldPool = 256;
constexpr int kAlgorithmPool = 384;

// Counts the ancestors: 0 for a root, 2 for a grandchild. WriteBack sorts by it so that parents
// are written before their children.
int DepthOf(const Object& object)
{
    int depth = 0;
    for (const Object* o = object.parent(); o; o = o->parent()) ++depth;
    return depth;
}

Pose ObjectPose(const Transform& t) { return {t.position(), t.rotation()}; }

// Bullet places a body by its centre of mass, while the engine places it by the object's origin.
// For an object at (10, 0, 0) turned +90 degrees about y, with com (0, 0, 1), the frame's origin
// is (11, 0, 0). PoseToKeep and WriteBack undo this by subtracting the rotated com.
btTransform CenterOfMassFrame(const Pose& objectPose, glm::vec3 com)
{
    return ToBt(objectPose.position + objectPose.rotation * com, objectPose.rotation);
}

// The Bullet objects a static collider stands in the world as: its own, or one per mesh tile.
template <typename Visit>
void ForEachStaticObject(ColliderRecord& record, Visit&& visit)
{
    // A collider that never stood as a static one has neither tiles nor an object, and then
    // nothing is visited.
    if (record.tiles.empty()) {
        if (record.staticObject) visit(*record.staticObject);
        return;
    }
    for (auto& tile : record.tiles) visit(*tile->object);
}

// Clears the changed flags from `from` up to, not including, `stop`: this sync consumed them.
// Clearing the whole chain keeps a later move of any object on it visible to its descendants.
void ClearChangedUpTo(Object& from, const Object* stop)
{
    // Stopping short of the body's object matters in SyncCollider: SyncBody runs later and still
    // needs that object's flag to notice a teleport. A collider on the body's own object therefore
    // clears nothing here.
    for (Object* o = &from; o && o != stop; o = o->parent()) o->transform().ClearChanged();
}

} // namespace

// ---------------------------------------------------------------- construction

Engine::Engine()
{
    // The pool sizes are read when the configuration is constructed, so they have to be set before
    // that.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = kManifoldPool;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = kAlgorithmPool;
    configuration = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    LeaveTriggersOutOfNarrowPhase(*dispatcher);
    broadphase = std::make_unique<btDbvtBroadphase>();
    // Installed before any object enters the broadphase, so no pair can form without passing the
    // filter.
    pairFilter = MakePairFilter();
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(pairFilter.get());
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), configuration.get());
    dynamics->setGravity(ToBt(gravity));
    // Static objects only move when we move them, and then we refresh their bounds ourselves.
    dynamics->setForceUpdateAllAabbs(false);
    querySphere = std::make_unique<btSphereShape>(1.0f);
    queryObject = std::make_unique<btCollisionObject>();
    queryObject->setCollisionShape(querySphere.get());
    InstallContactHooks();
}

// Takes the objects out of the Bullet world while both still exist, since the world holds plain
// pointers to them. Links are reset so that a component outliving the engine does not keep
// pointing at it. Freed slots are null and skipped.
Engine::~Engine()
{
    for (auto& record : colliders) {
        if (!record) continue;
        if (record->component) record->component->link.Reset();
        RemoveStatic(*record);
    }
    for (auto& record : bodies) {
        if (!record) continue;
        if (record->component) record->component->link.Reset();
        RemoveBodyFromWorld(*record);
    }
}

// Happens when the first collider or body is added. Until then home is null and SyncTransforms
// returns before doing any work.
void Engine::Bind(World& world)
{
    home = &world;
    layers = &world.layers();
}

// ---------------------------------------------------------------- registration

void Engine::AddCollider(Collider& collider)
{
    // Only a record is made here; the shape and the Bullet objects follow at the next sync. A
    // freed slot is reused before the array grows: with 10 slots and slot 3 free, the new record
    // takes 3. Slots therefore repeat over time, whereas the serial is new for each record.
    if (!home) Bind(collider.world());
    std::int32_t slot;
    if (!freeColliders.empty()) {
        slot = freeColliders.back();
        freeColliders.pop_back();
    } else {
        slot = static_cast<std::int32_t>(colliders.size());
        colliders.emplace_back();
    }
    // Allocated on its own, so its address stays put when the array grows. Bullet's user pointers
    // refer straight to the record.
    auto record = std::make_unique<ColliderRecord>();
    record->engine = this;
    record->component = &collider;
    record->serial = nextSerial++;
    record->slot = slot;
    collider.link.engine = this;
    collider.link.slot = slot;
    collider.link.serial = record->serial;
    colliders[static_cast<std::size_t>(slot)] = std::move(record);
    stale = true;
}

// The record stays in its slot without a component until the next sync takes it out of the world.
// The slot joins the free list only then, so no new collider can take it while Bullet still uses
// the old shape.
void Engine::RemoveCollider(Collider& collider, bool notify)
{
    ColliderRecord& record = *colliders[static_cast<std::size_t>(collider.link.slot)];
    // Uses the serial and runs while the record still has its component; the link must also not be
    // reset before its slot has been read above.
    EndPairsOf(record.serial, notify);
    record.component = nullptr;
    collider.link.Reset();
    stale = true;
}

void Engine::AddBody(Rigidbody& rigidbody)
{
    if (!home) Bind(rigidbody.world());
    std::int32_t slot;
    if (!freeBodies.empty()) {
        slot = freeBodies.back();
        freeBodies.pop_back();
    } else {
        slot = static_cast<std::int32_t>(bodies.size());
        bodies.emplace_back();
    }
    auto record = std::make_unique<BodyRecord>();
    record->component = &rigidbody;
    record->serial = nextSerial++;
    record->slot = slot;
    // An empty compound gives the Bullet body a shape to hold from the start. The mass and inertia
    // below are placeholders too: AddBodyToWorld sets the real ones.
    record->solid = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, record->solid.get(), btVector3(1, 1, 1));
    record->body = std::make_unique<btRigidBody>(info);
    record->body->setUserPointer(record.get());
    record->body->setUserIndex(static_cast<int>(ObjectKind::BodySolid));
    record->body->setDamping(0.0f, 0.0f);   // drag is ours, applied before each step
    // Gravity is set per body in PrepareStep. Without this flag, entering the world or changing
    // the world's gravity would overwrite it, and useGravity would be lost.
    record->body->setFlags(record->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    record->body->setCollisionFlags(record->body->getCollisionFlags() | kMaterialCallback);
    rigidbody.link.engine = this;
    rigidbody.link.slot = slot;
    rigidbody.link.serial = record->serial;
    rigidbody.sleeping = false;
    // PrepareStep counts this as a wish to move, so the body is awake for its first step.
    rigidbody.velocitySet = true;
    bodies[static_cast<std::size_t>(slot)] = std::move(record);
    stale = true;
    // Colliders already placed may belong to this body now, so the next sync makes every collider
    // look for its owner again.
    ownersStale = true;
}

// As with colliders, the Bullet body stays in the world until the next sync, which also releases
// the colliders attached to it.
void Engine::RemoveBody(Rigidbody& rigidbody)
{
    bodies[static_cast<std::size_t>(rigidbody.link.slot)]->component = nullptr;
    rigidbody.link.Reset();
    stale = true;
    ownersStale = true;
}

// ---------------------------------------------------------------- sync

void Engine::SyncIfStale()
{
    if (stale) SyncTransforms();
}

void Engine::SyncTransforms()
{
    // Cleared at the start rather than the end, so that a change made while the sync runs still
    // leads to another one.
    stale = false;
    rayBodiesStale = true;
    if (!home) return;

    // Bodies that left first: their colliders look for a new owner below.
    for (auto& owned : bodies) {
        // The colliders are detached by hand because Unplace would mark a body dirty that is
        // deleted a few lines below. With placed false, each of them looks for an owner and is
        // placed again in the collider loop.
        BodyRecord* body = owned.get();
        if (!body || body->component) continue;
        RemoveBodyFromWorld(*body);
        for (auto& c : colliders) {
            if (c && c->body == body->slot) {
                c->body = -1;
                c->placed = false;
            }
        }
        freeBodies.push_back(body->slot);
        owned.reset();
    }

    // Copied and cleared before the loop, so that a body added during the sync raises the flag
    // again for the next one.
    const bool lookForOwners = ownersStale;
    ownersStale = false;
    dead.clear();
    for (auto& owned : colliders) {
        ColliderRecord* record = owned.get();
        if (!record) continue;
        if (record->component) {
            SyncCollider(*record, lookForOwners);
            continue;
        }
        // Marks the owning body dirty, so the body loop below rebuilds its compound without this
        // shape.
        Unplace(*record);
        dead.push_back(record);
    }

    // Must follow the collider loop, which decides which bodies are dirty and where each collider
    // sits on its body.
    for (auto& owned : bodies) {
        if (owned) SyncBody(*owned);
    }

    // Only now can the records go: until the body loop has run, compounds may still point at the
    // shapes they own.
    for (ColliderRecord* record : dead) {
        freeColliders.push_back(record->slot);
        colliders[static_cast<std::size_t>(record->slot)].reset();
    }
    dead.clear();
    if (boxFeatures) boxFeatures->StoreNew();
    // Shapes replaced during this sync were kept alive for the same reason. By this point each
    // body that used one has been rebuilt, and static objects left the world before their shape
    // was retired.
    retiredShapes.clear();
    retiredMeshes.clear();
    retiredEdges.clear();
    retiredData.clear();
    rayBodiesStale = true;   // again: a callback during the sync may have queried
}

// Gives -1 for no body, and also for a body this engine does not hold, such as one already removed
// or not yet added. The collider is then treated as static.
std::int32_t Engine::OwnerSlot(const Collider& collider) const
{
    const Rigidbody* body = collider.attachedRigidbody();
    return body && body->link.engine == this ? body->link.slot : -1;
}

// Detaches the collider from its body or from the static world but keeps its shape. A body's
// compound still holds the shape afterwards, until SyncBody sees the dirty flag.
void Engine::Unplace(ColliderRecord& record)
{
    if (record.body >= 0) {
        if (BodyRecord* body = bodies[static_cast<std::size_t>(record.body)].get()) body->dirty = true;
    }
    RemoveStatic(record);
    record.body = -1;
    record.placed = false;
}

void Engine::SyncCollider(ColliderRecord& record, bool lookForOwner)
{
    Collider& collider = *record.component;
    Object& object = collider.object();
    Transform& t = object.transform();
    const bool moved = t.hasChanged();
    // Finding the owner walks the hierarchy, so a placed collider that has not moved keeps the
    // owner it has, unless a body was added or removed.
    const bool lookAgain = !record.placed || moved || lookForOwner;
    // Found before RefreshShape, which may unplace the collider and set record.body to -1.
    const std::int32_t owner = lookAgain ? OwnerSlot(collider) : record.body;

    RefreshShape(record, KeyOf(collider, owner >= 0));
    // RefreshShape has already unplaced it, so there is nothing to follow. The flag is cleared so
    // that this old move is not seen again at every sync.
    if (record.unusable) {
        t.ClearChanged();
        return;
    }
    // Must come before placing, because PlaceStatic reads the trigger flag from the record.
    const SettingChanges changed = TakeSettings(record);

    // A collider that changed owner leaves the old one first, which clears placed, and then takes
    // the normal path to its new place.
    if (record.placed && owner != record.body) Unplace(record);
    if (!record.placed) {
        Place(record, owner);
    } else if (record.body >= 0) {
        FollowOnBody(record, changed, lookAgain);
    } else {
        FollowStatic(record, changed, moved);
    }

    if (record.body >= 0) {
        ClearChangedUpTo(object, &bodies[static_cast<std::size_t>(record.body)]->component->object());
    } else {
        t.ClearChanged();
    }
}

// Does nothing while the settings in the key are unchanged. Otherwise the collider is unplaced and
// its old shape parts are set aside instead of freed, because a body's compound may refer to them
// until it is rebuilt.
void Engine::RefreshShape(ColliderRecord& record, const ShapeKey& key)
{
    if (record.hasShape() && key == record.key) return;
    // A shape that could not be built from these same settings is not tried again.
    if (record.unusable && key == record.key) return;
    Unplace(record);
    if (record.shape) retiredShapes.push_back(std::move(record.shape));
    if (record.innerShape) retiredShapes.push_back(std::move(record.innerShape));
    if (record.meshInterface) retiredMeshes.push_back(std::move(record.meshInterface));
    if (record.edges) retiredEdges.push_back(std::move(record.edges));
    if (record.meshData) retiredData.push_back(std::move(record.meshData));
    // Stored whether or not the build succeeds: the check for a failed shape above compares
    // against it.
    record.key = key;
    const BakeCache* cache = home ? home->GetSubsystem<BakeCache>() : nullptr;
    if (cache && !boxFeatures) boxFeatures = std::make_unique<BoxFeatures>(*cache);
    record.unusable = !BuildShape(record, *record.component, cache, cache ? boxFeatures.get() : nullptr);
}

// Reports changes of trigger and layer, which need work in the world, by comparing before the
// record is overwritten. A new material is only copied, as it calls for no rebuild.
Engine::SettingChanges Engine::TakeSettings(ColliderRecord& record)
{
    const Collider& collider = *record.component;
    const int layer = collider.object().layer();
    const SettingChanges changed{collider.isTrigger != record.isTrigger, layer != record.layer};
    record.isTrigger = collider.isTrigger;
    record.layer = layer;
    if (record.material != collider.material()) record.material = collider.material();
    return changed;
}

void Engine::Place(ColliderRecord& record, std::int32_t owner)
{
    if (owner < 0) {
        PlaceStatic(record);
        return;
    }
    BodyRecord& body = *bodies[static_cast<std::size_t>(owner)];
    // Nothing reaches Bullet yet. The body is marked dirty, and RebuildBody adds the shape to its
    // compound later in the same sync.
    record.body = owner;
    record.relative = RelativePose(*record.component, body.component->object());
    record.placed = true;
    body.dirty = true;
}

// A changed trigger flag moves the shape between the solid and the trigger compound, so the body
// is rebuilt. A new layer leaves the shapes alone and only needs cached pairs dropped.
void Engine::FollowOnBody(ColliderRecord& record, SettingChanges changed, bool lookAgain)
{
    BodyRecord& body = *bodies[static_cast<std::size_t>(record.body)];
    if (changed.trigger) body.dirty = true;
    if (lookAgain) {
        const Pose relative = RelativePose(*record.component, body.component->object());
        // When a body moves and carries its colliders along, their transforms change but the
        // relative pose does not. This comparison keeps such a move from rebuilding the body.
        if (!(relative == record.relative)) {
            record.relative = relative;
            body.dirty = true;
        }
    }
    if (changed.layer) body.cleanPairs = true;
}

void Engine::FollowStatic(ColliderRecord& record, SettingChanges changed, bool moved)
{
    // Taking it out and putting it back also covers a move or a layer change in the same sync:
    // PlaceStatic reads the current pose, and the pairs are formed anew.
    if (changed.trigger) {
        RemoveStatic(record);
        PlaceStatic(record);
        return;
    }
    if (moved) {
        const Pose pose = WorldPose(*record.component);
        const btTransform frame = ToBt(pose.position, pose.rotation);
        // All tiles of a mesh get the same frame, as their geometry is laid out in the collider's
        // own space.
        ForEachStaticObject(record, [&](btCollisionObject& placed) {
            placed.setWorldTransform(frame);
            dynamics->updateSingleAabb(&placed);
        });
        StaticMoved(record);
    }
    if (changed.layer) ForEachStaticObject(record, [&](btCollisionObject& placed) { CleanPairsOf(&placed); });
}

void Engine::PlaceStatic(ColliderRecord& record)
{
    int flags = btCollisionObject::CF_STATIC_OBJECT | kMaterialCallback;
    if (record.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    const Pose pose = WorldPose(*record.component);
    const btTransform frame = ToBt(pose.position, pose.rotation);
    if (record.tiles.empty()) {
        // Made once and kept: later placements reuse the object and only renew its shape, flags
        // and pose.
        if (!record.staticObject) {
            record.staticObject = std::make_unique<btCollisionObject>();
            record.staticObject->setUserPointer(&record);
            record.staticObject->setUserIndex(static_cast<int>(ObjectKind::Static));
        }
        AddStatic(*record.staticObject, record.shape.get(), flags, frame);
    } else {
        for (auto& tile : record.tiles) AddStatic(*tile->object, tile->shape(), flags, frame);
    }
    record.staticInWorld = true;
    record.placed = true;
    record.body = -1;
    StaticsChanged(record);
}

// Shape and pose are set before the object is added, because Bullet computes its bounds from them
// on entry.
void Engine::AddStatic(btCollisionObject& object, btCollisionShape* shape, int flags, const btTransform& pose)
{
    object.setCollisionShape(shape);
    object.setCollisionFlags(flags);
    object.setWorldTransform(pose);
    dynamics->addCollisionObject(&object);
    // Like Bullet's own static bodies: asleep, so pairs with sleeping bodies cost nothing.
    object.forceActivationState(ISLAND_SLEEPING);
}

void Engine::RemoveStatic(ColliderRecord& record)
{
    // Makes repeated calls harmless, which Unplace and the destructor rely on, since they call
    // this for colliders on bodies too.
    if (!record.staticInWorld) return;
    ForEachStaticObject(record, [&](btCollisionObject& placed) { dynamics->removeCollisionObject(&placed); });
    record.staticInWorld = false;
    record.inRayTree = false;
    StaticsChanged(record);
}

// Drops the cached collision algorithms of the object's pairs, with the contacts they hold, but
// keeps the pairs. The next step starts them afresh, so contacts made under an old layer do not
// linger. An object outside the world has no broadphase handle and is skipped.
void Engine::CleanPairsOf(btCollisionObject* object)
{
    if (object && object->getBroadphaseHandle()) {
        broadphase->getOverlappingPairCache()->cleanProxyFromPairs(object->getBroadphaseHandle(), dispatcher.get());
    }
}

// The solid part and the triggers are separate Bullet objects and enter the world independently,
// so each has its own flag. Calling this twice does nothing more.
void Engine::RemoveBodyFromWorld(BodyRecord& record)
{
    if (record.inWorld) dynamics->removeRigidBody(record.body.get());
    if (record.triggersInWorld) dynamics->removeCollisionObject(record.triggers.get());
    record.inWorld = false;
    record.triggersInWorld = false;
}

void Engine::SyncBody(BodyRecord& record)
{
    if (!record.component) return;
    Rigidbody& rigidbody = *record.component;
    Transform& t = rigidbody.transform();
    // The centre of mass is often set every step from a marker object; rounding noise in that
    // value must not rebuild the body (and drop its contacts) each time.
    constexpr float kComTolerance = 1e-4f;   // metres
    // Compared per axis: a shift of 0.00005 is ignored, while 0.001 on any one axis rebuilds the
    // body. A centre derived from the colliders needs no check here, because changes to those mark
    // the body dirty themselves.
    const bool comMoved = rigidbody.customCenterOfMass &&
                          glm::any(glm::greaterThan(glm::abs(rigidbody.com - record.com), glm::vec3(kComTolerance)));
    if (rigidbody.isKinematic != record.kinematic || rigidbody.mass != record.mass ||
        rigidbody.customCenterOfMass != record.customCom || comMoved) {
        record.dirty = true;
    }
    // WriteBack clears the flag after its own writes, so a flag still raised here means that
    // something else moved the object.
    const bool teleport = !record.inWorld || t.hasChanged();
    if (record.dirty) {
        RebuildBody(record, teleport);
    } else if (teleport) {
        TeleportBody(record);
    }
    // RebuildBody resets this flag, so the work is done only for a body that stayed in the world.
    if (record.cleanPairs) {
        CleanPairsOf(record.body.get());
        if (record.triggersInWorld) CleanPairsOf(record.triggers.get());
        record.cleanPairs = false;
    }
    t.ClearChanged();
}

// Takes the body out, rebuilds compounds, mass and inertia, and puts it back at the same pose.
// Later steps use what earlier ones set, so the order matters.
void Engine::RebuildBody(BodyRecord& record, bool fromTransform)
{
    Rigidbody& rigidbody = *record.component;
    const bool wasInWorld = record.inWorld;
    // Read before the body leaves the world and while record.com is still the old centre:
    // PoseToKeep depends on both.
    const Pose pose = PoseToKeep(record, fromTransform);
    RemoveBodyFromWorld(record);
    ListBodyColliders(record);

    const SolidVolume solids = SolidVolumeOf(record);
    const glm::vec3 com = rigidbody.customCenterOfMass ? rigidbody.com
                          : solids.volume > 0.0f       ? solids.centroid
                                                       : glm::vec3(0.0f);
    // With identity rotation, a spin of (0, 0, 2) and a centre moved by (1, 0, 0), the cross
    // product adds (0, 2, 0) to the velocity. After a teleport the given velocity is left as it
    // is.
    if (wasInWorld && !fromTransform && com != record.com) {
        // The new centre keeps the velocity the body's material had there.
        rigidbody.linear += glm::cross(rigidbody.angular, pose.rotation * (com - record.com));
    }
    // No solid collider: spins like a half-metre ball.
    record.unitInertia = solids.volume > 0.0f ? UnitInertiaOf(record, com, solids.volume) : glm::vec3(0.1f);

    BuildCompounds(record, com);
    // The triggers come after this call because they copy the world transform it gives the body.
    AddBodyToWorld(record, pose, com);
    AddBodyTriggers(record);
    record.dirty = false;
    record.cleanPairs = false;   // leaving the world dropped every cached contact
}

Pose Engine::PoseToKeep(const BodyRecord& record, bool fromTransform) const
{
    // The transform's when it was set, the simulated one otherwise.
    if (fromTransform || !record.inWorld) return ObjectPose(record.component->transform());
    const btTransform& frame = record.body->getCenterOfMassTransform();
    Pose pose;
    pose.rotation = ToGlm(frame.getRotation());
    // Needs the com that Bullet's frame was built with, not a value set on the component since
    // then.
    pose.position = ToGlm(frame.getOrigin()) - pose.rotation * record.com;
    return pose;
}

void Engine::ListBodyColliders(BodyRecord& record) const
{
    record.colliders.clear();
    for (const auto& c : colliders) {
        // Dead records and those with no single shape to put in a compound are left out. The
        // result follows slot order, which makes the order of compound children repeatable.
        if (c && c->component && c->placed && c->body == record.slot && c->shape) record.colliders.push_back(c->slot);
    }
}

// A volume of 1 at x = 0 and one of 3 at x = 4 give a centroid of (0 + 12) / 4 = 3. Triggers and
// shapes without volume add no mass. With no solid collider the volume stays 0, which callers must
// test before dividing by it.
Engine::SolidVolume Engine::SolidVolumeOf(const BodyRecord& record) const
{
    // Mass is spread over the solid colliders by volume.
    SolidVolume solids;
    glm::vec3 weighted(0.0f);
    for (std::int32_t slot : record.colliders) {
        const ColliderRecord& c = *colliders[static_cast<std::size_t>(slot)];
        if (c.isTrigger || c.volume <= 0.0f) continue;
        solids.volume += c.volume;
        weighted += c.volume * c.relative.position;
    }
    if (solids.volume > 0.0f) solids.centroid = weighted / solids.volume;
    return solids;
}

// Gives the inertia about com for a body of mass 1, which AddBodyToWorld multiplies by the real
// mass. The volume must be above zero. It skips the same colliders as SolidVolumeOf, so the shares
// add up to 1.
glm::vec3 Engine::UnitInertiaOf(const BodyRecord& record, glm::vec3 com, float volume) const
{
    glm::vec3 inertia(0.0f);
    for (std::int32_t slot : record.colliders) {
        const ColliderRecord& c = *colliders[static_cast<std::size_t>(slot)];
        if (c.isTrigger || c.volume <= 0.0f) continue;
        const float share = c.volume / volume;
        const glm::mat3 axes = glm::mat3_cast(c.relative.rotation);
        const glm::vec3 offset = c.relative.position - com;
        for (int k = 0; k < 3; ++k) {
            // Diagonal of R·I·Rᵀ, then the parallel-axis term; off-diagonal terms are dropped.
            const float rotated = axes[0][k] * axes[0][k] * c.unitInertia.x +
                                  axes[1][k] * axes[1][k] * c.unitInertia.y +
                                  axes[2][k] * axes[2][k] * c.unitInertia.z;
            // The offset term is the squared distance from axis k. An offset of (2, 0, 0) gives 4
            // - 4 = 0 about x and 4 about y and z; with a share of 0.25, y and z each gain 1.
            inertia[k] += share * (rotated + glm::dot(offset, offset) - offset[k] * offset[k]);
        }
    }
    return inertia;
}

void Engine::BuildCompounds(BodyRecord& record, glm::vec3 com)
{
    auto solid = std::make_unique<btCompoundShape>();
    auto triggers = std::make_unique<btCompoundShape>();
    for (std::int32_t slot : record.colliders) {
        ColliderRecord& c = *colliders[static_cast<std::size_t>(slot)];
        // Children are shifted by -com because the Bullet body's origin is its centre of mass.
        const btTransform child = ToBt(c.relative.position - com, c.relative.rotation);
        (c.isTrigger ? *triggers : *solid).addChildShape(child, c.shape.get());
    }
    // The body is switched to the new compound before the old one is destroyed by the next
    // assignment.
    record.body->setCollisionShape(solid.get());
    record.solid = std::move(solid);
    record.triggerShape = std::move(triggers);
}

void Engine::AddBodyToWorld(BodyRecord& record, const Pose& pose, glm::vec3 com)
{
    Rigidbody& rigidbody = *record.component;
    btRigidBody& body = *record.body;
    // These copies are what SyncBody compares against to notice later changes. The centre actually
    // used is also written back to the component, so a derived centre can be read there.
    record.kinematic = rigidbody.isKinematic;
    record.mass = rigidbody.mass;
    record.com = com;
    record.customCom = rigidbody.customCenterOfMass;
    rigidbody.com = com;

    // The body may have switched between kinematic and dynamic, so both flags start clear.
    // setMassProps puts the static flag back when the mass is zero.
    int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (record.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    if (record.kinematic) {
        body.setMassProps(0.0f, btVector3(0, 0, 0));
    } else {
        // Bullet takes zero mass to mean immovable, so a dynamic body gets at least a tiny one.
        // record.mass keeps the requested value, so the floor does not look like a change at the
        // next sync.
        const float mass = std::max(rigidbody.mass, 1e-7f);
        body.setMassProps(mass, ToBt(record.unitInertia * mass));
    }
    body.setCenterOfMassTransform(CenterOfMassFrame(pose, com));
    body.updateInertiaTensor();
    dynamics->addRigidBody(&body);
    // Bullet puts bodies without mass to sleep on entry; kinematic ones must stay awake to move.
    body.forceActivationState(record.kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    body.setDeactivationTime(0.0f);
    record.inWorld = true;
}

void Engine::AddBodyTriggers(BodyRecord& record)
{
    // BuildCompounds has already destroyed the previous trigger compound, so the object is pointed
    // at the new one even when that is empty and the object stays out of the world.
    if (record.triggers) record.triggers->setCollisionShape(record.triggerShape.get());
    if (record.triggerShape->getNumChildShapes() == 0) return;
    if (!record.triggers) {
        // A separate object, because the no-contact-response flag applies to a whole object and
        // the solid shapes must still push.
        record.triggers = std::make_unique<btCollisionObject>();
        record.triggers->setUserPointer(&record);
        record.triggers->setUserIndex(static_cast<int>(ObjectKind::BodyTriggers));
        record.triggers->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                           btCollisionObject::CF_NO_CONTACT_RESPONSE | kMaterialCallback);
        record.triggers->setCollisionShape(record.triggerShape.get());
    }
    record.triggers->setWorldTransform(record.body->getWorldTransform());
    dynamics->addCollisionObject(record.triggers.get());
    record.triggers->forceActivationState(DISABLE_DEACTIVATION);
    record.triggersInWorld = true;
}

// Moves the body without touching its velocity. The bounds are refreshed at once, so queries made
// before the next step find it in its new place.
void Engine::TeleportBody(BodyRecord& record)
{
    btRigidBody& body = *record.body;
    body.setCenterOfMassTransform(CenterOfMassFrame(ObjectPose(record.component->transform()), record.com));
    body.activate(true);
    dynamics->updateSingleAabb(&body);
    FollowBody(record);
}

// Bullet does not tie the trigger object to the body, so this must run wherever the body's pose is
// changed or a step has moved it.
void Engine::FollowBody(BodyRecord& record)
{
    if (!record.triggersInWorld) return;
    record.triggers->setWorldTransform(record.body->getWorldTransform());
    dynamics->updateSingleAabb(record.triggers.get());
}

// ---------------------------------------------------------------- the step

void Engine::PrepareStep(float dt)
{
    // Turns what was asked of each rigidbody since the last step into Bullet state. Requests and
    // forces are consumed here, so each acts for one step only.
    const btVector3 fall = ToBt(gravity);
    for (auto& owned : bodies) {
        BodyRecord* record = owned.get();
        if (!record || !record->component || !record->inWorld) continue;
        Rigidbody& rigidbody = *record->component;
        btRigidBody& body = *record->body;
        record->maxAngularVelocity = std::max(rigidbody.maxAngularVelocity, 0.0f);

        const bool move = rigidbody.hasMovePosition || rigidbody.hasMoveRotation;
        Pose target;
        if (move) {
            // Starts from the current pose, so a request for position alone keeps the rotation,
            // and the other way round.
            target = ObjectPose(rigidbody.transform());
            if (rigidbody.hasMovePosition) target.position = rigidbody.movePosition;
            if (rigidbody.hasMoveRotation) target.rotation = Normalize(rigidbody.moveRotation);
        }
        // Worked out before the request flags are cleared just below.
        const bool wantsToMove = rigidbody.velocitySet || rigidbody.hasForces || rigidbody.wakeRequested || move;
        const bool sleepNow = rigidbody.sleepRequested;
        rigidbody.hasMovePosition = rigidbody.hasMoveRotation = false;
        rigidbody.velocitySet = rigidbody.wakeRequested = rigidbody.sleepRequested = false;

        auto clearForces = [&rigidbody] {
            rigidbody.forces.fill(glm::vec3(0.0f));
            rigidbody.torques.fill(glm::vec3(0.0f));
            rigidbody.hasForces = false;
        };

        if (record->kinematic) {
            // Swept to the target during the step: Bullet derives the velocity that pushes others.
            if (move) {
                // setWorldTransform leaves Bullet's stored previous pose alone. saveKinematicState
                // then gets the velocity from the difference between the two.
                body.setWorldTransform(CenterOfMassFrame(target, record->com));
                record->moved = true;
                record->moveTarget = target;
                FollowBody(*record);
            }
            // Forces do not act on kinematic bodies; they are dropped here so that they do not
            // pile up and strike if the body turns dynamic.
            clearForces();
            continue;
        }

        // Any wish to move made for the same step wins over the sleep request.
        if (sleepNow && !wantsToMove) {
            rigidbody.linear = rigidbody.angular = glm::vec3(0.0f);
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            body.setActivationState(ISLAND_SLEEPING);
        }
        // A dynamic body jumps straight to the target and keeps its velocity.
        if (move) {
            body.setCenterOfMassTransform(CenterOfMassFrame(target, record->com));
            FollowBody(*record);
        }
        if (wantsToMove) body.activate(true);
        body.setGravity(rigidbody.useGravity ? fall : btVector3(0, 0, 0));

        record->preCom = ToGlm(body.getCenterOfMassPosition());
        // Forces count as a wish to move and have already woken the body, so one still asleep here
        // had none to lose.
        if (!body.isActive()) {
            record->preLinear = record->preAngular = glm::vec3(0.0f);
            clearForces();
            continue;
        }

        glm::vec3 v = rigidbody.linear;
        glm::vec3 w = rigidbody.angular;
        if (rigidbody.hasForces) {
            const auto& f = rigidbody.forces;
            const auto& tq = rigidbody.torques;
            const float inverseMass = body.getInvMass();
            // The four slots differ in what scales them: 0 by inverse mass and dt, 1 by dt, 2 by
            // inverse mass, 3 by nothing. With mass 2 and dt 0.02, 100 in slot 0 adds 1, 10 in
            // slot 1 adds 0.2, 10 in slot 2 adds 5, and 1 in slot 3 adds 1.
            v += (f[0] * inverseMass + f[1]) * dt + f[2] * inverseMass + f[3];
            const btVector3 angularImpulse = ToBt(tq[0] * dt + tq[2]);
            // Torque slots follow the same scheme, with the world-space inverse inertia in place
            // of the inverse mass; slots 1 and 3 bypass it.
            w += ToGlm(body.getInvInertiaTensorWorld() * angularImpulse) + tq[1] * dt + tq[3];
            clearForces();
        }
        // With drag 2 and dt 0.02 the factor is 0.96. With drag 60 it would be -0.2, and the floor
        // at 0 stops the body instead of reversing it. Gravity for this step is added later by
        // Bullet and so is not damped here.
        v *= std::max(0.0f, 1.0f - rigidbody.drag * dt);
        w *= std::max(0.0f, 1.0f - rigidbody.angularDrag * dt);
        if (!IsFinite(v) || !IsFinite(w)) {
            log::Warning("\"{}\": non-finite velocity ignored", rigidbody.object().name());
            // Falls back to the velocity Bullet still holds, so this step's forces and drag are
            // lost but a NaN does not reach the solver.
            v = ToGlm(body.getLinearVelocity());
            w = ToGlm(body.getAngularVelocity());
        }
        body.setLinearVelocity(ToBt(v));
        body.setAngularVelocity(ToBt(w));
        record->preLinear = v;
        record->preAngular = w;
    }
}

namespace {

bool RanAway(const btRigidBody& body)
{
    const btTransform& frame = body.getCenterOfMassTransform();
    const glm::vec3 origin = ToGlm(frame.getOrigin());
    const btQuaternion rotation = frame.getRotation();
    const glm::vec3 velocity = ToGlm(body.getLinearVelocity());
    // The speed test is written as "not within the limit" so that a velocity of NaN, for which
    // every comparison is false, also counts as running away.
    return !IsFinite(origin) || !std::isfinite(rotation.w()) || !std::isfinite(rotation.x()) ||
           !std::isfinite(rotation.y()) || !std::isfinite(rotation.z()) || !IsFinite(ToGlm(body.getAngularVelocity())) ||
           !(glm::dot(velocity, velocity) <= PhysicsWorld::kRunawaySpeed * PhysicsWorld::kRunawaySpeed);
}

} // namespace

void Engine::WriteBack()
{
    writeOrder.clear();
    for (auto& owned : bodies) {
        BodyRecord* record = owned.get();
        if (!record || !record->component || !record->inWorld) continue;
        // Computed once per body here, because the sort reads it many times. Equal depths fall
        // back to slot order, which keeps the result repeatable.
        record->depth = DepthOf(record->component->object());
        writeOrder.push_back(record->slot);
    }
    // Parents first: a child body's pose is written after its parent's move dragged it along.
    std::sort(writeOrder.begin(), writeOrder.end(), [this](std::int32_t a, std::int32_t b) {
        const int da = bodies[static_cast<std::size_t>(a)]->depth;
        const int db = bodies[static_cast<std::size_t>(b)]->depth;
        return da != db ? da < db : a < b;
    });

    for (std::int32_t slot : writeOrder) {
        BodyRecord& record = *bodies[static_cast<std::size_t>(slot)];
        Rigidbody& rigidbody = *record.component;
        Object& object = rigidbody.object();
        Transform& t = object.transform();
        btRigidBody& body = *record.body;
        bool consumed = true;
        if (record.kinematic) {
            if (record.moved) {
                // Writes the exact target that was asked for, not Bullet's copy, which has been
                // through the centre-of-mass conversion.
                t.SetPositionAndRotation(record.moveTarget.position, record.moveTarget.rotation);
                record.moved = false;
            } else if (t.hasChanged()) {
                consumed = false;   // dragged by a parent body: follow it at the next step
            }
            rigidbody.linear = ToGlm(body.getLinearVelocity());
            rigidbody.angular = ToGlm(body.getAngularVelocity());
            record.preLinear = rigidbody.linear;
            record.preAngular = rigidbody.angular;
            record.preCom = ToGlm(body.getCenterOfMassPosition());
        } else {
            if (RanAway(body)) {
                log::Warning("\"{}\": the physics step flung it away; put back where it was, at rest", object.name());
                // The transform has not received this body's result yet, so it still gives a pose
                // to return to. It is converted to the centre-of-mass frame in the same way as in
                // CenterOfMassFrame.
                btTransform before;
                before.setRotation(ToBt(t.rotation()));
                before.setOrigin(ToBt(t.position() + t.rotation() * record.com));
                body.setCenterOfMassTransform(before);
                body.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
                body.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
                dynamics->updateSingleAabb(&body);
            }
            const bool active = body.isActive();
            // A sleeping body has no new pose, but a parent written earlier may have dragged its
            // transform. Writing the simulated pose again keeps it where the physics has it.
            if (active || t.hasChanged()) {
                const btTransform& frame = body.getCenterOfMassTransform();
                const glm::quat rotation = ToGlm(frame.getRotation());
                t.SetPositionAndRotation(ToGlm(frame.getOrigin()) - rotation * record.com, rotation);
            }
            rigidbody.linear = ToGlm(body.getLinearVelocity());
            rigidbody.angular = ToGlm(body.getAngularVelocity());
            rigidbody.sleeping = !active;
            if (active) {
                // Bullet refreshed the bounds before it integrated the poses, so they are one step
                // behind. Queries and trigger tests after the step need the final ones.
                dynamics->updateSingleAabb(&body);
                FollowBody(record);
            }
        }
        if (!consumed) continue;
        // Without this the next sync would take the step's own writes for a teleport and wake the
        // body. The colliders below were dragged along by the same write, so their flags go too. A
        // kinematic body that skipped this keeps its flag, and SyncBody then moves it.
        t.ClearChanged();
        for (std::int32_t c : record.colliders) {
            const ColliderRecord* collider = colliders[static_cast<std::size_t>(c)].get();
            // The list dates from the last rebuild, so a collider may since have been removed or
            // have changed its body.
            if (collider && collider->component && collider->body == slot) {
                ClearChangedUpTo(collider->component->object(), &object);
            }
        }
    }
}

} // namespace eng::physics_detail

namespace eng {

using physics_detail::Engine;

PhysicsWorld::PhysicsWorld() : engine(std::make_unique<Engine>()) {}

PhysicsWorld::~PhysicsWorld() = default;

glm::vec3 PhysicsWorld::gravity() const { return engine->gravity; }

// Bodies take engine->gravity at the next PrepareStep. They are flagged to ignore the world's own
// value, so setting only that one would not affect them.
void PhysicsWorld::SetGravity(glm::vec3 value)
{
    engine->gravity = value;
    engine->dynamics->setGravity(physics_detail::ToBt(value));
}

void PhysicsWorld::Simulate(float dt)
{
    // Written this way round so that NaN is rejected along with zero and negative values.
    if (!(dt > 0.0f)) return;
    engine->SyncTransforms();
    engine->PrepareStep(dt);
    // Exactly one step of dt: no interpolation, no internal sub-steps.
    engine->dynamics->stepSimulation(dt, 0, dt);
    engine->WriteBack();
    engine->rayBodiesStale = true;
    // Runs after WriteBack, so contact handling finds the transforms and velocities as the step
    // left them.
    engine->GatherContacts();
    engine->DeliverContacts();
}

void PhysicsWorld::SceneUnloading(Scene& scene) { engine->SceneUnloading(scene); }

void PhysicsWorld::SyncTransforms() { engine->SyncTransforms(); }

} // namespace eng
