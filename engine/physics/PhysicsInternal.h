#pragma once
// Shared by the physics module's sources only. Bullet types are named here but defined only in
// the .cpp files, which include Bullet.
#include "engine/core/Handle.h"
#include "engine/physics/Contacts.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/MeshEdges.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RayTree.h"
#include "engine/physics/RayTriangle.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class btBroadphaseInterface;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionShape;
class btCompoundShape;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btQuaternion;
class btRigidBody;
class btSequentialImpulseConstraintSolver;
class btSphereShape;
class btStridingMeshInterface;
class btTransform;
class btVector3;
struct btOverlapFilterCallback;

namespace eng {
class BakeCache;
class Layers;
class Scene;
class World;
} // namespace eng

namespace eng::physics_detail {

class BoxFeatures;
class DynamicsWorld;

// Contact hooks (PhysicsContacts.cpp).
std::unique_ptr<btOverlapFilterCallback> MakePairFilter();
// A trigger collider's Bullet object (a static trigger, or a body's triggers): no contact response.
bool IsTriggerObject(const btCollisionObject* object);
void InstallContactHooks();
// Bullet's narrow phase passes over every pair with a trigger: those are tested exactly, on the
// poses a step ends with, as contacts are gathered (PhysicsTriggers.cpp).
void LeaveTriggersOutOfNarrowPhase(btCollisionDispatcher& dispatcher);

glm::vec3 ToGlm(const btVector3& v);
glm::quat ToGlm(const btQuaternion& q);
btVector3 ToBt(glm::vec3 v);
btQuaternion ToBt(glm::quat q);
btTransform ToBt(glm::vec3 position, glm::quat rotation);

// What a Bullet collision object stands for; stored in its user index.
enum class ObjectKind : int { Static = 1, BodySolid = 2, BodyTriggers = 3 };

// A pose relative to some frame: rotation, then offset.
struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool operator==(const Pose&) const = default;
};

// What a collider's Bullet shape was built from; the shape is rebuilt when any of it changes.
struct ShapeKey {
    ColliderShape kind = ColliderShape::Box;
    glm::vec3 dimensions{0.0f};   // box size; (radius, height, axis) for spheres and capsules
    glm::vec3 scale{1.0f};        // the object's world scale
    const TriangleMesh* mesh = nullptr;
    bool hull = false;            // mesh as its convex hull
    bool operator==(const ShapeKey&) const = default;
};

struct BodyRecord;

// A share of a wide static mesh's triangles, standing in the world as its own Bullet object: the
// broad phase hands a query or a body only the tiles near it, and each tile's tree is shallow.
struct MeshTile {
    MeshTile();
    ~MeshTile();
    MeshTile(const MeshTile&) = delete;
    MeshTile& operator=(const MeshTile&) = delete;

    std::vector<std::uint32_t> triangles;   // the tile's, by number in the whole mesh, rising
    std::unique_ptr<btStridingMeshInterface> meshInterface;   // the whole mesh, seen through `triangles`
    std::unique_ptr<btCollisionShape> tree;        // uses its collider's edge data
    std::unique_ptr<btCollisionShape> scaled;      // wraps the tree when the object is scaled
    std::unique_ptr<btCollisionObject> object;
    btCollisionShape* shape() const { return scaled ? scaled.get() : tree.get(); }
};

struct ColliderRecord {
    ColliderRecord();
    ~ColliderRecord();
    ColliderRecord(const ColliderRecord&) = delete;
    ColliderRecord& operator=(const ColliderRecord&) = delete;

    Engine* engine = nullptr;
    Collider* component = nullptr;   // null once the collider left; the record goes at the next sync
    std::uint32_t serial = 0;
    std::int32_t slot = -1;

