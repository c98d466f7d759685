/*
 * Tests the map that ties axis and button names to keys, mouse and pad controls, both as parsed
 * JSON and as read through the input subsystem. Parse returns an error for bad text, while
 * LoadOrDefault logs the problem and falls back to the built-in map. With a map in place, events
 * are pushed, the world is stepped, and axes and buttons are read by name.
 */
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using eng::InputEvent;
using eng::Key;
using Type = eng::InputEvent::Type;

InputEvent KeyEvent(Key key, bool down)
{
    InputEvent e;
    e.type = down ? Type::KeyDown : Type::KeyUp;
    e.key = key;
    return e;
}

// The world owns the input subsystem and is declared first, since the reference below is
// initialised from it.
class InputMapTest : public ::testing::Test {
protected:
    eng::World world{7};
    eng::Input& input = world.AddSubsystem<eng::Input>(world);
};

TEST(InputMapNames, TheShippedMapNamesEveryAxisAndButtonTheGameAsksFor)
{
    auto map = eng::InputMap::Parse(
        [] {
            // The assets directory comes from the build as a macro, so the test reads the real map
            // from wherever it is run.
            std::ifstream file(std::string(RACER_ASSETS_DIR) + "/input/InputMap.json");
            return std::string(std::istreambuf_iterator<char>(file), {});
        }(),
        "InputMap.json");
    ASSERT_TRUE(map.ok()) << map.error().ToString();
    for (const char* axis : {"Vertical", "Horizontal", "Jump", "Mouse X", "Mouse Y", "Mouse ScrollWheel", "RT", "LT",
                             "LeftAnalogHorizontal", "LeftAnalogVertical", "Triggers", "RightAnalogHorizontal",
                             "RightAnalogVertical", "Xbox_Vertical", "Xbox_Horizontal", "Xbox_TriggerLeft",
                             "Xbox_TriggerRight", "Xbox_MouseX", "Xbox_MouseY", "Xbox_DPadHorizontal", "Xbox_DPadVertical"}) {
        EXPECT_NE(map->FindAxis(axis), nullptr) << axis;
    }
    // The two D-pad names appear in the axis list above as well: the map must offer them both as
    // axes and as buttons.
    for (const char* button : {"Fire1", "Cancel", "B", "A", "Y", "Start", "Back", "LB", "RB", "RightAnalogueClick",
                               "Xbox_A", "Xbox_B", "Xbox_Y", "Xbox_LB", "Xbox_RB", "Xbox_Back", "Xbox_ClickLeft",
                               "Xbox_ClickRight", "Xbox_DPadHorizontal", "Xbox_DPadVertical"}) {
        EXPECT_NE(map->FindButton(button), nullptr) << button;
    }
    // The compiled-in default is the same file.
    EXPECT_EQ(map->axes.size(), eng::InputMap::Default().axes.size());
    EXPECT_EQ(map->buttons.size(), eng::InputMap::Default().buttons.size());
}

TEST_F(InputMapTest, KeyAxesRiseAtTheirSensitivityAndSnapBackOnReversal)
{
    input.Push(KeyEvent(Key::RightArrow, true));
    world.Step(10, 1.0f / 60.0f);   // sensitivity 3 per second: 10 frames reach 0.5
    EXPECT_NEAR(input.GetAxis("Horizontal"), 0.5f, 1e-4f);
    // The raw value skips the smoothing and jumps straight to the held direction.
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), 1.0f);
    // Thirty frames at 0.05 each would come to 1.5, so this also shows the axis stopping at 1.
    world.Step(20, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 1.0f);

    // The release and the opposite press land in the same step, so the axis turns from +1 to -1
    // without resting at neutral. One frame is worth 3 / 60 = 0.05; without the snap the axis
    // would still read about 0.95.
    input.Push(KeyEvent(Key::RightArrow, false));
    input.Push(KeyEvent(Key::A, true));
    world.Step(1, 1.0f / 60.0f);
    // Snap: reversing starts from 0, then one frame's worth towards -1.
    EXPECT_NEAR(input.GetAxis("Horizontal"), -0.05f, 1e-4f);
}

