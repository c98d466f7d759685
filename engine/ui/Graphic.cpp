/*
 * Passes a graphic's colour and pointer flag to the visitor, and hit-tests its rectangle while
 * that flag is set.
 */
#include "engine/ui/Graphic.h"

#include "engine/ui/RectTransform.h"

namespace eng {

void Graphic::Describe(FieldVisitor& visitor)
{
    Field(visitor, "color", color);
    Field(visitor, "raycastTarget", raycastTarget);
}

bool Graphic::Hit(const RectTransform& rect, glm::vec2 screen) const
{
    return raycastTarget && rect.Contains(screen);
}

} // namespace eng
