#pragma once
#include "engine/physics/Collider.h"

#include <glm/vec3.hpp>

namespace eng {

/// A sphere, in its object's local frame; the radius scales with the largest axis of the
/// object's scale.
class SphereCollider final : public Collider {
public:
    glm::vec3 center{0.0f};
    float radius = 0.5f;

    SphereCollider() : Collider(ColliderShape::Sphere) {}
    Bounds bounds() const override;
    void Describe(FieldVisitor& visitor) override;
};

} // namespace eng
