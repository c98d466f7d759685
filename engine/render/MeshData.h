#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

namespace eng {

/// Geometry as plain arrays, free of any graphics API: what generators build and the renderer
/// uploads. Every per-vertex array is either empty or as long as `positions`; `indices` holds
/// triangles (three per face, clockwise seen from the front in our left-handed axes).
struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> colors;     // linear RGBA; alpha reaches the shader (skid strips)
    std::vector<glm::vec4> tangents;   // xyz tangent, w handedness
    std::vector<std::uint32_t> indices;
    /// Several materials on one mesh: triangle ranges into `indices`, one per material slot.
    struct SubMesh {
        std::uint32_t firstIndex = 0;
        std::uint32_t indexCount = 0;
    };
    std::vector<SubMesh> subMeshes;    // empty = one sub-mesh over every index
};

} // namespace eng
