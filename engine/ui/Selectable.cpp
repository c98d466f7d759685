/*
 * Tracks which pointers hover over and press a widget, derives one visual state from that and
 * tints a graphic to match. The Ui service feeds it pointer events, the canvas-group permission
 * and focus changes, and calls RefreshTint before drawing. Pointer ids are kept in two lists, so
 * the mouse and several fingers can act on one widget without ending each other's hover or press.
 */
#include "engine/ui/Selectable.h"

#include "engine/ui/Ui.h"

#include <algorithm>

namespace eng {

namespace {

void AddOnce(std::vector<int>& ids, int id)
{
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

void Drop(std::vector<int>& ids, int id) { std::erase(ids, id); }

} // namespace

void Selectable::Describe(FieldVisitor& visitor)
{
    Graphic::Describe(visitor);
    Field(visitor, "interactable", interactable);
    Field(visitor, "targetGraphic", targetGraphic);
    Field(visitor, "normalColor", normalColor);
    Field(visitor, "highlightedColor", highlightedColor);
    Field(visitor, "pressedColor", pressedColor);
    Field(visitor, "disabledColor", disabledColor);
    Field(visitor, "navigable", navigable);
}

// Needs one id in both lists. With pointer 0 pressed but slid off and finger 2 merely hovering,
// `pressing` is {0} and `hovering` is {2}, so the answer is false; sliding pointer 0 back on makes
// it true again.
bool Selectable::isPressed() const
{
    if (preview) return *preview == State::Pressed;
    return std::any_of(pressing.begin(), pressing.end(),
                       [&](int id) { return std::find(hovering.begin(), hovering.end(), id) != hovering.end(); });
}

// The order of the tests is the priority: a preview beats everything, disabled beats pressed, and
// pressed beats hover or focus.
Selectable::State Selectable::state() const
{
    if (preview) return *preview;
    if (!IsInteractable()) return State::Disabled;
    if (isPressed()) return State::Pressed;
    if (isHovered() || focused) return State::Highlighted;
    return State::Normal;
}

void Selectable::OnPointerEnter(const PointerEvent& e) { AddOnce(hovering, e.pointerId); }
void Selectable::OnPointerExit(const PointerEvent& e) { Drop(hovering, e.pointerId); }

void Selectable::OnPointerDown(const PointerEvent& e)
{
    if (!IsInteractable()) return;
    AddOnce(pressing, e.pointerId);
    // Passing false takes focus without turning on the focus outline, which is kept for keyboard
    // and gamepad use.
    if (Ui* service = ui(); service && navigable) service->Select(this, false);
}

void Selectable::OnPointerUp(const PointerEvent& e) { Drop(pressing, e.pointerId); }

void Selectable::SetFocused(bool value)
{
    if (focused == value) return;
    focused = value;
    if (focused) OnFocus();
    else OnBlur();
}

// Ui delivers no exit or up to a disabled component, so ids left here would show a stale hover or
// press once the widget is enabled again.
void Selectable::OnDisable()
{
    pressing.clear();
    hovering.clear();
    if (Ui* service = ui(); service && focused) service->Select(nullptr);
}

Ui* Selectable::ui() const { return world().GetSubsystem<Ui>(); }

void Selectable::RefreshTint()
{
    glm::vec4 colour = normalColor;
    switch (state()) {
    case State::Normal: break;
    case State::Highlighted: colour = highlightedColor; break;
    case State::Pressed: colour = pressedColor; break;
    case State::Disabled: colour = disabledColor; break;
    }
    Graphic* target = targetGraphic.Get();
    if (!target && !drawsItself()) {
        for (std::size_t i = 0; i < object().componentCount(); ++i) {
            auto* g = dynamic_cast<Graphic*>(object().component(i));
            // Other selectables are passed over, since each applies a state tint of its own.
            if (g && g != this && !dynamic_cast<Selectable*>(g)) {
                target = g;
                break;
            }
        }
    }
    if (!target) target = this;
    target->tint = colour;
}

} // namespace eng
