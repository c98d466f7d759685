/*
 * Feeds device events into the input subsystem and checks what a game reads after the next world
 * step. Events arrive either as engine events through Push or as raw SDL events through
 * HandleEvent, and they become visible when Step runs. Held state lasts across steps, while
 * presses, releases and movement belong to a single step, so the order of pushing, stepping and
 * reading matters throughout.
 */
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using eng::InputEvent;
using eng::PadButton;
using Type = eng::InputEvent::Type;

// Gives each test a fresh world with an input subsystem. The world is declared first because the
// reference to its subsystem is initialised from it.
class DevicesTest : public ::testing::Test {
protected:
    // Queues one event for the pad with the given id. The button matters for presses and is left
    // at its default when a pad is added or removed.
    void Pad(Type type, int id, PadButton button = PadButton::A)
    {
        InputEvent e;
        e.type = type;
        e.pad = id;
        e.index = static_cast<int>(button);
        input.Push(e);
    }

    eng::World world{3};
    eng::Input& input = world.AddSubsystem<eng::Input>(world);
};

TEST_F(DevicesTest, APadUnpluggedMidPressReleasesItsButtons)
{
    Pad(Type::PadAdded, 11);
    Pad(Type::PadButtonDown, 11, PadButton::A);
    Pad(Type::PadButtonDown, 11, PadButton::RightShoulder);
    world.Step(1);
    ASSERT_EQ(input.padCount(), 1);
    EXPECT_TRUE(input.GetButton("Xbox_A"));
    EXPECT_TRUE(input.GetButton("RB"));
    // One press can be read in two ways: under its mapped button names and as a joystick key.
    EXPECT_TRUE(input.GetKey(eng::Key::JoystickButton0));

    Pad(Type::PadRemoved, 11);
    world.Step(1);
    EXPECT_EQ(input.padCount(), 0);
    EXPECT_FALSE(input.GetButton("Xbox_A"));
    // Losing the pad counts as letting go, so code waiting for a release still sees one in this
    // step even though no button-up event came.
    EXPECT_TRUE(input.GetButtonUp("Xbox_A"));
    EXPECT_FALSE(input.GetButton("RB"));
    EXPECT_TRUE(input.GetKeyUp(eng::Key::JoystickButton0));

    // Plugged in again it starts with nothing held, and pads keep their plug-in order.
    Pad(Type::PadAdded, 12);
    Pad(Type::PadAdded, 11);
    world.Step(1);
    ASSERT_EQ(input.padCount(), 2);
    // Pads are indexed by the order of plugging in and not by id, so 12 comes before 11.
    EXPECT_EQ(input.GetPad(0)->id, 12);
    EXPECT_EQ(input.GetPad(1)->id, 11);
    EXPECT_FALSE(input.GetPad(1)->held[0]);
}

