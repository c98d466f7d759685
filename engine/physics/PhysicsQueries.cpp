/*
 * Answers rays, sphere sweeps and sphere overlaps against the colliders of a physics world. A
 * public query checks its input, calls SyncIfStale, runs the engine's cast or overlap with a
 * filter, and turns the fraction of a hit back into a distance. Rays go through trees kept here
 * over static triangles and static objects, then statics moved since the build, then groups of
 * body bounds; one RayQuery carries the nearest hit through these stages, so each hit shortens
 * what follows. Sweeps and overlaps go through Bullet's world instead. Trees are rebuilt lazily:
 * StaticsChanged and StaticMoved set flags, and the next ray acts on them.
 */
#include "engine/physics/PhysicsInternal.h"

#include "engine/core/BakeCache.h"
#include "engine/math/Vector.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace eng::physics_detail {

namespace {

// The kind travels in Bullet's user index, so an object must be given its ObjectKind there before
// queries can meet it.
ObjectKind KindOf(const btCollisionObject* object) { return static_cast<ObjectKind>(object->getUserIndex()); }

// For a compound, Bullet puts the child's index in the triangle field; a null info, as for a lone
// convex shape, becomes -1.
int ChildIndex(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

glm::vec3 WorldNormal(const btCollisionObject* object, const btVector3& normal, bool inWorldSpace)
{
    // A normal is a direction, so it takes the object's rotation without its translation.
    const btVector3 n = inWorldSpace ? normal : object->getWorldTransform().getBasis() * normal;
    return Normalize(ToGlm(n));
}

// Rays meet boxes and spheres analytically: Bullet's general convex ray cast loses its way on
// shapes much larger than the ray (a short wheel probe over a wide ground slab). A ray that
// starts inside a shape does not hit it. Fractions run along the segment from `from` to `to`.
bool RayBox(const btBoxShape& box, const btTransform& pose, const btVector3& from, const btVector3& to,
            btScalar limit, btScalar& fraction, btVector3& normal)
{
    // Bullet stores a box's extents shrunk by the collision margin; adding the margin back gives
    // the surface it was created with.
    const btVector3 half = box.getHalfExtentsWithMargin();
    // The ray moves into the box's frame, where the faces are axis-aligned. A fraction along the
    // segment is the same in both frames, so it needs no conversion back.
    const btVector3 a = pose.invXform(from);
    const btVector3 d = pose.invXform(to) - a;
    // Intersects the spans in which the ray is between each pair of faces. With half extents 1 and
    // a ray from x = -3 to x = 1, the x axis gives near = 2/4 = 0.5 and far = 4/4 = 1, so the ray
    // enters at 0.5 through the face whose normal is -x.
    btScalar enter = 0;
    btScalar leave = limit;
    int face = -1;
    btScalar facing = 0;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        if (btFabs(a[i]) > half[i]) inside = false;
        // A ray parallel to this pair of faces would divide by almost zero. It misses if it runs
        // outside them; otherwise the axis sets no bound.
        if (btFabs(d[i]) < SIMD_EPSILON) {
            if (btFabs(a[i]) > half[i]) return false;
            continue;
        }
        btScalar near = (-half[i] - a[i]) / d[i];
        btScalar far = (half[i] - a[i]) / d[i];
        if (near > far) std::swap(near, far);
        // Starting enter at 0 leaves face unset for planes crossed behind the start. When two axes
        // are entered at the same fraction, the lower axis keeps the face.
        if (near > enter) {
            enter = near;
            face = i;
            facing = d[i] > 0 ? -1 : 1;
        }
        leave = std::min(leave, far);
        // Equality passes, so a box entered exactly at the limit is still reported and the tie is
        // settled by RayQuery::Counts.
        if (enter > leave) return false;
    }
    if (inside || face < 0) return false;
    btVector3 local(0, 0, 0);
    local[face] = facing;
    fraction = enter;
    normal = pose.getBasis() * local;
    return true;
}

// Solves |m + t d|² = r² for the smaller t, the entry point. With radius 1 at the origin and a ray
// from x = -3 to x = 1: a = 16, b = -12, c = 8, the discriminant is 144 - 128 = 16, and t = (12 -
// 4) / 16 = 0.5.
bool RaySphere(const btSphereShape& sphere, const btTransform& pose, const btVector3& from, const btVector3& to,
               btScalar limit, btScalar& fraction, btVector3& normal)
{
    const btScalar radius = sphere.getRadius();
    const btVector3 d = to - from;
    const btVector3 m = from - pose.getOrigin();
    const btScalar c = m.dot(m) - radius * radius;
    // c is negative inside the sphere and zero on its surface; both count as starting inside,
    // hence no hit.
    if (c <= 0) return false;
    const btScalar a = d.dot(d);
    const btScalar b = m.dot(d);
    const btScalar discriminant = b * b - a * c;
    // A zero-length ray gives a = 0 and must leave before the division; a negative discriminant
    // means the line passes the sphere by.
    if (a <= 0 || discriminant < 0) return false;
    const btScalar t = (-b - btSqrt(discriminant)) / a;
    // A negative t means the sphere lies behind the start.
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
        // Starting at the limit rather than 1 lets Bullet drop hits beyond the nearest one already
        // found.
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
    // A reference, so the pose must outlive this callback; RayShape uses both within one call.
    const btTransform& pose;
    btVector3 normal{0, 0, 0};
};

// Writes fraction and normal only when it returns true. The pose is passed apart from the object
// because a compound's child stands somewhere other than its body's own transform.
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
        // Bullet takes the ray's ends as transforms, but a ray has no orientation, so both get the
        // identity rotation.
        const btQuaternion still(0, 0, 0, 1);
        btCollisionWorld::rayTestSingle(btTransform(still, from), btTransform(still, to), object, shape, pose, result);
        // hasHit looks at the collision object stored by addSingleResult, so object must not be
        // null or hits would go unseen.
        if (!result.hasHit()) return false;
        fraction = result.m_closestHitFraction;
        normal = result.normal;
        return true;
    }
    }
}

