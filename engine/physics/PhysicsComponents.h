#pragma once

namespace eng {

/// Registers the physics components for scene and template files under their class names:
/// Rigidbody, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, WheelCollider.
void RegisterPhysicsComponents();

} // namespace eng
