/*
 * Turns queued device events into input state that is sampled once per frame. Push only stores an
 * event; BeginFrame clears the last frame's edges, swaps in scripted events when a timeline is
 * set, applies the queue, records it and then recomputes the named axes and buttons. The named
 * values are derived from the raw key, mouse, touch and pad state, so they have to come last. An
 * event pushed between two BeginFrame calls changes nothing the queries report until the second
 * one.
 */
#include "engine/input/Input.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Rescales what lies beyond the dead zone so the output starts at 0 instead of jumping. With a
// dead zone of 0.2, an input of 0.2 gives 0, 0.6 gives 0.5 and -1 gives -1. The dead zone must
// stay below 1 or the divisor reaches zero.
float ApplyDeadZone(float value, float deadZone)
{
    const float magnitude = std::fabs(value);
    if (magnitude <= deadZone) return 0.0f;
    return std::copysign(std::min(1.0f, (magnitude - deadZone) / (1.0f - deadZone)), value);
}

// Compares by magnitude but returns the signed value: 0.3 and -0.8 give -0.8. On a tie the first
// argument wins.
float Larger(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

} // namespace

void Input::Push(InputEvent event) { queue.push_back(std::move(event)); }

void Input::BeginFrame()
{
    ClearEdges();
    if (script) {
        // A playing timeline stands in for every device, so a replay sees exactly what was
        // recorded; real events of this frame are dropped.
        queue.clear();
        if (scriptCursor < script->frames.size()) {
            for (const InputEvent& e : script->frames[scriptCursor].events) queue.push_back(e);
            ++scriptCursor;
        }
    }
    for (const InputEvent& e : queue) Apply(e);
    // Recording happens after the script swap and before the queue is emptied, so it holds exactly
    // the events that were applied, scripted ones included.
    if (recordingOn) {
        recorded.frames.push_back({world.time().unscaledDeltaTime(), queue});
    }
    queue.clear();
    UpdateNamed();
}

// Resets only what belongs to a single frame. Held flags, the mouse position, pad axes and the
// accelerometer reading carry over, because devices report changes and not steady states.
void Input::ClearEdges()
{
    for (auto& k : keys) k.down = k.up = false;
    for (auto& b : mouseButtons) b.down = b.up = false;
    anyDown = false;
    mouseMove = glm::vec2(0.0f);
    wheel = 0.0f;
    typed.clear();
    // Ended touches were listed for one frame; the rest stand still until they move.
    std::erase_if(touchList, [](const Touch& t) { return t.phase == Touch::Phase::Ended; });
    for (auto& t : touchList) {
        t.phase = Touch::Phase::Stationary;
        t.delta = glm::vec2(0.0f);
        t.beganThisFrame = false;
    }
    for (auto& pad : pads) {
        pad.down.fill(false);
        pad.up.fill(false);
    }
}

// Edges are set only when the held state changes. A press and release within one frame leaves both
// down and up set while held is false.
void Input::SetKey(Key key, bool held)
{
    KeyState& k = keys[Index(key)];
    if (held == k.held) return;   // key repeat and duplicate releases change nothing
    k.held = held;
    (held ? k.down : k.up) = true;
    if (held) anyDown = true;
}

