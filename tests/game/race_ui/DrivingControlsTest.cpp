// The race's driving controls: the on-screen controls pressed through the real hit testing,
// the keyboard and the gamepad, on a car on the proving ground.
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/resources/Resources.h"
#include "engine/store/StoreService.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiImage.h"
#include "game/common/GameStore.h"
#include "game/common/StoredKeys.h"
#include "game/race_ui/DRV_MobileButtons.h"
#include "game/race_ui/DRV_UIDashboardButton.h"
#include "game/race_ui/InputManager.h"
#include "game/race_ui/DrivingControls.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_SceneManager.h"
#include "game/vehicle/DRV_Settings.h"
#include "game/vehicle/VehicleProvingGround.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string_view>

namespace {

using Mode = DRV_Settings::MobileController;
using Type = eng::InputEvent::Type;
using glm::vec2;

// Pad id put into each gamepad event here; a rumble request is expected to carry the same id back.
constexpr int kPad = 7;

// Shared set-up for the driving tests: a proving ground with input, UI and store, and the driving
// controls added to it. A test changes stored settings first, calls Player for a car, sets
// canControl, then pushes events and runs frames before it reads the car's inputs.
class DrivingControlsTest : public ::testing::Test {
protected:
    // The members below are initialised before this body runs, so the input, UI and store
    // subsystems are already in the world when the controls are added. The buttons can be looked
    // up only after AddDrivingControls.
    DrivingControlsTest()
    {
        input.SetScreenSize(1920, 1080);
        DRV_Settings::Of(world()).controllerType = DRV_Settings::ControllerType::Mobile;
        AddDrivingControls(world());
        buttons = world().FindObjectOfType<DRV_MobileButtons>();
    }

    eng::World& world() { return ground.world(); }

    // The player's car on the grid line, the registry told of it. Tilt is the player's stored
    // choice; the other modes are the vehicle package's own, under the stored "Touch".
    DRV_CarControllerV3& Player(Mode mode = Mode::TouchScreen)
    {
        // Settings are written before the car is spawned, so that its first frames already run
        // under the chosen mode.
        DRV_Settings::Of(world()).mobileController = mode;
        if (mode == Mode::Gyro) GameStore::Of(world()).SetString(keys::MobileControlType, stored::Tilt);
        eng::Result<DRV_CarControllerV3*> car = ground.Spawn("Hatchback");
        EXPECT_TRUE(car.ok());
        (*car)->externalController = false;
        // Half a second for the car to come to rest on the ground before the test starts steering
        // it.
        ground.Run(0.5f);
        return **car;
    }

    // This and the helpers below only hand events over. Run at least one frame before checking
    // what an event did.
    void Push(eng::InputEvent e) { input.Push(std::move(e)); }
    // The id tells fingers apart: a move or a lift must carry the id of its press. The tests hold
    // one pedal with one finger and steer with another.
    void Finger(Type type, int id, vec2 at)
    {
        eng::InputEvent e;
        e.type = type;
        e.index = id;
        e.position = at;
        Push(e);
    }
    void Mouse(Type type, vec2 at)
    {
        eng::InputEvent e;
        e.type = type;
        e.index = 0;
        e.position = at;
        Push(e);
    }
    void Key(eng::Key key, bool down)
    {
        eng::InputEvent e;
        e.type = down ? Type::KeyDown : Type::KeyUp;
        e.key = key;
        Push(e);
    }
    // The index is the number of a button or an axis, and the value is for axes. Adding or
    // removing a pad needs neither, hence the defaults.
    void Pad(Type type, int index = 0, float value = 0.0f)
    {
        eng::InputEvent e;
        e.type = type;
        e.pad = kPad;
        e.index = index;
        e.value = value;
        Push(e);
    }
    // Only the sideways part varies; the -1 on the second axis stays the same however far the
    // device is tilted.
    void Tilt(float x)
    {
        eng::InputEvent e;
        e.type = Type::Acceleration;
        e.vector = {x, -1.0f, 0.0f};
        Push(e);
    }
    void Frames(int n) { ground.Step(n); }

