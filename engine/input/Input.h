#pragma once
#include "engine/core/Result.h"
#include "engine/core/World.h"
#include "engine/input/Gamepad.h"
#include "engine/input/InputEvent.h"
#include "engine/input/InputMap.h"
#include "engine/input/InputTimeline.h"
#include "engine/input/Key.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

union SDL_Event;

namespace eng {

/// Keyboard, mouse, touches, game controllers and the accelerometer, sampled once per frame.
/// In a window the platform's event pump feeds it SDL's events; headless, a scripted timeline
/// feeds the same path: every device event becomes an InputEvent, queued, and applied at the
/// start of the next frame, where the recorder also writes it down.
///
/// Screen positions are pixels of the drawable with the origin at the bottom left and y up.
/// The mouse is pointer 0; each finger is a pointer with its own small id (1, 2, ...), kept
/// from the finger's down to its up.
class Input : public Subsystem {
public:
    struct Touch {
        enum class Phase { Began, Moved, Stationary, Ended };
        int id = 0;               // pointer id, 1 and up
        glm::vec2 position{0.0f};
        glm::vec2 delta{0.0f};    // movement this frame, pixels
        Phase phase = Phase::Began;
        bool beganThisFrame = false;   // also true for a tap that began and ended in one frame
    };
    static constexpr int kMaxTouches = 10;
    static constexpr int kMouseButtons = 5;

    explicit Input(World& world);
    ~Input() override;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    /// The window's event pump hands every SDL event here, in order, before the frame begins.
    void HandleEvent(const SDL_Event& event);
    /// The device-neutral path every source ends in; applied at the start of the next frame.
    void Push(InputEvent event);
    void BeginFrame() override;

    // --- keys (Escape is also the device's back key)
    bool GetKey(Key key) const { return keys[Index(key)].held; }
    bool GetKeyDown(Key key) const { return keys[Index(key)].down; }
    bool GetKeyUp(Key key) const { return keys[Index(key)].up; }
    /// Some key, mouse button, gamepad button or touch went down this frame.
    bool anyKeyDown() const { return anyDown; }

    // --- mouse
    glm::vec2 mousePosition() const { return mouse; }
    glm::vec2 mouseDelta() const { return mouseMove; }
    float mouseWheel() const { return wheel; }
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    bool mousePresent() const { return mouseSeen; }

    // --- touches, in the order they began (ended ones stay listed for the frame they end)
    int touchCount() const { return static_cast<int>(touchList.size()); }
    const Touch& GetTouch(int index) const { return touchList[static_cast<std::size_t>(index)]; }
    const Touch* FindTouch(int id) const;

    // --- gamepads, in the order they were plugged in
    int padCount() const;
    /// The index-th connected pad, or null.
    const Pad* GetPad(int index) const;
    /// Asks the pad with this id to rumble; recorded for headless runs, forwarded to the device
    /// when it is real. Strengths are clamped to 0..1.
    void Rumble(std::int32_t padId, float low, float high, float seconds);
    const std::vector<RumbleRequest>& rumbleRequests() const { return rumbles; }

    // --- the accelerometer, in g (x positive when the device tilts right); zero without one
    glm::vec3 acceleration() const { return accel; }
    /// Whether the device has an accelerometer: it has reported a reading.
    bool accelerometerPresent() const { return accelSeen; }

    // --- named axes and buttons from the input map
    void SetMap(InputMap map);
    const InputMap& map() const { return inputMap; }
    /// The axis, smoothed as the map says; 0 for an unknown name (logged once).
    float GetAxis(std::string_view name) const;
    /// The axis without smoothing.
    float GetAxisRaw(std::string_view name) const;
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;

    // --- text typed this frame, while a text field asked for it
    void StartTextInput();
    void StopTextInput();
    bool textInputActive() const { return textWanted; }
    const std::string& textTyped() const { return typed; }

    // --- screen
    glm::vec2 screenSize() const { return screen; }
    void SetScreenSize(int width, int height);
    /// Viewport x of the pointer (0..1): the first touch, else the mouse.
    float pointerViewportX() const;
    void SetCursorLocked(bool locked);
    bool cursorLocked() const { return cursorLock; }

    // --- scripted input and recording
    /// Plays `timeline` from the next frame on; events of real devices are ignored meanwhile.
    void PlayScript(InputTimeline timeline);
    bool scriptPlaying() const { return script.has_value() && scriptCursor < script->frames.size(); }
    /// The scripted length of the next frame, or `measured` when no script is playing: the
    /// frame source of a replayed session.
    float NextFrameTime(float measured) const;
    /// Records every frame's events and length from the next frame on.
    void StartRecording();
    const InputTimeline& recording() const { return recorded; }
    bool isRecording() const { return recordingOn; }
    Status SaveRecording(const std::filesystem::path& path) const { return recorded.Save(path); }

private:
    struct KeyState {
        bool held = false, down = false, up = false;
    };
    struct AxisState {
        float keyValue = 0.0f;   // the keys' and pad buttons' smoothed part
        float value = 0.0f;      // what GetAxis reports: the larger of the smoothed and analog parts
        float raw = 0.0f;
    };
    struct ButtonState {
        bool held = false, down = false, up = false;
    };
    struct SdlDevices;

    static int Index(Key key) { return static_cast<int>(key) < kKeyCount ? static_cast<int>(key) : 0; }
    void Apply(const InputEvent& event);
    void SetKey(Key key, bool held);
    void SetPadButton(Pad& pad, int button, bool held);
    Pad* FindPad(std::int32_t id);
    void ReleasePad(Pad& pad);
    void ClearEdges();
    void UpdateNamed();
    float SourceValue(const InputMap::Axis& axis) const;
    bool SourceHeld(const InputMap::Button& button) const;
    void WarnUnknown(std::string_view name, const char* kind) const;
    void SendRumble(std::int32_t padId, float low, float high, float seconds);

    World& world;
    std::vector<InputEvent> queue;
    std::array<KeyState, kKeyCount> keys{};
    bool anyDown = false;

    glm::vec2 mouse{0.0f};
    glm::vec2 mouseMove{0.0f};
    float wheel = 0.0f;
    std::array<KeyState, kMouseButtons> mouseButtons{};
    bool mouseSeen = false;

    std::vector<Touch> touchList;
    std::array<Pad, kMaxPads> pads{};
    std::array<std::uint32_t, kMaxPads> padOrder{};   // plug-in order of each slot
    std::uint32_t plugCount = 0;
    std::vector<RumbleRequest> rumbles;
    glm::vec3 accel{0.0f};
    bool accelSeen = false;

    InputMap inputMap;
    std::vector<AxisState> axisStates;
    std::vector<ButtonState> buttonStates;
    mutable std::vector<std::string> warnedNames;

    bool textWanted = false;
    std::string typed;
    glm::vec2 screen{1920.0f, 1080.0f};
    bool cursorLock = false;

    std::optional<InputTimeline> script;
    std::size_t scriptCursor = 0;
    bool recordingOn = false;
    InputTimeline recorded;

    std::unique_ptr<SdlDevices> sdl;
};

} // namespace eng
