/*
 * Checks how objects are copied, referenced, destroyed, arranged and looked up in a World. The
 * fixture builds a small car whose component holds handles to its own parts and to a track outside
 * it; a copy must redirect the first kind to its own parts and leave the second kind alone.
 * Components show their fields to the engine through Describe(), which passes them to a visitor.
 * Later tests use bare hierarchies for placement, sibling order, the change counter and searches.
 * Destroy() takes effect at the end of a frame, so tests that use it run one before checking the
 * result.
 */
#include "engine/core/World.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include <string>
#include <vector>

namespace {

class Wheel final : public eng::Component {
public:
    float radius = 0.3f;
    void Describe(eng::FieldVisitor& v) override { eng::Field(v, "radius", radius); }
};

// A plain record, not a component: its own Describe() lets a visitor go into each element of a
// list and reach the handle inside. It has no constructor, so the fixture can fill it with braces.
struct Lap {
    float seconds = 0.0f;
    eng::Handle<eng::Object> marker;
    void Describe(eng::FieldVisitor& v)
    {
        eng::Field(v, "seconds", seconds);
        eng::Field(v, "marker", marker);
    }
};

// A component holding every kind of reference a vehicle holds: to its own parts, to a
// component on a part, to something outside, and lists of records.
class Car final : public eng::Component {
public:
    eng::Handle<eng::Object> body;
    eng::Handle<Wheel> frontWheel;
    eng::Handle<eng::Object> track;
    std::vector<eng::Handle<eng::Object>> parts;
    std::vector<Lap> laps;
    // Not listed in Describe(), yet expected to travel with a copy: the live car stands at 1, and
    // its copy at 2 once the copy's own OnCreate has run. A template stays at 0, so a live copy of
    // it ends at 1.
    int createdCount = 0;

    void Describe(eng::FieldVisitor& v) override
    {
        eng::Field(v, "body", body);
        eng::Field(v, "frontWheel", frontWheel);
        eng::Field(v, "track", track);
        eng::Field(v, "parts", parts);
        eng::Field(v, "laps", laps);
    }

protected:
    void OnCreate() override { ++createdCount; }
};

// Track stands alone; Car holds Body, which holds Wheel FL. Members are initialised in the order
// written, so world must stay first and each parent must come before its children. GoogleTest
// builds a new fixture for each test, so changes do not carry over.
struct CarFixture : ::testing::Test {
    eng::World world;
    eng::Object& track = world.CreateObject("Track");
    eng::Object& root = world.CreateObject("Car");
    eng::Object& body = world.CreateObject("Body", &root);
    eng::Object& wheel = world.CreateObject("Wheel FL", &body);
    Car& car = root.AddComponent<Car>();

    // The Wheel has to be added before GetComponent() can fetch it for frontWheel. Both parts and
    // laps mix handles into the car with one to the track, so a single list shows both outcomes of
    // a copy.
    void SetUp() override
    {
        wheel.AddComponent<Wheel>().radius = 0.35f;
        car.body = &body;
        car.frontWheel = wheel.GetComponent<Wheel>();
        car.track = &track;
        car.parts = {body.handle(), wheel.handle(), track.handle()};
        car.laps = {{81.5f, wheel.handle()}, {80.25f, track.handle()}};
        root.transform().SetPosition({10, 0, 5});
    }
};

// Copies the live car and follows its references. Those to Body, Wheel FL and its Wheel component
// must lead to the counterparts under the copy, also inside lists and records. The track lies
// outside the copied tree, so handles to it stay as they were.
TEST_F(CarFixture, CopyCarriesStateAndPointsInternalReferencesIntoTheCopy)
{
    eng::Object& copy = world.Instantiate(root);
    Car* copied = copy.GetComponent<Car>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copy.name(), "Car(Clone)");
    EXPECT_EQ(copy.transform().position(), glm::vec3(10, 0, 5));
    EXPECT_EQ(copied->createdCount, car.createdCount + 1) << "state copied, then its own created callback";

