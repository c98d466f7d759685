#pragma once

namespace eng {

/// Registers the physics components for scene and template files under their class names:
/// Rigidbody, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider.
void RegisterPhysicsComponents();

} // namespace eng