    // The leaf shape (shared with the body's compound, or the static object's own).
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionShape> innerShape;   // a scaled mesh wraps the unscaled one
    std::unique_ptr<btStridingMeshInterface> meshInterface;
    std::unique_ptr<MeshEdges> edges;                // smooths contacts across a mesh's inner edges
    std::shared_ptr<const TriangleMesh> meshData;   // the arrays the mesh interface points into
    // A static mesh wider than a tile stands as these instead of `shape` and `staticObject`.
    std::vector<std::unique_ptr<MeshTile>> tiles;
    ShapeKey key;
    float volume = 0.0f;           // cubic metres; weighs the body's mass between its colliders
    glm::vec3 unitInertia{0.0f};   // about the shape's origin, for 1 kg

    // Where it lives: in a body's compound (body >= 0) or as its own static object.
    std::int32_t body = -1;
    bool placed = false;
    std::unique_ptr<btCollisionObject> staticObject;
    bool staticInWorld = false;
    Pose relative;                  // shape origin in the body object's (rotated, unscaled) frame

    // Read by the narrow phase; refreshed every sync.
    bool isTrigger = false;
    int layer = 0;
    std::shared_ptr<const PhysicsMaterial> material;
    bool unusable = false;   // its data cannot make a shape (logged once per change)
    int rayLayer = 0;        // the layer whose triangle tree holds it, as of the last build
    bool inRayTree = false;  // a static that rays meet through the engine's trees, as placed there

    bool hasShape() const { return shape || !tiles.empty(); }
};

struct BodyRecord {
    BodyRecord();
    ~BodyRecord();
    BodyRecord(const BodyRecord&) = delete;
    BodyRecord& operator=(const BodyRecord&) = delete;

    Rigidbody* component = nullptr;   // null once the body left
    std::uint32_t serial = 0;
    std::int32_t slot = -1;

    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> solid;
    std::unique_ptr<btCompoundShape> triggerShape;
    std::unique_ptr<btCollisionObject> triggers;   // the trigger colliders, following the body
    std::vector<std::int32_t> colliders;            // slots of its colliders, as last built
    bool inWorld = false;
    bool triggersInWorld = false;
    bool dirty = true;        // rebuild the compound and mass properties at the next sync
    bool cleanPairs = false;  // drop cached contacts (a collider's layer changed)

    // As last applied to Bullet.
    bool kinematic = false;
    float mass = 0.0f;
    glm::vec3 com{0.0f};
    bool customCom = false;
    glm::vec3 unitInertia{1.0f};   // diagonal, about the centre of mass, for 1 kg
    float maxAngularVelocity = 7.0f;
    int depth = 0;

    // A kinematic move requested for this step: written back exactly.
    bool moved = false;
    Pose moveTarget;

    // Velocities and centre of mass as the step began: contacts report relative velocity
    // before the solver resolved them.
    glm::vec3 preLinear{0.0f};
    glm::vec3 preAngular{0.0f};
    glm::vec3 preCom{0.0f};
};

// One contact point of a touching pair, with the pair ordered by collider serial (a < b).
struct RawContact {
    glm::vec3 pointOnA{0.0f};
    glm::vec3 pointOnB{0.0f};
    glm::vec3 normalTowardsA{0.0f};
    float separation = 0.0f;
};

struct Touch {
    std::uint64_t key = 0;
    std::uint32_t order = 0;
    ColliderRecord* a = nullptr;
    ColliderRecord* b = nullptr;
    bool trigger = false;
    RawContact contact;
};

struct ContactPair {
    std::uint64_t key = 0;   // (serial of a) << 32 | serial of b, a < b
    ColliderRecord* a = nullptr;
    ColliderRecord* b = nullptr;
    bool trigger = false;
    bool announced = false;   // its enter has been delivered
    std::uint32_t firstTouch = 0;
    std::uint32_t touchCount = 0;
};

enum class EventKind { Exit, Enter, Stay, Collision };