btVector3 Bt(glm::vec3 v) { return {v.x, v.y, v.z}; }

// One ray against the colliders along it: static meshes triangle by triangle, everything else
// shape by shape. The nearest hit wins; an exact tie goes to the earlier collider, then to the
// lower triangle, so the answer does not depend on the order colliders are met in.
struct RayQuery {
    const Engine& engine;
    // Held by reference: the filter must live as long as the query, and its verdicts must not
    // change during a cast because Passes remembers the last one.
    const QueryFilter& filter;
    btVector3 from;
    btVector3 to;
    std::vector<QueryHit>* all = nullptr;   // every hit, or only the nearest
    std::optional<QueryHit> nearest;
    // These read from and to, so they must stay declared after them: members are initialised in
    // declaration order.
    const glm::vec3 fromPoint = ToGlm(from);
    const glm::vec3 toPoint = ToGlm(to);
    const ColliderRecord* lastChecked = nullptr;   // the filter's verdict on it, kept for its next triangle
    bool lastPassed = false;
    // Bullet takes a triangle only nearer than its fraction: just past the nearest, so that a
    // tie reaches Counts.
    btScalar triangleBound = 1;

    // How far along the segment a hit can still count.
    btScalar Limit() const { return !all && nearest ? nearest->fraction : btScalar(1); }

    // Orders hits by fraction, then serial, then part. If the kept hit is at 0.5 on serial 7, part
    // 12, a hit at 0.5 on serial 7, part 3 replaces it, while one at 0.5 on serial 9 does not.
    // When gathering every hit, nothing is turned away.
    bool Counts(btScalar fraction, const ColliderRecord* record, std::uint32_t part) const
    {
        if (all || !nearest) return true;
        if (fraction != nearest->fraction) return fraction < nearest->fraction;
        if (record->serial != nearest->collider->serial) return record->serial < nearest->collider->serial;
        return part < nearest->part;
    }

    void Keep(ColliderRecord* record, std::uint32_t part, btScalar fraction, const btVector3& normal)
    {
        QueryHit hit;
        hit.collider = record;
        hit.part = part;
        hit.fraction = fraction;
        hit.point = ToGlm(from.lerp(to, fraction));
        hit.normal = Normalize(ToGlm(normal));
        if (all) {
            all->push_back(hit);
        } else {
            nearest = hit;
            // With a nearest hit at 0.5 the bound becomes the next float above 0.5. When gathering
            // every hit it stays at 1, so no hit hides another.
            triangleBound = std::nextafter(fraction, btScalar(2));
        }
    }

    // inRayTree is part of the verdict because a static that moved still has its old triangles in
    // the tree; CastRay meets it through the loose list instead.
    bool Passes(const ColliderRecord* record)
    {
        if (record != lastChecked) {
            lastChecked = record;
            lastPassed = record->inRayTree && engine.ColliderPasses(record, filter);
        }
        return lastPassed;
    }

    // The position is a leaf's place in the tree. BuildTriangleRays stores layer.triangles in that
    // same order, so it indexes the array directly.
    void Triangle(const Engine::LayerTriangles& layer, std::uint32_t position)
    {
        const Engine::RayTriangleRef ref = layer.triangles[position];
        const Engine::RayMesh& mesh = layer.meshes[ref.mesh];
        if (!Passes(mesh.record)) return;
        const std::uint32_t* corners = mesh.indices + 3 * std::size_t{ref.index};
        const RayTriangle t = RayTriangle::Make(mesh.vertices[corners[0]], mesh.vertices[corners[1]],
                                                mesh.vertices[corners[2]], mesh.record, ref.index);
        float fraction = 0.0f;
        glm::vec3 normal(0.0f);
        // Meets can accept a tie with the nearest hit, since triangleBound lies just past it;
        // Counts then decides who wins.
        if (!t.Meets(fromPoint, toPoint, triangleBound, fraction, normal) || !Counts(fraction, t.record, t.index)) return;
        // As Bullet turns a mesh's normal into world space; the triangles already are.
        Keep(t.record, t.index, fraction, btMatrix3x3::getIdentity() * Bt(normal));
    }

