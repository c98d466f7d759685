#include "engine/physics/PhysicsInternal.h"

#include "engine/math/Vector.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace eng::physics_detail {

namespace {

ObjectKind KindOf(const btCollisionObject* object) { return static_cast<ObjectKind>(object->getUserIndex()); }

int ChildIndex(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

glm::vec3 WorldNormal(const btCollisionObject* object, const btVector3& normal, bool inWorldSpace)
{
    const btVector3 n = inWorldSpace ? normal : object->getWorldTransform().getBasis() * normal;
    return Normalize(ToGlm(n));
}

// Rays meet boxes and spheres analytically: Bullet's general convex ray cast loses its way on
// shapes much larger than the ray (a short wheel probe over a wide ground slab). A ray that
// starts inside a shape does not hit it. Fractions run along the segment from `from` to `to`.
bool RayBox(const btBoxShape& box, const btTransform& pose, const btVector3& from, const btVector3& to,
            btScalar limit, btScalar& fraction, btVector3& normal)
{
    const btVector3 half = box.getHalfExtentsWithMargin();
    const btVector3 a = pose.invXform(from);
    const btVector3 d = pose.invXform(to) - a;
    btScalar enter = 0;
    btScalar leave = limit;
    int face = -1;
    btScalar facing = 0;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        if (btFabs(a[i]) > half[i]) inside = false;
        if (btFabs(d[i]) < SIMD_EPSILON) {
            if (btFabs(a[i]) > half[i]) return false;
            continue;
        }
        btScalar near = (-half[i] - a[i]) / d[i];
        btScalar far = (half[i] - a[i]) / d[i];
        if (near > far) std::swap(near, far);
        if (near > enter) {
            enter = near;
            face = i;
            facing = d[i] > 0 ? -1 : 1;
        }
        leave = std::min(leave, far);
        if (enter > leave) return false;
    }
    if (inside || face < 0) return false;
    btVector3 local(0, 0, 0);
    local[face] = facing;
    fraction = enter;
    normal = pose.getBasis() * local;
    return true;
}

bool RaySphere(const btSphereShape& sphere, const btTransform& pose, const btVector3& from, const btVector3& to,
               btScalar limit, btScalar& fraction, btVector3& normal)
{
    const btScalar radius = sphere.getRadius();
    const btVector3 d = to - from;
    const btVector3 m = from - pose.getOrigin();
    const btScalar c = m.dot(m) - radius * radius;
    if (c <= 0) return false;
    const btScalar a = d.dot(d);
    const btScalar b = m.dot(d);
    const btScalar discriminant = b * b - a * c;
    if (a <= 0 || discriminant < 0) return false;
    const btScalar t = (-b - btSqrt(discriminant)) / a;
    if (t < 0 || t > limit) return false;
    fraction = t;
    normal = (m + d * t).normalized();
    return true;
}

// Any other shape goes through Bullet: the triangle ray test for meshes (robust), the GJK cast
// for hulls and capsules.
struct LeafRay final : btCollisionWorld::RayResultCallback {
    LeafRay(const btTransform& shapePose, btScalar limit) : pose(shapePose)
    {
        m_closestHitFraction = limit;
        m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        normal = normalInWorldSpace ? result.m_hitNormalLocal : pose.getBasis() * result.m_hitNormalLocal;
        return result.m_hitFraction;
    }
    const btTransform& pose;
    btVector3 normal{0, 0, 0};
};

bool RayShape(const btCollisionShape* shape, const btTransform& pose, btCollisionObject* object, const btVector3& from,
              const btVector3& to, btScalar limit, btScalar& fraction, btVector3& normal)
{
    switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
        return RayBox(*static_cast<const btBoxShape*>(shape), pose, from, to, limit, fraction, normal);
    case SPHERE_SHAPE_PROXYTYPE:
        return RaySphere(*static_cast<const btSphereShape*>(shape), pose, from, to, limit, fraction, normal);
    default: {
        LeafRay result(pose, limit);
        const btQuaternion still(0, 0, 0, 1);
        btCollisionWorld::rayTestSingle(btTransform(still, from), btTransform(still, to), object, shape, pose, result);
        if (!result.hasHit()) return false;
        fraction = result.m_closestHitFraction;
        normal = result.normal;
        return true;
    }
    }
}

