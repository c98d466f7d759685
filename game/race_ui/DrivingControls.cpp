/*
 * Builds the on-screen driving controls in code. AddDrivingControls makes sure the vehicle
 * registry has its AI link and, where the world has a UI, calls BuildControls, which creates the
 * canvas and hangs the controls from one stretched area. Small helpers place, draw and label
 * objects; larger ones combine them into pedals, arrows, a wheel, a stick and levers. The finished
 * controls are handed to DRV_MobileButtons, DrivingControlsFit and MobileControlManager through
 * their fields, and several start hidden.
 */
#include "game/race_ui/DrivingControls.h"

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiStyle.h"
#include "game/ai/DRV_AIRegistryLink.h"
#include "game/race_ui/DRV_InputDevices.h"
#include "game/race_ui/DRV_MobileButtons.h"
#include "game/race_ui/DRV_UIController.h"
#include "game/race_ui/DRV_UIDashboardButton.h"
#include "game/race_ui/DRV_UIJoystick.h"
#include "game/race_ui/DRV_UISteeringWheelController.h"
#include "game/race_ui/DrivingControlsFit.h"
#include "game/race_ui/InputManager.h"
#include "game/race_ui/MobileControlManager.h"
#include "game/race_ui/UIButton.h"
#include "game/vehicle/DRV_SceneManager.h"

#include <string>