    // Splits an object into colliders. A static's user pointer is its record; a body's shape must
    // be a compound, cast here without a check, whose children each carry their own record.
    void Visit(btCollisionObject* object)
    {
        if (!engine.ObjectPasses(object, filter)) return;
        if (KindOf(object) == ObjectKind::Static) {
            Test(static_cast<ColliderRecord*>(object->getUserPointer()), object->getCollisionShape(),
                 object->getWorldTransform(), object);
            return;
        }
        // ObjectPasses has judged only the body as a whole. Its children may sit on different
        // layers, so Test filters each of them again.
        const auto* compound = static_cast<const btCompoundShape*>(object->getCollisionShape());
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
            const btCollisionShape* child = compound->getChildShape(i);
            Test(static_cast<ColliderRecord*>(child->getUserPointer()), child,
                 object->getWorldTransform() * compound->getChildTransform(i), object);
        }
    }

    // Hits found here report part 0, whatever the shape. Two tiles of one collider hit at the same
    // fraction therefore tie completely, and the first one met stays.
    void Test(ColliderRecord* record, const btCollisionShape* shape, const btTransform& pose, btCollisionObject* object)
    {
        if (!engine.ColliderPasses(record, filter)) return;
        btScalar fraction = 0;
        btVector3 normal(0, 0, 0);
        if (!RayShape(shape, pose, object, from, to, Limit(), fraction, normal)) return;
        if (!Counts(fraction, record, 0)) return;
        Keep(record, 0, fraction, normal);
    }
};

// Walks every source of colliders along the ray: the two static trees, statics moved since they
// were built, and the bodies.
void CastRay(Engine& engine, RayQuery& ray)
{
    // Must come before the walks: it brings the trees and the loose lists in line with the static
    // colliders.
    engine.RefreshRayTrees();
    const ray_tree_detail::Slab slab(ToGlm(ray.from), ToGlm(ray.to));
    float limit = ray.Limit();
    for (const Engine::LayerTriangles& layer : engine.triangleLayers) {
        // Each layer has its own triangle tree, so a masked-out layer costs one test instead of a
        // walk.
        if (((ray.filter.mask >> layer.layer) & 1u) == 0) continue;
        layer.tree.Walk(slab, limit, [&](std::uint32_t k) {
            // Each candidate may bring the nearest hit closer. Refreshing limit here carries that
            // into the later trees and the body groups; when gathering every hit it stays 1.
            ray.Triangle(layer, k);
            limit = ray.Limit();
        });
    }
    for (const Engine::ObjectRays* group : {&engine.solidObjects, &engine.triggerObjects}) {
        if (group == &engine.triggerObjects && !ray.filter.triggers) continue;
        group->tree.Walk(slab, limit, [&](std::uint32_t k) {
            const RayObject& entry = group->objects[k];
            // The entry of a static moved since the build has an outdated box; it is visited below
            // from the loose list.
            if (!entry.record->inRayTree) return;
            ray.Visit(entry.object);
            limit = ray.Limit();
        });
    }
    // Statics moved since the trees were built, if any (nearly never).
    for (const auto* loose : {&engine.looseTriangleStatics, &engine.looseObjectStatics}) {
        // The flag spares the usual ray both lists. When it is set, these colliders are tested
        // without a bounds check first.
        if (!engine.staticsMovedSinceBuild) break;
        for (ColliderRecord* record : *loose) {
            // A listed collider may have left the world after it moved.
            if (!record->staticInWorld) continue;
            // A static stands either as one object or as several tiles; with tiles, each has its
            // own collision object.
            if (record->tiles.empty()) {
                ray.Visit(record->staticObject.get());
            } else {
                for (const auto& tile : record->tiles) ray.Visit(tile->object.get());
            }
        }
    }
    // Bodies are few and move every step: each is met by its bounds, four at a time. The ray's
    // own body and, for a ray that passes through triggers, every trigger set would be turned
    // away by the filter anyway: they are not visited.
    engine.RefreshRayBodies();
    const ray_tree_detail::Lanes lanes(slab);
    for (const auto* groups : {&engine.raySolidBodies, &engine.rayTriggerBodies}) {
        const bool triggers = groups == &engine.rayTriggerBodies;
        if (triggers && !ray.filter.triggers) continue;
        for (const Engine::RayBodyGroup& group : *groups) {
            std::array<float, 4> enter;
            // One bit per lane whose bounds the ray meets. For met = 0b1010 the loop takes lane 1,
            // clears that bit, then takes lane 3.
            int met = ray_tree_detail::Meets4(group, lanes, limit, enter);
            while (met != 0) {
                const auto i = static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(met)));
                met &= met - 1;
                const BodyRecord& body = *group.body[i];
                // As if each body were met on its own, with the hits found so far.
                if (enter[i] > limit || !body.component || body.slot == ray.filter.ignoreBody) continue;
                ray.Visit(triggers ? body.triggers.get() : body.body.get());
                limit = ray.Limit();
            }
        }
    }
}

