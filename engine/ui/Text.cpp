/*
 * Exposes a text graphic's settings to a field visitor and draws the string by packing those
 * settings into a TextStyle for the painter, which receives the whole local rectangle as the
 * label's bounds. An empty string draws nothing.
 */
#include "engine/ui/Text.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/UiPainter.h"

namespace eng {

void Text::Describe(FieldVisitor& visitor)
{
    Graphic::Describe(visitor);
    Field(visitor, "text", text);
    Field(visitor, "font", font);
    Field(visitor, "fontSize", fontSize);
    Field(visitor, "alignment", alignment);
    Field(visitor, "effect", effect);
    Field(visitor, "effectColor", effectColor);
    Field(visitor, "effectDistance", effectDistance);
    Field(visitor, "wrap", wrap);
}

void Text::Draw(UiPainter& painter, const RectTransform& rect)
{
    if (text.empty()) return;
    TextStyle style{font, fontSize, drawColor(), alignment, effect, effectColor, effectDistance, wrap};
    painter.Label(rect, rect.localMin(), rect.localMax(), text, style);
}

} // namespace eng