    // Paths start below the object asked, so these finds return parts of the copy and not of the
    // source.
    eng::Object* copiedBody = copy.Find("Body");
    eng::Object* copiedWheel = copy.Find("Body/Wheel FL");
    ASSERT_TRUE(copiedBody && copiedWheel);
    EXPECT_EQ(copied->body.Get(), copiedBody);
    EXPECT_EQ(copied->frontWheel.Get(), copiedWheel->GetComponent<Wheel>());
    EXPECT_FLOAT_EQ(copied->frontWheel->radius, 0.35f);
    EXPECT_EQ(copied->track.Get(), &track) << "references outside the copy stay";
    EXPECT_EQ(copied->parts[0].Get(), copiedBody);
    EXPECT_EQ(copied->parts[1].Get(), copiedWheel);
    EXPECT_EQ(copied->parts[2].Get(), &track);
    ASSERT_EQ(copied->laps.size(), 2u);
    EXPECT_FLOAT_EQ(copied->laps[0].seconds, 81.5f);
    EXPECT_EQ(copied->laps[0].marker.Get(), copiedWheel);
    EXPECT_EQ(copied->laps[1].marker.Get(), &track);
    EXPECT_EQ(car.body.Get(), &body) << "the source is untouched";
}

// Nothing added to a template comes to life: its count stays 0, and creation is counted only in
// the copy. The search at the end finds two cars, the fixture's and the copy, not three.
TEST_F(CarFixture, TemplateCopiesAreLiveButTheTemplateNeverRuns)
{
    eng::Object& prototype = world.CreateTemplate("Opponent");
    Car& prototypeCar = prototype.AddComponent<Car>();
    eng::Object& chassis = world.CreateObject("Chassis", &prototype);
    prototypeCar.body = &chassis;
    EXPECT_EQ(prototypeCar.createdCount, 0);
    EXPECT_EQ(world.FindObjectOfType<Car>(), &car) << "templates are not in the scene";

    eng::Object& a = world.Instantiate(prototype, {1, 2, 3}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    // Running frames must not wake the template either, so its count is read again afterwards.
    world.Step(2);
    EXPECT_EQ(a.GetComponent<Car>()->createdCount, 1);
    EXPECT_EQ(a.GetComponent<Car>()->body.Get(), a.Find("Chassis"));
    EXPECT_EQ(prototypeCar.createdCount, 0);
    EXPECT_EQ(world.FindObjectsOfType<Car>().size(), 2u);
}

// Derives one template from another and then changes only the derived one. The new tag and the
// extra Wheel must not reach the source, while a live copy of the derived template must have both.
// The name is used as given, whereas Instantiate() appends "(Clone)".
TEST_F(CarFixture, ATemplateCopyIsAnotherTemplateWithItsOwnNameAndParts)
{
    eng::Object& prototype = world.CreateTemplate("Vehicle");
    prototype.SetTag("Untagged");
    Car& prototypeCar = prototype.AddComponent<Car>();
    eng::Object& chassis = world.CreateObject("Chassis", &prototype);
    chassis.AddComponent<Wheel>().radius = 0.4f;
    prototypeCar.body = &chassis;
    prototypeCar.track = &track;

    eng::Object& racer = world.CreateTemplateCopy(prototype, "Racer");
    EXPECT_EQ(racer.name(), "Racer");
    EXPECT_TRUE(racer.isTemplate());
    racer.SetTag("Player");
    racer.AddComponent<Wheel>().radius = 1.0f;
    Car* copied = racer.GetComponent<Car>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->body.Get(), racer.Find("Chassis")) << "references inside point into the copy";
    EXPECT_NE(copied->body.Get(), &chassis);
    EXPECT_EQ(copied->track.Get(), &track) << "references outside stay";
    EXPECT_EQ(copied->createdCount, 0) << "nothing in a template comes to life";
    // Chassis below it does have a Wheel, so this also shows that GetComponent() looks at the
    // object itself and not at its children.
    EXPECT_EQ(prototype.GetComponent<Wheel>(), nullptr) << "the source is untouched";
    EXPECT_EQ(prototype.tag(), "Untagged");
    EXPECT_EQ(world.FindObjectsOfType<Car>().size(), 1u) << "templates are not in the scene";

    // Only this copy gets OnCreate: it counts 1, and the template it came from stays at 0.
    eng::Object& live = world.Instantiate(racer);
    world.Step(1);
    EXPECT_EQ(live.name(), "Racer(Clone)");
    EXPECT_EQ(live.tag(), "Player");
    EXPECT_EQ(live.GetComponent<Car>()->createdCount, 1);
    ASSERT_NE(live.GetComponent<Wheel>(), nullptr);
    EXPECT_FLOAT_EQ(live.GetComponent<Wheel>()->radius, 1.0f);
    EXPECT_EQ(copied->createdCount, 0);
}