// Keeps the nearest accepted hit of a Bullet convex sweep. Unlike RayQuery it has no rule for
// ties, so their outcome follows the order in which Bullet reports them.
struct ClosestSweep final : btCollisionWorld::ConvexResultCallback {
    ClosestSweep(const Engine& owner, const QueryFilter& query) : engine(owner), filter(query) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        // Replaces Bullet's own group and mask test with the query's filter, before any shape is
        // examined.
        return engine.ObjectPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        ColliderRecord* record = Engine::ColliderAt(result.m_hitCollisionObject, ChildIndex(result.m_localShapeInfo));
        // Returning the unchanged fraction lets the sweep carry on past a rejected collider, such
        // as a body's child on a masked-out layer.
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

// Collects the colliders touching a probe object. One collider can yield several contact points
// and so appear several times in the results; OverlapSphere removes the repeats.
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
        // Bullet also reports pairs that are near but apart, with a positive distance. Touching at
        // exactly 0 counts as an overlap.
        if (point.getDistance() > 0.0f) return 0.0f;
        // Bullet may hand over the pair in either order, so the probe is found by identity, and
        // the child index is taken from the other side.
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

// The final word on one collider, applied to each candidate before it becomes a result. It needs a
// live component that is placed, a trigger setting that admits it, a body other than the ignored
// one, and a layer in the mask.
bool Engine::ColliderPasses(const ColliderRecord* record, const QueryFilter& filter) const
{
    if (!record || !record->component || !record->placed) return false;
    if (record->isTrigger && !filter.triggers) return false;
    // -1 means that no body is ignored. Without the first check it would match statics, whose body
    // index is negative, and drop them.
    if (filter.ignoreBody >= 0 && record->body == filter.ignoreBody) return false;
    const int layer = record->component->object().layer();
    // The range is checked before the shift, because shifting a 32-bit value by 32 or more is
    // undefined. With mask 0b101, layer 2 passes and layer 1 does not.
    return layer >= 0 && layer < 32 && ((filter.mask >> layer) & 1u) != 0;
}

// A coarse test of a whole collision object. For a static it is the full collider test; for a body
// it leaves layers aside, as those belong to the individual colliders.
bool Engine::ObjectPasses(const btCollisionObject* object, const QueryFilter& filter) const
{
    if (!object) return false;
    switch (KindOf(object)) {
    case ObjectKind::Static: return ColliderPasses(static_cast<const ColliderRecord*>(object->getUserPointer()), filter);
    // A body's triggers live in a separate object, which is refused outright when triggers are off
    // and otherwise judged like the solid one.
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
    // Slots are numbered per engine, so a body registered elsewhere must not be matched by its
    // slot here. An unregistered body has a null engine and is likewise not ignored.
    filter.ignoreBody = ignore && ignore->link.engine == this ? ignore->link.slot : -1;
    return filter;
}

RaycastHit Engine::MakeHit(const QueryHit& hit, float distance) const
{
    RaycastHit out;
    out.collider = Handle<Collider>(hit.collider->component);
    // A collider without a body leaves the rigidbody handle at its default.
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
    CastRay(*this, ray);
    return ray.nearest;
}

// Appends hits in the order they are met, unsorted and possibly several per collider; RaycastAll
// puts them in order.
void Engine::RayAll(glm::vec3 from, glm::vec3 to, const QueryFilter& filter, std::vector<QueryHit>& out)
{
    RayQuery ray{*this, filter, ToBt(from), ToBt(to), &out, std::nullopt};
    CastRay(*this, ray);
}

// ---------------------------------------------------------------- static colliders for rays

bool Engine::RaysByTriangle(const ColliderRecord& record)
{
    // Scaled meshes stay with Bullet, which tests them in their own unscaled frame.
    return record.meshData && !record.key.hull && !record.innerShape &&
           std::none_of(record.tiles.begin(), record.tiles.end(), [](const auto& tile) { return tile->scaled != nullptr; });
}

// Marks just the tree this collider belongs to, so a change to a box does not rebuild the triangle
// trees. The work waits for the next ray, and many changes cost one rebuild.
void Engine::StaticsChanged(const ColliderRecord& record)
{
    (RaysByTriangle(record) ? triangleRaysStale : objectRaysStale) = true;
}

// Cheaper than a rebuild: the trees stay as they are, and the moved collider is tested on its own
// from a loose list. The lists hold plain pointers, so a record must outlive its stay there.
void Engine::StaticMoved(ColliderRecord& record)
{
    staticsMovedSinceBuild = true;
    // A collider already out of its tree is not listed again, so repeated moves add no duplicates
    // and a ray does not test it twice.
    if (!record.inRayTree) return;
    record.inRayTree = false;
    (RaysByTriangle(record) ? looseTriangleStatics : looseObjectStatics).push_back(&record);
}

namespace {

// Rays no longer than this never reach past the broad phase's bounds (see Reach).
float HalfDiagonal(glm::vec3 triangleBoundsLo, glm::vec3 triangleBoundsHi, glm::vec3 objectBoundsLo,
                   glm::vec3 objectBoundsHi)
{
    // For bounds from (0, 0, 0) to (6, 8, 0) the diagonal is 10, and the result is 0.99 * 5 =
    // 4.95.
    const glm::vec3 lo = glm::min(triangleBoundsLo, objectBoundsLo);
    const glm::vec3 hi = glm::max(triangleBoundsHi, objectBoundsHi);
    // Bounds of an empty set are left inverted, low at the largest float and high at the lowest,
    // so this comparison tells whether anything was added.
    const bool anyTriangles = triangleBoundsHi.x >= triangleBoundsLo.x;
    const bool anyObjects = objectBoundsHi.x >= objectBoundsLo.x;
    // With no statics, a reach of 0 sends every usable ray through the full computation in Reach.
    if (!anyTriangles && !anyObjects) return 0.0f;
    const glm::vec3 from = anyTriangles ? (anyObjects ? lo : triangleBoundsLo) : objectBoundsLo;
    const glm::vec3 to = anyTriangles ? (anyObjects ? hi : triangleBoundsHi) : objectBoundsHi;
    // Every point is at least half the diagonal from one corner; a little kept back for rounding.
    return 0.99f * 0.5f * glm::length(to - from);
}

} // namespace

void Engine::RebuildStaleRayTrees()
{
    // The counter makes the usual case one comparison; the colliders are scanned only after some
    // layer has changed. The object trees need no such check, since they are not split by layer
    // and ColliderPasses reads the current layer.
    if (triangleLayersSeen != (home ? home->LayerChanges() : 0)) {
        // Some object changed layer: if it holds static triangles, they are in the wrong tree.
        triangleLayersSeen = (home ? home->LayerChanges() : 0);
        for (const auto& owned : colliders) {
            const ColliderRecord* record = owned.get();
            if (record && record->inRayTree && record->component && RaysByTriangle(*record) &&
                record->component->object().layer() != record->rayLayer) {
                triangleRaysStale = true;
                break;
            }
        }
    }
    if (!triangleRaysStale && !objectRaysStale) return;
    if (triangleRaysStale) BuildTriangleRays();
    if (objectRaysStale) BuildObjectRays();
    // A rebuild empties only its own kind's loose list, so the flag must be worked out from both
    // lists.
    staticsMovedSinceBuild = !looseTriangleStatics.empty() || !looseObjectStatics.empty();
    builtRayReach = HalfDiagonal(triangleBoundsLo, triangleBoundsHi, objectBoundsLo, objectBoundsHi);
}

// Copies the broad phase's boxes into groups of four for Meets4. The copies do not follow a moving
// body, so rayBodiesStale must be set whenever those boxes or the set of bodies change.
void Engine::RefreshRayBodies()
{
    if (!rayBodiesStale) return;
    rayBodiesStale = false;
    raySolidBodies.clear();
    rayTriggerBodies.clear();
    const auto add = [](std::vector<RayBodyGroup>& groups, BodyRecord& body, const btCollisionObject& object) {
        const btBroadphaseProxy* proxy = object.getBroadphaseHandle();
        // An object that is not in the broad phase has no bounds to copy.
        if (!proxy) return;
        if (groups.empty() || groups.back().lanes == 0xF) groups.emplace_back();
        RayBodyGroup& group = groups.back();
        // Lanes fill from the lowest bit, so the number of set bits is the next free lane: lanes =
        // 0b0011 gives lane 2 and then becomes 0b0111. At 0xF a new group is started.
        const auto lane = static_cast<std::size_t>(std::popcount(group.lanes));
        group.loX[lane] = proxy->m_aabbMin.x();
        group.loY[lane] = proxy->m_aabbMin.y();
        group.loZ[lane] = proxy->m_aabbMin.z();
        group.hiX[lane] = proxy->m_aabbMax.x();
        group.hiY[lane] = proxy->m_aabbMax.y();
        group.hiZ[lane] = proxy->m_aabbMax.z();
        group.body[lane] = &body;
        group.lanes = static_cast<std::uint8_t>(group.lanes | 1u << lane);
    };
    for (const auto& owned : bodies) {
        BodyRecord* body = owned.get();
        if (!body || !body->component) continue;
        // One body can appear in both lists, since its solid and trigger objects enter the world
        // separately.
        if (body->inWorld) add(raySolidBodies, *body, *body->body);
        if (body->triggersInWorld) add(rayTriggerBodies, *body, *body->triggers);
    }
}

namespace {

// Boxes grown a little past what they hold, so that rounding in the walk never drops a hit
// Bullet's own test would find.
void Pad(glm::vec3& lo, glm::vec3& hi)
{
    // Float rounding grows with the size of the coordinates, so the pad does too: 0.001 near the
    // origin, and 0.001 + 0.01 = 0.011 where the largest coordinate is 1000.
    const float reach = std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z), std::fabs(hi.x), std::fabs(hi.y),
                                  std::fabs(hi.z)});
    const glm::vec3 pad(1e-3f + 1e-5f * reach);
    lo -= pad;
    hi += pad;
}

