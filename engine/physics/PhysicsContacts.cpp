#include "engine/physics/PhysicsInternal.h"

#include "engine/core/Layers.h"
#include "engine/core/Scene.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <mutex>
#include <utility>

namespace eng::physics_detail {

namespace {

ObjectKind KindOf(const btCollisionObject* object) { return static_cast<ObjectKind>(object->getUserIndex()); }

// Decides which pairs of Bullet objects are worth a narrow-phase test at all. Layers are
// checked per collider pair in the narrow phase (a body's colliders may sit on several layers).
class PairFilter final : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override
    {
        const auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
        if (!a || !b) return false;
        const ObjectKind ka = KindOf(a);
        const ObjectKind kb = KindOf(b);
        if (ka == ObjectKind::Static && kb == ObjectKind::Static) return false;
        const BodyRecord* ba = ka == ObjectKind::Static ? nullptr : Engine::BodyOf(a);
        const BodyRecord* bb = kb == ObjectKind::Static ? nullptr : Engine::BodyOf(b);
        if (ba && ba == bb) return false;   // a body's solids and its own triggers
        const bool dynamicA = ba && !ba->kinematic;
        const bool dynamicB = bb && !bb->kinematic;
        // Kinematic and static solids never push each other; triggers still see them.
        return dynamicA || dynamicB || IsTriggerObject(a) || IsTriggerObject(b);
    }
};

// Narrow phase, per pair of leaf shapes: each collider collides on its own object's layer.
bool LayersCollide(const btCollisionShape* shape0, const btCollisionShape* shape1)
{
    const auto* a = static_cast<const ColliderRecord*>(shape0->getUserPointer());
    const auto* b = static_cast<const ColliderRecord*>(shape1->getUserPointer());
    if (!a || !b) return true;   // a query shape: the query filters its own results
    if (!a->component || !b->component) return false;
    return a->engine->layers->Collides(a->layer, b->layer);
}

// The collider behind a wrapper: the leaf itself, or (for a mesh triangle) its mesh.
const ColliderRecord* RecordOf(const btCollisionObjectWrapper* wrapper)
{
    for (; wrapper; wrapper = wrapper->m_parent) {
        if (const void* user = wrapper->getCollisionShape()->getUserPointer()) {
            return static_cast<const ColliderRecord*>(user);
        }
    }
    return nullptr;
}

const PhysicsMaterial& MaterialOf(const ColliderRecord* record)
{
    return record && record->material ? *record->material : *PhysicsMaterial::Default();
}

bool IsTriangle(const btCollisionObjectWrapper* wrapper)
{
    return wrapper->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE;
}

// Contacts with a mesh's inner edges. Bullet's helper bends a normal that an edge between two
// triangles tilted back to the surface's, so that bodies slide over the seams without bumps.
// For round shapes the point stays where the edge was met, off to the side of the shape's core,
// where a push along the corrected normal would spin the shape and roll it away: move it under
// the core, onto the triangle's plane. (Boxes and hulls meet edges at their real corners.)
void SmoothMeshEdge(btManifoldPoint& point, const btCollisionObjectWrapper* mesh,
                    const btCollisionObjectWrapper* other, int part, int index)
{
    const btVector3 before = point.m_normalWorldOnB;
    if (const ColliderRecord* record = RecordOf(mesh); record && record->edges) record->edges->Stage(part, index);
    btAdjustInternalEdgeContacts(point, mesh, other, part, index);
    if (point.m_normalWorldOnB == before) return;

    const btCollisionShape* shape = other->getCollisionShape();
    const btTransform& pose = other->getWorldTransform();
    btVector3 core = pose.getOrigin();
    btScalar radius = 0;
    if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        radius = static_cast<const btSphereShape*>(shape)->getRadius();
    } else if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
        const auto* capsule = static_cast<const btCapsuleShape*>(shape);
        const btVector3 axis = pose.getBasis().getColumn(capsule->getUpAxis());
        const btScalar half = capsule->getHalfHeight();
        core += axis * btClamped((point.m_positionWorldOnA - core).dot(axis), -half, half);
        radius = capsule->getRadius();
    } else {
        return;
    }
    const auto* triangle = static_cast<const btTriangleShape*>(mesh->getCollisionShape());
    btVector3 face;
    triangle->calcNormal(face);
    face = mesh->getWorldTransform().getBasis() * face;
    const btVector3 corner = mesh->getWorldTransform() * triangle->m_vertices1[0];
    const btVector3 normal = point.m_normalWorldOnB;   // from the mesh towards the shape
    const btScalar slant = normal.dot(face);
    if (btFabs(slant) < btScalar(1e-3)) return;
    const btVector3 onShape = core - normal * radius;
    const btScalar distance = (onShape - corner).dot(face) / slant;
    point.m_positionWorldOnA = onShape;
    point.m_localPointA = pose.invXform(onShape);
    point.m_positionWorldOnB = onShape - normal * distance;
    point.m_localPointB = mesh->getWorldTransform().invXform(point.m_positionWorldOnB);
    point.m_distance1 = distance;
}

