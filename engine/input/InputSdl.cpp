// The SDL side of the input service: SDL events become InputEvents, and the devices that need
// opening (game controllers, the accelerometer) are opened and closed here.
#include "engine/input/Input.h"

#include "engine/core/Log.h"
#include "engine/input/SdlLibrary.h"

#include <algorithm>
#include <utility>

namespace eng {

// Owns the SDL handles that HandleEvent opens. They are plain pointers, so an entry leaving this
// struct has to be closed by whoever removes it, as the removal case does, or by the destructor.
struct Input::SdlDevices {
    // Set on the first event seen with SDL video running, so the subsystems and the sensor are set
    // up once.
    bool attached = false;
    // Keyed by SDL's instance id, which stays with a pad while it is connected, unlike the device
    // index.
    std::vector<std::pair<SDL_JoystickID, SDL_GameController*>> controllers;
    // Stays null when no accelerometer is found, and sensor updates are then ignored.
    SDL_Sensor* accelerometer = nullptr;
    // SDL's finger ids are large and reused; ours are small and stable while the finger is down.
    struct Finger {
        SDL_FingerID sdlId = 0;
        int id = 0;
    };
    std::vector<Finger> fingers;
    int nextFingerId = 1;

    ~SdlDevices()
    {
        // Controllers and the sensor were opened through SDL, so it is loaded when there are any.
        const SdlLibrary* api = SdlLibrary::IfLoaded();
        if (!api) return;
        for (auto& [id, controller] : controllers) api->GameControllerClose(controller);
        if (accelerometer) api->SensorClose(accelerometer);
    }

    // Linear search by instance id; null when the pad is not open here.
    SDL_GameController* Find(SDL_JoystickID id) const
    {
        for (const auto& [instance, controller] : controllers) {
            if (instance == id) return controller;
        }
        return nullptr;
    }

    // Gives the id of a finger already tracked, whatever `begin` is. An unknown finger gets a new
    // id only when `begin` is true, otherwise 0, which is never handed out. With ids 1 and 2 down
    // and 1 lifted, the next finger down gets 1 again.
    int FingerId(SDL_FingerID sdlId, bool begin)
    {
        for (const Finger& f : fingers) {
            if (f.sdlId == sdlId) return f.id;
        }
        if (!begin) return 0;
        // The smallest id no finger holds, so ids stay small however long the session runs.
        int id = 1;
        while (std::any_of(fingers.begin(), fingers.end(), [&](const Finger& f) { return f.id == id; })) ++id;
        fingers.push_back({sdlId, id});
        return id;
    }

    // Frees the finger's id for reuse, so the id must be read before this call. An unknown finger
    // changes nothing.
    void EndFinger(SDL_FingerID sdlId)
    {
        std::erase_if(fingers, [&](const Finger& f) { return f.sdlId == sdlId; });
    }
};

namespace {

// Maps keycodes, which follow the keyboard layout, to ours; nullopt means the key has no
// counterpart and its event is dropped.
std::optional<Key> KeyFromSdl(SDL_Keycode code)
{
    // These three ranges need Key to keep its letters, digits and function keys consecutive and in
    // order: SDLK_c is 2 past SDLK_a, so it becomes Key::A + 2.
    if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Alpha0) + (code - SDLK_0));
    if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDLK_F1));
    switch (code) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN: return Key::Return;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;   // the device's back key is Escape
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_INSERT: return Key::Insert;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_LEFT: return Key::LeftArrow;
    case SDLK_RIGHT: return Key::RightArrow;
    case SDLK_UP: return Key::UpArrow;
    case SDLK_DOWN: return Key::DownArrow;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftControl;
    case SDLK_RCTRL: return Key::RightControl;
    case SDLK_LALT: return Key::LeftAlt;
    case SDLK_RALT: return Key::RightAlt;
    case SDLK_MINUS: return Key::Minus;
    case SDLK_EQUALS: return Key::Equals;
    case SDLK_COMMA: return Key::Comma;
    case SDLK_PERIOD: return Key::Period;
    case SDLK_SLASH: return Key::Slash;
    case SDLK_KP_ENTER: return Key::KeypadEnter;
    default: return std::nullopt;
    }
}

float AxisValue(std::uint8_t axis, Sint16 raw)
{
    // Sint16 reaches one step further down than up: -32768 / 32767 is just below -1, and the clamp
    // brings it back to -1.
    float value = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    // SDL's sticks read positive downwards; ours read positive pushed forward.
    if (axis == SDL_CONTROLLER_AXIS_LEFTY || axis == SDL_CONTROLLER_AXIS_RIGHTY) value = -value;
    return value;
}

} // namespace

Input::Input(World& owner) : world(owner), sdl(std::make_unique<SdlDevices>())
{
    SetMap(InputMap::Default());
    queue.reserve(64);
    touchList.reserve(kMaxTouches);
}