bool PlacedStatic(const ColliderRecord* record)
{
    return record && record->component && record->placed && record->body < 0 && record->staticInWorld;
}

} // namespace

// Rebuilds the triangle trees from scratch, one for each layer that has triangles. Colliders are
// first sorted by layer, and then each layer's meshes are placed, boxed and built into a tree
// whose leaves name a mesh and a triangle.
void Engine::BuildTriangleRays()
{
    triangleRaysStale = false;
    // Recorded with the build, because the layers read below are already the current ones.
    triangleLayersSeen = (home ? home->LayerChanges() : 0);
    looseTriangleStatics.clear();
    triangleLayers.clear();
    triangleBoundsLo = glm::vec3(std::numeric_limits<float>::max());
    triangleBoundsHi = glm::vec3(std::numeric_limits<float>::lowest());
    std::array<std::vector<ColliderRecord*>, Layers::kCount> byLayer;
    std::array<std::size_t, Layers::kCount> counts{};
    for (const auto& owned : colliders) {
        ColliderRecord* record = owned.get();
        if (!record || !RaysByTriangle(*record)) continue;
        // Written for unplaced colliders as well, so that none keeps a true flag from an earlier
        // build.
        record->inRayTree = PlacedStatic(record);
        if (!record->inRayTree) continue;
        const int layer = record->component->object().layer();
        if (layer < 0 || layer >= Layers::kCount) {
            record->inRayTree = false;   // no mask reaches it
            continue;
        }
        // RebuildStaleRayTrees compares this with the object's current layer to notice a collider
        // sitting in the wrong tree.
        record->rayLayer = layer;
        byLayer[static_cast<std::size_t>(layer)].push_back(record);
        counts[static_cast<std::size_t>(layer)] += record->meshData->indices.size() / 3;
    }
    // A mesh where its collider stands: its own corners, or a copy moved there.
    const auto meshOf = [](ColliderRecord& record) {
        RayMesh mesh;
        mesh.record = &record;
        mesh.data = record.meshData;
        // The front tile's pose places the whole mesh, so the tiles of one collider must share one
        // transform.
        const btCollisionObject& placed = record.tiles.empty() ? *record.staticObject : *record.tiles.front()->object;
        const btTransform& pose = placed.getWorldTransform();
        // An exact comparison: a mesh at the identity pose reads its shared vertices directly, and
        // a mesh at another pose pays for a transformed copy.
        const bool still = pose.getBasis() == btMatrix3x3::getIdentity() && pose.getOrigin() == btVector3(0, 0, 0);
        if (!still) {
            mesh.placed.reserve(mesh.data->vertices.size());
            for (const glm::vec3& v : mesh.data->vertices) mesh.placed.push_back(ToGlm(pose * Bt(v)));
        }
        // Points into a vector's heap buffer, which stays put when the RayMesh is moved into
        // group.meshes. A copied RayMesh would still point into the vector of its source.
        mesh.vertices = still ? mesh.data->vertices.data() : mesh.placed.data();
        mesh.indices = mesh.data->indices.data();
        return mesh;
    };
    // Layer by layer: the boxes first, then the tree, then its leaves naming the triangles.
    for (std::size_t l = 0; l < byLayer.size(); ++l) {
        if (counts[l] == 0) continue;
        // The reference holds for this pass only; the next emplace_back may move the layers.
        LayerTriangles& group = triangleLayers.emplace_back();
        group.layer = static_cast<int>(l);
        group.tree.Reserve(counts[l]);
        group.meshes.reserve(byLayer[l].size());
        std::vector<std::uint32_t> firstEntry;   // of each of the layer's meshes
        firstEntry.reserve(byLayer[l].size());
        std::uint32_t entry = 0;
        for (ColliderRecord* record : byLayer[l]) {
            const RayMesh& mesh = group.meshes.emplace_back(meshOf(*record));
            // Entry numbers run on across the layer's meshes, and the first number of each mesh is
            // kept so that an entry can be traced back to it.
            firstEntry.push_back(entry);
            const auto count = static_cast<std::uint32_t>(mesh.data->indices.size() / 3);
            for (std::uint32_t t = 0; t < count; ++t) {
                const glm::vec3 a = mesh.vertices[mesh.indices[3 * t]];
                const glm::vec3 b = mesh.vertices[mesh.indices[3 * t + 1]];
                const glm::vec3 c = mesh.vertices[mesh.indices[3 * t + 2]];
                glm::vec3 lo = glm::min(a, glm::min(b, c));
                glm::vec3 hi = glm::max(a, glm::max(b, c));
                triangleBoundsLo = glm::min(triangleBoundsLo, lo);
                triangleBoundsHi = glm::max(triangleBoundsHi, hi);
                // Padding comes after the overall bounds are updated, so HalfDiagonal works from
                // the true extents.
                Pad(lo, hi);
                group.tree.Add(entry++, lo, hi);
            }
        }
        group.tree.Build(home ? home->GetSubsystem<BakeCache>() : nullptr);
        group.triangles.reserve(counts[l]);
        for (const std::uint32_t k : group.tree.order()) {
            // Finds the last mesh starting at or before entry k. With firstEntry = {0, 10, 25} and
            // k = 12, upper_bound stops at index 2, so r = 1 and the triangle is 12 - 10 = 2. A
            // mesh without triangles shares its start with the next one and is passed over.
            const auto r = static_cast<std::uint32_t>(std::upper_bound(firstEntry.begin(), firstEntry.end(), k) - firstEntry.begin()) - 1;
            group.triangles.push_back({k - firstEntry[r], r});
        }
        // The order is no longer needed once group.triangles has been laid out by it.
        group.tree.ReleaseOrder();
    }
}

