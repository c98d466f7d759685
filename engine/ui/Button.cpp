/*
 * Routes pointer clicks and submits through one private Click, so both pass the same
 * interactability check before any bound action runs.
 */
#include "engine/ui/Button.h"

namespace eng {

void Button::Describe(FieldVisitor& visitor)
{
    Selectable::Describe(visitor);
    Field(visitor, "onClick", bindings);
}

void Button::Click()
{
    if (!IsInteractable()) return;
    for (const UiBinding& binding : bindings) UiMethods::Invoke(binding, object().name());
    onClick.Invoke();
}

void Button::OnPointerClick(const PointerEvent&) { Click(); }

void Button::OnSubmit() { Click(); }

} // namespace eng