    // Where a control is on the screen, as laid out for the last frame.
    static vec2 At(const eng::Component& control) { return control.GetComponent<eng::RectTransform>()->screenPosition(); }
    const DRV_UIController& Control(const eng::Handle<DRV_UIController>& h) const { return *h.Get(); }

    // Heading in degrees about the up axis, growing as the car turns right.
    static float Heading(const DRV_CarControllerV3& car)
    {
        // Forward along +z gives 0 degrees and along +x gives 90. The result lies between -180 and
        // 180, so the difference of two headings is a true turn only if the car has not crossed
        // that seam.
        const eng::Vec3 f = car.transform().forward();
        return std::atan2(f.x, f.z) * 57.29578f;
    }

    // The order of these members matters: the ground is built from the resources, and the three
    // subsystems are added to the ground's world.
    eng::Resources resources{RACER_ASSETS_DIR};
    VehicleProvingGround ground{resources};
    eng::Input& input = world().AddSubsystem<eng::Input>(world());
    eng::Ui& ui = world().AddSubsystem<eng::Ui>(world());
    eng::StoreService& store = world().AddSubsystem<eng::StoreService>();
    DRV_MobileButtons* buttons = nullptr;
};

// ---------------------------------------------------------------- every control type

enum class Steer { Buttons, Tilt, Wheel, Stick };
struct ControlCase {
    std::string_view name;
    Mode mode;
    Steer how;
    float side;          // +1 right, −1 left
    // Stored without a sign; the test multiplies it by the side. The buttons reach 0.3 because
    // they rise by 3 per second: 5 x 0.02 x 3.
    float steerAfter5;   // the steering the car is fed after five frames of 20 ms
};

class ControlTypeTest : public DrivingControlsTest, public ::testing::WithParamInterface<ControlCase> {};

// Finger 1 holds the gas from start to end while the steering comes from finger 2 or from the
// tilt. Each way of steering takes exactly five frames, so the one expected gas value of 0.3 fits
// all the cases.
TEST_P(ControlTypeTest, TurnsTheCarTheRightWayAtTheRightRateWhileAnotherFingerHoldsTheGas)
{
    const ControlCase c = GetParam();
    DRV_CarControllerV3& car = Player(c.mode);
    car.canControl = true;
    Frames(2);
    ASSERT_NE(buttons, nullptr);
    // Each on-screen steering control shows in its own mode only; under Gyro all three are hidden.
    EXPECT_EQ(buttons->leftButton->object().activeInHierarchy(), c.mode == Mode::TouchScreen);
    EXPECT_EQ(buttons->steeringWheel->object().activeInHierarchy(), c.mode == Mode::SteeringWheel);
    EXPECT_EQ(buttons->joystick->object().activeInHierarchy(), c.mode == Mode::Joystick);

    Finger(Type::FingerDown, 1, At(Control(buttons->gasButton)));
    const float before = Heading(car);
    switch (c.how) {
    case Steer::Buttons:
        Finger(Type::FingerDown, 2, At(Control(c.side > 0 ? buttons->rightButton : buttons->leftButton)));
        Frames(5);
        break;
    case Steer::Tilt:
        Tilt(0.5f * c.side);
        Frames(5);
        break;
    case Steer::Wheel: {
        const vec2 centre = At(*buttons->steeringWheel->steeringWheelTexture.Get());
        Finger(Type::FingerDown, 2, centre + vec2(0.0f, 150.0f));   // take the wheel at its top
        // The press gets a frame of its own so that the wheel has a direction to measure the turn
        // from. With the four frames after the move this again makes five.
        Frames(1);
        Finger(Type::FingerMove, 2, centre + vec2(150.0f * c.side, 0.0f));   // a quarter turn
        Frames(4);
        break;
    }
    case Steer::Stick:
        // Pressed half-way out, then dragged past the rim: full lock.
        Finger(Type::FingerDown, 2, At(*buttons->joystick) + vec2(80.0f * c.side, 0.0f));
        Frames(1);
        // 300 px is well outside the stick's reach, so the input must stop at 1 and not grow with
        // the distance.
        Finger(Type::FingerMove, 2, At(*buttons->joystick) + vec2(300.0f * c.side, 0.0f));
        Frames(4);
        break;
    }
    EXPECT_NEAR(car.steerInput, c.side * c.steerAfter5, 1e-4f);
    EXPECT_NEAR(car.gasInput, 0.3f, 1e-4f) << "the gas finger pressed for five frames";

    ground.Run(2.5f);
    EXPECT_NEAR(car.gasInput, 1.0f, 1e-4f);
    const float turned = Heading(car) - before;
    // Multiplying by the side makes a turn to the left count as positive too, so one check covers
    // both directions and fails on a car that turns the wrong way.
    EXPECT_GT(turned * c.side, 10.0f) << "turned " << turned << " degrees";
    EXPECT_GT(car.speed, 15.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ControlTypeTest,
    ::testing::Values(ControlCase{"ButtonsRight", Mode::TouchScreen, Steer::Buttons, 1.0f, 0.3f},
                      ControlCase{"ButtonsLeft", Mode::TouchScreen, Steer::Buttons, -1.0f, 0.3f},
                      // Half a g of tilt, times the sensitivity of 2, turns fully at once.
                      ControlCase{"TiltRight", Mode::Gyro, Steer::Tilt, 1.0f, 1.0f},
                      ControlCase{"TiltLeft", Mode::Gyro, Steer::Tilt, -1.0f, 1.0f},
                      // A quarter turn of a 270° wheel: 90 / 270 in hundredths.
                      ControlCase{"WheelRight", Mode::SteeringWheel, Steer::Wheel, 1.0f, 0.33f},
                      ControlCase{"WheelLeft", Mode::SteeringWheel, Steer::Wheel, -1.0f, 0.33f},
                      ControlCase{"StickRight", Mode::Joystick, Steer::Stick, 1.0f, 1.0f},
                      ControlCase{"StickLeft", Mode::Joystick, Steer::Stick, -1.0f, 1.0f}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- fingers and the mouse

TEST_F(DrivingControlsTest, AThumbSlidingFromLeftToRightSwitchesSidesWhileTheGasStaysHeld)
{
    DRV_CarControllerV3& car = Player();
    car.canControl = true;
    Frames(2);
    Finger(Type::FingerDown, 1, At(Control(buttons->gasButton)));
    Finger(Type::FingerDown, 2, At(Control(buttons->leftButton)));
    // At 0.06 a frame a button needs 17 frames to reach 1, so 20 are enough for full lock.
    Frames(20);
    EXPECT_NEAR(car.steerInput, -1.0f, 1e-4f);
    // The finger slides across without lifting, so one move event has to release the left button
    // and press the right one.
    Finger(Type::FingerMove, 2, At(Control(buttons->rightButton)));
    Frames(1);
    EXPECT_FALSE(buttons->leftButton->pressing);
    EXPECT_TRUE(buttons->rightButton->pressing);
    // With the frame above this makes 20 again: time for the right button to rise to 1 and for the
    // left one to fall back to 0.
    Frames(19);
    EXPECT_NEAR(car.steerInput, 1.0f, 1e-4f);
    EXPECT_TRUE(buttons->gasButton->pressing);
    EXPECT_NEAR(car.gasInput, 1.0f, 1e-4f);
}

struct OffCase {
    std::string_view name;
    bool mouse;
};
class ReleaseOffTheButtonTest : public DrivingControlsTest, public ::testing::WithParamInterface<OffCase> {};

TEST_P(ReleaseOffTheButtonTest, APressThatEndsOffTheButtonReleasesIt)
{
    DRV_CarControllerV3& car = Player();
    car.canControl = true;
    Frames(2);
    const vec2 brake = At(Control(buttons->brakeButton));
    // A spot away from the brake button, where the press is to end.
    const vec2 empty{960.0f, 700.0f};
    if (GetParam().mouse) {
        // The pointer is brought over the button first and then pressed; a finger needs no such
        // move, as it lands where it presses.
        Mouse(Type::MouseMove, brake);
        Mouse(Type::MouseDown, brake);
    } else {
        Finger(Type::FingerDown, 3, brake);
    }
    Frames(5);
    EXPECT_NEAR(car.brakeInput, 0.3f, 1e-4f);
    if (GetParam().mouse) {
        Mouse(Type::MouseMove, empty);
        // A frame between the move and the release lets the pointer be seen off the button before
        // it goes up, which is the case under test.
        Frames(1);
        Mouse(Type::MouseUp, empty);
    } else {
        Finger(Type::FingerMove, 3, empty);
        Frames(1);
        Finger(Type::FingerUp, 3, empty);
    }
    Frames(1);
    EXPECT_FALSE(buttons->brakeButton->pressing);
    // The brake had risen to 0.3 by the fifth frame. It has to fall back to exactly 0, with no
    // remainder left on the car or in the button.
    Frames(5);
    EXPECT_EQ(car.brakeInput, 0.0f);
    EXPECT_EQ(buttons->brakeButton->input, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Pointers, ReleaseOffTheButtonTest,
                         ::testing::Values(OffCase{"Finger", false}, OffCase{"Mouse", true}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- keyboard and gamepad

TEST_F(DrivingControlsTest, KeyboardAndGamepadDriveTogetherWithTheTouches)
{
    DRV_CarControllerV3& car = Player();
    car.canControl = true;
    // The pad is announced before its first axis event, with the same id.
    Pad(Type::PadAdded);
    Frames(2);
    Finger(Type::FingerDown, 1, At(Control(buttons->gasButton)));
    Pad(Type::PadAxisMotion, static_cast<int>(eng::PadAxis::LeftX), 1.0f);
    Key(eng::Key::F, true);   // nitro
    Frames(20);
    EXPECT_NEAR(car.gasInput, 1.0f, 1e-4f);
    EXPECT_NEAR(car.steerInput, 1.0f, 1e-4f);
    EXPECT_EQ(car.boostInput, 1.0f);
    // Touch gas and the keyboard's brake at once reach the car together.
    Key(eng::Key::DownArrow, true);
    Frames(20);
    EXPECT_NEAR(car.brakeInput, 1.0f, 1e-4f);
}

TEST_F(DrivingControlsTest, AGamepadUnpluggedMidRacePausesNothingAndKeepsTheOtherInputs)
{
    DRV_CarControllerV3& car = Player();
    car.canControl = true;
    Pad(Type::PadAdded);
    Frames(2);
    Finger(Type::FingerDown, 1, At(Control(buttons->gasButton)));
    Key(eng::Key::Space, true);   // handbrake
    Pad(Type::PadAxisMotion, static_cast<int>(eng::PadAxis::LeftX), -1.0f);
    Pad(Type::PadButtonDown, static_cast<int>(eng::PadButton::A));   // nitro
    Frames(20);
    // These asserts prove that the pad really was steering and boosting; without them the zeros
    // after unplugging would prove nothing.
    ASSERT_NEAR(car.steerInput, -1.0f, 1e-4f);
    ASSERT_EQ(car.boostInput, 1.0f);

    Pad(Type::PadRemoved);
    Frames(1);
    // A time scale of 1 means the race runs on at normal speed.
    EXPECT_EQ(world().time().timeScale(), 1.0f);
    EXPECT_EQ(input.padCount(), 0);
    // What the pad held lets go; the finger and the key keep theirs.
    EXPECT_EQ(car.steerInput, 0.0f);
    EXPECT_EQ(car.boostInput, 0.0f);
    EXPECT_TRUE(buttons->gasButton->pressing);
    EXPECT_NEAR(car.gasInput, 1.0f, 1e-4f);
    EXPECT_EQ(car.handbrakeInput, 1.0f);

    // Plugged in again, it drives again.
    Pad(Type::PadAdded);
    // The pad gets a frame to be registered before its stick moves.
    Frames(1);
    Pad(Type::PadAxisMotion, static_cast<int>(eng::PadAxis::LeftX), 1.0f);
    Frames(1);
    // One frame is enough for full lock: the stick's value is taken as it is, without the gradual
    // rise of keys and buttons.
    EXPECT_NEAR(car.steerInput, 1.0f, 1e-4f);
}

struct DeviceCase {
    std::string_view name;
    DRV_Settings::ControllerType type;
    bool pad;
};
class ControllerReadsDevicesTest : public DrivingControlsTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(ControllerReadsDevicesTest, TheCarReadsPedalsSteeringHandbrakeAndNitroItself)
{
    // Replaces the Mobile type set by the fixture, and does so before the car is spawned.
    DRV_Settings::Of(world()).controllerType = GetParam().type;
    DRV_CarControllerV3& car = Player();
    car.canControl = true;
    Pad(Type::PadAdded);
    Frames(1);
    // Both devices must drive under either controller type, so the table below crosses the two
    // types with the two devices and all four rows share the same checks.
    if (GetParam().pad) {
        Pad(Type::PadAxisMotion, static_cast<int>(eng::PadAxis::TriggerRight), 1.0f);
        Pad(Type::PadAxisMotion, static_cast<int>(eng::PadAxis::LeftX), -1.0f);
        Pad(Type::PadButtonDown, static_cast<int>(eng::PadButton::B));
        Pad(Type::PadButtonDown, static_cast<int>(eng::PadButton::A));
    } else {
        for (eng::Key k : {eng::Key::UpArrow, eng::Key::LeftArrow, eng::Key::Space, eng::Key::F}) Key(k, true);
    }
    Frames(20);   // the keys' axes rise at 3 per second
    EXPECT_NEAR(car.gasInput, 1.0f, 1e-4f);
    EXPECT_NEAR(car.steerInput, -1.0f, 1e-4f);
    EXPECT_EQ(car.handbrakeInput, 1.0f);
    EXPECT_EQ(car.boostInput, 1.0f);
    EXPECT_EQ(car.brakeInput, 0.0f);
    // The on-screen controls feed only the Mobile controller type.
    Finger(Type::FingerDown, 1, At(Control(buttons->brakeButton)));
    Frames(10);
    EXPECT_EQ(car.brakeInput, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Types, ControllerReadsDevicesTest,
                         ::testing::Values(DeviceCase{"Keyboard", DRV_Settings::ControllerType::Keyboard, false},
                                           DeviceCase{"KeyboardTypeWithAGamepad", DRV_Settings::ControllerType::Keyboard, true},
                                           DeviceCase{"GamepadTypeWithTheKeyboard", DRV_Settings::ControllerType::XBox360One, false},
                                           DeviceCase{"Gamepad", DRV_Settings::ControllerType::XBox360One, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(DrivingControlsTest, ACrashRumblesTheGamepadsHarderForAHarderHit)
{
    DRV_CarControllerV3& car = Player();
    car.canControl = true;
    Pad(Type::PadAdded);
    eng::Object& wall = world().CreateObject("Wall");
    // The box is 2 m high and centred at 1 m, so it stands on the ground from 0 to 2 m. It is 1 m
    // thick, which puts its near face at z = 29.5.
    wall.transform().SetPosition({0.0f, 1.0f, 30.0f});
    wall.AddComponent<eng::BoxCollider>().size = {20.0f, 2.0f, 1.0f};
    Frames(2);
    Finger(Type::FingerDown, 1, At(Control(buttons->gasButton)));
    // Stops at the first rumble, or after 400 frames (8 seconds at 20 ms) if no crash comes. The
    // assert below must stay ahead of front(), which may not be called on an empty list.
    for (int i = 0; i < 400 && input.rumbleRequests().empty(); ++i) Frames(1);
    ASSERT_FALSE(input.rumbleRequests().empty());
    const eng::RumbleRequest& hit = input.rumbleRequests().front();
    EXPECT_EQ(hit.pad, kPad);
    EXPECT_GT(hit.low, 0.2f);
    EXPECT_GT(hit.high, 0.0f);
    EXPECT_GT(hit.seconds, 0.15f);
}

// ---------------------------------------------------------------- settings the player stored

TEST_F(DrivingControlsTest, StoredAutoAccelerationDrivesWithoutGasAndLetsOffForTheBrake)
{
    // Stored before the car is spawned, as a player's saved choice would be.
    GameStore::Of(world()).SetString(keys::AutoAcceleration, stored::True);
    DRV_CarControllerV3& car = Player();
    car.canControl = true;
    Frames(2);
    // Full gas after two frames with nothing pressed: automatic gas does not build up as a pressed
    // button does, which would be at 0.12 by now.
    EXPECT_EQ(car.gasInput, 1.0f);
    Finger(Type::FingerDown, 1, At(Control(buttons->brakeButton)));
    Frames(2);
    // The gas is cut completely as soon as the brake is touched, although the brake itself has
    // only begun to rise.
    EXPECT_EQ(car.gasInput, 0.0f);
    EXPECT_GT(car.brakeInput, 0.0f);
}

TEST_F(DrivingControlsTest, LowerCaseTrueIsNoAutoAcceleration)
{
    // The stored text is case sensitive: this spelling leaves the setting off, and the car stands
    // without gas.
    GameStore::Of(world()).SetString(keys::AutoAcceleration, "true");
    DRV_CarControllerV3& car = Player();
    car.canControl = true;
    Frames(2);
    EXPECT_EQ(car.gasInput, 0.0f);
}

TEST_F(DrivingControlsTest, StoredTiltSteersByTiltAndMovesTheBrakeUnderTheLeftThumb)
{
    GameStore::Of(world()).SetString(keys::MobileControlType, stored::Tilt);
    // The touch screen is asked for on purpose: the stored tilt has to win over it, and the mode
    // read back below is Gyro.
    DRV_CarControllerV3& car = Player(Mode::TouchScreen);
    car.canControl = true;
    Frames(2);
    EXPECT_EQ(DRV_Settings::Of(world()).mobileController, Mode::Gyro);
    EXPECT_FALSE(buttons->leftButton->object().activeInHierarchy());
    // The left button is hidden but still has a place on the screen, so the brake can be compared
    // with it, to within half a pixel.
    EXPECT_NEAR(glm::distance(At(Control(buttons->brakeButton)), At(Control(buttons->leftButton))), 0.0f, 0.5f);
    // No accelerometer here: the keyboard's left and right stand in for the tilt.
    Key(eng::Key::RightArrow, true);
    Frames(20);
    EXPECT_NEAR(car.steerInput, 1.0f, 1e-4f);
}

// ---------------------------------------------------------------- the wheel's own rules

TEST_F(DrivingControlsTest, TheWheelHoldsInsideTheDeadZoneAndSwingsBackTwentyDegreesAFrame)
{
    DRV_CarControllerV3& car = Player(Mode::SteeringWheel);
    car.canControl = true;
    Frames(2);
    DRV_UISteeringWheelController& wheel = *buttons->steeringWheel.Get();
    const vec2 centre = At(*wheel.steeringWheelTexture.Get());
    // The press itself is only 3 px from the centre, so the whole first gesture stays inside the
    // dead zone.
    Finger(Type::FingerDown, 2, centre + vec2(0.0f, 3.0f));
    Frames(1);
    Finger(Type::FingerMove, 2, centre + vec2(3.0f, 0.0f));   // inside the 5-pixel dead zone
    Frames(1);
    EXPECT_EQ(wheel.steeringWheelAngle, 0.0f);
    // Back to the top, now well outside the dead zone. This must not count as a quarter turn to
    // the left: the moves that follow add 90 and 45 degrees, and the wheel has to read 135.
    Finger(Type::FingerMove, 2, centre + vec2(0.0f, 150.0f));
    Frames(1);
    Finger(Type::FingerMove, 2, centre + vec2(150.0f, 0.0f));
    Frames(1);
    Finger(Type::FingerMove, 2, centre + vec2(100.0f, -100.0f));
    Frames(1);
    EXPECT_NEAR(wheel.steeringWheelAngle, 135.0f, 0.01f);
    // 135 of the wheel's 270 degrees is half lock.
    EXPECT_NEAR(wheel.input, 0.5f, 1e-6f);
    // Lifted at the last position, so the release adds no turn of its own.
    Finger(Type::FingerUp, 2, centre + vec2(100.0f, -100.0f));
    Frames(1);
    // The first frame after the release already takes off 20 degrees: 135 to 115. Five more lead
    // to 15.
    EXPECT_NEAR(wheel.steeringWheelAngle, 115.0f, 0.01f);
    Frames(5);
    EXPECT_NEAR(wheel.steeringWheelAngle, 15.0f, 0.01f);
    // Only 15 degrees are left, less than a full step, so the wheel must stop at 0 and not swing
    // through to -5.
    Frames(1);
    EXPECT_EQ(wheel.steeringWheelAngle, 0.0f);
    EXPECT_EQ(wheel.input, 0.0f);
}

TEST_F(DrivingControlsTest, TheNitroButtonsShowThePlayersOwnGauge)
{
    DRV_CarControllerV3& car = Player();
    car.useNOS = true;
    car.nosimage = 0.4f;
    car.canControl = true;
    Frames(2);
    ASSERT_TRUE(buttons->NOSButton->object().activeInHierarchy());
    // The fill image is found by its place as the second child of the button, so reordering the
    // children breaks this lookup.
    const auto* fill = buttons->NOSButton->object().child(1)->GetComponent<eng::UiImage>();
    ASSERT_NE(fill, nullptr);
    // Compared with the gauge as it is now, not with 0.4, because the value may change while the
    // frames run.
    EXPECT_NEAR(fill->fillAmount(), car.nosimage, 0.01f);
}

TEST_F(DrivingControlsTest, TheRegistryComesWithTheControlsAndAHeadlessWorldGetsNoWidgets)
{
    EXPECT_NE(DRV_SceneManager::Existing(world()), nullptr);
    // This second world gets none of the input, UI and store subsystems that the fixture adds to
    // its own. The registry must still appear there, but no buttons.
    VehicleProvingGround headless{resources};
    AddDrivingControls(headless.world());
    EXPECT_NE(DRV_SceneManager::Existing(headless.world()), nullptr);
    EXPECT_EQ(headless.world().FindObjectOfType<DRV_MobileButtons>(true), nullptr);
    EXPECT_EQ(headless.world().Find("DRV_MobileButtons"), nullptr);
}

// ---------------------------------------------------------------- the kit and the dashboard

TEST_F(DrivingControlsTest, TheGearSelectorEngagesNeutralInTheMiddleAndShiftsAtTheEnds)
{
    DRV_CarControllerV3& car = Player();
    car.canControl = true;
    eng::Object& selector = *buttons->gearButton.Get();
    // The test switches the selector on itself and gives it two frames before moving the bar.
    selector.SetActive(true);
    Frames(2);
    auto* bar = selector.GetComponentInChildren<eng::Scrollbar>();
    ASSERT_NE(bar, nullptr);
    // Neutral is checked with no frame in between, so the car has to be changed during the
    // SetValue call itself.
    bar->SetValue(0.5f);
    EXPECT_TRUE(car.NGear);
    EXPECT_TRUE(car.semiAutomaticGear);
    EXPECT_EQ(car.currentGear, 0);
    bar->SetValue(1.0f);
    EXPECT_FALSE(car.NGear);
    // Leaving neutral shows at once, but the shift into reverse takes time, hence half a second
    // before the direction is read.
    ground.Run(0.5f);
    EXPECT_EQ(car.direction, -1);
    bar->SetValue(0.0f);
    ground.Run(0.5f);
    EXPECT_EQ(car.direction, 1);
    // After both shifts the selector must not be left holding a pending direction.
    EXPECT_EQ(selector.GetComponent<DRV_UIDashboardButton>()->gearDirection, 0);
}

TEST_F(DrivingControlsTest, TheKitFollowsTheDeviceThePlayerLastUsed)
{
    ASSERT_NE(InputManager::instance, nullptr);
    InputManager& kit = *InputManager::instance;
    Pad(Type::PadAdded);
    Frames(1);
    // Plugging a pad in does not count as using it, so the keyboard stays the current device.
    EXPECT_EQ(kit.inputDevice, InputManager::InputDevice::Keyboard);
    Pad(Type::PadAxisMotion, static_cast<int>(eng::PadAxis::RightY), 0.8f);
    Frames(1);
    EXPECT_EQ(kit.inputDevice, InputManager::InputDevice::XboxController);
    Key(eng::Key::W, true);   // the stick is still pushed: it stays on the controller
    Frames(1);
    EXPECT_EQ(kit.inputDevice, InputManager::InputDevice::XboxController);
    // The stick is centred and W released before S goes down, so the keyboard is the only device
    // still in use in this frame.
    Pad(Type::PadAxisMotion, static_cast<int>(eng::PadAxis::RightY), 0.0f);
    Key(eng::Key::W, false);
    Key(eng::Key::S, true);
    Frames(1);
    EXPECT_EQ(kit.inputDevice, InputManager::InputDevice::Keyboard);
}

} // namespace
