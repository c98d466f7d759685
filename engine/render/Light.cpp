/*
 * Ties a light's place in the world's Renderer to its enabled state, with destruction also ending
 * the registration.
 */
#include "engine/render/Light.h"

#include "engine/core/World.h"
#include "engine/render/Renderer.h"

namespace eng {

// The copy's registeredWith stays null, so it begins unregistered whatever the source's state.
Light::Light(const Light& other)
    : Component(other), type(other.type), color(other.color), intensity(other.intensity), range(other.range),
      spotAngle(other.spotAngle), shadows(other.shadows)
{
}

Light::~Light()
{
    if (registeredWith) registeredWith->Unregister(*this);
}

void Light::OnEnable()
{
    if (auto* renderer = world().GetSubsystem<Renderer>()) renderer->Register(*this);
}

void Light::OnDisable()
{
    if (registeredWith) registeredWith->Unregister(*this);
}

} // namespace eng
