#pragma once
#include <glm/vec3.hpp>

#include <span>

namespace eng {

class Collider;
class Rigidbody;

// Contact records are handed to the trigger and collision hooks and live only during that call:
// keep handles (Handle<Collider>) to anything needed later, never the record or its pointers.

/// A trigger pair as one side sees it: `self` is the collider of the receiving object (or of a
/// collider that belongs to the receiving body), `other` the collider it touched.
struct TriggerContact {
    Collider& self;
    Collider& other;
};

/// One point where two colliders touch, as the receiving side sees it.
struct ContactPoint {
    glm::vec3 point{0.0f};    // on the surface of `thisCollider`, world space
    glm::vec3 normal{0.0f};   // unit, world space, pointing from the other collider towards this one
    float separation = 0.0f;  // negative while the colliders overlap, metres
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

/// A new touching pair of solid colliders, as the receiving side sees it.
struct Collision {
    Collider& self;
    Collider& other;
    Rigidbody* otherBody;   // the body `other` belongs to; nullptr for static colliders
    // The other body's velocity minus this body's, at the first contact point, as they were
    // before the step resolved the contact (static colliders count as still). Metres per second.
    glm::vec3 relativeVelocity;
    std::span<const ContactPoint> contacts;   // at least one
};

} // namespace eng
