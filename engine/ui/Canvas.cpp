/*
 * Turns a window size into a canvas scale and registers each enabled canvas with the world's Ui,
 * if it has one, until it is disabled.
 */
#include "engine/ui/Canvas.h"

#include "engine/ui/Ui.h"

#include <algorithm>
#include <cmath>

namespace eng {

void Canvas::Describe(FieldVisitor& visitor)
{
    Field(visitor, "referenceResolution", referenceResolution);
    Field(visitor, "scaleMode", scaleMode);
    Field(visitor, "matchWidthOrHeight", matchWidthOrHeight);
    Field(visitor, "sortOrder", sortOrder);
}

float Canvas::ScaleFor(glm::vec2 screenSize) const
{
    // A scale of 1 for degenerate sizes keeps SizeFor from dividing by zero and log2 from seeing
    // zero or negative ratios.
    if (screenSize.x <= 0.0f || screenSize.y <= 0.0f || referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) {
        return 1.0f;
    }
    if (scaleMode == CanvasScaleMode::Expand) {
        return std::min(screenSize.x / referenceResolution.x, screenSize.y / referenceResolution.y);
    }
    const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    const float logWidth = std::log2(screenSize.x / referenceResolution.x);
    const float logHeight = std::log2(screenSize.y / referenceResolution.y);
    // Blending logarithms makes opposite ratios cancel: width ratio 2 and height ratio 0.5 at
    // match 0.5 give 1, where a linear blend gives 1.25.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

void Canvas::OnEnable()
{
    if (Ui* ui = world().GetSubsystem<Ui>()) ui->AddCanvas(*this);
}

void Canvas::OnDisable()
{
    if (Ui* ui = world().GetSubsystem<Ui>()) ui->RemoveCanvas(*this);
}

void CanvasGroup::Describe(FieldVisitor& visitor)
{
    Field(visitor, "alpha", alpha);
    Field(visitor, "interactable", interactable);
    Field(visitor, "blocksRaycasts", blocksRaycasts);
}

} // namespace eng
