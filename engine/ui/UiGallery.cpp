/*
 * Builds a demo screen that shows the UI widgets side by side in fixed states. BuildUiGallery
 * makes a canvas with a backdrop and a centred 1920 by 1080 frame, then fills four panel columns
 * through Buttons, Controls, Fields and Displays. Those use small helpers that create a child
 * object, place it by its top-left corner and add the widget. Positions are therefore relative to
 * the direct parent, with y counted downwards. Focus is given last, once the widgets exist.
 */
#include "engine/ui/UiGallery.h"

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiStyle.h"

#include <string>

namespace eng {

namespace {

using namespace ui_style;
using State = Selectable::State;

// Places `o` with its top-left corner at `topLeft` of the parent's top-left (canvas units).
RectTransform& TopLeft(Object& o, glm::vec2 topLeft, glm::vec2 size)
{
    // Anchors and pivot all sit at the parent's top-left, because y runs upwards in rect space.
    // That is also why y is negated: a button at {28, 80} gets the anchored position {28, -80}.
    auto& rect = o.AddComponent<RectTransform>();
    rect.anchorMin = rect.anchorMax = rect.pivot = {0.0f, 1.0f};
    rect.anchoredPosition = {topLeft.x, -topLeft.y};
    rect.sizeDelta = size;
    return rect;
}

// `at` and `size` describe the box, and `align` places the text inside it. The returned reference
// lets callers add an effect afterwards.
Text& Label(World& world, Object& parent, const std::string& text, glm::vec2 at, glm::vec2 size, float fontSize,
            FontFace font = FontFace::Sans, TextAlign align = TextAlign::MiddleLeft, glm::vec4 colour = kText)
{
    Object& o = world.CreateObject("Label", &parent);
    TopLeft(o, at, size);
    auto& t = o.AddComponent<Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.font = font;
    t.alignment = align;
    t.color = colour;
    return t;
}

Object& Panel(World& world, Object& parent, const std::string& title, glm::vec2 at, glm::vec2 size)
{
    Object& o = world.CreateObject(title, &parent);
    TopLeft(o, at, size);
    auto& back = o.AddComponent<UiImage>();
    back.color = kPanel;
    back.cornerRadius = 24.0f;
    // The background takes no pointers, so an empty part of a panel does not count as a widget
    // under the pointer.
    back.raycastTarget = false;
    // 56 is a margin of 28 on both sides. A 430 wide panel leaves 374, the width of the widgets in
    // Controls and Fields.
    Label(world, o, title, {28, 18}, {size.x - 56, 44}, 30, FontFace::SansBold, TextAlign::MiddleLeft, kTextDim);
    return o;
}

// The object is named after its caption, and BuildUiGallery later finds the GARAGE button by that
// name. When `icon` is given it is drawn in place of the caption.
Button& MakeButton(World& world, Object& parent, const std::string& caption, glm::vec2 at, glm::vec2 size,
                   glm::vec4 colour, State state, bool focused = false, const char* icon = nullptr)
{
    Object& o = world.CreateObject(caption.empty() ? "IconButton" : caption, &parent);
    TopLeft(o, at, size);
    auto& image = o.AddComponent<UiImage>();
    image.color = colour;
    // A button 76 high would get a radius of 38 and is capped at 18; only buttons lower than 36
    // get fully round ends.
    image.cornerRadius = std::min(size.y * 0.5f, 18.0f);
    auto& button = o.AddComponent<Button>();
    button.PreviewState(state);
    // The flag goes with the preview, so the button's real setting agrees with the look it shows.
    if (state == State::Disabled) button.interactable = false;
    if (focused) world.GetSubsystem<Ui>()->Select(&button, true);
    if (icon) {
        Label(world, o, icon, {0, 0}, size, size.y * 0.6f, FontFace::Icons, TextAlign::MiddleCenter);
    } else {
        // A height of 76 gives a font size of about 31.9; the cap of 34 applies from a height of
        // about 81.
        auto& t = Label(world, o, caption, {0, 0}, size, std::min(size.y * 0.42f, 34.0f), FontFace::SansBold, TextAlign::MiddleCenter);
        if (state == State::Disabled) t.color = kTextDim;
    }
    return button;
}

// Creates a named child, places its rect and then adds the component T, which callers configure
// through the returned reference.
template <typename T>
T& Widget(World& world, Object& parent, const char* name, glm::vec2 at, glm::vec2 size)
{
    Object& o = world.CreateObject(name, &parent);
    TopLeft(o, at, size);
    return o.AddComponent<T>();
}

void Buttons(World& world, Object& canvas)
{
    Object& panel = Panel(world, canvas, "BUTTONS", {60, 150}, {430, 870});
    const char* names[] = {"Normal", "Hovered", "Pressed", "Disabled"};
    const State states[] = {State::Normal, State::Highlighted, State::Pressed, State::Disabled};
    for (int i = 0; i < 4; ++i) {
        // Rows are 96 apart: 80, 176, 272 and 368. The GARAGE and BUY rows below carry on the same
        // step at 464 and 560.
        const float y = 80.0f + static_cast<float>(i) * 96.0f;
        MakeButton(world, panel, "RACE", {28, y}, {230, 76}, kAccent, states[i]);
        Label(world, panel, names[i], {276, y}, {140, 76}, 26, FontFace::Sans, TextAlign::MiddleLeft, kTextDim);
    }
    // Created in the normal state; the focus its label speaks of is given at the end of
    // BuildUiGallery.
    MakeButton(world, panel, "GARAGE", {28, 464}, {230, 76}, kPanelRaised, State::Normal);
    Label(world, panel, "Focused", {276, 464}, {140, 76}, 26, FontFace::Sans, TextAlign::MiddleLeft, kTextDim);
    MakeButton(world, panel, "BUY", {28, 560}, {230, 76}, kPositive, State::Normal);
    Label(world, panel, "Positive", {276, 560}, {140, 76}, 26, FontFace::Sans, TextAlign::MiddleLeft, kTextDim);
    const char* iconSet[] = {icons::Pause, icons::Settings, icons::Back, icons::Restart, icons::Cart, icons::Camera};
    for (int i = 0; i < 6; ++i) {
        // Three icons per row: index 4 is column 1 of row 1, so x = 28 + 96 = 124 and y = 666 + 96
        // = 762.
        const float x = 28.0f + static_cast<float>(i % 3) * 96.0f, y = 666.0f + static_cast<float>(i / 3) * 96.0f;
        MakeButton(world, panel, "", {x, y}, {76, 76}, kPanelRaised, i == 1 ? State::Pressed : State::Normal, false, iconSet[i]);
    }
}

void Controls(World& world, Object& canvas)
{
    Object& panel = Panel(world, canvas, "TOGGLES & SLIDERS", {520, 150}, {430, 870});
    auto& off = Widget<Toggle>(world, panel, "Toggle", {28, 80}, {374, 64});
    off.label = "Auto accelerate";
    auto& on = Widget<Toggle>(world, panel, "Toggle", {28, 160}, {374, 64});
    on.label = "Tilt steering";
    on.SetIsOnWithoutNotify(true);
    auto& disabled = Widget<Toggle>(world, panel, "Toggle", {28, 240}, {374, 64});
    disabled.label = "Vibration";
    disabled.SetIsOnWithoutNotify(true);
    disabled.interactable = false;

    const float values[] = {0.0f, 0.35f, 1.0f, 0.6f};
    // These captions are fixed text and do not follow the sliders, so change them together with
    // `values`.
    const char* captions[] = {"Music  0%", "Effects  35%", "Engine  100%", "Disabled"};
    for (int i = 0; i < 4; ++i) {
        // Each block is 92 high: a 30 high caption, the slider from 32 to 80, then a gap of 12.
        const float y = 340.0f + static_cast<float>(i) * 92.0f;
        Label(world, panel, captions[i], {28, y}, {374, 30}, 24, FontFace::Sans, TextAlign::MiddleLeft, kTextDim);
        auto& slider = Widget<Slider>(world, panel, "Slider", {28, y + 32}, {374, 48});
        slider.SetValueWithoutNotify(values[i]);
        if (i == 3) slider.interactable = false;
        if (i == 1) slider.PreviewState(State::Pressed);
    }
    Label(world, panel, "Scroll bars", {28, 712}, {374, 30}, 24, FontFace::Sans, TextAlign::MiddleLeft, kTextDim);
    auto& horizontal = Widget<Scrollbar>(world, panel, "Scrollbar", {28, 770}, {270, 28});
    horizontal.direction = SliderDirection::LeftToRight;
    horizontal.SetSize(0.3f);
    horizontal.SetValueWithoutNotify(0.4f);
    auto& gears = Widget<Scrollbar>(world, panel, "GearSelector", {346, 712}, {48, 140});
    gears.numberOfSteps = 3;
    // About a third of the track, one share for each of the three steps.
    gears.SetSize(0.33f);
    gears.SetValueWithoutNotify(0.5f);
    gears.PreviewState(State::Pressed);
}

void Fields(World& world, Object& canvas)
{
    Object& panel = Panel(world, canvas, "CHOICES & TEXT ENTRY", {980, 150}, {430, 870});
    auto& quality = Widget<Dropdown>(world, panel, "Quality", {28, 80}, {374, 72});
    quality.options = {"Low", "Medium", "High", "Ultra"};
    // Options are filled in before the value is set, so the chosen index refers to an entry that
    // is already there.
    quality.SetValueWithoutNotify(2);
    auto& open = Widget<Dropdown>(world, panel, "Laps", {28, 176}, {374, 72});
    open.options = {"1 lap", "3 laps", "5 laps"};
    open.SetValueWithoutNotify(1);
    // The Laps box ends at 176 + 72 = 248, so starting here at 500 leaves 252 units below it for
    // its open list.
    auto& disabled = Widget<Dropdown>(world, panel, "Disabled", {28, 500}, {374, 72});
    disabled.options = {"Locked"};
    disabled.interactable = false;

    auto& empty = Widget<InputField>(world, panel, "Name", {28, 596}, {374, 72});
    empty.placeholder = "Player name";
    auto& filled = Widget<InputField>(world, panel, "Name", {28, 684}, {374, 72});
    filled.SetTextWithoutNotify("Ana");
    filled.characterLimit = 12;
    auto& editing = Widget<InputField>(world, panel, "Name", {28, 772}, {374, 72});
    editing.SetTextWithoutNotify("Racer 7");
    editing.BeginEdit();
    open.Show();   // last, so it opens over the fields below it
}

void Displays(World& world, Object& canvas)
{
    Object& panel = Panel(world, canvas, "TEXT & IMAGES", {1440, 150}, {420, 870});
    // This box reaches x = 128 and the "/8" box starts at 104. They overlap on purpose, as a
    // single digit does not fill its box.
    auto& place = Label(world, panel, "3", {28, 70}, {100, 130}, 130, FontFace::Display, TextAlign::MiddleLeft);
    place.effect = TextEffect::Shadow;
    Label(world, panel, "/8", {104, 100}, {120, 100}, 56, FontFace::Display, TextAlign::MiddleLeft, kTextDim);
    auto& lap = Label(world, panel, "LAP 2/3", {200, 80}, {200, 56}, 44, FontFace::Display, TextAlign::MiddleRight);
    lap.effect = TextEffect::Outline;
    lap.effectColor = {0, 0, 0, 0.8f};
    Label(world, panel, "01:12:48", {200, 136}, {200, 40}, 30, FontFace::Sans, TextAlign::MiddleRight, kTextDim);
    Label(world, panel, "GO!", {28, 196}, {160, 100}, 72, FontFace::Display, TextAlign::MiddleLeft, kPositive).effect = TextEffect::Shadow;
    // Right-aligned to end at x = 330, just before the unit at 334, so the number stays next to
    // "km/h" however many digits it has.
    Label(world, panel, "187", {190, 196}, {140, 100}, 96, FontFace::Display, TextAlign::MiddleRight);
    Label(world, panel, "km/h", {334, 226}, {80, 60}, 26, FontFace::SansBold, TextAlign::MiddleLeft, kTextDim);

    Label(world, panel, "Nitro", {28, 310}, {200, 30}, 24, FontFace::Sans, TextAlign::MiddleLeft, kTextDim);
    auto& track = Widget<UiImage>(world, panel, "NitroTrack", {28, 346}, {364, 28});
    track.color = kTrack;
    track.cornerRadius = 14.0f;
    // Shares its box with the track, which is created first so that the bar lies over it. At 0.65
    // the fill covers about 237 of 364 units.
    auto& nitro = Widget<UiImage>(world, panel, "NitroBar", {28, 346}, {364, 28});
    nitro.color = kAccent;
    nitro.cornerRadius = 14.0f;
    nitro.filled = true;
    nitro.SetFillAmount(0.65f);

    auto& vertical = Widget<UiImage>(world, panel, "Vertical", {28, 400}, {60, 150});
    vertical.color = kTrack;
    auto& verticalFill = Widget<UiImage>(world, panel, "VerticalFill", {28, 400}, {60, 150});
    verticalFill.color = kPositive;
    verticalFill.filled = true;
    verticalFill.fillMethod = FillMethod::Vertical;
    verticalFill.SetFillAmount(0.4f);
    auto& dial = Widget<UiImage>(world, panel, "Dial", {112, 400}, {150, 150});
    dial.color = kTrack;
    // Half of the 150 side, which turns the square into a circle. The radial fill uses the same
    // radius so the two outlines match, and 0.7 of a turn is 252 degrees.
    dial.cornerRadius = 75.0f;
    auto& radial = Widget<UiImage>(world, panel, "Radial", {112, 400}, {150, 150});
    radial.color = kAccent;
    radial.filled = true;
    radial.fillMethod = FillMethod::Radial;
    radial.cornerRadius = 75.0f;
    radial.SetFillAmount(0.7f);
    Label(world, panel, "70%", {112, 400}, {150, 150}, 40, FontFace::Display, TextAlign::MiddleCenter);
    Object& group = world.CreateObject("Faded", &panel);
    TopLeft(group, {286, 400}, {110, 150});
    // The alpha sits on the parent object, so the button and label below fade with it while
    // keeping their own colours.
    group.AddComponent<CanvasGroup>().alpha = 0.35f;
    MakeButton(world, group, "", {0, 0}, {110, 110}, kAccent, State::Normal, false, icons::Lock);
    Label(world, group, "35%", {0, 112}, {110, 36}, 24, FontFace::Sans, TextAlign::MiddleCenter);

    // A scroll view of standings, the player's row in green.
    Object& viewObject = world.CreateObject("Standings", &panel);
    TopLeft(viewObject, {28, 580}, {330, 262});
    auto& view = viewObject.AddComponent<ScrollView>();
    view.color = glm::vec4(1, 1, 1, 0.06f);
    view.cornerRadius = 12.0f;
    Object& content = world.CreateObject("Content", &viewObject);
    // Eight rows of 52 make 416 units in a view 262 high, so 154 units are left to scroll and
    // about five rows show at once.
    auto& contentRect = TopLeft(content, {0, 0}, {330, 8 * 52.0f});
    view.content = &contentRect;
    const char* names[] = {"Mika", "Ana", "You", "Jon", "Liv", "Sam", "Kai", "Noor"};
    for (int i = 0; i < 8; ++i) {
        const glm::vec4 colour = i == 2 ? kPositive : kText;
        // Row tops follow from the index: i = 2 is rank 3 at y = 104, the highlighted "You" row.
        Label(world, content, std::to_string(i + 1), {16, i * 52.0f}, {40, 52}, 28, FontFace::Display, TextAlign::MiddleLeft, colour);
        Label(world, content, names[i], {64, i * 52.0f}, {250, 52}, 28, i == 2 ? FontFace::SansBold : FontFace::Sans, TextAlign::MiddleLeft, colour);
    }
    // A child of the panel and not of the scroll view, so it stands beside the list: the view ends
    // at x = 358 and the bar starts at 370 with the same top and height.
    auto& bar = Widget<Scrollbar>(world, panel, "StandingsBar", {370, 580}, {22, 262});
    bar.direction = SliderDirection::BottomToTop;
    view.verticalScrollbar = &bar;
    // Set after the content and the scroll bar are attached, as the position is a share of the
    // scrollable range.
    view.SetNormalizedPosition({0.0f, 0.75f});
}

} // namespace

// Returns the root object, under which everything made here hangs. The world must already have its
// Ui subsystem, which is asked for the focus change.
Object& BuildUiGallery(World& world)
{
    Object& canvasObject = world.CreateObject("UiGallery");
    canvasObject.AddComponent<RectTransform>();
    canvasObject.AddComponent<Canvas>();
    // The page behind the panels: a dark blue-grey wash standing in for the 3D view.
    Object& back = world.CreateObject("Backdrop", &canvasObject);
    back.AddComponent<RectTransform>().Stretch();
    auto& wash = back.AddComponent<UiImage>();
    wash.color = {0.20f, 0.27f, 0.36f, 1.0f};
    wash.raycastTarget = false;
    // The reference frame, centred: wider screens show more backdrop at the sides, taller ones
    // above and below.
    Object& frame = world.CreateObject("Frame", &canvasObject);
    // The columns are laid out for this width: they start at 60, 520, 980 and 1440 with gaps of
    // 30, and the last ends at 1860, which leaves 60 on the right as on the left.
    frame.AddComponent<RectTransform>().Place({0.5f, 0.5f}, {0, 0}, {1920, 1080});
    Label(world, frame, "Widget gallery", {60, 40}, {900, 80}, 64, FontFace::Display);
    Label(world, frame, "Every widget in every state", {960, 52}, {900, 60}, 30, FontFace::Sans, TextAlign::MiddleRight, kTextDim);

    Buttons(world, frame);
    Controls(world, frame);
    Fields(world, frame);
    Displays(world, frame);
    // The focused garage button wears the focus ring, as after a gamepad move.
    for (Button* button : canvasObject.GetComponentsInChildren<Button>()) {
        // Runs after Fields has begun a text edit and opened a list, so this is the last request
        // for focus. The name must match the caption passed in Buttons; with another caption no
        // button would be selected here.
        if (button->object().name() == "GARAGE") world.GetSubsystem<Ui>()->Select(button, true);
    }
    return canvasObject;
}

} // namespace eng