// One ray against the colliders the broad phase finds along it.
struct RayQuery {
    const Engine& engine;
    const QueryFilter& filter;
    btVector3 from;
    btVector3 to;
    std::vector<QueryHit>* all = nullptr;   // every hit, or only the nearest
    std::optional<QueryHit> nearest;

    void Visit(btCollisionObject* object)
    {
        if (!engine.ObjectPasses(object, filter)) return;
        if (KindOf(object) == ObjectKind::Static) {
            Test(static_cast<ColliderRecord*>(object->getUserPointer()), object->getCollisionShape(),
                 object->getWorldTransform(), object);
            return;
        }
        const auto* compound = static_cast<const btCompoundShape*>(object->getCollisionShape());
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            const btCollisionShape* child = compound->getChildShape(i);
            Test(static_cast<ColliderRecord*>(child->getUserPointer()), child,
                 object->getWorldTransform() * compound->getChildTransform(i), object);
        }
    }

    void Test(ColliderRecord* record, const btCollisionShape* shape, const btTransform& pose, btCollisionObject* object)
    {
        if (!engine.ColliderPasses(record, filter)) return;
        const btScalar limit = !all && nearest ? nearest->fraction : btScalar(1);
        btScalar fraction = 0;
        btVector3 normal(0, 0, 0);
        if (!RayShape(shape, pose, object, from, to, limit, fraction, normal)) return;
        if (!all && nearest && fraction >= nearest->fraction) return;
        QueryHit hit;
        hit.collider = record;
        hit.fraction = fraction;
        hit.point = ToGlm(from.lerp(to, fraction));
        hit.normal = Normalize(ToGlm(normal));
        if (all) all->push_back(hit); else nearest = hit;
    }
};

