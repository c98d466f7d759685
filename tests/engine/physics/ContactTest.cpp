/*
 * Checks which contact callbacks reach which objects, in what order and with what content, for
 * triggers, collisions, layers, materials and objects that leave or die while touching. A Recorder
 * component turns each callback into a text line in a shared journal, and tests compare those
 * lines with the expected ones. Recorders can also run a handler, which tests use to note
 * positions at the moment of delivery or to destroy and regroup objects during it. The journal
 * must outlive the world, since callbacks may still write to it while the world shuts down.
 */
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// At the 5 m/s used in many tests a body moves 0.1 m a step, so positions at the end of a step are
// easy to work out.
constexpr float kStep = 0.02f;

// One line per hook: "<receiver> <kind> self=<object> other=<object> body=<object of other's body>".
using Journal = std::vector<std::string>;

// Gives "-" for a collider without a body, so static objects show up as body=- in the journal.
std::string BodyName(const eng::Collider& collider)
{
    const eng::Rigidbody* body = collider.attachedRigidbody();
    return body ? body->object().name() : "-";
}

// Hears contacts for the object it sits on. Each hook writes its line before it runs the test's
// handler, because the handler may destroy the very objects whose names the line needs.
class Recorder final : public eng::Component {
public:
    // The journal is borrowed, and several recorders share it, so its lines are in the order of
    // delivery across all of them.
    Recorder(Journal* out, bool withStays = false) : journal(out), stays(withStays) {}

    // Optional handlers, run after the line is written. An empty one is skipped.
    std::function<void(const eng::Collision&)> onCollision;
    std::function<void(const eng::TriggerContact&)> onEnter;
    std::function<void(const eng::TriggerContact&)> onExit;
    // Copied out of the callback's argument so that tests can look at it after the step. The body
    // pointer does not keep the body alive.
    struct Hit {
        glm::vec3 relativeVelocity;
        eng::Rigidbody* otherBody;
        glm::vec3 normal;   // of the first contact point
        glm::vec3 point;
    };
    std::vector<Hit> hits;

protected:
    void OnTriggerEnter(const eng::TriggerContact& c) override
    {
        Note("enter", c);
        if (onEnter) onEnter(c);
    }
    void OnTriggerStay(const eng::TriggerContact& c) override
    {
        // Off unless asked for, since a stay comes with each step inside and would swamp the enter
        // and exit lines.
        if (stays) Note("stay", c);
    }
    void OnTriggerExit(const eng::TriggerContact& c) override
    {
        Note("exit", c);
        if (onExit) onExit(c);
    }
    void OnCollisionEnter(const eng::Collision& c) override
    {
        // The body is taken from the collision itself here, while Note asks the other collider for
        // its current body.
        journal->push_back(object().name() + " hit self=" + c.self.object().name() + " other=" +
                           c.other.object().name() + " body=" + (c.otherBody ? c.otherBody->object().name() : "-"));
        EXPECT_FALSE(c.contacts.empty());
        // Checked on each collision in each test with a recorder: the points must be given from
        // this side, with self as their thisCollider, even though the other side gets the same
        // contact.
        for (const eng::ContactPoint& p : c.contacts) {
            EXPECT_EQ(p.thisCollider, &c.self);
            EXPECT_EQ(p.otherCollider, &c.other);
        }
        // Stored before the handler runs, so a handler that destroys one of the two objects cannot
        // spoil the record.
        hits.push_back({c.relativeVelocity, c.otherBody, c.contacts.front().normal, c.contacts.front().point});
        if (onCollision) onCollision(c);
    }

private:
    void Note(const char* kind, const eng::TriggerContact& c)
    {
        journal->push_back(object().name() + " " + kind + " self=" + c.self.object().name() +
                           " other=" + c.other.object().name() + " body=" + BodyName(c.other));
    }

    Journal* journal;
    bool stays;
};

class ContactTest : public ::testing::Test {
protected:
    Journal journal;   // outlives the world: shutdown still runs callbacks
    // Members are destroyed in reverse order: the world goes first, while the journal it may still
    // write to exists.
    eng::World world;
    eng::PhysicsWorld& physics = world.AddSubsystem<eng::PhysicsWorld>();