// Destroys Body, which takes Wheel FL with it. Until the frame ends the handle still resolves, and
// isDestroying() tells what is coming. Afterwards the local handles, the car's own handle and the
// child count of the root all show the loss.
TEST_F(CarFixture, HandlesReadEmptyOnceTheirObjectIsGone)
{
    eng::Handle<eng::Object> bodyHandle = &body;
    eng::Handle<Wheel> wheelHandle = wheel.GetComponent<Wheel>();
    world.Destroy(body);
    EXPECT_TRUE(bodyHandle) << "deferred: still there during the frame";
    EXPECT_TRUE(body.isDestroying());
    world.Step(1);
    EXPECT_FALSE(bodyHandle);
    EXPECT_FALSE(wheelHandle) << "children die with their parent";
    EXPECT_FALSE(car.body);
    EXPECT_EQ(root.childCount(), 0u);

    // A new object reusing the slot must not revive old handles.
    eng::Object& fresh = world.CreateObject("Fresh");
    EXPECT_FALSE(bodyHandle);
    EXPECT_TRUE(fresh.handle());
}

// Lookups and handles lose the component as soon as DestroyImmediate() returns, while the object's
// component count is read only after a frame has run. Ask the handle after that call, not the raw
// pointer.
TEST_F(CarFixture, DestroyingAComponentHidesItFromLookupsAtOnceAndFreesItLater)
{
    Wheel* w = wheel.GetComponent<Wheel>();
    eng::Handle<Wheel> handle = w;
    world.DestroyImmediate(*w);
    EXPECT_EQ(wheel.GetComponent<Wheel>(), nullptr);
    EXPECT_FALSE(handle);
    world.Step(1);
    EXPECT_EQ(wheel.componentCount(), 0u);
}

// B sits one unit ahead of A in A's own space. Scale 2 makes that (0, 0, 2), the quarter turn
// makes it (2, 0, 0), and A's position gives (12, 0, 0). InverseTransformPoint() undoes these
// steps in reverse.
TEST(HierarchyTest, WorldPoseFollowsParentsAndReparentingKeepsOrNot)
{
    eng::World world;
    eng::Object& a = world.CreateObject("A");
    eng::Object& b = world.CreateObject("B", &a);
    a.transform().SetPosition({10, 0, 0});
    a.transform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    a.transform().SetLocalScale({2, 2, 2});
    b.transform().SetLocalPosition({0, 0, 1});

    // Positive yaw turns forward towards right: local forward of A points along +x.
    const glm::vec3 p = b.transform().position();
    EXPECT_NEAR(p.x, 12.0f, 1e-5f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(a.transform().forward() - glm::vec3(1, 0, 0)), 0.0f, 1e-6f);
    const glm::vec3 back = a.transform().InverseTransformPoint(p);
    EXPECT_NEAR(glm::length(back - glm::vec3(0, 0, 1)), 0.0f, 1e-5f);

    eng::Object& c = world.CreateObject("C");
    c.transform().SetPosition({0, 5, 0});
    // The flag decides what is kept. With true the world point p stays, so under C, which has no
    // turn or scale, the local position becomes (12, -5, 0). With false B takes that local
    // position to A unchanged, and its world position changes instead.
    b.SetParent(&c, true);
    EXPECT_NEAR(glm::length(b.transform().position() - p), 0.0f, 1e-5f) << "world placement kept";
    b.SetParent(&a, false);
    EXPECT_NEAR(glm::length(b.transform().localPosition() - (p - glm::vec3(0, 5, 0))), 0.0f, 1e-5f)
        << "local placement kept";

    EXPECT_EQ(a.Find("B"), &b);
    // B is already a child of A, so this would close a loop. The call leaves A at the top level.
    a.SetParent(&b);
    EXPECT_EQ(a.parent(), nullptr) << "an object cannot go under its own descendant";
}

