#pragma once
#include "engine/core/Component.h"
#include "engine/physics/Bounds.h"
#include "engine/physics/PhysicsLink.h"
#include "engine/physics/PhysicsMaterial.h"

#include <cstdint>
#include <memory>

namespace eng {

class Rigidbody;

enum class ColliderShape : std::int32_t { Box = 0, Sphere = 1, Capsule = 2, Mesh = 3 };

/// A shape in the physics world. A collider belongs to the nearest enabled Rigidbody on its own
/// object or above it, which moves it as one rigid compound; with no body above it, it is static.
/// It collides on its own object's layer (not its body's). Changes to its fields, its pose
/// relative to its body, or its layer take effect at the next physics step.
class Collider : public Component {
public:
    // Triggers report overlaps (enter, stay, exit) and never push anything.
    bool isTrigger = false;
    // Null reads as PhysicsMaterial::Default().
    std::shared_ptr<const PhysicsMaterial> sharedMaterial;

    ColliderShape shape() const { return kind; }
    /// The body that moves this collider, or nullptr when it is static.
    Rigidbody* attachedRigidbody() const;
    /// The shared material in effect (never null); compare by identity.
    const std::shared_ptr<const PhysicsMaterial>& material() const;
    /// The world-space box around the collider as its object is posed now.
    virtual Bounds bounds() const = 0;
    /// How far the collider reaches along the unit `direction`: the largest dot(point, direction)
    /// over its points, as posed now. Exact for boxes; other shapes answer for their bounds.
    virtual float Support(glm::vec3 direction) const;

    void Describe(FieldVisitor& visitor) override;
    ~Collider() override;

protected:
    explicit Collider(ColliderShape shapeKind) : kind(shapeKind) {}
    Collider(const Collider&) = default;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct physics_detail::Engine;

    ColliderShape kind;
    physics_detail::Link link;
};

} // namespace eng