    // Adds no Rigidbody, so the box never moves and others see it with body=-.
    eng::Object& StaticBox(std::string_view name, glm::vec3 position, glm::vec3 size, bool trigger = false)
    {
        eng::Object& o = world.CreateObject(name);
        o.transform().SetPosition(position);
        auto& box = o.AddComponent<eng::BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        return o;
    }

    eng::Object& Ground() { return StaticBox("Ground", {0, -0.5f, 0}, {200, 1, 200}); }

    // A car-like body: the root holds the Rigidbody, the child "<name>Body" the collider.
    eng::Rigidbody& Car(std::string_view name, glm::vec3 position, int layer = 0)
    {
        // Root and shell are separate so that tests can tell the collider's object from the
        // body's: for "Car" a line reads self=CarBody, while other objects report body=Car. Both
        // get the same layer, which a test may then change on the shell alone.
        eng::Object& root = world.CreateObject(name);
        root.SetLayer(layer);
        root.transform().SetPosition(position);
        eng::Object& shell = world.CreateObject(std::string(name) + "Body", &root);
        shell.SetLayer(layer);
        shell.AddComponent<eng::BoxCollider>();
        return root.AddComponent<eng::Rigidbody>();
    }

    void Steps(int count) { world.Step(count, kStep); }

    // Picks the lines of one receiver. The prefix needs its trailing space, as "Car" alone would
    // also match lines from CarBody.
    std::vector<std::string> Lines(std::string_view prefix) const
    {
        std::vector<std::string> out;
        for (const auto& line : journal) {
            // Searching backwards from position 0 can match only at the start, so this is a
            // starts-with test.
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        }
        return out;
    }
};

// ------------------------------------------------------------------ triggers

struct GateCase {
    bool layersTouch;
};

class TriggerTest : public ContactTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(TriggerTest, BodyDrivingThroughAGateEntersOnceAndExitsOnce)
{
    const int gateLayer = world.layers().Declare("Gates");
    // The car stays on layer 0, so this one pair of layers decides whether gate and car notice
    // each other.
    world.layers().SetCollides(gateLayer, 0, GetParam().layersTouch);
    eng::Object& gate = StaticBox("Gate", {5, 1, 0}, {1, 4, 4}, true);
    gate.SetLayer(gateLayer);
    gate.AddComponent<Recorder>(&journal);
    eng::Rigidbody& car = Car("Car", {0, 1, 0});
    car.useGravity = false;
    car.SetVelocity({5, 0, 0});
    // Recorders sit on the body's object and on its collider's child, since a contact of the child
    // is reported to both.
    car.object().AddComponent<Recorder>(&journal);
    car.object().child(0)->AddComponent<Recorder>(&journal);

    Steps(100);   // 10 m: well past the gate
    ASSERT_GT(car.transform().position().x, 8.0f) << "a trigger never stops a body";
    // With the layers apart there must be no event at all, for any of the three recorders. The car
    // still has to have driven through.
    if (!GetParam().layersTouch) {
        EXPECT_TRUE(journal.empty());
        return;
    }
    // Compared per receiver, so this test does not depend on the order in which gate, shell and
    // car are told.
    EXPECT_EQ(Lines("Gate "), (Journal{"Gate enter self=Gate other=CarBody body=Car",
                                       "Gate exit self=Gate other=CarBody body=Car"}));
    EXPECT_EQ(Lines("CarBody "), (Journal{"CarBody enter self=CarBody other=Gate body=-",
                                          "CarBody exit self=CarBody other=Gate body=-"}));
    EXPECT_EQ(Lines("Car "), (Journal{"Car enter self=CarBody other=Gate body=-",
                                      "Car exit self=CarBody other=Gate body=-"}))
        << "the body's object hears about its child collider";
}

INSTANTIATE_TEST_SUITE_P(Layers, TriggerTest, ::testing::Values(GateCase{true}, GateCase{false}));