struct ContactEvent {
    EventKind kind = EventKind::Enter;
    std::uint64_t key = 0;
    Handle<Collider> a;
    Handle<Collider> b;
    std::uint32_t serialA = 0;
    std::uint32_t serialB = 0;
    bool done = false;
    std::uint32_t firstPoint = 0;   // in the point pool: A's view, then B's view
    std::uint32_t pointCount = 0;
    glm::vec3 relativeVelocity{0.0f};   // B's velocity minus A's
};

// Shapes (PhysicsShapes.cpp).
ShapeKey KeyOf(const Collider& collider, bool onBody);
// Builds the record's Bullet shape from its key and the collider's fields, a static mesh's trees
// through `cache` and a box's face data through `boxes` when there are; false for bad data.
bool BuildShape(ColliderRecord& record, const Collider& collider, const BakeCache* cache, BoxFeatures* boxes);
// The shape origin (the collider's centre) in the frame of `bodyObject`, which is the collider's
// object or one of its ancestors: rotated like that object, unscaled.
Pose RelativePose(const Collider& collider, const Object& bodyObject);
// The shape origin in world space.
Pose WorldPose(const Collider& collider);

struct QueryFilter {
    std::uint32_t mask = 0;
    bool triggers = false;
    std::int32_t ignoreBody = -1;
};

struct QueryHit {
    ColliderRecord* collider = nullptr;
    std::uint32_t part = 0;   // the mesh triangle hit; breaks ties within one collider
    float fraction = 1.0f;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
};

// A static collider's Bullet object that ray queries test whole (boxes, spheres, hulls, scaled meshes).
struct RayObject {
    ColliderRecord* record = nullptr;
    btCollisionObject* object = nullptr;
};

struct Engine {
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Registration (from the components' enable and disable).
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider, bool notify);
    void AddBody(Rigidbody& rigidbody);
    void RemoveBody(Rigidbody& rigidbody);

    // The step.
    void SyncTransforms();
    void SyncIfStale();
    void SyncCollider(ColliderRecord& record, bool lookForOwner);
    // What a collider's sync found changed since the last one.
    struct SettingChanges {
        bool trigger = false;
        bool layer = false;
    };
    void RefreshShape(ColliderRecord& record, const ShapeKey& key);
    SettingChanges TakeSettings(ColliderRecord& record);
    void Place(ColliderRecord& record, std::int32_t owner);
    void FollowOnBody(ColliderRecord& record, SettingChanges changed, bool lookAgain);
    void FollowStatic(ColliderRecord& record, SettingChanges changed, bool moved);
    void SyncBody(BodyRecord& record);
    void Unplace(ColliderRecord& record);
    void PrepareStep(float dt);
    void WriteBack();
    void GatherContacts();
    void CollectTouches();
    void CollectTriggerTouches(std::uint32_t& order);
    void GroupTouches();
    void CompareWithLastStep();
    void AnnounceStart(const ContactPair& pair);
    void AnnounceEnd(const ContactPair& pair);
    void DeliverContacts();
    void SceneUnloading(Scene& scene);

    // Queries.
    std::optional<QueryHit> RayClosest(glm::vec3 from, glm::vec3 to, const QueryFilter& filter);
    void RayAll(glm::vec3 from, glm::vec3 to, const QueryFilter& filter, std::vector<QueryHit>& out);
    std::optional<QueryHit> SphereSweep(glm::vec3 from, glm::vec3 to, float radius, const QueryFilter& filter);
    void Overlap(glm::vec3 center, float radius, const QueryFilter& filter, std::vector<ColliderRecord*>& out);
    QueryFilter MakeFilter(std::uint32_t mask, QueryTriggers triggers, const Rigidbody* ignore) const;
    RaycastHit MakeHit(const QueryHit& hit, float distance) const;