void SmoothMeshEdges(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int part0, int index0,
                     const btCollisionObjectWrapper* wrapper1, int part1, int index1)
{
    if (IsTriangle(wrapper1)) {
        SmoothMeshEdge(point, wrapper1, wrapper0, part1, index1);
    } else if (IsTriangle(wrapper0)) {
        // Bullet's helper expects the mesh as the point's second side: swap sides around it.
        auto swapSides = [&point] {
            std::swap(point.m_localPointA, point.m_localPointB);
            std::swap(point.m_positionWorldOnA, point.m_positionWorldOnB);
            point.m_normalWorldOnB = -point.m_normalWorldOnB;
        };
        swapSides();
        SmoothMeshEdge(point, wrapper0, wrapper1, part0, index0);
        swapSides();
    }
}

bool CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int part0, int index0,
                      const btCollisionObjectWrapper* wrapper1, int part1, int index1)
{
    SmoothMeshEdges(point, wrapper0, part0, index0, wrapper1, part1, index1);
    const PhysicsMaterial& a = MaterialOf(RecordOf(wrapper0));
    const PhysicsMaterial& b = MaterialOf(RecordOf(wrapper1));
    point.m_combinedFriction = 0.5f * (a.dynamicFriction + b.dynamicFriction);
    point.m_combinedRestitution = 0.5f * (a.bounciness + b.bounciness);
    return true;
}

void Send(EventKind kind, Object& object, const TriggerContact& contact)
{
    switch (kind) {
    case EventKind::Enter: Hooks::TriggerEnter(object, contact); break;
    case EventKind::Stay: Hooks::TriggerStay(object, contact); break;
    case EventKind::Exit: Hooks::TriggerExit(object, contact); break;
    case EventKind::Collision: break;
    }
}

std::uint64_t KeyOf(std::uint32_t a, std::uint32_t b) { return (static_cast<std::uint64_t>(a) << 32) | b; }

} // namespace

std::unique_ptr<btOverlapFilterCallback> MakePairFilter() { return std::make_unique<PairFilter>(); }

bool IsTriggerObject(const btCollisionObject* object)
{
    return (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

void InstallContactHooks()
{
    // Bullet's hooks are process-wide; they hold no state of their own (each reads its world
    // through the objects it is given), so one installation serves every world on every thread.
    static std::once_flag installed;
    std::call_once(installed, [] {
        gCompoundChildShapePairCallback = &LayersCollide;
        gCompoundCompoundChildShapePairCallback = &LayersCollide;
        gContactAddedCallback = &CombineMaterials;
    });
}

BodyRecord* Engine::BodyOf(const btCollisionObject* object)
{
    return static_cast<BodyRecord*>(object->getUserPointer());
}

ColliderRecord* Engine::ColliderAt(const btCollisionObject* object, int childIndex)
{
    switch (KindOf(object)) {
    case ObjectKind::Static: return static_cast<ColliderRecord*>(object->getUserPointer());
    case ObjectKind::BodySolid:
    case ObjectKind::BodyTriggers: {
        const auto* compound = static_cast<const btCompoundShape*>(object->getCollisionShape());
        if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
        return static_cast<ColliderRecord*>(compound->getChildShape(childIndex)->getUserPointer());
    }
    }
    return nullptr;
}

// ---------------------------------------------------------------- gathering

namespace {

glm::vec3 VelocityAt(const Engine& engine, const ColliderRecord& collider, glm::vec3 point)
{
    if (collider.body < 0) return glm::vec3(0.0f);
    const BodyRecord* body = engine.bodies[static_cast<std::size_t>(collider.body)].get();
    if (!body) return glm::vec3(0.0f);
    return body->preLinear + glm::cross(body->preAngular, point - body->preCom);
}

// Filled in place: a whole event built on the stack and then copied stalls on its own stores.
ContactEvent& AddEvent(std::vector<ContactEvent>& events, EventKind kind, const ContactPair& pair)
{
    ContactEvent& e = events.emplace_back();
    e.kind = kind;
    e.key = pair.key;
    e.a = Handle<Collider>(pair.a->component);
    e.b = Handle<Collider>(pair.b->component);
    e.serialA = pair.a->serial;
    e.serialB = pair.b->serial;
    return e;
}

} // namespace

void Engine::GatherContacts()
{
    CollectTouches();
    GroupTouches();
    events.clear();
    points.clear();
    CompareWithLastStep();
    pairs.swap(current);
}

void Engine::CollectTouches()
{
    touches.clear();
    std::uint32_t order = 0;
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* body0 = manifold->getBody0();
        const btCollisionObject* body1 = manifold->getBody1();
        for (int j = 0; j < manifold->getNumContacts(); ++j) {
            const btManifoldPoint& point = manifold->getContactPoint(j);
            ColliderRecord* c0 = ColliderAt(body0, point.m_index0);
            ColliderRecord* c1 = ColliderAt(body1, point.m_index1);
            if (!c0 || !c1 || c0 == c1 || !c0->component || !c1->component) continue;
            // Solids report contact within Bullet's contact margin, which keeps a resting pair
            // from flickering in and out.
            Touch& touch = touches.emplace_back();
            touch.order = order++;
            touch.contact = {ToGlm(point.getPositionWorldOnA()), ToGlm(point.getPositionWorldOnB()),
                             ToGlm(point.m_normalWorldOnB), point.getDistance()};
            if (c0->serial < c1->serial) {
                touch.a = c0;
                touch.b = c1;
            } else {
                touch.a = c1;
                touch.b = c0;
                std::swap(touch.contact.pointOnA, touch.contact.pointOnB);
                touch.contact.normalTowardsA = -touch.contact.normalTowardsA;
            }
            touch.key = KeyOf(touch.a->serial, touch.b->serial);
        }
    }
    CollectTriggerTouches(order);
    // By pair, and within a pair in the order they were found.
    std::sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) {
        return x.key != y.key ? x.key < y.key : x.order < y.order;
    });
}