TEST_F(ContactTest, ABodyIsInsideAGateOnExactlyTheStepsItsBoxOverlapsTheGate)
{
    // The gate spans x 4.55 to 5.55; the car's 1 m box overlaps it while the car's centre is
    // between 4.05 and 6.05. At 0.1 m a step the car ends a step at 4.1 first inside, at 6.1
    // first outside.
    eng::Object& gate = StaticBox("Gate", {5.05f, 1, 0}, {1, 4, 4}, true);
    auto& gateLog = gate.AddComponent<Recorder>(&journal);
    eng::Rigidbody& car = Car("Car", {0, 1, 0});
    car.useGravity = false;
    car.SetVelocity({5, 0, 0});
    std::vector<float> enters;
    std::vector<float> exits;
    // Reads the car's position during delivery, which shows whether events come after the step has
    // moved the bodies.
    gateLog.onEnter = [&](const eng::TriggerContact&) { enters.push_back(car.transform().position().x); };
    gateLog.onExit = [&](const eng::TriggerContact&) { exits.push_back(car.transform().position().x); };

    Steps(100);
    ASSERT_EQ(enters.size(), 1u);
    ASSERT_EQ(exits.size(), 1u);
    // The tolerance is a fifth of the 0.1 m moved in a step, so an event that came one step early
    // or late would fail.
    EXPECT_NEAR(enters[0], 4.1f, 0.02f) << "heard on the step the boxes met, on the poses it ended with";
    EXPECT_NEAR(exits[0], 6.1f, 0.02f) << "heard on the step the boxes parted, not steps later";
}

TEST_F(ContactTest, ATurnedGateHoldsOnlyWhatItsBoxHolds)
{
    // A slab along the diagonal x = z: its world bounds reach over the car, the slab does not.
    eng::Object& gate = StaticBox("Gate", {0, 1, 0}, {0.2f, 4, 10}, true);
    gate.transform().SetRotation(glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0)));
    gate.AddComponent<Recorder>(&journal);
    // The slab is 10 m long, so turned by 45 degrees its bounds reach about 3.6 m along x and z
    // and overlap the car's box. The car's centre is still 6 / sqrt(2) = 4.2 m from the slab's
    // middle plane.
    eng::Rigidbody& car = Car("Car", {3, 1, -3});
    car.useGravity = false;
    Steps(5);
    EXPECT_TRUE(journal.empty());
    // Now the centre is 0.3 / sqrt(2) = 0.21 m from the middle plane. The slab is 0.1 m thick on
    // that side and the car's corner reaches 0.71 m, so they overlap.
    car.transform().SetPosition({2, 1, 2.3f});
    Steps(1);
    EXPECT_EQ(journal, (Journal{"Gate enter self=Gate other=CarBody body=Car"}));
}

// The two ways a handler takes the car's box away from its body: moving it under another body, or
// giving the box a body of its own.
enum class Regroup { UnderAnotherBody, OwnBody };
struct RegroupCase {
    const char* name;
    Regroup how;
    Journal secondZoneHeard;   // by the bodies' objects, of the second zone's enter
};

class RegroupTest : public ContactTest, public ::testing::WithParamInterface<RegroupCase> {};

TEST_P(RegroupTest, AColliderRegroupedByAnEarlierHandlerReportsToTheBodyItIsOnNow)
{
    // Two zones hold the car from the first step; the first zone's handler runs first and
    // regroups the car's box before the second zone's enter is delivered.
    eng::Object& first = StaticBox("Zone1", {0, 1, 0}, {10, 4, 10}, true);
    StaticBox("Zone2", {0, 1, 0}, {12, 4, 12}, true);
    eng::Rigidbody& car = Car("Car", {0, 1, 0});
    car.useGravity = false;
    // Has a body but no collider, so it can hear of a contact only once the car's box has been
    // moved under it.
    eng::Object& trailer = world.CreateObject("Trailer");
    trailer.AddComponent<eng::Rigidbody>().useGravity = false;
    eng::Object& box = *car.object().child(0);
    car.object().AddComponent<Recorder>(&journal);
    trailer.AddComponent<Recorder>(&journal);
    auto& log = first.AddComponent<Recorder>(&journal);
    log.onEnter = [&](const eng::TriggerContact&) {
        if (GetParam().how == Regroup::UnderAnotherBody) {
            // From here on the box belongs to the trailer's body, so the enter for Zone2 must go
            // to the trailer and no longer to the car.
            box.SetParent(&trailer);
        } else {
            // The box is now a body by itself and carries no recorder, so neither the car nor the
            // trailer may hear of Zone2.
            box.AddComponent<eng::Rigidbody>().useGravity = false;
        }
    };
    Steps(1);
    // Keeps just the lines about Zone2. Those about Zone1 were due before the regrouping and may
    // still name the car.
    Journal heard;
    for (const std::string& line : journal) {
        if (line.find("other=Zone2") != std::string::npos && line.rfind("CarBody ", 0) != 0) heard.push_back(line);
    }
    EXPECT_EQ(heard, GetParam().secondZoneHeard);
}

