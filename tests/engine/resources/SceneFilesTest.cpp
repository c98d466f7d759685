/*
 * Loads scenes and templates from JSON through eng::SceneFiles into a real World, and checks the
 * objects, component fields, references and errors that come out. TestCar and TestWheel exist to
 * cover the kinds of field a Describe method can expose, from numbers and enums to lists of
 * records and handles. A scene file names component types by string, so both are registered before
 * the first test runs. The tests write their files under a temporary directory, load them by path
 * without the extension, and then look at the world or at the returned error.
 */
#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

enum class Drive : std::int32_t { FWD = 0, RWD = 1, AWD = 2 };

struct Gear {
    float ratio = 1.0f;
    float maxSpeed = 0.0f;
    // A record needs no base class: a Describe of this form is enough for Gear to be an element of
    // a described list.
    void Describe(eng::FieldVisitor& v)
    {
        eng::Field(v, "ratio", ratio);
        eng::Field(v, "maxSpeed", maxSpeed);
    }
};

class TestWheel final : public eng::Component {
public:
    float radius = 0.3f;
    void Describe(eng::FieldVisitor& v) override { eng::Field(v, "radius", radius); }
};

class TestCar final : public eng::Component {
public:
    float mass = 1200.0f;
    int maxspeed = 200;
    bool useABS = true;
    std::string label = "car";
    glm::vec3 centreOfMass{0.0f};
    Drive drive = Drive::RWD;
    std::vector<Gear> gears;
    // Not empty by default, so a list missing from the file can be told from one that was cleared.
    std::vector<float> curve{1.0f, 2.0f};
    eng::Handle<TestWheel> frontLeft;
    eng::Handle<eng::Object> self;
    eng::Handle<eng::Object> finish;
    eng::Handle<eng::Object> spare;
    std::vector<eng::Handle<eng::Object>> opponents;
    // Left out of Describe, so a file cannot set it; only OnCreate does.
    float massAtCreate = 0.0f;

    void Describe(eng::FieldVisitor& v) override
    {
        eng::Field(v, "mass", mass);
        eng::Field(v, "maxspeed", maxspeed);
        eng::Field(v, "useABS", useABS);
        eng::Field(v, "label", label);
        eng::Field(v, "centreOfMass", centreOfMass);
        eng::Field(v, "drive", drive);
        eng::Field(v, "gears", gears);
        eng::Field(v, "curve", curve);
        eng::Field(v, "frontLeft", frontLeft);
        eng::Field(v, "self", self);
        eng::Field(v, "finish", finish);
        eng::Field(v, "spare", spare);
        eng::Field(v, "opponents", opponents);
    }

protected:
    // Keeps the mass as the callback saw it: 950 in the test below if the fields were filled in
    // first, the default 1200 if the callback ran too early.
    void OnCreate() override { massAtCreate = mass; }
};

} // namespace

// The unnamed namespace is closed around this because a template can be specialised only from a
// namespace that encloses it. The array holds no values, so its names must stay in the order of
// the enum: FWD is 0, RWD 1 and AWD 2.
template <>
struct eng::EnumNames<Drive> {
    static constexpr std::string_view names[] = {"FWD", "RWD", "AWD"};
};

namespace {

class SceneFilesTest : public ::testing::Test {
protected:
    // The order of these members matters: resources takes dir, and files takes both world and
    // resources. The test's name in the path keeps tests of one process apart.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("racer-scenefiles-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    eng::World world;
    eng::Resources resources{dir};
    eng::SceneFiles& files = world.AddSubsystem<eng::SceneFiles>(world, resources);