void Engine::GroupTouches()
{
    current.clear();
    for (std::size_t i = 0; i < touches.size();) {
        std::size_t end = i;
        while (end < touches.size() && touches[end].key == touches[i].key) ++end;
        ContactPair& pair = current.emplace_back();
        pair.key = touches[i].key;
        pair.a = touches[i].a;
        pair.b = touches[i].b;
        pair.trigger = touches[i].trigger;
        pair.firstTouch = static_cast<std::uint32_t>(i);
        pair.touchCount = static_cast<std::uint32_t>(end - i);
        i = end;
    }
}

void Engine::CompareWithLastStep()
{
    // Both lists are sorted by key: one merge finds the pairs that ended, began and stayed.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < pairs.size() || j < current.size()) {
        if (j == current.size() || (i < pairs.size() && pairs[i].key < current[j].key)) {
            AnnounceEnd(pairs[i++]);
        } else if (i == pairs.size() || current[j].key < pairs[i].key) {
            AnnounceStart(current[j++]);
        } else {
            ContactPair& now = current[j++];
            const ContactPair& before = pairs[i++];
            if (now.trigger != before.trigger || !before.announced) {
                AnnounceEnd(before);
                AnnounceStart(now);
            } else {
                now.announced = true;
                if (now.trigger) AddEvent(events, EventKind::Stay, now);
            }
        }
    }
}

void Engine::AnnounceEnd(const ContactPair& pair)
{
    if (pair.trigger && pair.announced) AddEvent(events, EventKind::Exit, pair);
}

void Engine::AnnounceStart(const ContactPair& pair)
{
    if (pair.trigger) {
        AddEvent(events, EventKind::Enter, pair);
        return;
    }
    ContactEvent& e = AddEvent(events, EventKind::Collision, pair);
    e.firstPoint = static_cast<std::uint32_t>(points.size());
    e.pointCount = pair.touchCount;
    for (std::uint32_t k = 0; k < pair.touchCount; ++k) {
        const RawContact& c = touches[pair.firstTouch + k].contact;
        points.push_back({c.pointOnA, c.normalTowardsA, c.separation, pair.a->component, pair.b->component});
    }
    for (std::uint32_t k = 0; k < pair.touchCount; ++k) {
        const RawContact& c = touches[pair.firstTouch + k].contact;
        points.push_back({c.pointOnB, -c.normalTowardsA, c.separation, pair.b->component, pair.a->component});
    }
    const RawContact& first = touches[pair.firstTouch].contact;
    const glm::vec3 at = 0.5f * (first.pointOnA + first.pointOnB);
    e.relativeVelocity = VelocityAt(*this, *pair.b, at) - VelocityAt(*this, *pair.a, at);
}

// ---------------------------------------------------------------- delivery

Rigidbody* Engine::AttachedBody(const Collider& collider) const
{
    // The body the last sync placed the collider on holds while no body came or went and the
    // collider has not moved (nor been moved to another parent) since; otherwise, or for a
    // collider not placed, the hierarchy is asked again.
    if (ownersStale || collider.link.engine != this || collider.transform().hasChanged()) {
        return collider.attachedRigidbody();
    }
    const ColliderRecord* record = colliders[static_cast<std::size_t>(collider.link.slot)].get();
    if (!record || record->component != &collider || !record->placed) return collider.attachedRigidbody();
    if (record->body < 0) return nullptr;
    const BodyRecord* body = bodies[static_cast<std::size_t>(record->body)].get();
    return body && body->component ? body->component : collider.attachedRigidbody();
}