// The last argument names each test after its case, so a failure shows the case's name and not its
// index.
INSTANTIATE_TEST_SUITE_P(
    Ways, RegroupTest,
    ::testing::Values(RegroupCase{"UnderAnotherBody", Regroup::UnderAnotherBody,
                                  {"Trailer enter self=CarBody other=Zone2 body=-"}},
                      RegroupCase{"OwnBody", Regroup::OwnBody, {}}),
    [](const auto& named) { return std::string(named.param.name); });

enum class TriggerShape { Box, Sphere, Capsule, Hull };
struct ShapeCase {
    const char* name;
    TriggerShape trigger;
    bool meshGround;
};

class TriggerShapeTest : public ContactTest, public ::testing::WithParamInterface<ShapeCase> {
protected:
    // A body carrying only a trigger whose lowest point is 0.5 m under the body's origin.
    eng::Rigidbody& Probe(glm::vec3 position)
    {
        eng::Object& root = world.CreateObject("Probe");
        root.transform().SetPosition(position);
        eng::Object& part = world.CreateObject("ProbePart", &root);
        eng::Collider* collider = nullptr;
        switch (GetParam().trigger) {
        case TriggerShape::Box: collider = &part.AddComponent<eng::BoxCollider>(); break;
        case TriggerShape::Sphere: collider = &part.AddComponent<eng::SphereCollider>(); break;
        case TriggerShape::Capsule: {
            // The height of 1 m includes the round ends, which puts the lowest point 0.5 m down
            // like that of the other shapes.
            auto& capsule = part.AddComponent<eng::CapsuleCollider>();
            capsule.radius = 0.25f;
            capsule.height = 1.0f;
            collider = &capsule;
            break;
        }
        case TriggerShape::Hull: {
            auto& hull = part.AddComponent<eng::MeshCollider>();
            const std::vector<glm::vec3> corners{{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
                                                 {0.5f, 0.5f, -0.5f},   {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                                                 {-0.5f, 0.5f, 0.5f},   {0.5f, 0.5f, 0.5f}};
            // Four triangles that touch all eight corners without being the faces of the cube. The
            // expected heights need the solid around the corners, whose underside is at y = -0.5.
            const std::vector<std::uint32_t> indices{0, 1, 2, 4, 5, 6, 0, 4, 3, 7, 1, 6};
            hull.SetMesh(corners, indices);
            collider = &hull;
            break;
        }
        }
        // Set through the base class, so one line covers the four shapes. The body then has no
        // solid part and can sink into the floor.
        collider->isTrigger = true;
        auto& body = root.AddComponent<eng::Rigidbody>();
        body.useGravity = false;
        return body;
    }

    // Either a box or two upward-facing triangles, both with the surface at y = 0, so the same
    // heights are expected of both.
    eng::Object& Floor()
    {
        if (!GetParam().meshGround) return StaticBox("Floor", {0, -0.5f, 0}, {20, 1, 20});
        eng::Object& floor = world.CreateObject("Floor");
        const std::vector<glm::vec3> vertices{{-10, 0, -10}, {10, 0, -10}, {-10, 0, 10}, {10, 0, 10}};
        const std::vector<std::uint32_t> indices{0, 2, 1, 1, 2, 3};
        floor.AddComponent<eng::MeshCollider>().SetMesh(vertices, indices);
        return floor;
    }
};

TEST_P(TriggerShapeTest, EntersWhenItReachesTheFloorAndExitsWhenItLeaves)
{
    auto& floorLog = Floor().AddComponent<Recorder>(&journal);
    // The odd 0.05 m keeps the probe from ending a step exactly at the surface, where rounding
    // would decide between touching and clear.
    eng::Rigidbody& probe = Probe({0, 2.05f, 0});
    std::vector<float> enters;
    std::vector<float> exits;
    floorLog.onEnter = [&](const eng::TriggerContact&) { enters.push_back(probe.transform().position().y); };
    floorLog.onExit = [&](const eng::TriggerContact&) { exits.push_back(probe.transform().position().y); };

    // Down at 0.1 m a step: the lowest point ends a step at 0.05 m over the floor, then 0.05 m into it.
    probe.SetVelocity({0, -5, 0});
    // 12 steps bring the origin from 2.05 to 0.85, so the lowest point is at 0.35. The next four
    // bring it to 0.45, which is the first step inside.
    Steps(12);
    EXPECT_TRUE(journal.empty()) << "still 0.35 m over the floor";
    Steps(4);
    ASSERT_EQ(enters.size(), 1u);
    EXPECT_NEAR(enters[0], 0.45f, 0.02f);
    EXPECT_EQ(journal, (Journal{"Floor enter self=Floor other=ProbePart body=Probe"}));

    probe.SetVelocity({0, 5, 0});
    // The first step up takes the origin from 0.45 to 0.55, clear of the floor. The other four
    // check that neither a second exit nor a new enter follows.
    Steps(5);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_NEAR(exits[0], 0.55f, 0.02f) << "out as soon as it is clear";
    EXPECT_EQ(enters.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TriggerShapeTest,
    ::testing::Values(ShapeCase{"BoxOnBox", TriggerShape::Box, false}, ShapeCase{"BoxOnMesh", TriggerShape::Box, true},
                      ShapeCase{"SphereOnBox", TriggerShape::Sphere, false},
                      ShapeCase{"SphereOnMesh", TriggerShape::Sphere, true},
                      ShapeCase{"CapsuleOnBox", TriggerShape::Capsule, false},
                      ShapeCase{"CapsuleOnMesh", TriggerShape::Capsule, true},
                      ShapeCase{"HullOnBox", TriggerShape::Hull, false},
                      ShapeCase{"HullOnMesh", TriggerShape::Hull, true}),
    [](const auto& named) { return std::string(named.param.name); });

TEST_F(ContactTest, StaysArriveEveryStepWhileInside)
{
    eng::Object& zone = StaticBox("Zone", {0, 1, 0}, {10, 4, 10}, true);
    zone.AddComponent<Recorder>(&journal, true);
    eng::Rigidbody& car = Car("Car", {0, 1, 0});
    car.useGravity = false;
    Steps(10);
    const Journal lines = Lines("Zone ");
    // The first step gives the enter and the other nine give one stay each, so an enter and a stay
    // never come in the same step.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.front(), "Zone enter self=Zone other=CarBody body=Car");
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i], "Zone stay self=Zone other=CarBody body=Car");
}

// Overrides no contact hook at all.
class Bystander final : public eng::Component {};

TEST_F(ContactTest, ComponentsWithoutContactHooksLeaveTheOthersTheirEveryStay)
{
    eng::Object& zone = StaticBox("Zone", {0, 1, 0}, {10, 4, 10}, true);
    // Placed before and after the recorder, so that skipping a component without hooks on either
    // side of it must not lose the recorder's calls.
    zone.AddComponent<Bystander>();
    zone.AddComponent<Recorder>(&journal, true);
    zone.AddComponent<Bystander>();
    eng::Rigidbody& car = Car("Car", {0, 1, 0});
    car.useGravity = false;
    Steps(5);
    zone.AddComponent<Recorder>(&journal, true);   // comes in late, after the others were passed by
    Steps(5);
    const Journal lines = Lines("Zone ");
    ASSERT_EQ(lines.size(), 15u) << "10 steps for the first recorder, the last 5 for the second";
    EXPECT_EQ(lines.front(), "Zone enter self=Zone other=CarBody body=Car");
    // Nine stays for the first recorder and five for the second. The late one gets no enter, since
    // the pair had already begun.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Zone stay self=Zone other=CarBody body=Car"), 14);
}

TEST_F(ContactTest, ChildTriggerOfABodyReportsToTheBodyAndTheOtherSide)
{
    // Its near side is at x = 5.9, so a 3 m sphere around the car reaches it once the car has
    // passed x = 2.9.
    eng::Object& pole = StaticBox("Pole", {6, 1, 0}, {0.2f, 2, 0.2f});
    pole.AddComponent<Recorder>(&journal);
    eng::Rigidbody& car = Car("Car", {0, 1, 0});
    car.useGravity = false;
    car.object().AddComponent<Recorder>(&journal);
    // A trigger on a child of the body without a Rigidbody of its own, so it moves with the car
    // and counts as part of it.
    eng::Object& detector = world.CreateObject("Detector", &car.object());
    auto& sphere = detector.AddComponent<eng::SphereCollider>();
    sphere.radius = 3.0f;
    sphere.isTrigger = true;
    detector.AddComponent<Recorder>(&journal);

    // The car's own box lies inside the detector's sphere the whole time. The empty journal shows
    // that two colliders of one body make no pair.
    Steps(20);
    EXPECT_TRUE(journal.empty()) << "the detector reaches 3 m; the pole is 6 m away";
    car.SetVelocity({5, 0, 0});
    Steps(35);   // 3.5 m: the sphere now holds the pole (from 2.9 m on), the car's box has not reached it
    // Three receivers for one contact: the pole's object, the trigger's object and the object of
    // the trigger's body. Here the order of delivery is part of the check, as the whole journal is
    // compared.
    EXPECT_EQ(journal, (Journal{"Pole enter self=Pole other=Detector body=Car",
                                "Detector enter self=Detector other=Pole body=-",
                                "Car enter self=Detector other=Pole body=-"}));
    EXPECT_EQ(car.velocity(), glm::vec3(5, 0, 0)) << "its own trigger never touches the body";
}

// ------------------------------------------------------------------ collisions

TEST_F(ContactTest, LandingReportsOneCollisionWithRelativeVelocityAndContacts)
{
    eng::Object& ground = Ground();
    auto& groundLog = ground.AddComponent<Recorder>(&journal);
    eng::Object& box = world.CreateObject("Box");
    // The underside starts 5 m up, so the box meets the ground after about 1 s at sqrt(2 * 9.81 *
    // 5) = 9.9 m/s.
    box.transform().SetPosition({0, 5.5f, 0});
    box.AddComponent<eng::BoxCollider>();
    auto& body = box.AddComponent<eng::Rigidbody>();
    auto& boxLog = box.AddComponent<Recorder>(&journal);

    Steps(200);   // lands after about 1 s, then rests
    ASSERT_NEAR(box.transform().position().y, 0.5f, 0.02f);
    EXPECT_EQ(journal, (Journal{"Ground hit self=Ground other=Box body=Box", "Box hit self=Box other=Ground body=-"}))
        << "a resting contact is one collision, not one per bounce";
    const float impact = std::sqrt(2.0f * 9.81f * 5.0f);
    // The sizes are asserted first because the lines below index element 0.
    ASSERT_EQ(boxLog.hits.size(), 1u);
    ASSERT_EQ(groundLog.hits.size(), 1u);
    // The velocity is that of the other collider relative to this one: 0 - (-9.9) = +9.9 for the
    // box and -9.9 for the ground. Gravity adds 0.2 m/s a step, so the tolerance covers about two
    // steps.
    EXPECT_NEAR(boxLog.hits[0].relativeVelocity.y, impact, 0.4f) << "the ground rushes up at the box";
    EXPECT_NEAR(groundLog.hits[0].relativeVelocity.y, -impact, 0.4f);
    EXPECT_EQ(boxLog.hits[0].otherBody, nullptr);
    EXPECT_EQ(groundLog.hits[0].otherBody, &body);
    EXPECT_GT(boxLog.hits[0].normal.y, 0.99f) << "normals point from the other collider to this one";
    EXPECT_LT(groundLog.hits[0].normal.y, -0.99f);
    EXPECT_NEAR(boxLog.hits[0].point.y, 0.0f, 0.1f);
}

TEST_F(ContactTest, IgnoreCollisionLayerPassesThroughVehiclesButStandsOnTheTrack)
{
    eng::Layers& layers = world.layers();
    const int vehicle = layers.Declare("Vehicle");
    // Looked up by name without being declared here, so a new world must already have the layer,
    // and "Ground" below as well.
    const int ignore = layers.NameToLayer("IgnoreCollision");
    // The layer is switched off against vehicles and against itself. Its pairing with Ground is
    // left alone, which is what holds the car up later.
    layers.SetCollides(ignore, vehicle, false);
    layers.SetCollides(ignore, ignore, false);
    Ground().SetLayer(layers.NameToLayer("Ground"));

    eng::Rigidbody& below = Car("Below", {0, 0.5f, 0}, vehicle);
    // Half a metre over the roof of the lower car and shifted by 0.2 m, so it drops onto it and
    // rests at 1.5.
    eng::Rigidbody& above = Car("Above", {0.2f, 2.0f, 0}, vehicle);
    above.object().AddComponent<Recorder>(&journal);
    Steps(100);
    ASSERT_NEAR(above.transform().position().y, 1.5f, 0.05f) << "stacked while both are vehicles";
    // Forgets the landing on the lower car, so that what follows lists just the contacts made
    // after the change of layer.
    journal.clear();

    // As the race code does it: the descendants change layer, the root keeps its own.
    above.object().child(0)->SetLayer(ignore);
    Steps(100);
    EXPECT_NEAR(above.transform().position().y, 0.5f, 0.02f) << "fell through the other car onto the track";
    EXPECT_NEAR(below.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(below.transform().position().x, 0.0f, 0.02f) << "and never pushed it";
    // Landing on the track is a new collision and is reported once. A line naming the lower car
    // would mean that the two still touched on the way down.
    EXPECT_EQ(journal, (Journal{"Above hit self=AboveBody other=Ground body=-"}));
    EXPECT_EQ(above.object().layer(), vehicle);
}

TEST_F(ContactTest, MaterialsAverageBetweenTheTwoColliders)
{
    // Ice is all zeros and rubber has 1 where ice has 0, so a pair of them averages to 0.5 and ice
    // on ice to 0.
    auto ice = std::make_shared<const eng::PhysicsMaterial>(eng::PhysicsMaterial{"Ice", 0.0f, 0.0f, 0.0f});
    auto rubber = std::make_shared<const eng::PhysicsMaterial>(eng::PhysicsMaterial{"Rubber", 1.0f, 1.0f, 0.0f});
    Ground().GetComponent<eng::BoxCollider>()->sharedMaterial = ice;
    // Starts a car at 4 m/s along x. The lanes at z = 0 and z = 5 keep the two cars from touching.
    auto slide = [&](std::shared_ptr<const eng::PhysicsMaterial> material, float z) {
        eng::Rigidbody& car = Car("Slider", {0, 0.5f, z});
        car.object().child(0)->GetComponent<eng::BoxCollider>()->sharedMaterial = std::move(material);
        car.SetVelocity({4, 0, 0});
        return &car;
    };
    eng::Rigidbody* onIce = slide(ice, 0);
    eng::Rigidbody* grippy = slide(rubber, 5);
    Steps(50);
    EXPECT_NEAR(onIce->velocity().x, 4.0f, 0.05f) << "ice on ice does not slow";
    // Friction 0.5 (the average) stops 4 m/s within 4 / (0.5 * 9.81) = 0.82 s.
    EXPECT_NEAR(grippy->velocity().x, 0.0f, 0.05f);
    // Stopping distance v² / (2 * 0.5 * g) = 16 / 9.81 = 1.63 m. Using the larger or the smaller
    // of the two frictions would miss this.
    EXPECT_NEAR(grippy->transform().position().x, 16.0f / (2 * 0.5f * 9.81f), 0.2f);
    EXPECT_EQ(grippy->object().child(0)->GetComponent<eng::BoxCollider>()->material(), rubber);
    EXPECT_EQ(world.Find("Ground")->GetComponent<eng::BoxCollider>()->material(), ice);
}

// ------------------------------------------------------------------ leaving while touching

enum class Leave { DisableCollider, Deactivate, DestroyNow, DestroyAtFrameEnd };
struct LeaveCase {
    Leave how;
    bool carLeaves;   // otherwise the trigger leaves
    Journal expected;
};

class LeaveTest : public ContactTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveTest, LeavingWhileInsideATriggerEndsThePairWithAnExit)
{
    const LeaveCase& c = GetParam();
    eng::Object& zone = StaticBox("Zone", {0, 1, 0}, {10, 4, 10}, true);
    zone.AddComponent<Recorder>(&journal);
    eng::Rigidbody& car = Car("Car", {0, 1, 0});
    car.useGravity = false;
    car.object().AddComponent<Recorder>(&journal);
    Steps(3);
    // One enter for the zone and one for the car's root. The pair must exist before one side is
    // taken away.
    ASSERT_EQ(journal.size(), 2u);
    journal.clear();