struct RayCandidates final : btBroadphaseRayCallback {
    RayCandidates(RayQuery& ray) : query(ray)
    {
        const btVector3 span = ray.to - ray.from;
        const btVector3 direction = span.normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = direction[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / direction[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = direction.dot(span);
    }
    bool process(const btBroadphaseProxy* proxy) override
    {
        query.Visit(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    RayQuery& query;
};

struct ClosestSweep final : btCollisionWorld::ConvexResultCallback {
    ClosestSweep(const Engine& owner, const QueryFilter& query) : engine(owner), filter(query) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return engine.ObjectPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        ColliderRecord* record = Engine::ColliderAt(result.m_hitCollisionObject, ChildIndex(result.m_localShapeInfo));
        if (!engine.ColliderPasses(record, filter)) return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        hit.collider = record;
        hit.fraction = result.m_hitFraction;
        hit.point = ToGlm(result.m_hitPointLocal);   // world space for sweeps
        hit.normal = WorldNormal(result.m_hitCollisionObject, result.m_hitNormalLocal, normalInWorldSpace);
        return result.m_hitFraction;
    }

    const Engine& engine;
    const QueryFilter& filter;
    QueryHit hit;
};

struct Overlaps final : btCollisionWorld::ContactResultCallback {
    Overlaps(const Engine& owner, const QueryFilter& query, const btCollisionObject* probe,
             std::vector<ColliderRecord*>& results)
        : engine(owner), filter(query), self(probe), out(results)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return engine.ObjectPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int index0,
                             const btCollisionObjectWrapper* wrapper1, int, int index1) override
    {
        if (point.getDistance() > 0.0f) return 0.0f;
        const bool probeFirst = wrapper0->getCollisionObject() == self;
        const btCollisionObjectWrapper* other = probeFirst ? wrapper1 : wrapper0;
        ColliderRecord* record = Engine::ColliderAt(other->getCollisionObject(), probeFirst ? index1 : index0);
        if (engine.ColliderPasses(record, filter)) out.push_back(record);
        return 0.0f;
    }

    const Engine& engine;
    const QueryFilter& filter;
    const btCollisionObject* self;
    std::vector<ColliderRecord*>& out;
};

} // namespace

bool Engine::ColliderPasses(const ColliderRecord* record, const QueryFilter& filter) const
{
    if (!record || !record->component || !record->placed) return false;
    if (record->isTrigger && !filter.triggers) return false;
    if (filter.ignoreBody >= 0 && record->body == filter.ignoreBody) return false;
    const int layer = record->component->object().layer();
    return layer >= 0 && layer < 32 && ((filter.mask >> layer) & 1u) != 0;
}

bool Engine::ObjectPasses(const btCollisionObject* object, const QueryFilter& filter) const
{
    if (!object) return false;
    switch (KindOf(object)) {
    case ObjectKind::Static: return ColliderPasses(static_cast<const ColliderRecord*>(object->getUserPointer()), filter);
    case ObjectKind::BodyTriggers:
        if (!filter.triggers) return false;
        [[fallthrough]];
    case ObjectKind::BodySolid: {
        const BodyRecord* body = BodyOf(object);
        return body && body->component && body->slot != filter.ignoreBody;
    }
    }
    return false;
}

QueryFilter Engine::MakeFilter(std::uint32_t mask, QueryTriggers triggers, const Rigidbody* ignore) const
{
    QueryFilter filter;
    filter.mask = mask;
    filter.triggers = triggers == QueryTriggers::Collide;
    filter.ignoreBody = ignore && ignore->link.engine == this ? ignore->link.slot : -1;
    return filter;
}

RaycastHit Engine::MakeHit(const QueryHit& hit, float distance) const
{
    RaycastHit out;
    out.collider = Handle<Collider>(hit.collider->component);
    if (hit.collider->body >= 0) {
        if (const BodyRecord* body = bodies[static_cast<std::size_t>(hit.collider->body)].get()) {
            out.rigidbody = Handle<Rigidbody>(body->component);
        }
    }
    out.point = hit.point;
    out.normal = hit.normal;
    out.distance = distance;
    return out;
}

std::optional<QueryHit> Engine::RayClosest(glm::vec3 from, glm::vec3 to, const QueryFilter& filter)
{
    RayQuery ray{*this, filter, ToBt(from), ToBt(to), nullptr, std::nullopt};
    RayCandidates candidates(ray);
    broadphase->rayTest(ray.from, ray.to, candidates);
    return ray.nearest;
}

void Engine::RayAll(glm::vec3 from, glm::vec3 to, const QueryFilter& filter, std::vector<QueryHit>& out)
{
    RayQuery ray{*this, filter, ToBt(from), ToBt(to), &out, std::nullopt};
    RayCandidates candidates(ray);
    broadphase->rayTest(ray.from, ray.to, candidates);
}

std::optional<QueryHit> Engine::SphereSweep(glm::vec3 from, glm::vec3 to, float radius, const QueryFilter& filter)
{
    querySphere->setUnscaledRadius(radius);
    ClosestSweep callback(*this, filter);
    const btQuaternion still(0, 0, 0, 1);
    dynamics->convexSweepTest(querySphere.get(), btTransform(still, ToBt(from)), btTransform(still, ToBt(to)), callback);
    if (!callback.hit.collider) return std::nullopt;
    return callback.hit;
}

void Engine::Overlap(glm::vec3 center, float radius, const QueryFilter& filter, std::vector<ColliderRecord*>& out)
{
    querySphere->setUnscaledRadius(radius);
    queryObject->setWorldTransform(btTransform(btQuaternion(0, 0, 0, 1), ToBt(center)));
    Overlaps callback(*this, filter, queryObject.get(), out);
    dynamics->contactTest(queryObject.get(), callback);
}

} // namespace eng::physics_detail

