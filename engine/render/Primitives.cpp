#include "engine/render/Primitives.h"

namespace eng {

MeshData BoxMesh(glm::vec3 size, glm::vec3 centre)
{
    MeshData m;
    const glm::vec3 h = size * 0.5f;
    // Each face: its outward normal and two in-face axes chosen so that (u x v) = -normal,
    // which makes the corners run clockwise seen from outside.
    struct Face {
        glm::vec3 n, u, v;
    };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Face& f : faces) {
        const auto base = static_cast<std::uint32_t>(m.positions.size());
        const glm::vec2 corners[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const glm::vec2 c : corners) {
            m.positions.push_back(centre + (f.n + f.u * c.x + f.v * c.y) * h);
            m.normals.push_back(f.n);
            m.uvs.push_back(c * 0.5f + 0.5f);
        }
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return m;
}

MeshData PlaneMesh(float width, float length)
{
    MeshData m;
    const float x = width * 0.5f, z = length * 0.5f;
    m.positions = {{-x, 0, -z}, {-x, 0, z}, {x, 0, z}, {x, 0, -z}};
    m.normals.assign(4, glm::vec3(0, 1, 0));
    m.uvs = {{0, 0}, {0, length}, {width, length}, {width, 0}};
    m.indices = {0, 1, 2, 0, 2, 3};
    return m;
}

} // namespace eng
