#include "engine/physics/Collider.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace eng {

Collider::~Collider()
{
    // Normally gone already (disabled before destruction); never leave the world a dangling record.
    if (link.engine) link.engine->RemoveCollider(*this, false);
}

float Collider::Support(glm::vec3 direction) const
{
    const Bounds box = bounds();
    return glm::dot(box.center(), direction) + glm::dot(box.extents(), glm::abs(direction));
}

Rigidbody* Collider::attachedRigidbody() const
{
    // Enabled, not active: a collider being switched off with its car still names the car.
    for (const Object* o = &object(); o; o = o->parent()) {
        if (Rigidbody* body = o->GetComponent<Rigidbody>(); body && body->enabled()) return body;
    }
    return nullptr;
}

const std::shared_ptr<const PhysicsMaterial>& Collider::material() const
{
    return sharedMaterial ? sharedMaterial : PhysicsMaterial::Default();
}

void Collider::Describe(FieldVisitor& visitor)
{
    Field(visitor, "isTrigger", isTrigger);
}

void Collider::OnEnable()
{
    if (link.engine) return;
    if (PhysicsWorld* physics = world().GetSubsystem<PhysicsWorld>()) {
        physics->engine->AddCollider(*this);
    } else {
        log::Warning("\"{}\": collider enabled in a world without a PhysicsWorld; it will not collide", object().name());
    }
}

void Collider::OnDisable()
{
    if (link.engine) link.engine->RemoveCollider(*this, true);
}

} // namespace eng