void Input::Apply(const InputEvent& e)
{
    using Type = InputEvent::Type;
    switch (e.type) {
    case Type::KeyDown: SetKey(e.key, true); break;
    case Type::KeyUp: SetKey(e.key, false); break;
    case Type::MouseMove:
        // The first position seen has nothing to be measured from, so it adds no movement;
        // otherwise the mouse would appear to leap from the origin.
        if (mouseSeen) mouseMove += e.position - mouse;
        mouse = e.position;
        mouseSeen = true;
        break;
    case Type::MouseDown:
    case Type::MouseUp: {
        if (e.index < 0 || e.index >= kMouseButtons) break;
        mouse = e.position;
        mouseSeen = true;
        KeyState& b = mouseButtons[static_cast<std::size_t>(e.index)];
        const bool held = e.type == Type::MouseDown;
        if (b.held != held) {
            b.held = held;
            (held ? b.down : b.up) = true;
            if (held) anyDown = true;
        }
        break;
    }
    case Type::MouseWheel: wheel += e.value; break;
    case Type::FingerDown: {
        // A finger that is already listed, or one beyond kMaxTouches, is ignored; its later moves
        // then find no entry and are dropped too.
        if (FindTouch(e.index) || static_cast<int>(touchList.size()) >= kMaxTouches) break;
        touchList.push_back({e.index, e.position, glm::vec2(0.0f), Touch::Phase::Began, true});
        anyDown = true;
        break;
    }
    case Type::FingerMove:
    case Type::FingerUp: {
        auto it = std::find_if(touchList.begin(), touchList.end(), [&](const Touch& t) { return t.id == e.index; });
        if (it == touchList.end() || it->phase == Touch::Phase::Ended) break;
        // Deltas add up, so several moves in one frame report their total movement.
        it->delta += e.position - it->position;
        it->position = e.position;
        // A touch that began this frame keeps the phase Began even if it also moves, so its start
        // is not hidden. Lifting overrides that, and beganThisFrame still marks the quick tap.
        if (e.type == Type::FingerUp) it->phase = Touch::Phase::Ended;
        else if (it->phase != Touch::Phase::Began) it->phase = Touch::Phase::Moved;
        break;
    }
    case Type::PadAdded: {
        // A repeated add for a connected id must not take a second slot or reset the buttons held
        // in the first.
        if (FindPad(e.pad)) break;
        auto slot = std::find_if(pads.begin(), pads.end(), [](const Pad& p) { return !p.connected; });
        if (slot == pads.end()) {
            log::Warning("Input: more than {} gamepads; pad {} is ignored", kMaxPads, e.pad);
            break;
        }
        *slot = Pad{};
        slot->connected = true;
        slot->id = e.pad;
        // Numbers start at 1, which leaves 0 free for GetPad to use as "before every pad".
        padOrder[static_cast<std::size_t>(slot - pads.begin())] = ++plugCount;
        break;
    }
    case Type::PadRemoved:
        if (Pad* pad = FindPad(e.pad)) {
            // Release the buttons while the pad still counts as connected: SetPadButton asks
            // GetPad(0) whether to release the joystick keys as well, and GetPad skips
            // disconnected pads.
            ReleasePad(*pad);
            pad->connected = false;
        }
        break;
    case Type::PadButtonDown:
    case Type::PadButtonUp:
        if (Pad* pad = FindPad(e.pad)) SetPadButton(*pad, e.index, e.type == Type::PadButtonDown);
        break;
    case Type::PadAxisMotion:
        if (Pad* pad = FindPad(e.pad); pad && e.index >= 0 && e.index < kPadAxisCount) {
            pad->axes[static_cast<std::size_t>(e.index)] = std::clamp(e.value, -1.0f, 1.0f);
        }
        break;
    case Type::Acceleration:
        accel = e.vector;
        accelSeen = true;
        break;
    case Type::Text:
        if (textWanted) typed += e.text;
        break;
    case Type::ScreenSize:
        // An empty size is ignored and the last usable one kept, since pointer positions are
        // divided by the width.
        if (e.position.x > 0.0f && e.position.y > 0.0f) screen = e.position;
        break;
    }
}

// Works like SetKey for one pad button, and passes the change on to the joystick keys if this is
// the first pad. Button 3 there also drives the key JoystickButton0 + 3.
void Input::SetPadButton(Pad& pad, int button, bool held)
{
    if (button < 0 || button >= kPadButtonCount) return;
    const auto i = static_cast<std::size_t>(button);
    if (pad.held[i] == held) return;
    pad.held[i] = held;
    (held ? pad.down[i] : pad.up[i]) = true;
    if (held) anyDown = true;
    // The first pad's buttons are also the joystick buttons the input map can name as keys.
    if (GetPad(0) == &pad && button < kJoystickButtonCount) SetKey(static_cast<Key>(static_cast<int>(Key::JoystickButton0) + button), held);
}

void Input::ReleasePad(Pad& pad)
{
    // A pad pulled out mid-press must not leave its buttons held: they go up this frame.
    for (int b = 0; b < kPadButtonCount; ++b) SetPadButton(pad, b, false);
    pad.axes.fill(0.0f);
}

// Only connected slots match, because a freed slot keeps its old id until another pad takes it
// over.
Pad* Input::FindPad(std::int32_t id)
{
    for (auto& pad : pads) {
        if (pad.connected && pad.id == id) return &pad;
    }
    return nullptr;
}

int Input::padCount() const
{
    return static_cast<int>(std::count_if(pads.begin(), pads.end(), [](const Pad& p) { return p.connected; }));
}

// Slots are reused, so their position says nothing about age. Each pass picks the smallest plug-in
// number above the previous pick: connected slots numbered 5, 2 and 4 give 2 for index 0, 4 for
// index 1, 5 for index 2 and null for index 3. A negative index gives null.
const Pad* Input::GetPad(int index) const
{
    // Pads in plug-in order: the earliest connected one is pad 0.
    const Pad* found = nullptr;
    std::uint32_t after = 0;
    for (int n = 0; n <= index; ++n) {
        found = nullptr;
        std::uint32_t best = 0;
        for (std::size_t i = 0; i < pads.size(); ++i) {
            if (pads[i].connected && padOrder[i] > after && (!found || padOrder[i] < best)) {
                found = &pads[i];
                best = padOrder[i];
            }
        }
        if (!found) return nullptr;
        after = best;
    }
    return index >= 0 ? found : nullptr;
}