void Engine::DeliverTrigger(EventKind kind, Collider& self, Collider& other, bool skipDestroying)
{
    const Handle<Collider> selfHandle(&self);
    const Handle<Collider> otherHandle(&other);
    Object& own = self.object();
    Rigidbody* body = AttachedBody(self);
    const Handle<Object> bodyObject(body && &body->object() != &own ? &body->object() : nullptr);
    const TriggerContact contact{self, other};
    if (!(skipDestroying && own.isDestroying())) Send(kind, own, contact);
    if (!selfHandle || !otherHandle) return;
    if (Object* o = bodyObject.Get(); o && !(skipDestroying && o->isDestroying())) Send(kind, *o, contact);
}

void Engine::DeliverCollision(Collider& self, Collider& other, glm::vec3 relativeVelocity,
                              std::span<const ContactPoint> contactPoints)
{
    const Handle<Collider> selfHandle(&self);
    const Handle<Collider> otherHandle(&other);
    Object& own = self.object();
    Rigidbody* body = self.attachedRigidbody();
    const Handle<Object> bodyObject(body && &body->object() != &own ? &body->object() : nullptr);
    const Collision collision{self, other, other.attachedRigidbody(), relativeVelocity, contactPoints};
    Hooks::CollisionEnter(own, collision);
    if (!selfHandle || !otherHandle) return;
    if (Object* o = bodyObject.Get()) Hooks::CollisionEnter(*o, collision);
}

void Engine::DeliverContacts()
{
    dispatching = true;
    for (dispatchCursor = 0; dispatchCursor < events.size(); ++dispatchCursor) {
        // Copied: a handler may end pairs, which marks later events in the list.
        const ContactEvent e = events[dispatchCursor];
        if (e.done) continue;
        events[dispatchCursor].done = true;
        Collider* a = e.a.Get();
        Collider* b = e.b.Get();
        if (!a || !b) continue;
        if (e.kind != EventKind::Exit) {
            // A collider that left since the pair was found already had its pairs ended.
            if (a->link.serial != e.serialA || b->link.serial != e.serialB) continue;
            if (e.kind == EventKind::Enter || e.kind == EventKind::Collision) {
                auto it = std::lower_bound(pairs.begin(), pairs.end(), e.key,
                                           [](const ContactPair& p, std::uint64_t key) { return p.key < key; });
                if (it == pairs.end() || it->key != e.key) continue;
                it->announced = true;
            }
        }
        if (e.kind == EventKind::Collision) {
            const std::span<const ContactPoint> all(points.data() + e.firstPoint, 2 * e.pointCount);
            DeliverCollision(*a, *b, e.relativeVelocity, all.first(e.pointCount));
            a = e.a.Get();
            b = e.b.Get();
            if (a && b) DeliverCollision(*b, *a, -e.relativeVelocity, all.last(e.pointCount));
            continue;
        }
        DeliverTrigger(e.kind, *a, *b, false);
        a = e.a.Get();
        b = e.b.Get();
        if (a && b) DeliverTrigger(e.kind, *b, *a, false);
    }
    dispatching = false;
    dispatchCursor = 0;
}

void Engine::EndPairsOf(std::uint32_t serial, bool notify)
{
    std::vector<std::pair<Handle<Collider>, Handle<Collider>>> exits;
    std::erase_if(pairs, [&](const ContactPair& pair) {
        if (pair.a->serial != serial && pair.b->serial != serial) return false;
        if (notify && pair.trigger && pair.announced) {
            exits.emplace_back(Handle<Collider>(pair.a->component), Handle<Collider>(pair.b->component));
        }
        return true;
    });
    if (dispatching) {
        // Exits found this step and not delivered yet go out now, while both colliders exist.
        for (std::size_t k = dispatchCursor + 1; k < events.size(); ++k) {
            ContactEvent& e = events[k];
            if (e.done || e.kind != EventKind::Exit || (e.serialA != serial && e.serialB != serial)) continue;
            e.done = true;
            if (notify) exits.emplace_back(e.a, e.b);
        }
    }
    for (const auto& [first, second] : exits) {
        Collider* a = first.Get();
        Collider* b = second.Get();
        if (!a || !b) continue;
        DeliverTrigger(EventKind::Exit, *a, *b, true);
        a = first.Get();
        b = second.Get();
        if (a && b) DeliverTrigger(EventKind::Exit, *b, *a, true);
    }
}

void Engine::SceneUnloading(Scene& scene)
{
    std::erase_if(pairs, [&](const ContactPair& pair) {
        return pair.a->component->object().scene() == &scene || pair.b->component->object().scene() == &scene;
    });
}

} // namespace eng::physics_detail