// Descendants() goes depth first and leaves out the root: a child is followed by its own children
// before the next sibling. 000a was created after 002 and still comes second.
TEST(HierarchyTest, DescendantsComeInHierarchyOrderAndSiblingOrderCanChange)
{
    eng::World world;
    eng::Object& root = world.CreateObject("Route");
    for (const char* name : {"000", "001", "002"}) world.CreateObject(name, &root);
    world.CreateObject("000a", root.child(0));
    world.CreateObject("001a", root.child(1));
    std::vector<std::string> names;
    for (eng::Object* o : root.Descendants()) names.push_back(o->name());
    EXPECT_EQ(names, (std::vector<std::string>{"000", "000a", "001", "001a", "002"}));

    // Moving 002 to the front shifts the others back, giving 002, 000, 001, so 000 now has index
    // 1. Paths go by name and are not affected.
    root.child(2)->SetSiblingIndex(0);
    EXPECT_EQ(root.child(0)->name(), "002");
    EXPECT_EQ(root.child(1)->siblingIndex(), 1u);
    EXPECT_EQ(root.Find("001/001a")->name(), "001a");
    EXPECT_EQ(root.Find("001/missing"), nullptr);
}

// Checks which operations move the change counter. The cases share one hierarchy and depend on
// their order: B is already first because an earlier case put it there.
TEST(HierarchyTest, HierarchyChangesCountPlacingTakingMovingAndRenamingOnly)
{
    eng::World world;
    eng::Object& route = world.CreateObject("Route");
    eng::Object& a = world.CreateObject("A", &route);
    eng::Object& b = world.CreateObject("B", &route);
    // Reports only whether the counter differs, so it does not matter by how much one operation
    // raises it.
    const auto changedBy = [&](auto&& change) {
        const std::uint64_t before = world.HierarchyChanges();
        change();
        return world.HierarchyChanges() != before;
    };
    EXPECT_TRUE(changedBy([&] { world.CreateObject("C", &route); }));
    EXPECT_TRUE(changedBy([&] { a.SetName("A2"); }));
    EXPECT_TRUE(changedBy([&] { b.SetSiblingIndex(0); }));
    EXPECT_TRUE(changedBy([&] { a.SetParent(&b); }));
    EXPECT_TRUE(changedBy([&] { world.DestroyImmediate(a); }));
    EXPECT_TRUE(changedBy([&] { world.DontDestroyOnLoad(route); }));

    EXPECT_FALSE(changedBy([&] { b.SetName("B"); })) << "the same name again";
    EXPECT_FALSE(changedBy([&] { b.SetSiblingIndex(0); })) << "already first";
    // Moving in space, deactivating and running frames leave parents, order and names alone, so
    // the counter must stand still.
    EXPECT_FALSE(changedBy([&] { b.transform().SetPositionAndRotation(glm::vec3(1.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)); }));
    EXPECT_FALSE(changedBy([&] { b.SetActive(false); }));
    EXPECT_FALSE(changedBy([&] { world.Step(3); }));
}

// Ghost has the same tag as the player but is inactive, so searches by tag, name and type skip it;
// passing true to the type search brings it in. Find() reaches a nested object by its bare name as
// well as by its path.
TEST(HierarchyTest, FindByTagNameAndTypeSeesOnlyActiveObjects)
{
    eng::World world;
    eng::Object& player = world.CreateObject("Player Car");
    player.SetTag("Player");
    eng::Object& ghost = world.CreateObject("Ghost");
    ghost.SetTag("Player");
    ghost.SetActive(false);
    world.CreateObject("Label", &player).AddComponent<Wheel>();

    EXPECT_EQ(world.FindWithTag("Player"), &player);
    EXPECT_EQ(world.FindObjectsWithTag("Player").size(), 1u);
    EXPECT_EQ(world.Find("Label"), player.child(0));
    EXPECT_EQ(world.Find("Player Car/Label"), player.child(0));
    EXPECT_EQ(world.Find("Ghost"), nullptr);
    EXPECT_EQ(world.FindObjectsOfType<Wheel>().size(), 1u);
    ghost.AddComponent<Wheel>();
    EXPECT_EQ(world.FindObjectsOfType<Wheel>().size(), 1u);
    EXPECT_EQ(world.FindObjectsOfType<Wheel>(true).size(), 2u);
    EXPECT_EQ(player.GetComponentInChildren<Wheel>(), player.child(0)->GetComponent<Wheel>());
    // The player has no Wheel, so the upward search must begin with Label itself.
    EXPECT_EQ(player.child(0)->GetComponentInParent<Wheel>(), player.child(0)->GetComponent<Wheel>());
}

} // namespace
