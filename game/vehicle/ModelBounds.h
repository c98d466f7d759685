#pragma once
#include "engine/math/Bounds.h"

#include <optional>

namespace eng {
class Object;
}

// Where a visual model's geometry lies, as whatever draws it knows: a wheel's pivot goes to the
// centre of its model's bounds. The presentation implements it and publishes itself as the
// current one, so the vehicle asks without knowing how anything is drawn. With none published
// (nothing drawn), or for a model with no geometry, a model's own position stands for its centre.
class ModelBounds {
public:
    /// The model bounds of the game running on this thread; null when nothing publishes them.
    static inline thread_local const ModelBounds* current = nullptr;

    virtual ~ModelBounds() = default;

    /// The world box around the geometry of `model` and everything below it; nullopt for none.
    virtual std::optional<eng::Bounds> Of(const eng::Object& model) const = 0;
};
