/*
 * Keeps the text in the world's Renderer while it is enabled, and takes it out on disable or
 * destruction.
 */
#include "engine/render/TextMesh.h"

#include "engine/core/World.h"
#include "engine/render/Renderer.h"

namespace eng {

// Leaves the registration fields at their defaults, so the copy registers for itself when enabled.
TextMesh::TextMesh(const TextMesh& other)
    : Component(other), text(other.text), color(other.color), characterSize(other.characterSize),
      faceCamera(other.faceCamera), shadowColor(other.shadowColor), shadowOffset(other.shadowOffset)
{
}

TextMesh::~TextMesh()
{
    if (registeredWith) registeredWith->Unregister(*this);
}

void TextMesh::OnEnable()
{
    if (auto* renderer = world().GetSubsystem<Renderer>()) renderer->Register(*this);
}

void TextMesh::OnDisable()
{
    if (registeredWith) registeredWith->Unregister(*this);
}

} // namespace eng
