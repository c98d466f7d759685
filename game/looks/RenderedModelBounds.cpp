/*
 * Makes itself the current model bounds when built and restores the previous one when destroyed,
 * if still current.
 */
#include "game/looks/RenderedModelBounds.h"

#include "engine/render/MeshRenderer.h"

RenderedModelBounds::RenderedModelBounds() : previous(current) { current = this; }

RenderedModelBounds::~RenderedModelBounds()
{
    if (current == this) current = previous;
}

std::optional<eng::Bounds> RenderedModelBounds::Of(const eng::Object& model) const
{
    return eng::RenderBoundsUnder(model);
}