void Input::Rumble(std::int32_t padId, float low, float high, float seconds)
{
    RumbleRequest request{padId, std::clamp(low, 0.0f, 1.0f), std::clamp(high, 0.0f, 1.0f), std::max(0.0f, seconds)};
    // A request for an unknown pad is only logged; it is neither kept in the list nor sent on.
    if (!FindPad(padId)) {
        log::Warning("Input: rumble asked of gamepad {}, which is not connected", padId);
        return;
    }
    rumbles.push_back(request);
    SendRumble(request.pad, request.low, request.high, request.seconds);
}

// The pointer leads into touchList, so use it within the frame; BeginFrame may erase or move
// entries.
const Input::Touch* Input::FindTouch(int id) const
{
    for (const Touch& t : touchList) {
        if (t.id == id) return &t;
    }
    return nullptr;
}

bool Input::GetMouseButton(int b) const { return b >= 0 && b < kMouseButtons && mouseButtons[static_cast<std::size_t>(b)].held; }
bool Input::GetMouseButtonDown(int b) const { return b >= 0 && b < kMouseButtons && mouseButtons[static_cast<std::size_t>(b)].down; }
bool Input::GetMouseButtonUp(int b) const { return b >= 0 && b < kMouseButtons && mouseButtons[static_cast<std::size_t>(b)].up; }

// The result is not clamped. At a screen width of 1920, x = 480 gives 0.25, and a pointer outside
// the drawable falls outside 0..1.
float Input::pointerViewportX() const
{
    const glm::vec2 p = touchList.empty() ? mouse : touchList.front().position;
    return screen.x > 0.0f ? p.x / screen.x : 0.0f;
}

void Input::SetScreenSize(int width, int height)
{
    if (width > 0 && height > 0) screen = glm::vec2(static_cast<float>(width), static_cast<float>(height));
}

// --- named axes and buttons

void Input::SetMap(InputMap map)
{
    // The state lists run parallel to the map's lists and are looked up by the same index, so they
    // are rebuilt with it. Everything restarts from zero: a button whose key is already held
    // reports down again on the next frame.
    inputMap = std::move(map);
    axisStates.assign(inputMap.axes.size(), AxisState{});
    buttonStates.assign(inputMap.buttons.size(), ButtonState{});
}

// Finds the strongest analog source across all connected pads and the mouse; sources compete and
// are not summed. Pad axes use their own scale and the axis's dead zone, while the mouse uses the
// axis's scale and no dead zone.
float Input::SourceValue(const InputMap::Axis& axis) const
{
    float value = 0.0f;
    for (const auto& source : axis.padAxes) {
        for (const Pad& pad : pads) {
            if (!pad.connected) continue;
            const float v = ApplyDeadZone(pad.axes[static_cast<std::size_t>(source.axis)], axis.deadZone) * source.scale;
            value = Larger(value, v);
        }
    }
    switch (axis.mouse) {
    case InputMap::MouseAxis::X: value = Larger(value, mouseMove.x * axis.scale); break;
    case InputMap::MouseAxis::Y: value = Larger(value, mouseMove.y * axis.scale); break;
    case InputMap::MouseAxis::Wheel: value = Larger(value, wheel * axis.scale); break;
    case InputMap::MouseAxis::None: break;
    }
    return value;
}

bool Input::SourceHeld(const InputMap::Button& button) const
{
    for (Key k : button.keys) {
        if (GetKey(k)) return true;
    }
    for (int m : button.mouseButtons) {
        if (GetMouseButton(m)) return true;
    }
    for (PadButton b : button.padButtons) {
        for (const Pad& pad : pads) {
            if (pad.connected && pad.held[static_cast<std::size_t>(b)]) return true;
        }
    }
    // An ended touch stays listed for one more frame, so its phase has to be checked before it
    // counts as holding the button.
    if (button.touch && !touchList.empty() && touchList.front().phase != Touch::Phase::Ended) return true;
    return false;
}