// Rebuilds the two trees over statics that are not tested triangle by triangle. Triggers get their
// own tree, so a ray that ignores them skips it whole.
void Engine::BuildObjectRays()
{
    objectRaysStale = false;
    looseObjectStatics.clear();
    objectBoundsLo = glm::vec3(std::numeric_limits<float>::max());
    objectBoundsHi = glm::vec3(std::numeric_limits<float>::lowest());
    std::vector<RayObject> solid;
    std::vector<RayObject> triggers;
    solidObjects.tree.Clear();
    triggerObjects.tree.Clear();
    const auto add = [&](ColliderRecord& record, btCollisionObject& object) {
        btVector3 lo, hi;
        object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
        glm::vec3 low = ToGlm(lo);
        glm::vec3 high = ToGlm(hi);
        objectBoundsLo = glm::min(objectBoundsLo, low);
        objectBoundsHi = glm::max(objectBoundsHi, high);
        Pad(low, high);
        // The entry number given to the tree is the list's size before the push below, which makes
        // it the index of the object about to be added.
        std::vector<RayObject>& found = record.isTrigger ? triggers : solid;
        (record.isTrigger ? triggerObjects : solidObjects).tree.Add(static_cast<std::uint32_t>(found.size()), low, high);
        found.push_back({&record, &object});
    };
    for (const auto& owned : colliders) {
        ColliderRecord* record = owned.get();
        if (!record || RaysByTriangle(*record)) continue;
        record->inRayTree = PlacedStatic(record);
        if (!record->inRayTree) continue;
        if (record->tiles.empty()) {
            add(*record, *record->staticObject);
        } else {
            // Each tile gets its own box, but all of them name the same collider record.
            for (auto& tile : record->tiles) add(*record, *tile->object);
        }
    }
    for (auto [group, found] : {std::pair{&solidObjects, &solid}, std::pair{&triggerObjects, &triggers}}) {
        group->tree.Build();
        group->objects.clear();
        group->objects.reserve(found->size());
        // Objects are laid out in leaf order, so the position a walk hands to CastRay indexes them
        // directly.
        for (const std::uint32_t k : group->tree.order()) group->objects.push_back((*found)[k]);
        group->tree.ReleaseOrder();
    }
}

