#pragma once
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandler.h"

#include <glm/vec2.hpp>

#include <optional>
#include <vector>

namespace eng {

class Ui;

/// Base of the widgets a player operates: buttons, toggles, sliders, scroll bars, drop-downs,
/// input fields. It follows hover and press for every pointer, tints its target graphic for its
/// state, and takes focus for keyboard and gamepad navigation. Interactable only when it and
/// every canvas group above it say so.
class Selectable : public Graphic, public PointerHandler {
public:
    enum class State { Normal, Highlighted, Pressed, Disabled };

    bool interactable = true;
    /// The graphic tinted by state; empty = this widget itself when it draws itself, else the
    /// first other graphic on the object (a button's image).
    Handle<Graphic> targetGraphic;
    glm::vec4 normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 highlightedColor{0.92f, 0.92f, 0.92f, 1.0f};
    glm::vec4 pressedColor{0.75f, 0.75f, 0.75f, 1.0f};
    glm::vec4 disabledColor{0.6f, 0.6f, 0.6f, 0.5f};
    /// Keyboard and gamepad navigation may land here.
    bool navigable = true;

    void Describe(FieldVisitor& visitor) override;

    bool IsInteractable() const { return interactable && groupAllows; }
    /// A pointer that went down on it is still down and over it.
    bool isPressed() const;
    bool isHovered() const { return !hovering.empty(); }
    bool isFocused() const { return focused; }
    State state() const;
    /// Shows a state whatever the pointers do (galleries and screenshots); nullopt ends it.
    void PreviewState(std::optional<State> shown) { preview = shown; }

    PointerEvents pointerEvents() const override { return PointerEvents::Hover | PointerEvents::Press; }
    void OnPointerEnter(const PointerEvent& e) override;
    void OnPointerExit(const PointerEvent& e) override;
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;

    /// Submit (Return, gamepad A) while focused.
    virtual void OnSubmit() {}
    /// A navigation move while focused; true when the widget used it (a slider's left and
    /// right), false to let focus move on.
    virtual bool OnMove(glm::ivec2 /*direction*/) { return false; }
    virtual void OnFocus() {}
    virtual void OnBlur() {}

    // --- kept by the Ui service
    void SetGroupAllows(bool value) { groupAllows = value; }
    void SetFocused(bool value);
    /// Applies the state's colour to the target graphic.
    void RefreshTint();

protected:
    /// Whether the widget draws itself (and so wears its own tint) rather than an image beside it.
    virtual bool drawsItself() const { return true; }
    void OnDisable() override;
    Ui* ui() const;

private:
    std::vector<int> pressing;
    std::vector<int> hovering;
    bool groupAllows = true;
    bool focused = false;
    std::optional<State> preview;
};

} // namespace eng