// Defined here because destroying `sdl` needs the complete SdlDevices type, which only this file
// has.
Input::~Input() = default;

// Translates one SDL event into at most one InputEvent. Cases that `break` reach the Push at the
// end; cases that `return` drop the event, though they may already have changed the device lists.
void Input::HandleEvent(const SDL_Event& event)
{
    // Events come from SDL, so it is in the process already; this finds it.
    const SdlLibrary* api = SdlLibrary::Load();
    if (!api) return;
    if (!sdl->attached && api->WasInit(SDL_INIT_VIDEO)) {
        // The window is up: bring in the devices that need their own SDL subsystems. Pads already
        // plugged in arrive as added events.
        sdl->attached = true;
        // `attached` is already true here, so a failure is logged once and not tried again with
        // each event.
        if (api->InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) {
            log::Warning("Input: no game controllers or sensors ({})", api->GetError());
        }
        for (int i = 0; i < api->NumSensors(); ++i) {
            if (api->SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
                // The first accelerometer found is the one used.
                sdl->accelerometer = api->SensorOpen(i);
                break;
            }
        }
    }

    // Window coordinates, top-left origin, become drawable pixels with the origin bottom left.
    auto toPixels = [&](float x, float y) {
        // A scale of 1 is kept when no window has the mouse or a size is zero, which also avoids
        // dividing by zero.
        float scaleX = 1.0f, scaleY = 1.0f;
        if (SDL_Window* window = api->GetMouseFocus()) {
            int w = 0, h = 0, dw = 0, dh = 0;
            api->GetWindowSize(window, &w, &h);
            api->GL_GetDrawableSize(window, &dw, &dh);
            if (w > 0 && h > 0 && dw > 0 && dh > 0) {
                scaleX = static_cast<float>(dw) / static_cast<float>(w);
                scaleY = static_cast<float>(dh) / static_cast<float>(h);
            }
        }
        // With an 800x600 window drawn at 1600x1200 and screen.y at 1200, the point (100, 50)
        // becomes (200, 1100).
        return glm::vec2(x * scaleX, screen.y - y * scaleY);
    };

    InputEvent e;
    using Type = InputEvent::Type;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // A held key makes SDL send repeated key-downs; only the real press and release go on.
        if (event.key.repeat) return;
        auto key = KeyFromSdl(event.key.keysym.sym);
        if (!key) return;
        e.type = event.type == SDL_KEYDOWN ? Type::KeyDown : Type::KeyUp;
        e.key = *key;
        break;
    }
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) return;   // touches arrive as fingers
        e.type = Type::MouseMove;
        e.position = toPixels(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID) return;
        e.type = event.type == SDL_MOUSEBUTTONDOWN ? Type::MouseDown : Type::MouseUp;
        // SDL numbers left 1, middle 2, right 3; ours left 0, right 1, middle 2.
        switch (event.button.button) {
        case SDL_BUTTON_LEFT: e.index = 0; break;
        case SDL_BUTTON_RIGHT: e.index = 1; break;
        case SDL_BUTTON_MIDDLE: e.index = 2; break;
        // Extra buttons just shift down by one: SDL's 4 and 5 become 3 and 4, clear of the three
        // above and within the 0..4 a timeline accepts.
        default: e.index = event.button.button - 1; break;
        }
        e.position = toPixels(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
        break;
    case SDL_MOUSEWHEEL:
        if (event.wheel.which == SDL_TOUCH_MOUSEID) return;
        e.type = Type::MouseWheel;
        // SDL negates the amounts when the direction is flipped, so multiplying by -1 gives the
        // same sign on both kinds of setup.
        e.value = event.wheel.preciseY * (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const bool begin = event.type == SDL_FINGERDOWN;
        // Looked up before EndFinger below, so the finger-up event still carries the id its
        // finger-down had.
        e.index = sdl->FingerId(event.tfinger.fingerId, begin);
        // A move or lift of a finger whose press was not seen has no id to report.
        if (e.index == 0) return;
        if (event.type == SDL_FINGERUP) sdl->EndFinger(event.tfinger.fingerId);
        e.type = begin ? Type::FingerDown : event.type == SDL_FINGERUP ? Type::FingerUp : Type::FingerMove;
        // Fingers come normalised to the window with the origin top left.
        e.position = glm::vec2(event.tfinger.x * screen.x, (1.0f - event.tfinger.y) * screen.y);
        break;
    }
    case SDL_CONTROLLERDEVICEADDED: {
        // For an added event `which` is a device index, good only for opening; the instance id has
        // to be asked of the opened pad. The removed event carries the instance id itself.
        SDL_GameController* controller = api->GameControllerOpen(event.cdevice.which);
        if (!controller) {
            log::Warning("Input: a gamepad was plugged in but does not open ({})", api->GetError());
            return;
        }
        const SDL_JoystickID id = api->JoystickInstanceID(api->GameControllerGetJoystick(controller));
        if (sdl->Find(id)) {
            // SDL counts opens of the same pad, so this close only undoes the second open and the
            // stored handle stays valid.
            api->GameControllerClose(controller);   // the same pad reported twice at start-up
            return;
        }
        sdl->controllers.emplace_back(id, controller);
        log::Info("Input: gamepad \"{}\" connected", api->GameControllerName(controller) ? api->GameControllerName(controller) : "?");
        e.type = Type::PadAdded;
        e.pad = id;
        break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        const SDL_JoystickID id = event.cdevice.which;
        auto it = std::find_if(sdl->controllers.begin(), sdl->controllers.end(), [&](const auto& c) { return c.first == id; });
        if (it != sdl->controllers.end()) {
            api->GameControllerClose(it->second);
            sdl->controllers.erase(it);
        }
        // Sent even when the pad was not in the list.
        e.type = Type::PadRemoved;
        e.pad = id;
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (event.cbutton.button >= kPadButtonCount) return;
        e.type = event.type == SDL_CONTROLLERBUTTONDOWN ? Type::PadButtonDown : Type::PadButtonUp;
        e.pad = event.cbutton.which;
        // SDL's button number is passed on unchanged and later cast to PadButton, so that enum has
        // to keep SDL's numbering. The same holds for PadAxis below.
        e.index = event.cbutton.button;
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (event.caxis.axis >= kPadAxisCount) return;
        e.type = Type::PadAxisMotion;
        e.pad = event.caxis.which;
        e.index = event.caxis.axis;
        e.value = AxisValue(event.caxis.axis, event.caxis.value);
        break;
    case SDL_SENSORUPDATE:
        // Other sensors may report too; only the one opened above counts.
        if (!sdl->accelerometer || event.sensor.which != api->SensorGetInstanceID(sdl->accelerometer)) return;
        e.type = Type::Acceleration;
        // SDL reports metres per second squared; dividing by standard gravity gives g, so 9.80665
        // becomes 1.
        e.vector = glm::vec3(event.sensor.data[0], event.sensor.data[1], event.sensor.data[2]) / SDL_STANDARD_GRAVITY;
        break;
    case SDL_TEXTINPUT:
        e.type = Type::Text;
        e.text = event.text.text;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event != SDL_WINDOWEVENT_SIZE_CHANGED) return;
        if (SDL_Window* window = api->GetWindowFromID(event.window.windowID)) {
            int w = 0, h = 0;
            api->GL_GetDrawableSize(window, &w, &h);
            // Falls back to the window's own size when the drawable has none to report.
            if (w <= 0 || h <= 0) api->GetWindowSize(window, &w, &h);
            e.type = Type::ScreenSize;
            e.position = glm::vec2(static_cast<float>(w), static_cast<float>(h));
            // Later events of this pump already speak the new size.
            if (w > 0 && h > 0) screen = e.position;
        } else {
            return;
        }
        break;
    default: return;
    }
    Push(std::move(e));
}