// Changes the radius of querySphere, which Overlap also sets, so the two cannot run at the same
// time on one engine.
std::optional<QueryHit> Engine::SphereSweep(glm::vec3 from, glm::vec3 to, float radius, const QueryFilter& filter)
{
    querySphere->setUnscaledRadius(radius);
    ClosestSweep callback(*this, filter);
    const btQuaternion still(0, 0, 0, 1);
    dynamics->convexSweepTest(querySphere.get(), btTransform(still, ToBt(from)), btTransform(still, ToBt(to)), callback);
    if (!callback.hit.collider) return std::nullopt;
    return callback.hit;
}

// Moves the shared probe to the centre and appends what it touches to out, in Bullet's order and
// with repeats.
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
float Reach(physics_detail::Engine& engine, glm::vec3 origin, float maxDistance)
{
    // The broad phase's bounds hold every static: a ray shorter than half their diagonal stops
    // short of the far corner wherever it starts.
    engine.RefreshRayTrees();
    // The common short ray returns here, without asking the broad phase for its bounds.
    if (maxDistance <= engine.ShortRayReach()) return maxDistance;
    btVector3 lo, hi;
    engine.broadphase->getBroadphaseAabb(lo, hi);
    // Takes, on each axis, the distance to the farther side. For bounds of -10 to 10 on each axis
    // and origin (4, 0, 0) this gives (14, 10, 10), a length of about 19.9, and a reach of 20.9
    // with the extra unit.
    const glm::vec3 near = glm::abs(origin - physics_detail::ToGlm(lo));
    const glm::vec3 far = glm::abs(origin - physics_detail::ToGlm(hi));
    const float across = glm::length(glm::max(near, far)) + 1.0f;
    // Bounds that overflow or are not numbers fall back to a fixed length, so the end of the ray
    // stays finite.
    return std::min(maxDistance, std::isfinite(across) ? across : 1e6f);
}

