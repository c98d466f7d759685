#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/ShapeOverlap.h"

#include "engine/core/Layers.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include <glm/mat3x3.hpp>

namespace eng::physics_detail {

// Triggers only ask whether two colliders overlap now. Bullet's narrow phase answers that from
// persistent manifolds, whose points outlive the overlap that made them: a car would stay inside
// a gate for steps after its boxes left it. So trigger pairs get no manifold at all; each step
// tests them afresh on the poses the step ended with, boxes and spheres exactly, other shapes
// through a one-off Bullet query.

namespace {

void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (IsTriggerObject(a) || IsTriggerObject(b)) return;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// One shape of an object as it stands in the world.
struct Leaf {
    ColliderRecord* record = nullptr;
    const btCollisionShape* shape = nullptr;
    btTransform pose;
};

// Calls `visit(const Leaf&)` for each shape of `object`: a body's compound children, or a static
// collider's own shape (one mesh tile of it, for a tiled mesh).
template <typename Visit>
void ForEachLeaf(const btCollisionObject& object, Visit&& visit)
{
    Leaf leaf;
    const btCollisionShape* shape = object.getCollisionShape();
    if (static_cast<ObjectKind>(object.getUserIndex()) == ObjectKind::Static) {
        leaf.record = static_cast<ColliderRecord*>(object.getUserPointer());
        leaf.shape = shape;
        leaf.pose = object.getWorldTransform();
        visit(leaf);
        return;
    }
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        leaf.shape = compound->getChildShape(i);
        leaf.record = static_cast<ColliderRecord*>(leaf.shape->getUserPointer());
        leaf.pose = object.getWorldTransform() * compound->getChildTransform(i);
        visit(leaf);
    }
}

glm::mat3 AxesOf(const btTransform& pose)
{
    const btMatrix3x3& basis = pose.getBasis();
    return glm::mat3(ToGlm(basis.getColumn(0)), ToGlm(basis.getColumn(1)), ToGlm(basis.getColumn(2)));
}

OrientedBox BoxOf(const Leaf& leaf)
{
    // As getHalfExtentsWithMargin, asking for the margin once.
    const auto* box = static_cast<const btBoxShape*>(leaf.shape);
    const btScalar margin = box->getMargin();
    const btVector3 half = box->getHalfExtentsWithoutMargin() + btVector3(margin, margin, margin);
    return {ToGlm(leaf.pose.getOrigin()), AxesOf(leaf.pose), ToGlm(half)};
}

Ball BallOf(const Leaf& leaf)
{
    return {ToGlm(leaf.pose.getOrigin()), static_cast<const btSphereShape*>(leaf.shape)->getRadius()};
}

// Takes Bullet's contact points without keeping them: overlap is any point at or below zero.
class OverlapResult final : public btManifoldResult {
public:
    using btManifoldResult::btManifoldResult;
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override
    {
        if (depth <= 0) found = true;
    }
    bool found = false;
};

} // namespace

void LeaveTriggersOutOfNarrowPhase(btCollisionDispatcher& dispatcher) { dispatcher.setNearCallback(&NearCallback); }

namespace {

// Any other pair of shapes (capsules, hulls, meshes): Bullet's closest-point query for the two
// shapes alone, made and thrown away here, so nothing of it lasts to the next step.
bool BulletOverlap(btCollisionDispatcher& dispatcher, const btDispatcherInfo& info, const btCollisionObject& objectA,
                   const Leaf& a, const btCollisionObject& objectB, const Leaf& b)
{
    const btCollisionObjectWrapper wrapA(nullptr, a.shape, &objectA, a.pose, -1, -1);
    const btCollisionObjectWrapper wrapB(nullptr, b.shape, &objectB, b.pose, -1, -1);
    btCollisionAlgorithm* algorithm = dispatcher.findAlgorithm(&wrapA, &wrapB, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    if (!algorithm) return false;
    OverlapResult result(&wrapA, &wrapB);
    algorithm->processCollision(&wrapA, &wrapB, info, &result);
    algorithm->~btCollisionAlgorithm();
    dispatcher.freeCollisionAlgorithm(algorithm);
    return result.found;
}

} // namespace

void Engine::CollectTriggerTouches(std::uint32_t& order)
{
    btOverlappingPairCache& cache = *broadphase->getOverlappingPairCache();
    const btBroadphasePairArray& candidates = cache.getOverlappingPairArray();
    const btDispatcherInfo& info = dynamics->getDispatchInfo();
    for (int p = 0; p < candidates.size(); ++p) {
        const btBroadphasePair& pair = candidates[p];
        const auto* objectA = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        const auto* objectB = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if (!IsTriggerObject(objectA) && !IsTriggerObject(objectB)) continue;
        ForEachLeaf(*objectA, [&](const Leaf& a) {
            if (!a.record || !a.record->component) return;
            ForEachLeaf(*objectB, [&](const Leaf& b) {
                if (!b.record || !b.record->component || a.record == b.record) return;
                if (!layers->Collides(a.record->layer, b.record->layer)) return;
                const int typeA = a.shape->getShapeType();
                const int typeB = b.shape->getShapeType();
                bool overlap;
                if (typeA == BOX_SHAPE_PROXYTYPE && typeB == BOX_SHAPE_PROXYTYPE) {
                    overlap = Overlaps(BoxOf(a), BoxOf(b));
                } else if (typeA == BOX_SHAPE_PROXYTYPE && typeB == SPHERE_SHAPE_PROXYTYPE) {
                    overlap = Overlaps(BoxOf(a), BallOf(b));
                } else if (typeA == SPHERE_SHAPE_PROXYTYPE && typeB == BOX_SHAPE_PROXYTYPE) {
                    overlap = Overlaps(BoxOf(b), BallOf(a));
                } else if (typeA == SPHERE_SHAPE_PROXYTYPE && typeB == SPHERE_SHAPE_PROXYTYPE) {
                    overlap = Overlaps(BallOf(a), BallOf(b));
                } else {
                    overlap = BulletOverlap(*dispatcher, info, *objectA, a, *objectB, b);
                }
                if (!overlap) return;
                Touch& touch = touches.emplace_back();
                touch.order = order++;
                touch.trigger = true;
                const bool inOrder = a.record->serial < b.record->serial;
                touch.a = inOrder ? a.record : b.record;
                touch.b = inOrder ? b.record : a.record;
                touch.key = (static_cast<std::uint64_t>(touch.a->serial) << 32) | touch.b->serial;
            });
        });
    }
}

} // namespace eng::physics_detail