    // Lookups used by the narrow phase and the queries.
    static ColliderRecord* ColliderAt(const btCollisionObject* object, int childIndex);
    static BodyRecord* BodyOf(const btCollisionObject* object);
    bool ObjectPasses(const btCollisionObject* object, const QueryFilter& filter) const;
    bool ColliderPasses(const ColliderRecord* record, const QueryFilter& filter) const;

    // Static colliders as ray queries meet them (PhysicsQueries.cpp).
    static bool RaysByTriangle(const ColliderRecord& record);
    void StaticsChanged(const ColliderRecord& record);
    void StaticMoved(ColliderRecord& record);
    // Every ray asks, and the trees are nearly always current: the asking stays inline.
    void RefreshRayTrees()
    {
        if (triangleRaysStale || objectRaysStale || triangleLayersSeen != (home ? home->LayerChanges() : 0)) {
            RebuildStaleRayTrees();
        }
    }
    void RebuildStaleRayTrees();
    void BuildTriangleRays();
    void BuildObjectRays();

    // Sync helpers.
    void Bind(World& world);
    std::int32_t OwnerSlot(const Collider& collider) const;
    void PlaceStatic(ColliderRecord& record);
    void AddStatic(btCollisionObject& object, btCollisionShape* shape, int flags, const btTransform& pose);
    void RemoveStatic(ColliderRecord& record);
    void RebuildBody(BodyRecord& record, bool fromTransform);
    // The solid colliders' total volume and its centre, in the body's frame.
    struct SolidVolume {
        float volume = 0.0f;
        glm::vec3 centroid{0.0f};
    };
    Pose PoseToKeep(const BodyRecord& record, bool fromTransform) const;
    void ListBodyColliders(BodyRecord& record) const;
    SolidVolume SolidVolumeOf(const BodyRecord& record) const;
    glm::vec3 UnitInertiaOf(const BodyRecord& record, glm::vec3 com, float volume) const;
    void BuildCompounds(BodyRecord& record, glm::vec3 com);
    void AddBodyToWorld(BodyRecord& record, const Pose& pose, glm::vec3 com);
    void AddBodyTriggers(BodyRecord& record);
    void TeleportBody(BodyRecord& record);
    void RemoveBodyFromWorld(BodyRecord& record);
    void CleanPairsOf(btCollisionObject* object);
    void FollowBody(BodyRecord& record);
    void EndPairsOf(std::uint32_t serial, bool notify);
    // What collider.attachedRigidbody() answers, from the records where they are known to hold.
    Rigidbody* AttachedBody(const Collider& collider) const;
    void DeliverTrigger(EventKind kind, Collider& self, Collider& other, bool skipDestroying);
    void DeliverCollision(Collider& self, Collider& other, glm::vec3 relativeVelocity,
                          std::span<const ContactPoint> points);

    // Bullet, in construction order.
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btOverlapFilterCallback> pairFilter;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;   // a DynamicsWorld
    std::unique_ptr<btSphereShape> querySphere;
    std::unique_ptr<btCollisionObject> queryObject;