namespace {

using namespace eng::ui_style;
using glm::vec2;
using glm::vec4;

// Layout in canvas units of the 1920x1080 reference. The clusters hang from the bottom corners,
// so a wider phone moves them out with its corners, inside a margin that clears rounded corners.
constexpr float kSide = 110.0f;     // from the left and right edges
constexpr float kBottom = 56.0f;    // from the bottom edge
// Also part of the sums that stack one control beside or above another in BuildControls, so
// changing it moves whole clusters.
constexpr float kGap = 28.0f;       // between neighbouring controls
constexpr vec2 kLeft{0.0f, 0.0f};   // anchors
// Corner mirrors the horizontal offset for an anchor right of the middle, so offsets count inwards
// on both sides.
constexpr vec2 kRight{1.0f, 0.0f};

// The low alpha of these colours lets the road show through the controls.
constexpr vec4 kFace{0.05f, 0.06f, 0.08f, 0.50f};   // translucent control face
constexpr vec4 kRim{1.0f, 1.0f, 1.0f, 0.42f};
constexpr vec4 kGas{0.22f, 0.82f, 0.42f, 0.55f};
constexpr vec4 kBrake{0.92f, 0.16f, 0.18f, 0.55f};

// A control whose lower outer corner sits `offset` in from its screen corner; pivot in the middle
// so that the press shrinks it in place.
eng::RectTransform& Corner(eng::Object& o, vec2 anchor, vec2 offset, vec2 size)
{
    auto& rect = o.AddComponent<eng::RectTransform>();
    rect.anchorMin = rect.anchorMax = anchor;
    rect.pivot = {0.5f, 0.5f};
    // The offset is to the near edge and the pivot is in the middle, so half the size is added.
    // The gas pedal, 220x300 at offset (110, 56) on the right, gets the position (-220, 206). A
    // negative offset places a control outside its parent: the wheel's nitro, 170 wide at -198,
    // ends up at +113, which leaves a gap of 28 beside the wheel.
    const float x = offset.x + size.x * 0.5f;
    rect.anchoredPosition = {anchor.x > 0.5f ? -x : x, offset.y + size.y * 0.5f};
    rect.sizeDelta = size;
    return rect;
}

// Positions count from the middle of the parent, unlike those given to Corner. Children are
// created in call order, which Nitro depends on for its gauge.
eng::Object& Child(eng::World& world, eng::Object& parent, std::string_view name, vec2 position, vec2 size)
{
    eng::Object& o = world.CreateObject(name, &parent);
    o.AddComponent<eng::RectTransform>().Place({0.5f, 0.5f}, position, size);
    return o;
}

// Pointers are ignored unless the caller asks for them, so that rims, ridges and other decoration
// do not take the touch meant for the face beneath. The image is returned for settings few shapes
// need, such as an outline or a fill.
eng::UiImage& Shape(eng::Object& o, vec4 colour, float radius, bool catchesPointers = false)
{
    auto& image = o.AddComponent<eng::UiImage>();
    image.color = colour;
    image.cornerRadius = radius;
    image.raycastTarget = catchesPointers;
    return image;
}

// The text sits in a child object of its own, so a control can carry several labels besides its
// face. The soft shadow keeps the light text readable over a bright scene. Icons go through here
// too, as text in the Icons font, and callers use the returned label to recolour or turn it.
eng::Text& Label(eng::World& world, eng::Object& parent, std::string_view text, vec2 position, vec2 size, float fontSize,
                 eng::FontFace font = eng::FontFace::SansBold)
{
    eng::Object& o = Child(world, parent, "Label", position, size);
    auto& label = o.AddComponent<eng::Text>();
    label.text = std::string(text);
    label.font = font;
    label.fontSize = fontSize;
    label.color = kText;
    label.effect = eng::TextEffect::Shadow;
    label.effectColor = {0.0f, 0.0f, 0.0f, 0.45f};
    return label;
}

// Pass the same size and radius as the face, or the line will not follow its edge.
void Rim(eng::World& world, eng::Object& control, vec2 size, float radius, vec4 colour = kRim)
{
    eng::Object& rim = Child(world, control, "Rim", {0, 0}, size);
    Shape(rim, colour, radius).outlineWidth = 4.0f;
}

// Ridges across a pedal, as on a real one.
void Grip(eng::World& world, eng::Object& pedal, vec2 size, int ridges)
{
    for (int i = 0; i < ridges; ++i) {
        // Ridges are 26 apart and centred a little above the middle, which leaves the lower part
        // to the caption. On the gas pedal, 300 high, three ridges land at 10, 36 and 62, and the
        // caption at -90.
        const float y = (static_cast<float>(i) - 0.5f * static_cast<float>(ridges - 1)) * 26.0f + size.y * 0.12f;
        Shape(Child(world, pedal, "Ridge", {0, y}, {size.x * 0.52f, 7.0f}), {1, 1, 1, 0.30f}, 3.5f);
    }
}

// The common base of arrows, pedals, nitro and handbrake. The face is the part that catches
// pointers, and the object gets neither a Button nor a Slider, so the controller works from its
// own pointer events. Callers add their decoration as children, which therefore shrink with the
// control when it is pressed.
DRV_UIController& Control(eng::World& world, eng::Object& parent, std::string_view name, vec2 anchor, vec2 offset,
                          vec2 size, vec4 face, float radius)
{
    eng::Object& o = world.CreateObject(name, &parent);
    Corner(o, anchor, offset, size);
    Shape(o, face, radius, true);
    return o.AddComponent<DRV_UIController>();
}

DRV_UIController& Arrow(eng::World& world, eng::Object& parent, std::string_view name, const char* icon, vec2 offset)
{
    constexpr vec2 size{220, 220};
    // A corner radius of half the size makes the square face a circle.
    DRV_UIController& c = Control(world, parent, name, kLeft, offset, size, kFace, size.x * 0.5f);
    Rim(world, c.object(), size, size.x * 0.5f);
    Label(world, c.object(), icon, {0, 0}, size, 150, eng::FontFace::Icons);
    return c;
}

DRV_UIController& Pedal(eng::World& world, eng::Object& parent, std::string_view name, std::string_view caption,
                        vec2 offset, vec2 size, vec4 face)
{
    DRV_UIController& c = Control(world, parent, name, kRight, offset, size, face, 44.0f);
    // The radius repeats the one given to the face on the line above; change both together.
    Rim(world, c.object(), size, 44.0f);
    Grip(world, c.object(), size, 3);
    Label(world, c.object(), caption, {0, -size.y * 0.30f}, {size.x, 50}, 34);
    return c;
}

// The nitro button: its second child is the gauge's fill, which shows the player vehicle's nitro.
DRV_UIController& Nitro(eng::World& world, eng::Object& parent, std::string_view name, vec2 anchor, vec2 offset)
{
    constexpr vec2 size{170, 170};
    DRV_UIController& c = Control(world, parent, name, anchor, offset, size, kFace, 40.0f);
    eng::Object& o = c.object();
    // Track and fill share one place and size, so the track shows wherever the fill is short. The
    // track has to be created first and the fill second, because the fill is found by its position
    // among the children; anything new belongs after them.
    Shape(Child(world, o, "GaugeTrack", {0, -58}, {120, 16}), kTrack, 8.0f);
    auto& fill = Shape(Child(world, o, "GaugeFill", {0, -58}, {120, 16}), kAccent, 8.0f);
    fill.filled = true;
    fill.fillMethod = eng::FillMethod::Horizontal;
    Rim(world, o, size, 40.0f, {kAccent.r, kAccent.g, kAccent.b, 0.75f});
    // Two chevrons pointing up: the boost.
    for (const float y : {44.0f, 14.0f}) {
        eng::Text& chevron = Label(world, o, eng::icons::ChevronRight, {0, y}, {90, 90}, 88, eng::FontFace::Icons);
        chevron.color = kAccent;
        // The icon points right, and a positive rotation turns it anticlockwise, so 90 degrees
        // makes it point up.
        chevron.object().GetComponent<eng::RectTransform>()->rotation = 90.0f;
    }
    Label(world, o, "NITRO", {0, -30}, {size.x, 36}, 26);
    return c;
}

// The controller sits on a holder and the picture on a child. The controller hides the picture in
// other steering modes, and on the same object it would switch itself off with it and could not
// bring it back.
DRV_UISteeringWheelController& SteeringWheel(eng::World& world, eng::Object& parent)
{
    constexpr vec2 size{380, 380};
    eng::Object& holder = world.CreateObject("SteeringWheel", &parent);
    Corner(holder, kLeft, {kSide - 20.0f, kBottom - 10.0f}, size);
    auto& controller = holder.AddComponent<DRV_UISteeringWheelController>();
    eng::Object& wheel = Child(world, holder, "Wheel", {0, 0}, size);
    // This faint disc is the one part that catches pointers, so a touch between the spokes also
    // grabs the wheel. The rim, spokes, hub and mark are its children and turn with it.
    controller.steeringWheelTexture = &Shape(wheel, {0.0f, 0.0f, 0.0f, 0.18f}, size.x * 0.5f, true);
    Shape(Child(world, wheel, "Rim", {0, 0}, size), {0.08f, 0.09f, 0.11f, 0.72f}, size.x * 0.5f).outlineWidth = 46.0f;
    Shape(Child(world, wheel, "RimEdge", {0, 0}, size), kRim, size.x * 0.5f).outlineWidth = 4.0f;
    Shape(Child(world, wheel, "SpokeLeft", {-95, -10}, {150, 30}), {0.08f, 0.09f, 0.11f, 0.72f}, 12.0f);
    Shape(Child(world, wheel, "SpokeRight", {95, -10}, {150, 30}), {0.08f, 0.09f, 0.11f, 0.72f}, 12.0f);
    Shape(Child(world, wheel, "SpokeDown", {0, -100}, {34, 130}), {0.08f, 0.09f, 0.11f, 0.72f}, 12.0f);
    Shape(Child(world, wheel, "Hub", {0, -10}, {110, 110}), {0.12f, 0.13f, 0.16f, 0.85f}, 55.0f);
    // The mark is 46 high, as wide as the rim's outline, and centred at 190 - 23 = 167, so it
    // spans the rim from 144 to its outer edge at 190. It shows the player how far the wheel is
    // turned.
    Shape(Child(world, wheel, "TopMark", {0, size.y * 0.5f - 23.0f}, {20, 46}), kAccent, 6.0f);
    return controller;
}

DRV_UIJoystick& Joystick(eng::World& world, eng::Object& parent)
{
    constexpr vec2 size{320, 320};
    eng::Object& back = world.CreateObject("Joystick", &parent);
    auto& rect = Corner(back, kLeft, {kSide, kBottom + 10.0f}, size);
    Shape(back, kFace, size.x * 0.5f, true);
    Rim(world, back, size, size.x * 0.5f);
    for (const char* icon : {eng::icons::ChevronLeft, eng::icons::ChevronRight}) {
        // The icons are compared as pointers, which is enough because the loop takes both from
        // these same constants.
        const float x = icon == eng::icons::ChevronLeft ? -118.0f : 118.0f;
        Label(world, back, icon, {x, 0}, {70, 70}, 64, eng::FontFace::Icons).color = kTextDim;
    }
    eng::Object& handle = Child(world, back, "Handle", {0, 0}, {136, 136});
    Shape(handle, {1.0f, 1.0f, 1.0f, 0.78f}, 68.0f);
    // The stick goes on the background, the object that catches pointers, so the handle drawn over
    // it needs no input of its own. Its travel is half the background's width, here 160 units.
    auto& stick = back.AddComponent<DRV_UIJoystick>();
    stick.backgroundSprite = &rect;
    stick.handleSprite = handle.GetComponent<eng::RectTransform>();
    return stick;
}

// A lever that the finger pushes up, springing back when let go; the scene shows it only where
// the player prefers it to the gas pedal.
DRV_UIController& GradualGas(eng::World& world, eng::Object& parent, vec2 offset)
{
    constexpr vec2 size{120, 330};
    eng::Object& o = world.CreateObject("GradualGas", &parent);
    Corner(o, kRight, offset, size);
    // The controller takes the press before the slider does, so it comes first on the object.
    DRV_UIController& c = o.AddComponent<DRV_UIController>();
    // The slider is added after the controller, so the controller's own search at creation cannot
    // find it; that is why it is assigned by hand below.
    auto& lever = o.AddComponent<eng::Slider>();
    lever.direction = eng::SliderDirection::BottomToTop;
    lever.navigable = false;
    c.slider = &lever;
    o.SetActive(false);
    return c;
}

eng::Object& GearSelector(eng::World& world, eng::Object& parent, vec2 offset)
{
    constexpr vec2 size{110, 300};
    eng::Object& o = world.CreateObject("GearSelector", &parent);
    Corner(o, kRight, offset, size);
    Shape(o, kFace, 30.0f);
    // The scroll bar is not assigned here: the Gear type looks for it among its children when it
    // starts, so it has to stay below this object.
    o.AddComponent<DRV_UIDashboardButton>()._buttonType = DRV_UIDashboardButton::ButtonType::Gear;
    eng::Object& bar = Child(world, o, "Selector", {0, 0}, {56, 260});
    auto& selector = bar.AddComponent<eng::Scrollbar>();
    // Top to bottom puts value 0 at the top, which has to agree with the order of the letters and
    // with ChangeGear, where 0 is drive and 1 is reverse.
    selector.direction = eng::SliderDirection::TopToBottom;
    // Three steps stop at 0, 0.5 and 1, which ChangeGear reads as positions 0, 1 and 2.
    selector.numberOfSteps = 3;
    selector.SetSize(0.33f);
    selector.navigable = false;
    const char* gears[] = {"D", "N", "R"};
    // The letters stand at heights 100, 0 and -100, one beside each stop.
    for (int i = 0; i < 3; ++i) Label(world, o, gears[i], {-40, 100.0f - 100.0f * static_cast<float>(i)}, {40, 40}, 26);
    o.SetActive(false);
    return o;
}

// Unlike the pedals, these carry a UIButton with an action and no DRV_UIController, so they have
// no held input value to read.
UIButton& KitButton(eng::World& world, eng::Object& parent, std::string_view name, UIButton::ButtonAction action,
                    const char* icon, vec2 anchor, vec2 offset)
{
    constexpr vec2 size{108, 108};
    eng::Object& o = world.CreateObject(name, &parent);
    Corner(o, anchor, offset, size);
    Shape(o, kFace, size.x * 0.5f, true);
    Rim(world, o, size, size.x * 0.5f);
    Label(world, o, icon, {0, 0}, size, 60, eng::FontFace::Icons);
    auto& button = o.AddComponent<UIButton>();
    button.buttonAction = action;
    return button;
}

// The order matters in places: the canvas and its components come before the controls that are
// stored in them, and a parent before its children. References to the components stay in use to
// the end of the function, while the controls are wired up.
void BuildControls(eng::World& world)
{
    world.CreateObject("InputManager").AddComponent<InputManager>();

    eng::Object& canvas = world.CreateObject("DRV_MobileButtons");
    canvas.AddComponent<eng::RectTransform>();
    // Under the race screen's panels: pause, results and fades cover the controls.
    auto& layer = canvas.AddComponent<eng::Canvas>();
    layer.sortOrder = -1;
    canvas.AddComponent<DRV_InputDevices>();
    auto& buttons = canvas.AddComponent<DRV_MobileButtons>();
    // Every control hangs from one area, which the fit moves out to the margins of an upright phone.
    eng::Object& root = world.CreateObject("Controls", &canvas);
    // Stretched over the canvas, so the bottom corners the controls are anchored to are those of
    // the canvas until the fit moves the area.
    root.AddComponent<eng::RectTransform>().Stretch();
    auto& fit = canvas.AddComponent<DrivingControlsFit>();
    fit.canvas = &layer;
    fit.area = root.GetComponent<eng::RectTransform>();
    // The fit gets the same margins the layout is built with, so a change to the constants reaches
    // both.
    fit.layoutMargin = {kSide, kBottom};

    // Bottom left: steering.
    eng::Object& touchPanel = world.CreateObject("TouchSteering", &root);
    // The arrows have a panel of their own, as does the tilt hint, so that the panel manager can
    // switch between the two as wholes.
    touchPanel.AddComponent<eng::RectTransform>().Stretch();
    buttons.leftButton = &Arrow(world, touchPanel, "Left", eng::icons::ChevronLeft, {kSide, kBottom});
    // The 220 is the arrow's size inside Arrow, so the right arrow starts at 110 + 220 + 28 = 358;
    // a new arrow size has to be entered here and in the hint's height below.
    buttons.rightButton = &Arrow(world, touchPanel, "Right", eng::icons::ChevronRight, {kSide + 220.0f + kGap, kBottom});
    eng::Object& tiltPanel = world.CreateObject("TiltSteering", &root);
    tiltPanel.AddComponent<eng::RectTransform>().Stretch();
    // Label centres its text on the panel, so it is placed a second time against the bottom left
    // corner, at 56 + 220 + 28 = 304, just above the height of the arrows.
    Label(world, tiltPanel, "TILT TO STEER", {0, 0}, {420, 44}, 28).object().GetComponent<eng::RectTransform>()->Place(
        kLeft, {kSide, kBottom + 220.0f + kGap}, {420, 44});
    // Touch steering is the starting state, so the tilt hint waits hidden.
    tiltPanel.SetActive(false);
    buttons.steeringWheel = &SteeringWheel(world, root);
    // This is the holder's rectangle, not the picture's, which the controller keeps rotating.
    fit.wheel = buttons.steeringWheel->GetComponent<eng::RectTransform>();
    // The wheel's own nitro, beside its rim, comes and goes with the wheel.
    buttons.NOSButtonSteeringWheel = &Nitro(world, buttons.steeringWheel->object(), "WheelNitro", kRight, {-170.0f - kGap, 40.0f});
    buttons.joystick = &Joystick(world, root);

    // Bottom right: gas outermost under the right thumb, brake beside it, nitro above the gas.
    constexpr vec2 gasSize{220, 300}, brakeSize{210, 210};
    // Gas takes the corner and the brake starts at 110 + 220 + 28 = 358 from the edge. The nitro's
    // extra 25 is half the difference between 220 and 170, which centres it over the gas.
    buttons.gasButton = &Pedal(world, root, "Gas", "GAS", {kSide, kBottom}, gasSize, kGas);
    buttons.brakeButton = &Pedal(world, root, "Brake", "BRAKE", {kSide + gasSize.x + kGap, kBottom}, brakeSize, kBrake);
    buttons.NOSButton = &Nitro(world, root, "Nitro", kRight, {kSide + 25.0f, kBottom + gasSize.y + kGap});
    {
        constexpr vec2 size{150, 150};
        DRV_UIController& handbrake = Control(world, root, "Handbrake", kRight,
                                              {kSide + gasSize.x + kGap + 40.0f, kBottom + brakeSize.y + kGap}, size, kFace,
                                              size.x * 0.5f);
        Rim(world, handbrake.object(), size, size.x * 0.5f);
        Label(world, handbrake.object(), "HAND\nBRAKE", {0, 0}, size, 24);
        buttons.handbrakeButton = &handbrake;
    }
    // The lever and the gear selector get the same place, 596 from the right edge and left of the
    // brake. Both start hidden, and they would overlap if shown together.
    buttons.gradualGasButton = &GradualGas(world, root, {kSide + gasSize.x + brakeSize.x + 2.0f * kGap, kBottom});
    buttons.gearButton = &GearSelector(world, root, {kSide + gasSize.x + brakeSize.x + 2.0f * kGap, kBottom});

    // The kit's panel manager and its buttons: put the car back on the road, change the view.
    auto& kit = canvas.AddComponent<MobileControlManager>();
    // The two panels built above are handed over here; the manager has no other link to them.
    kit.touchPanel = &touchPanel;
    kit.tiltPanel = &tiltPanel;
    // Over the brake and the handbrake: the left column above the steering is the standings'.
    constexpr float kitHeight = kBottom + brakeSize.y + kGap + 150.0f + kGap;
    // The height adds up to 56 + 210 + 28 + 150 + 28 = 472, where 150 is the handbrake's size.
    // Camera lines up with the brake's outer edge, and Respawn stands 108 + 28 further in, 108
    // being the size set in KitButton.
    KitButton(world, root, "Camera", UIButton::ButtonAction::SwitchCamera, eng::icons::Camera, kRight,
              {kSide + gasSize.x + kGap, kitHeight});
    KitButton(world, root, "Respawn", UIButton::ButtonAction::Respawn, eng::icons::Restart, kRight,
              {kSide + gasSize.x + kGap + 108.0f + kGap, kitHeight});
}

} // namespace

// Call it once per world: the registry link is added only if absent, but the controls are built on
// each call. Without a UI subsystem the link is still added and nothing is drawn.
void AddDrivingControls(eng::World& world)
{
    DRV_SceneManager& registry = DRV_SceneManager::Instance(world);
    if (!registry.GetComponent<DRV_AIRegistryLink>()) registry.object().AddComponent<DRV_AIRegistryLink>();
    if (world.GetSubsystem<eng::Ui>()) BuildControls(world);
}