    // Switching off the collider alone leaves its car running; the other ways take the whole car.
    eng::Object& leaving = !c.carLeaves ? zone : c.how == Leave::DisableCollider ? *car.object().child(0) : car.object();
    switch (c.how) {
    case Leave::DisableCollider: leaving.GetComponent<eng::Collider>()->SetEnabled(false); break;
    case Leave::Deactivate: leaving.SetActive(false); break;
    case Leave::DestroyNow: world.DestroyImmediate(leaving); break;
    case Leave::DestroyAtFrameEnd: world.Destroy(leaving); break;
    }
    // Several steps, so that a late or repeated exit would show up in the journal as well.
    Steps(5);
    EXPECT_EQ(journal, c.expected);
}

// The car's recorder left along with the car, so the zone alone hears the exit. The line still
// names CarBody and Car, so it has to be delivered while both can be read.
const Journal kZoneHearsCar{"Zone exit self=Zone other=CarBody body=Car"};
// Disabling a collider leaves both objects and their recorders in place, so each side hears the
// exit.
const Journal kBothHear{"Zone exit self=Zone other=CarBody body=Car", "Car exit self=CarBody other=Zone body=-"};
const Journal kCarHearsZone{"Car exit self=CarBody other=Zone body=-"};

INSTANTIATE_TEST_SUITE_P(
    Ways, LeaveTest,
    ::testing::Values(LeaveCase{Leave::DisableCollider, true, kBothHear}, LeaveCase{Leave::Deactivate, true, kZoneHearsCar},
                      LeaveCase{Leave::DestroyNow, true, kZoneHearsCar},
                      LeaveCase{Leave::DestroyAtFrameEnd, true, kZoneHearsCar},
                      LeaveCase{Leave::DisableCollider, false, kBothHear},
                      LeaveCase{Leave::DestroyNow, false, kCarHearsZone}));

TEST_F(ContactTest, DestroyingObjectsFromContactHandlersIsSafe)
{
    Ground();
    // The zone spans y from 2.5 to 3.5, so a car falling to the ground has to pass through it.
    eng::Object& zone = StaticBox("Zone", {0, 3, 0}, {20, 1, 20}, true);
    auto& zoneLog = zone.AddComponent<Recorder>(&journal);
    // The zone deletes the first few cars that enter it, at once, body and all.
    int removed = 0;
    zoneLog.onEnter = [&](const eng::TriggerContact& c) {
        // Counts each enter but destroys only on the first three. The car goes in the middle of
        // delivery, with its child collider, while other events of the same step may still be
        // waiting.
        if (removed++ < 3) world.DestroyImmediate(c.other.attachedRigidbody()->object());
    };
    // Handles and not pointers, since many of these cars are destroyed during the run. A handle
    // tests false once its object is gone.
    std::vector<eng::Handle<eng::Object>> cars;
    for (int i = 0; i < 12; ++i) {
        // The cars start 1.1 m apart in height, leaving gaps of 0.1 m, and in four columns 0.3 m
        // apart, so they land on one another off centre.
        eng::Rigidbody& car = Car("Car" + std::to_string(i), {0.3f * static_cast<float>(i % 4), 5.0f + 1.1f * static_cast<float>(i), 0});
        auto& log = car.object().AddComponent<Recorder>(&journal);
        // Each car that lands on another removes the other one and then itself.
        log.onCollision = [&, self = car.object().handle()](const eng::Collision& c) {
            // The ground has no body, so landing on it removes nothing.
            if (!c.otherBody) return;
            world.DestroyImmediate(c.otherBody->object());
            // Looked up again, as removing the other car may have ended this one too. It is
            // destroyed with the deferred call because the handler now running is stored in this
            // car's recorder.
            if (eng::Object* me = self.Get()) world.Destroy(*me);
        };
        cars.push_back(car.object().handle());
    }
    // The highest car starts at 17.1 m and would reach the ground in less than 2 s, so 6 s leaves
    // the survivors time to settle.
    Steps(300);
    int alive = 0;
    for (const auto& h : cars) alive += h ? 1 : 0;
    EXPECT_LT(alive, 12);
    for (const auto& h : cars) {
        if (!h) continue;
        EXPECT_NEAR(h->transform().position().y, 0.5f, 0.1f) << "survivors rest on the ground";
    }
}

} // namespace