    static void SetUpTestSuite()
    {
        eng::ComponentRegistry::Register<TestCar>("TestCar");
        eng::ComponentRegistry::Register<TestWheel>("TestWheel");
    }
    void SetUp() override { std::filesystem::create_directories(dir / "scenes"); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void Write(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories((dir / path).parent_path());
        std::ofstream(dir / path) << text;
    }
};

TEST_F(SceneFilesTest, BuildsObjectsFieldsAndReferencesBeforeTheirCreatedCallbacks)
{
    // The scene refers to this file as "@templates/Rival", so it has to be on disk before the
    // scene is loaded.
    Write("templates/Rival.json", R"({"object": {"name": "Rival", "tag": "Opponent",
        "components": [{"type": "TestWheel", "radius": 0.4}]}})");
    // References are strings told apart by how they start: "Wheels/FL" is looked up from the
    // object holding the component, "." is that object itself, a leading slash starts at the
    // scene's roots, and "@" names a template file. "Wheels/FL" is used before the children appear
    // in the text, so references can be resolved only once the objects exist.
    Write("scenes/Race.json", R"({
      "layers": ["DRV"],
      "collisions": [["IgnoreCollision", "DRV", false]],
      "objects": [
        {"name": "Finish", "tag": "FinishLine", "position": [0, 0, 50]},
        {"name": "Car", "tag": "Player", "layer": "DRV", "rotation": [0, 90, 0],
         "components": [{"type": "TestCar", "mass": 950, "maxspeed": 180, "useABS": false,
                         "label": "Hatch \"GT\"", "centreOfMass": [0, -0.2, 0.1], "drive": "FWD",
                         "gears": [{"ratio": 3.5, "maxSpeed": 40}, {"ratio": 2.1}],
                         "frontLeft": "Wheels/FL", "self": ".", "finish": "/Finish",
                         "spare": null, "opponents": ["@templates/Rival", "/Finish"]}],
         "children": [{"name": "Wheels", "children": [
             {"name": "FL", "position": [-0.8, 0.3, 1.2], "components": [{"type": "TestWheel", "radius": 0.33}]},
             {"name": "FR", "active": false}]}]}
      ]})");

    ASSERT_TRUE(files.LoadScene("scenes/Race")) << "";
    eng::Object* car = world.Find("Car");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->tag(), "Player");
    EXPECT_EQ(car->layer(), world.layers().NameToLayer("DRV"));
    EXPECT_FALSE(world.layers().Collides(world.layers().NameToLayer("DRV"), 1));
    EXPECT_NEAR(car->transform().eulerAngles().y, 90.0f, 1e-3f);

    const TestCar* c = car->GetComponent<TestCar>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->massAtCreate, 950.0f) << "fields are set before the created callback";
    EXPECT_EQ(c->maxspeed, 180);
    EXPECT_FALSE(c->useABS);
    EXPECT_EQ(c->label, "Hatch \"GT\"");
    EXPECT_EQ(c->centreOfMass, glm::vec3(0, -0.2f, 0.1f));
    EXPECT_EQ(c->drive, Drive::FWD);
    ASSERT_EQ(c->gears.size(), 2u);
    EXPECT_EQ(c->gears[0].maxSpeed, 40.0f);
    EXPECT_EQ(c->gears[1].ratio, 2.1f);
    EXPECT_EQ(c->gears[1].maxSpeed, 0.0f) << "absent record fields keep their defaults";
    EXPECT_EQ(c->curve, (std::vector<float>{1.0f, 2.0f})) << "absent lists keep their defaults";
    // The file gives only the path of an object; the handle's type decides which of its components
    // is meant.
    EXPECT_EQ(c->frontLeft.Get(), car->Find("Wheels/FL")->GetComponent<TestWheel>());
    EXPECT_EQ(c->self.Get(), car);
    EXPECT_EQ(c->finish.Get(), world.Find("Finish"));
    // An explicit null is accepted and leaves the handle empty.
    EXPECT_FALSE(c->spare);
    ASSERT_EQ(c->opponents.size(), 2u);
    ASSERT_TRUE(c->opponents[0]);
    EXPECT_TRUE(c->opponents[0]->isTemplate());
    EXPECT_EQ(c->opponents[0]->tag(), "Opponent");
    EXPECT_FALSE(car->Find("Wheels/FR")->activeSelf());

    eng::Object& rival = world.Instantiate(*c->opponents[0]);
    // 0.4 comes from the template file. A wheel built afresh, without the template's fields, would
    // have 0.3.
    EXPECT_FLOAT_EQ(rival.GetComponent<TestWheel>()->radius, 0.4f);
}

struct BrokenCase {
    const char* label;
    const char* text;
    // Counted from 1, and pointing at the faulty value rather than at the component or object
    // around it.
    int line;
    const char* message;
};

class BrokenSceneTest : public SceneFilesTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenSceneTest, ReportsFileLineAndProblemAndAddsNothing)
{
    Write("scenes/Bad.json", GetParam().text);
    const eng::Status status = files.LoadScene("scenes/Bad");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().line, GetParam().line) << status.error().ToString();
    EXPECT_NE(status.error().ToString().find("Bad.json"), std::string::npos) << status.error().ToString();
    EXPECT_NE(status.error().what.find(GetParam().message), std::string::npos) << status.error().ToString();
    // The fault often lies deep inside an object that is otherwise well formed, and even then that
    // object must not be left in the scene.
    EXPECT_EQ(world.activeScene().rootCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenSceneTest,
    ::testing::Values(
        BrokenCase{"unknownType", "{\"objects\": [\n{\"name\": \"A\", \"components\": [\n{\"type\": \"Warp\"}]}]}", 3,
                   "unknown component type \"Warp\""},
        BrokenCase{"unknownField", "{\"objects\": [{\"name\": \"A\", \"components\": [\n{\"type\": \"TestCar\",\n \"mas\": 3}]}]}",
                   3, "mas"},
        BrokenCase{"wrongType", "{\"objects\": [{\"name\": \"A\", \"components\": [\n{\"type\": \"TestCar\",\n\n \"mass\": \"heavy\"}]}]}",
                   4, "mass"},
        BrokenCase{"badEnum", "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"TestCar\",\n \"drive\": \"4WD\"}]}]}",
                   2, "4WD"},
        BrokenCase{"badPath", "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"TestCar\",\n\n \"finish\": \"/Nowhere\"}]}]}",
                   3, "no object at \"/Nowhere\""},
        BrokenCase{"missingComponent", "{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"TestCar\",\n \"frontLeft\": \".\"}]}]}",
                   2, "has no component"},
        BrokenCase{"unknownLayer", "{\"objects\": [\n{\"name\": \"A\", \"layer\": \"Lava\"}]}", 2, "unknown layer"},
        BrokenCase{"noName", "{\"objects\": [\n{\"tag\": \"A\"}]}", 2, "name"}),
    [](const ::testing::TestParamInfo<BrokenCase>& c) { return std::string(c.param.label); });

TEST_F(SceneFilesTest, MissingSceneAndTemplateLoopsAreErrors)
{
    EXPECT_EQ(files.LoadScene("scenes/None").error().kind, eng::Error::Kind::Missing);
    // A needs B and B needs A, so loading either one comes back to a template still being loaded.
    // That has to end in an error instead of endless recursion.
    Write("templates/A.json", R"({"object": {"name": "A", "components": [{"type": "TestCar", "finish": "@templates/B"}]}})");
    Write("templates/B.json", R"({"object": {"name": "B", "components": [{"type": "TestCar", "finish": "@templates/A"}]}})");
    const auto loop = files.Template("templates/A");
    ASSERT_FALSE(loop);
    EXPECT_NE(loop.error().ToString().find("loop"), std::string::npos) << loop.error().ToString();
}

} // namespace