TEST_F(DevicesTest, RumbleRequestsReachConnectedPadsOnly)
{
    Pad(Type::PadAdded, 5);
    world.Step(1);
    input.Rumble(5, 0.4f, 1.7f, 0.25f);
    ASSERT_EQ(input.rumbleRequests().size(), 1u);
    EXPECT_EQ(input.rumbleRequests()[0].pad, 5);
    EXPECT_FLOAT_EQ(input.rumbleRequests()[0].low, 0.4f);
    EXPECT_FLOAT_EQ(input.rumbleRequests()[0].high, 1.0f);   // clamped
    EXPECT_FLOAT_EQ(input.rumbleRequests()[0].seconds, 0.25f);

    // The capture must exist before the call whose message it is to catch. A request for an
    // unknown pad is logged and not queued, so the count stays at 1.
    eng::log::Capture capture;
    input.Rumble(99, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(input.rumbleRequests().size(), 1u);
    EXPECT_TRUE(capture.Contains("gamepad 99"));
}

TEST_F(DevicesTest, SdlFingersBecomePixelsFromTheBottomLeft)
{
    // SDL gives finger positions as fractions measured from the top left. On an 800 by 600 screen,
    // (0.25, 0.25) becomes x = 0.25 * 800 = 200 and y = (1 - 0.25) * 600 = 450, and a finger at
    // the very bottom gets y = 0.
    input.SetScreenSize(800, 600);
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 123456789;
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.25f;   // a quarter down from the top
    input.HandleEvent(e);
    SDL_Event second = e;
    second.tfinger.fingerId = 42;
    second.tfinger.x = 1.0f;
    second.tfinger.y = 1.0f;
    input.HandleEvent(second);
    world.Step(1);
    ASSERT_EQ(input.touchCount(), 2);
    // Whatever ids SDL uses, touches are numbered from 1 in order of arrival: 123456789 becomes 1
    // and 42 becomes 2.
    EXPECT_EQ(input.GetTouch(0).id, 1);
    EXPECT_FLOAT_EQ(input.GetTouch(0).position.x, 200.0f);
    EXPECT_FLOAT_EQ(input.GetTouch(0).position.y, 450.0f);
    EXPECT_EQ(input.GetTouch(0).phase, eng::Input::Touch::Phase::Began);
    EXPECT_EQ(input.GetTouch(1).id, 2);
    EXPECT_FLOAT_EQ(input.GetTouch(1).position.y, 0.0f);

    // Moving from 0.25 to 0.5 of the width gives a delta of 200 pixels. The other finger sent
    // nothing this step and so reads as stationary.
    e.type = SDL_FINGERMOTION;
    e.tfinger.x = 0.5f;
    input.HandleEvent(e);
    world.Step(1);
    EXPECT_EQ(input.GetTouch(0).phase, eng::Input::Touch::Phase::Moved);
    EXPECT_FLOAT_EQ(input.GetTouch(0).delta.x, 200.0f);
    EXPECT_EQ(input.GetTouch(1).phase, eng::Input::Touch::Phase::Stationary);

    e.type = SDL_FINGERUP;
    input.HandleEvent(e);
    world.Step(1);
    EXPECT_EQ(input.GetTouch(0).phase, eng::Input::Touch::Phase::Ended);
    // A lifted finger can be read as Ended for one step and is then dropped. The remaining touch
    // moves to index 0 but keeps its id of 2.
    world.Step(1);
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).id, 2);
}

TEST_F(DevicesTest, TheBackKeyIsEscapeAndKeyRepeatsAreNotPresses)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_AC_BACK;
    input.HandleEvent(e);
    world.Step(1);
    EXPECT_TRUE(input.GetKeyDown(eng::Key::Escape));
    EXPECT_TRUE(input.anyKeyDown());
    EXPECT_TRUE(input.GetButton("Cancel"));

    // No key-up was sent in between, so the key is still held. An event flagged as a repeat keeps
    // it held without counting as a new press.
    e.key.repeat = 1;
    input.HandleEvent(e);
    world.Step(1);
    EXPECT_FALSE(input.GetKeyDown(eng::Key::Escape));
    EXPECT_TRUE(input.GetKey(eng::Key::Escape));
}

TEST_F(DevicesTest, TheMouseIsInPixelsWithYUpAndTheAccelerometerInG)
{
    input.SetScreenSize(1000, 500);
    SDL_Event e{};
    // Both motions fall into one step. The position comes from the last, (130, 500 - 80 = 420).
    // The delta runs from the first, 30 right and 100 - 80 = 20 up, so the first motion sets the
    // starting point and adds no jump. "Mouse X" reads a tenth of the pixel delta, and the
    // viewport x is 130 / 1000.
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 100;
    e.motion.y = 100;
    input.HandleEvent(e);
    e.motion.x = 130;
    e.motion.y = 80;
    input.HandleEvent(e);
    InputEvent tilt;
    tilt.type = Type::Acceleration;
    tilt.vector = {0.5f, 0.0f, -0.8f};
    input.Push(tilt);
    world.Step(1);
    EXPECT_FLOAT_EQ(input.mousePosition().x, 130.0f);
    EXPECT_FLOAT_EQ(input.mousePosition().y, 420.0f);
    EXPECT_FLOAT_EQ(input.mouseDelta().y, 20.0f);   // moved up the screen
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(input.acceleration().x, 0.5f);
    EXPECT_FLOAT_EQ(input.pointerViewportX(), 0.13f);
}

} // namespace