    World* home = nullptr;
    const Layers* layers = nullptr;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};

    std::vector<std::unique_ptr<ColliderRecord>> colliders;   // by slot; null = free
    std::vector<std::int32_t> freeColliders;
    std::vector<std::unique_ptr<BodyRecord>> bodies;
    std::vector<std::int32_t> freeBodies;
    std::uint32_t nextSerial = 1;
    bool stale = false;        // something was added or removed since the last sync
    bool ownersStale = false;  // a body came or went: every collider looks for its owner again

    // Contact bookkeeping, reused from step to step.
    std::vector<ContactPair> pairs;      // touching as of the last step, sorted by key
    std::vector<ContactPair> current;
    std::vector<Touch> touches;
    std::vector<ContactEvent> events;
    std::vector<ContactPoint> points;
    std::size_t dispatchCursor = 0;
    bool dispatching = false;

    // Rays meet static colliders through two trees: static meshes triangle by triangle (one walk
    // however many meshes lie under a ray, as a road's bands do), the other statics whole. Each
    // is rebuilt at the next query after a static of its kind came or went; one that merely
    // moved since is tested on its own until then (loose).
    // Static triangles are kept in one tree per layer, so a ray whose mask leaves a layer out (a
    // probe that ignores the road) never walks that layer's triangles.
    // The triangles are not copied: the tree's leaves name a mesh and a triangle in it, and a
    // ray that reaches one reads its corners from the mesh (8 bytes a triangle, not 64).
    struct RayMesh {
        ColliderRecord* record = nullptr;
        const glm::vec3* vertices = nullptr;     // `placed`, or the mesh's own
        const std::uint32_t* indices = nullptr;  // three corners a triangle
        std::shared_ptr<const TriangleMesh> data;   // keeps the arrays above alive
        std::vector<glm::vec3> placed;   // its corners where it stands, for a mesh moved from where it was made
    };
    struct RayTriangleRef {
        std::uint32_t index = 0;   // the triangle's number in its mesh
        std::uint32_t mesh = 0;    // in the layer's meshes
    };
    struct LayerTriangles {
        int layer = 0;
        RayTree tree;
        std::vector<RayMesh> meshes;
        std::vector<RayTriangleRef> triangles;   // in the tree's leaf order
    };
    std::vector<LayerTriangles> triangleLayers;
    // The other statics, the triggers apart: most rays pass through triggers, and the brake
    // zones and nitro strips lie all along the road under every wheel.
    struct ObjectRays {
        RayTree tree;
        std::vector<RayObject> objects;   // in the tree's leaf order
    };
    ObjectRays solidObjects;
    ObjectRays triggerObjects;
    // Object::LayerChanges() when the triangle trees were last known to match their colliders'
    // layers; a change anywhere since sends the next ray to check.
    std::uint64_t triangleLayersSeen = 0;
    std::vector<ColliderRecord*> looseTriangleStatics;
    std::vector<ColliderRecord*> looseObjectStatics;
    bool triangleRaysStale = false;
    bool objectRaysStale = false;
    // Around the statics as the trees were built; empty once one of them moved since. Rays no
    // longer than half its diagonal never reach past the broad phase's bounds (see Reach).
    glm::vec3 triangleBoundsLo{0.0f}, triangleBoundsHi{-1.0f};
    glm::vec3 objectBoundsLo{0.0f}, objectBoundsHi{-1.0f};
    bool staticsMovedSinceBuild = false;
    float builtRayReach = 0.0f;   // half that diagonal, worked out once per build
    float ShortRayReach() const { return staticsMovedSinceBuild ? 0.0f : builtRayReach; }

    // The bodies' bounds as rays meet them, four side by side so that one test covers four:
    // copied from the broad phase at the first query after a sync or a step, which are what
    // move them. In slot order; the bodies' trigger objects apart, as most rays pass through them.
    struct alignas(16) RayBodyGroup {
        std::array<float, 4> loX{}, loY{}, loZ{}, hiX{}, hiY{}, hiZ{};
        std::array<BodyRecord*, 4> body{};
        std::uint8_t lanes = 0;   // bit i: entry i is there
    };
    std::vector<RayBodyGroup> raySolidBodies;
    std::vector<RayBodyGroup> rayTriggerBodies;
    bool rayBodiesStale = true;
    void RefreshRayBodies();

    std::vector<std::int32_t> writeOrder;
    std::vector<ColliderRecord*> dead;
    // Shapes replaced during a sync, freed once no compound can point at them.
    std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;
    std::vector<std::unique_ptr<btStridingMeshInterface>> retiredMeshes;
    std::vector<std::unique_ptr<MeshEdges>> retiredEdges;
    std::vector<std::shared_ptr<const TriangleMesh>> retiredData;
    std::unique_ptr<BoxFeatures> boxFeatures;   // with the world's bake cache, once a box needs it
};

} // namespace eng::physics_detail