TEST_F(InputMapTest, ButtonsAndTriggersReadFromEveryMappedDevice)
{
    InputEvent click;
    click.type = Type::MouseDown;
    click.index = 0;
    input.Push(click);
    InputEvent pad;
    pad.type = Type::PadAdded;
    pad.pad = 3;
    input.Push(pad);
    InputEvent rt;
    rt.type = Type::PadAxisMotion;
    rt.pad = 3;
    rt.index = static_cast<int>(eng::PadAxis::TriggerRight);
    rt.value = 0.75f;
    input.Push(rt);
    // Copied from the right trigger's event so that type and pad id match; just the axis and the
    // value differ.
    InputEvent lt = rt;
    lt.index = static_cast<int>(eng::PadAxis::TriggerLeft);
    lt.value = 0.25f;
    input.Push(lt);
    world.Step(1);
    EXPECT_TRUE(input.GetButton("Fire1"));
    EXPECT_TRUE(input.GetButtonDown("Fire1"));
    EXPECT_FLOAT_EQ(input.GetAxis("RT"), 0.75f);
    EXPECT_FLOAT_EQ(input.GetAxis("LT"), 0.25f);
    EXPECT_FLOAT_EQ(input.GetAxis("Triggers"), 0.75f);   // the larger source wins
    // Nothing new is pushed, so the button is still held but its press is no longer new.
    world.Step(1);
    EXPECT_TRUE(input.GetButton("Fire1"));
    EXPECT_FALSE(input.GetButtonDown("Fire1"));
}

TEST_F(InputMapTest, UnknownNamesReadAsNothingAndAreLoggedOnce)
{
    eng::log::Capture capture;
    world.Step(1);
    EXPECT_FLOAT_EQ(input.GetAxis("Warp Drive"), 0.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Warp Drive"), 0.0f);
    EXPECT_FALSE(input.GetButton("Eject"));
    // Two reads of the same unknown axis leave one message, which keeps a game that polls a wrong
    // name on each frame from flooding the log.
    EXPECT_EQ(capture.Count("\"Warp Drive\""), 1u);
    EXPECT_TRUE(capture.Contains("\"Eject\""));
}

TEST(InputMapFile, ADamagedMapNamesTheFileAndLineAndTheDefaultStandsIn)
{
    const auto dir = std::filesystem::temp_directory_path() / "racer_input_map_test";
    std::filesystem::create_directories(dir);
    const auto path = dir / "InputMap.json";
    {
        // The inner block closes the stream, which flushes the text to disk before the map is
        // loaded from it.
        std::ofstream out(path);
        // The unknown key name stands on the third line of this text, which is why the logged
        // position must end in ":3".
        out << "{\n  \"axes\": {\n    \"Horizontal\": { \"positive\": [\"Hyperspace\"] }\n  }\n}\n";
    }
    eng::log::Capture capture;
    const eng::InputMap map = eng::InputMap::LoadOrDefault(path);
    EXPECT_TRUE(capture.Contains(eng::log::Level::Error, path.string() + ":3"));
    EXPECT_TRUE(capture.Contains("\"Hyperspace\""));
    // One bad key name rejects the whole file. The result has as many axes as the default map, not
    // the single axis written here.
    EXPECT_EQ(map.axes.size(), eng::InputMap::Default().axes.size());

    capture.Clear();
    // A file that does not exist takes the same path as a damaged one: its name is logged and the
    // default map is returned, so Fire1 can still be found.
    const eng::InputMap missing = eng::InputMap::LoadOrDefault(dir / "nothing-here.json");
    EXPECT_TRUE(capture.Contains((dir / "nothing-here.json").string()));
    EXPECT_NE(missing.FindButton("Fire1"), nullptr);

    // The text breaks off inside an array. Parse does not fall back by itself; it returns an error
    // that carries the name it was given.
    auto broken = eng::InputMap::Parse("{ \"axes\": [1, 2", "broken.json");
    ASSERT_FALSE(broken.ok());
    EXPECT_NE(broken.error().ToString().find("broken.json"), std::string::npos);
    std::filesystem::remove_all(dir);
}

} // namespace