namespace eng {

namespace {

// Rays reach no further than the far corner of everything in the world: an infinite ray keeps
// the hit-distance precision of a finite one.
float Reach(const physics_detail::Engine& engine, glm::vec3 origin, float maxDistance)
{
    btVector3 lo, hi;
    engine.broadphase->getBroadphaseAabb(lo, hi);
    const glm::vec3 near = glm::abs(origin - physics_detail::ToGlm(lo));
    const glm::vec3 far = glm::abs(origin - physics_detail::ToGlm(hi));
    const float across = glm::length(glm::max(near, far)) + 1.0f;
    return std::min(maxDistance, std::isfinite(across) ? across : 1e6f);
}

bool Usable(glm::vec3 origin, glm::vec3 direction, float maxDistance)
{
    return IsFinite(origin) && SqrMagnitude(Normalize(direction)) > 0.0f && maxDistance > 0.0f;
}

} // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                std::uint32_t layerMask, QueryTriggers triggers, const Rigidbody* ignore)
{
    if (!Usable(origin, direction, maxDistance)) return std::nullopt;
    engine->SyncIfStale();
    const glm::vec3 unit = Normalize(direction);
    const float length = Reach(*engine, origin, maxDistance);
    const auto hit = engine->RayClosest(origin, origin + unit * length, engine->MakeFilter(layerMask, triggers, ignore));
    if (!hit) return std::nullopt;
    return engine->MakeHit(*hit, hit->fraction * length);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                 std::uint32_t layerMask, QueryTriggers triggers,
                                                 const Rigidbody* ignore)
{
    std::vector<RaycastHit> out;
    if (!Usable(origin, direction, maxDistance)) return out;
    engine->SyncIfStale();
    const glm::vec3 unit = Normalize(direction);
    const float length = Reach(*engine, origin, maxDistance);
    std::vector<physics_detail::QueryHit> hits;
    engine->RayAll(origin, origin + unit * length, engine->MakeFilter(layerMask, triggers, ignore), hits);
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
        return a.fraction != b.fraction ? a.fraction < b.fraction : a.collider->serial < b.collider->serial;
    });
    out.reserve(hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        // A mesh standing as several tiles is still one collider: its nearest hit only.
        const auto* collider = hits[i].collider;
        const auto seen = [collider](const auto& earlier) { return earlier.collider == collider; };
        if (std::any_of(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(i), seen)) continue;
        out.push_back(engine->MakeHit(hits[i], hits[i].fraction * length));
    }
    return out;
}

std::optional<RaycastHit> PhysicsWorld::Linecast(glm::vec3 from, glm::vec3 to, std::uint32_t layerMask,
                                                 QueryTriggers triggers, const Rigidbody* ignore)
{
    const float length = glm::length(to - from);
    if (!IsFinite(from) || !IsFinite(to) || !(length > 0.0f)) return std::nullopt;
    engine->SyncIfStale();
    const auto hit = engine->RayClosest(from, to, engine->MakeFilter(layerMask, triggers, ignore));
    if (!hit) return std::nullopt;
    return engine->MakeHit(*hit, hit->fraction * length);
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction,
                                                   float maxDistance, std::uint32_t layerMask, QueryTriggers triggers,
                                                   const Rigidbody* ignore)
{
    if (!(radius > 0.0f)) return Raycast(origin, direction, maxDistance, layerMask, triggers, ignore);
    if (!Usable(origin, direction, maxDistance)) return std::nullopt;
    engine->SyncIfStale();
    const glm::vec3 unit = Normalize(direction);
    const float length = Reach(*engine, origin, maxDistance);
    const auto hit =
        engine->SphereSweep(origin, origin + unit * length, radius, engine->MakeFilter(layerMask, triggers, ignore));
    if (!hit) return std::nullopt;
    return engine->MakeHit(*hit, hit->fraction * length);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(glm::vec3 center, float radius, std::uint32_t layerMask,
                                                   QueryTriggers triggers)
{
    std::vector<Collider*> out;
    if (!IsFinite(center) || !(radius > 0.0f)) return out;
    engine->SyncIfStale();
    std::vector<physics_detail::ColliderRecord*> found;
    engine->Overlap(center, radius, engine->MakeFilter(layerMask, triggers, nullptr), found);
    std::sort(found.begin(), found.end(), [](const auto* a, const auto* b) { return a->serial < b->serial; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    out.reserve(found.size());
    for (const auto* record : found) out.push_back(record->component);
    return out;
}

} // namespace eng
