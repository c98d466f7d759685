#pragma once
#include "engine/core/Image.h"
#include "engine/core/World.h"
#include "engine/ui/UiFont.h"

#include <glm/vec2.hpp>

#include <array>
#include <filesystem>
#include <memory>
#include <vector>

struct ImDrawData;

namespace eng {

class Canvas;
class Dropdown;
class Graphic;
class Input;
class RectTransform;
class Selectable;
class UiFonts;
struct ImGuiState;

/// The retained UI: canvases of rect-transformed widgets laid out, hit-tested and focused by us,
/// drawn through Dear ImGui draw lists. It never calls a graphics API: the renderer asks it for
/// each frame's draw data and draws that over the 3D view.
///
/// Each frame it lays out every canvas for the input's screen size, then hands pointer events
/// to the widgets: the mouse and every finger separately, so one finger can hold a pedal while
/// another steers. An event goes to the nearest object, from the topmost graphic under the
/// pointer up through its parents, with a component implementing PointerHandler that takes
/// that kind. Arrow keys, the d-pad and the left stick move focus between selectables; Return
/// or gamepad A submits; the focused widget wears an accent ring once navigation is in use.
class Ui : public Subsystem {
public:
    explicit Ui(World& world);
    ~Ui() override;
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    void BeginFrame() override;

    /// Lays out every canvas for a framebuffer of this pixel size and emits the frame's draw
    /// lists; null when there is nothing to draw. Texture ids in the draw commands are
    /// `const eng::Image*` (the font atlas and sprites), which the renderer uploads and caches.
    /// Vertex offsets in the commands may be non-zero (large screens exceed 16-bit indices).
    const ImDrawData* Draw(int framebufferWidth, int framebufferHeight);

    // --- canvases (they add themselves while enabled)
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);

    // --- layout and hit testing, headless
    /// Lays out every canvas for a screen of this pixel size.
    void Layout(glm::vec2 screenSize);
    glm::vec2 screenSize() const { return screen; }
    /// The object of the topmost graphic under a screen point that takes pointers, or null.
    Object* Raycast(glm::vec2 screen) const;
    /// Whether a pointer is over some widget that takes pointers.
    bool IsPointerOverUi(int pointerId) const;

    // --- focus
    /// Gives focus to a selectable (null clears it); `byNavigation` shows the focus ring.
    void Select(Selectable* selectable, bool byNavigation = true);
    Selectable* selected() const;
    bool focusVisible() const { return showFocus; }
    /// Moves focus one step in a screen direction (x right, y up), as the arrow keys do.
    void Navigate(glm::ivec2 direction);

    // --- drop-down lists open above everything
    void OpenPopup(Dropdown& dropdown);
    void ClosePopup(Dropdown& dropdown);

    // --- fonts: Debian's Inter, League Spartan and Material Icons unless told otherwise
    void SetFontFile(FontFace face, std::filesystem::path file);
    /// The atlas every text is drawn from, once the first Draw built it.
    const Image* fontAtlas() const;

private:
    struct Element {
        Handle<Object> object;
        RectTransform* rect = nullptr;
        float alpha = 1.0f;
        bool blocks = true;
        int clip = -1;   // index into clips, -1 = none
    };
    struct Clip {
        glm::vec2 min, max;
    };
    struct PointerState {
        int id = 0;
        glm::vec2 position{0.0f};
        glm::vec2 pressPosition{0.0f};
        std::array<Handle<Component>, 8> hover{};
        int hoverCount = 0;
        Handle<Component> press;
        Handle<Component> drag;
        bool pressed = false;
        bool dragging = false;
        int popupEntry = -3;   // drop-down entry the press began on
        bool seen = false;
    };

    void Walk(Object& object, const glm::mat3& parentToScreen, glm::vec2 parentMin, glm::vec2 parentSize,
              float alpha, bool blocks, bool interactable, int clip);
    int HitElement(glm::vec2 screen) const;
    void Pointer(PointerState& p, glm::vec2 position, bool held, bool wentDown, bool wentUp, float wheel);
    void UpdateHover(PointerState& p, Object* hit);
    void Release(PointerState& p);
    PointerState& PointerFor(int id);
    void Navigation(const Input& input);
    Dropdown* popup() const;

    World& world;
    glm::vec2 screen{1920.0f, 1080.0f};
    // Handles of components, since the widget types are only declared here.
    std::vector<Handle<Component>> canvases;
    std::vector<Canvas*> ordered;           // scratch: canvases by sort order
    std::vector<Element> elements;          // draw order of the last layout
    std::vector<Clip> clips;
    std::vector<Handle<Component>> scrollViews;
    std::vector<Handle<Component>> navigables;
    std::vector<PointerState> pointers;
    Handle<Component> focus;
    bool showFocus = false;
    Handle<Component> openPopup;
    float stickRepeat = 0.0f;
    glm::ivec2 stickDirection{0, 0};

    std::unique_ptr<UiFonts> fonts;
    std::unique_ptr<ImGuiState> imgui;
};

} // namespace eng
