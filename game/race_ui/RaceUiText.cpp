/*
 * Switches panels and text rows on or off, calling SetActive only when the object's own flag
 * differs and skipping empty handles and texts without a parent.
 */
#include "game/race_ui/RaceUiText.h"

#include "engine/core/Object.h"

namespace race_ui {

void Show(const eng::Handle<eng::Object>& panel, bool on)
{
    if (eng::Object* o = panel.Get(); o && o->activeSelf() != on) o->SetActive(on);
}

void ShowParentOf(const eng::Handle<eng::Text>& text, bool on)
{
    const eng::Text* t = text.Get();
    eng::Object* parent = t ? t->object().parent() : nullptr;
    if (parent && parent->activeSelf() != on) parent->SetActive(on);
}

} // namespace race_ui
