#pragma once
#include "engine/render/MeshData.h"

#include <glm/vec3.hpp>

namespace eng {

/// A box of `size` centred on `centre`, flat-shaded, each face with its own 0..1 uvs.
MeshData BoxMesh(glm::vec3 size, glm::vec3 centre = glm::vec3(0.0f));
/// A flat rectangle in the x-z plane facing up, `width` across x and `length` along z, with
/// uvs in metres (so textures tile by their material's scale).
MeshData PlaneMesh(float width, float length);

} // namespace eng