// Does nothing when SDL is not loaded or the pad is no longer open, so a late call for an
// unplugged pad is harmless.
void Input::SendRumble(std::int32_t padId, float low, float high, float seconds)
{
    const SdlLibrary* api = SdlLibrary::IfLoaded();
    if (!api) return;
    if (SDL_GameController* controller = sdl->Find(padId)) {
        // The length is capped at 60 seconds, so 120 gives 60000 ms. Strengths scale from 0..1 to
        // 0..65535, 0.5 giving 32767; the casts need them in that range and `seconds` not
        // negative.
        const auto ms = static_cast<Uint32>(std::min(seconds, 60.0f) * 1000.0f);
        api->GameControllerRumble(controller, static_cast<Uint16>(low * 65535.0f), static_cast<Uint16>(high * 65535.0f), ms);
    }
}

// The wish is recorded even when SDL video is not running, in which case SDL itself is not told
// here.
void Input::StartTextInput()
{
    textWanted = true;
    const SdlLibrary* api = SdlLibrary::IfLoaded();
    if (api && api->WasInit(SDL_INIT_VIDEO)) api->StartTextInput();
}

void Input::StopTextInput()
{
    textWanted = false;
    const SdlLibrary* api = SdlLibrary::IfLoaded();
    if (api && api->WasInit(SDL_INIT_VIDEO)) api->StopTextInput();
}

void Input::SetCursorLocked(bool locked)
{
    cursorLock = locked;
    const SdlLibrary* api = SdlLibrary::IfLoaded();
    // Relative mode hides the cursor and keeps movement coming when it would have hit the window's
    // edge.
    if (api && api->WasInit(SDL_INIT_VIDEO)) api->SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
}

} // namespace eng