// `unit` is the ray's direction as Normalize gives it.
bool Usable(glm::vec3 origin, glm::vec3 unit, float maxDistance)
{
    // A direction normalized to zero and a NaN distance both fail these comparisons. An infinite
    // distance passes, and Reach cuts it down.
    return IsFinite(origin) && SqrMagnitude(unit) > 0.0f && maxDistance > 0.0f;
}

} // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                std::uint32_t layerMask, QueryTriggers triggers, const Rigidbody* ignore)
{
    const glm::vec3 unit = Normalize(direction);
    if (!Usable(origin, unit, maxDistance)) return std::nullopt;
    // Must precede Reach and the cast, as both read the engine's colliders and bounds.
    engine->SyncIfStale();
    const float length = Reach(*engine, origin, maxDistance);
    const auto hit = engine->RayClosest(origin, origin + unit * length, engine->MakeFilter(layerMask, triggers, ignore));
    if (!hit) return std::nullopt;
    // The direction has unit length, so the fraction times the length is a distance: 0.25 of a
    // 20-unit ray is 5.
    return engine->MakeHit(*hit, hit->fraction * length);
}

// Returns at most one hit per collider, nearest first; unusable input gives an empty list.
std::vector<RaycastHit> PhysicsWorld::RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                 std::uint32_t layerMask, QueryTriggers triggers,
                                                 const Rigidbody* ignore)
{
    std::vector<RaycastHit> out;
    const glm::vec3 unit = Normalize(direction);
    if (!Usable(origin, unit, maxDistance)) return out;
    engine->SyncIfStale();
    const float length = Reach(*engine, origin, maxDistance);
    std::vector<physics_detail::QueryHit> hits;
    engine->RayAll(origin, origin + unit * length, engine->MakeFilter(layerMask, triggers, ignore), hits);
    // Ties go as they do for the nearest hit, so that the order the trees hand hits out in never shows.
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
        if (a.fraction != b.fraction) return a.fraction < b.fraction;
        if (a.collider->serial != b.collider->serial) return a.collider->serial < b.collider->serial;
        return a.part < b.part;
    });
    out.reserve(hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        // A mesh standing as several tiles is still one collider: its nearest hit only.
        const auto* collider = hits[i].collider;
        const auto seen = [collider](const auto& earlier) { return earlier.collider == collider; };
        // The hits are sorted, so an earlier entry for the same collider is the nearer one. This
        // also folds several triangles of one mesh: A at 0.2, B at 0.3 and A at 0.5 come out as A,
        // B.
        if (std::any_of(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(i), seen)) continue;
        out.push_back(engine->MakeHit(hits[i], hits[i].fraction * length));
    }
    return out;
}

std::optional<RaycastHit> PhysicsWorld::Linecast(glm::vec3 from, glm::vec3 to, std::uint32_t layerMask,
                                                 QueryTriggers triggers, const Rigidbody* ignore)
{
    const float length = glm::length(to - from);
    // Written as a negated comparison so that a NaN length is refused along with a zero one.
    if (!IsFinite(from) || !IsFinite(to) || !(length > 0.0f)) return std::nullopt;
    engine->SyncIfStale();
    // The two ends fix the segment, so Reach is not needed and fractions refer to the full
    // distance between them.
    const auto hit = engine->RayClosest(from, to, engine->MakeFilter(layerMask, triggers, ignore));
    if (!hit) return std::nullopt;
    return engine->MakeHit(*hit, hit->fraction * length);
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction,
                                                   float maxDistance, std::uint32_t layerMask, QueryTriggers triggers,
                                                   const Rigidbody* ignore)
{
    // A radius that is zero, negative or NaN turns the cast into a plain ray.
    if (!(radius > 0.0f)) return Raycast(origin, direction, maxDistance, layerMask, triggers, ignore);
    const glm::vec3 unit = Normalize(direction);
    if (!Usable(origin, unit, maxDistance)) return std::nullopt;
    engine->SyncIfStale();
    const float length = Reach(*engine, origin, maxDistance);
    const auto hit =
        engine->SphereSweep(origin, origin + unit * length, radius, engine->MakeFilter(layerMask, triggers, ignore));
    if (!hit) return std::nullopt;
    // The distance is how far the sphere's centre travelled before contact, not how far the
    // contact point lies from the origin.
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
    // Sorting by serial puts a collider's repeats side by side, as unique requires, and gives a
    // result order that does not depend on Bullet's.
    std::sort(found.begin(), found.end(), [](const auto* a, const auto* b) { return a->serial < b->serial; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    out.reserve(found.size());
    // ColliderPasses let through only records with a component, so the pointers returned are not
    // null.
    for (const auto* record : found) out.push_back(record->component);
    return out;
}

} // namespace eng
