#include "engine/ui/Button.h"

namespace eng {

void Button::OnPointerClick(const PointerEvent&)
{
    if (IsInteractable()) onClick.Invoke();
}

void Button::OnSubmit()
{
    if (IsInteractable()) onClick.Invoke();
}

} // namespace eng
