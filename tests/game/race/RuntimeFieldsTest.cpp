// What a component sets itself while it runs is apart from what a scene file sets: files cannot
// set a runtime reference or the computer racer's computed state, and a copy remaps the
// references into itself.
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "game/race/OpponentControl.h"
#include "game/race/RaceComponents.h"
#include "game/race/RaceManager.h"
#include "game/race/Statistics.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace {

// One refused field. The value is raw JSON pasted into the scene text as it stands, so a string
// carries its own escaped quotes: "\"Node\"" is a reference by name, while "1" is a bare number.
struct RuntimeCase {
    const char* type;
    const char* field;
    const char* value;
};

void PrintTo(const RuntimeCase& c, std::ostream* os) { *os << c.type << "." << c.field; }

class RuntimeFieldsTest : public ::testing::TestWithParam<RuntimeCase> {
protected:
    RuntimeFieldsTest() { std::filesystem::create_directories(dir / "scenes"); }
    ~RuntimeFieldsTest() override { std::filesystem::remove_all(dir); }

    // The process id keeps parallel test runs apart, and the test name, which ends in /0, /1 and
    // so on for parameterised cases, keeps the cases of one run apart. As a member initialiser
    // this is set before the constructor body creates the directories.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("racer-runtime-fields-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

// Each a component with one field a file may not set.
TEST_P(RuntimeFieldsTest, AFileSettingOneIsRefusedNamingTheField)
{
    const RuntimeCase& c = GetParam();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadScene reads it. For the first case the component reads {"type":
    // "OpponentControl", "throttle": 1}. The child called Node gives the reference cases an
    // existing object to name, so a refusal cannot be blamed on an unknown name.
    std::ofstream(dir / "scenes/Bad.json") << R"({"objects": [{"name": "Car", "children": [{"name": "Node"}],
        "components": [{"type": ")" << c.type << "\", \"" << c.field << "\": " << c.value << "}]}]}";
    RegisterRaceComponents();
    eng::World world;
    const eng::Resources resources(dir);
    auto& files = world.AddSubsystem<eng::SceneFiles>(world, resources);
    const eng::Status loaded = files.LoadScene("scenes/Bad");
    ASSERT_FALSE(loaded.ok()) << c.field;
    // Looks for the field name with its quotes in the error text. A load that fails for an
    // unrelated reason, such as malformed JSON, would not satisfy this just by failing.
    EXPECT_NE(loaded.error().ToString().find(std::string("\"") + c.field + "\""), std::string::npos) << loaded.error().ToString();
}

INSTANTIATE_TEST_SUITE_P(Fields, RuntimeFieldsTest,
                         ::testing::Values(RuntimeCase{"OpponentControl", "throttle", "1"},
                                           RuntimeCase{"OpponentControl", "stuckTimer", "9"},
                                           RuntimeCase{"OpponentControl", "target", "\"Node\""},
                                           RuntimeCase{"RaceManager", "player", "\"Node\""},
                                           RuntimeCase{"RaceManager", "activeGhostCar", "\"Node\""},
                                           RuntimeCase{"RaceManager", "eliminationList", "[\"Node\"]"}));

TEST(RuntimeFieldsCopyTest, ACopyOfARaceManagerPointsAtItsOwnPlayerAndRacers)
{
    eng::World world;
    eng::Object& source = world.CreateTemplate("Race");
    // The car is a child of the template, so it is copied along with it. That gives each reference
    // below a counterpart inside the copy to be remapped to.
    eng::Object& car = world.CreateObject("Car", &source);
    auto& race = source.AddComponent<RaceManager>();
    race.player = &car;
    race.activeGhostCar = &car;
    // Covers a reference to a component held in a list, next to the two plain object references
    // above.
    race.eliminationList.emplace_back(&car.AddComponent<Statistics>());

    eng::Object& copy = world.CreateTemplateCopy(source, "Race copy");
    const auto& copied = *copy.GetComponent<RaceManager>();
    const eng::Object* copiedCar = copy.Find("Car");
    // Stops here on null, because the last check dereferences the copied car.
    ASSERT_NE(copiedCar, nullptr);
    EXPECT_EQ(copied.player.Get(), copiedCar);
    EXPECT_EQ(copied.activeGhostCar.Get(), copiedCar);
    ASSERT_EQ(copied.eliminationList.size(), 1u);
    EXPECT_EQ(copied.eliminationList[0].Get(), copiedCar->GetComponent<Statistics>());
}

} // namespace