// Moves each axis's key value towards -1, 0 or 1 at a limited rate, then lets the analog sources
// compete with it. With a sensitivity of 3 and frames of 0.1 s, a held key gives 0.3, 0.6, 0.9 and
// then 1.
void Input::UpdateNamed()
{
    const float dt = world.time().unscaledDeltaTime();
    for (std::size_t i = 0; i < inputMap.axes.size(); ++i) {
        const InputMap::Axis& axis = inputMap.axes[i];
        AxisState& state = axisStates[i];
        float target = 0.0f;
        auto anyHeld = [&](const auto& list, auto held) {
            return std::any_of(list.begin(), list.end(), held);
        };
        auto keyHeld = [&](Key k) { return GetKey(k); };
        auto padHeld = [&](PadButton b) {
            return std::any_of(pads.begin(), pads.end(), [&](const Pad& p) { return p.connected && p.held[static_cast<std::size_t>(b)]; });
        };
        if (anyHeld(axis.positive, keyHeld) || anyHeld(axis.padPositive, padHeld)) target += 1.0f;
        // Holding both directions cancels out to a target of 0, so the axis falls back at the
        // gravity rate.
        if (anyHeld(axis.negative, keyHeld) || anyHeld(axis.padNegative, padHeld)) target -= 1.0f;

        float smoothed = state.keyValue;
        // Snap drops the old direction at once. Going from -0.6 towards 1 with a step of 0.3, the
        // next value is 0.3 with snap and -0.3 without.
        if (axis.snap && target != 0.0f && smoothed * target < 0.0f) smoothed = 0.0f;
        const float rate = target != 0.0f ? axis.sensitivity : axis.gravity;
        // A rate of zero means no smoothing: the value jumps straight to the target.
        if (rate <= 0.0f) {
            smoothed = target;
        } else {
            const float step = rate * dt;
            // The min and max stop the step at the target, so a long frame cannot overshoot it.
            smoothed = smoothed < target ? std::min(target, smoothed + step) : std::max(target, smoothed - step);
        }
        const float analog = SourceValue(axis);
        // Only the key part is carried to the next frame; storing the combined value would feed
        // stick movement into the smoothing.
        state.keyValue = smoothed;
        state.value = Larger(smoothed, analog);
        state.raw = Larger(target, analog);
    }
    for (std::size_t i = 0; i < inputMap.buttons.size(); ++i) {
        ButtonState& state = buttonStates[i];
        const bool held = SourceHeld(inputMap.buttons[i]);
        // Both edges compare with last frame's held flag, so that flag must be overwritten last.
        state.down = held && !state.held;
        state.up = !held && state.held;
        state.held = held;
    }
}

// Remembers each name it has logged, so a query repeated every frame does not flood the log. The
// list is mutable because the const getters call this.
void Input::WarnUnknown(std::string_view name, const char* kind) const
{
    if (std::find(warnedNames.begin(), warnedNames.end(), name) != warnedNames.end()) return;
    warnedNames.emplace_back(name);
    log::Warning("Input: no {} named \"{}\" in the input map", kind, name);
}

float Input::GetAxis(std::string_view name) const
{
    const int i = inputMap.AxisIndex(name);
    if (i < 0) {
        WarnUnknown(name, "axis");
        return 0.0f;
    }
    return axisStates[static_cast<std::size_t>(i)].value;
}

float Input::GetAxisRaw(std::string_view name) const
{
    const int i = inputMap.AxisIndex(name);
    if (i < 0) {
        WarnUnknown(name, "axis");
        return 0.0f;
    }
    return axisStates[static_cast<std::size_t>(i)].raw;
}

bool Input::GetButton(std::string_view name) const
{
    const int i = inputMap.ButtonIndex(name);
    if (i < 0) WarnUnknown(name, "button");
    // The index test comes first and guards the lookup against -1.
    return i >= 0 && buttonStates[static_cast<std::size_t>(i)].held;
}

bool Input::GetButtonDown(std::string_view name) const
{
    const int i = inputMap.ButtonIndex(name);
    if (i < 0) WarnUnknown(name, "button");
    return i >= 0 && buttonStates[static_cast<std::size_t>(i)].down;
}

bool Input::GetButtonUp(std::string_view name) const
{
    const int i = inputMap.ButtonIndex(name);
    if (i < 0) WarnUnknown(name, "button");
    return i >= 0 && buttonStates[static_cast<std::size_t>(i)].up;
}

// --- scripts and recording

void Input::PlayScript(InputTimeline timeline)
{
    script = std::move(timeline);
    scriptCursor = 0;
}

// Reads the length of the frame that BeginFrame will play next without advancing the cursor, so it
// has to be called before BeginFrame.
float Input::NextFrameTime(float measured) const
{
    if (!scriptPlaying()) return measured;
    return script->frames[scriptCursor].dt;
}

// Discards any earlier recording; the first frame captured is that of the next BeginFrame.
void Input::StartRecording()
{
    recorded.frames.clear();
    recordingOn = true;
}

} // namespace eng
