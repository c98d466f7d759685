#pragma once
#include "game/vehicle/ModelBounds.h"

// Model bounds from the mesh renderers under a model. Published as the current model bounds for
// as long as it lives.
class RenderedModelBounds final : public ModelBounds {
public:
    RenderedModelBounds();
    ~RenderedModelBounds() override;
    RenderedModelBounds(const RenderedModelBounds&) = delete;
    RenderedModelBounds& operator=(const RenderedModelBounds&) = delete;

    std::optional<eng::Bounds> Of(const eng::Object& model) const override;

private:
    const ModelBounds* previous = nullptr;
};
