#pragma once
#include "engine/physics/Collider.h"

#include <glm/vec3.hpp>

namespace eng {

/// A box, in its object's local frame (scaled with the object).
class BoxCollider final : public Collider {
public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};

    BoxCollider() : Collider(ColliderShape::Box) {}
    Bounds bounds() const override;
    float Support(glm::vec3 direction) const override;
    void Describe(FieldVisitor& visitor) override;
};

} // namespace eng
