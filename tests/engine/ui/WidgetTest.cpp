/*
 * Exercises the UI widgets in a headless world: values set from code, typed text, a list that
 * opens over the canvas, and focus moved by keys and a gamepad. Each test places its widgets
 * through the fixture and registers listeners where it needs to count notifications. Input goes
 * into the queue first and is checked after a stepped frame, while setters called from code are
 * checked with no frame in between. Screen points come from At(), which works in the same
 * centre-based units that place the widgets.
 */
#include "UiFixture.h"

#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

namespace {

using ui_test::UiFixture;

// All listeners append to one shared list, so the single comparison further down checks the
// values, the order and the number of notifications together.
TEST_F(UiFixture, SettingValuesFromCodeFiresOnChangeAndTheSilentSetterDoesNot)
{
    auto& slider = Widget<eng::Slider>("Volume", {0, 300}, {400, 60});
    auto& toggle = Widget<eng::Toggle>("Tilt", {0, 200}, {400, 60});
    auto& dropdown = Widget<eng::Dropdown>("Quality", {0, 100}, {400, 60});
    auto& field = Widget<eng::InputField>("Name", {0, 0}, {400, 60});
    auto& gears = Widget<eng::Scrollbar>("Gears", {0, -100}, {60, 300});
    dropdown.options = {"Low", "Medium", "High"};
    // Three steps leave the values 0, 0.5 and 1, so 0.4 and 0.6 both land on 0.5 and the second
    // call changes nothing.
    gears.numberOfSteps = 3;
    std::vector<std::string> fired;
    slider.onValueChanged.AddListener([&](float v) { fired.push_back("slider " + std::to_string(v)); });
    toggle.onValueChanged.AddListener([&](bool v) { fired.push_back(v ? "toggle on" : "toggle off"); });
    dropdown.onValueChanged.AddListener([&](int v) { fired.push_back("dropdown " + std::to_string(v)); });
    field.onValueChanged.AddListener([&](const std::string& v) { fired.push_back("field " + v); });
    gears.onValueChanged.AddListener([&](float v) { fired.push_back("gears " + std::to_string(v)); });

    slider.SetValue(0.25f);
    slider.SetValue(0.25f);          // unchanged: nothing fires
    slider.SetValue(7.0f);           // kept in range
    slider.SetValueWithoutNotify(0.5f);
    toggle.SetIsOn(true);
    // The silent setter still stores false, which is why the next call finds the toggle already
    // off.
    toggle.SetIsOnWithoutNotify(false);
    toggle.SetIsOn(false);           // already off
    dropdown.SetValue(2);
    dropdown.SetValue(9);            // clamped to 2: no change
    dropdown.SetValueWithoutNotify(0);
    field.SetText("Ana");
    field.SetTextWithoutNotify("Bo");
    gears.SetValue(0.4f);            // snaps to the middle step
    gears.SetValue(0.6f);            // still the middle step
    // Fourteen setter calls leave six entries. The floats read 0.250000 and so on because
    // std::to_string prints six decimals, and the slider's 7 is heard as 1, the value kept rather
    // than the value asked for.
    EXPECT_EQ(fired, (std::vector<std::string>{"slider 0.250000", "slider 1.000000", "toggle on", "dropdown 2",
                                               "field Ana", "gears 0.500000"}));
    // The silent setters ran last on the slider, the dropdown and the field, so these values prove
    // that they store what they are given.
    EXPECT_FLOAT_EQ(slider.value(), 0.5f);
    EXPECT_FALSE(toggle.isOn());
    EXPECT_EQ(dropdown.value(), 0);
    EXPECT_EQ(field.text(), "Bo");
    EXPECT_FLOAT_EQ(gears.value(), 0.5f);
}

TEST_F(UiFixture, TypedTextLongerThanTheLimitIsCut)
{
    auto& field = Widget<eng::InputField>("PlayerName", {0, 0}, {500, 80});
    field.characterLimit = 6;
    std::string finished;
    field.onEndEdit.AddListener([&](const std::string& text) { finished = text; });
    Frame();
    // Press and release are queued together and handled in one frame; that tap is what starts the
    // editing.
    Down(1, At(0, 0));
    Up(1, At(0, 0));
    Frame();
    ASSERT_TRUE(field.isEditing());
    EXPECT_TRUE(input.textInputActive());

    eng::InputEvent typed;
    typed.type = eng::InputEvent::Type::Text;
    typed.text = "Zo\xc3\xab";   // three characters, four bytes
    input.Push(typed);
    typed.text = "Racer99";
    input.Push(typed);
    Frame();
    // The limit counts characters, not bytes: the first text uses three of the six places, so only
    // "Rac" of "Racer99" still fits.
    EXPECT_EQ(field.text(), "Zo\xc3\xab" "Rac");
    Key(eng::Key::Backspace);
    EXPECT_EQ(field.text(), "Zo\xc3\xab" "Ra");
    Key(eng::Key::Return);
    EXPECT_FALSE(field.isEditing());
    EXPECT_EQ(finished, "Zo\xc3\xab" "Ra");

    // The limit also holds for text set from code, with no editing going on; the space counts, so
    // "A much" is six characters.
    field.SetText("A much longer name than fits");
    EXPECT_EQ(field.text(), "A much");
    EXPECT_EQ(eng::InputField::Cut("\xc3\xab\xc3\xab\xc3\xab", 2), "\xc3\xab\xc3\xab");   // never inside a character
}

TEST_F(UiFixture, ADropdownOpensOverEverythingAndAClickChooses)
{
    auto& quality = Widget<eng::Dropdown>("Quality", {0, 200}, {400, 80});
    quality.options = {"Low", "Medium", "High"};
    auto& under = Widget<eng::Toggle>("Under", {0, 40}, {400, 80});   // where the list opens
    Frame();
    Down(1, At(0, 200));
    Up(1, At(0, 200));
    Frame();
    ASSERT_TRUE(quality.expanded());
    // Entries hang below the box, 80 units each after a small gap: "High" is the third.
    Down(1, At(0, 200 - 40 - 6 - 80 * 2 - 40));
    // The y comes to -46: 200 less 40 for half the box, 6 for the gap, 160 for two entries and 40
    // for half of the third.
    Up(1, At(0, 200 - 40 - 6 - 80 * 2 - 40));
    Frame();
    EXPECT_FALSE(quality.expanded());
    EXPECT_EQ(quality.value(), 2);
    EXPECT_FALSE(under.isOn());   // the list took the click, not the toggle beneath it

    // Open again and click away: it closes and nothing else is pressed.
    Down(1, At(0, 200));
    Up(1, At(0, 200));
    Frame();
    Down(1, At(700, -400));
    Up(1, At(700, -400));
    Frame();
    EXPECT_FALSE(quality.expanded());
    EXPECT_EQ(quality.value(), 2);
}

TEST_F(UiFixture, ArrowKeysAndTheGamepadMoveFocusAndSubmit)
{
    auto& left = Widget<eng::Button>("Left", {-300, 0}, {200, 100});
    auto& middle = Widget<eng::Button>("Middle", {0, 0}, {200, 100});
    // Raised by 20 units, so moving right from Middle has to work without exact alignment.
    auto& right = Widget<eng::Button>("Right", {300, 20}, {200, 100});
    auto& volume = Widget<eng::Slider>("Volume", {0, -250}, {400, 60});
    int middleClicks = 0;
    middle.onClick.AddListener([&] { ++middleClicks; });
    Frame();
    EXPECT_FALSE(ui.focusVisible());

    ui.Select(&left);
    Key(eng::Key::RightArrow);
    EXPECT_EQ(ui.selected(), &middle);
    EXPECT_TRUE(middle.isFocused());
    EXPECT_FALSE(left.isFocused());
    EXPECT_TRUE(ui.focusVisible());
    Key(eng::Key::Return);
    EXPECT_EQ(middleClicks, 1);
    Key(eng::Key::RightArrow);
    EXPECT_EQ(ui.selected(), &right);
    Key(eng::Key::RightArrow);   // nothing further right: focus stays
    EXPECT_EQ(ui.selected(), &right);

    // The gamepad's d-pad does the same; a focused slider takes left and right for its value.
    eng::InputEvent pad;
    pad.type = eng::InputEvent::Type::PadAdded;
    pad.pad = 1;
    input.Push(pad);
    // Steps a frame after the press and another after the release, so two calls in a row count as
    // two presses. For pad events the index carries the button, where touches use it for the
    // finger.
    auto press = [&](eng::PadButton b) {
        eng::InputEvent e;
        e.type = eng::InputEvent::Type::PadButtonDown;
        e.pad = 1;
        e.index = static_cast<int>(b);
        input.Push(e);
        Frame();
        e.type = eng::InputEvent::Type::PadButtonUp;
        input.Push(e);
        Frame();
    };
    press(eng::PadButton::DPadDown);
    EXPECT_EQ(ui.selected(), &volume);
    press(eng::PadButton::DPadRight);
    EXPECT_EQ(ui.selected(), &volume);
    EXPECT_NEAR(volume.value(), 0.1f, 1e-5f);
    // Focus came to the slider from Right, but going up picks Middle, which lies straight above
    // it.
    press(eng::PadButton::DPadUp);
    EXPECT_EQ(ui.selected(), &middle);
    press(eng::PadButton::A);
    EXPECT_EQ(middleClicks, 2);

    // Disabled widgets are passed over.
    middle.interactable = false;
    ui.Select(&left);
    Key(eng::Key::RightArrow);
    // The message tests for null first, because it is built exactly when the selection is not the
    // expected one.
    EXPECT_EQ(ui.selected(), &right) << (ui.selected() ? ui.selected()->object().name() : "nothing");
    // A touch hides the focus ring again.
    Down(1, At(-900, 500));
    // This corner is clear of every widget, so the touch itself hides the ring, not a press on
    // something.
    Up(1, At(-900, 500));
    Frame();
    EXPECT_FALSE(ui.focusVisible());
}

} // namespace
