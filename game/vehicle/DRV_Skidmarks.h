#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector.h"

#include <cstdint>
#include <vector>

// One skid-mark strip mesh for one ground material. Wheels add sections through the scene's
// DRV_SkidmarksManager; consecutive sections of a strip become quads. The sections live in a
// ring of `maxMarks` slots, so the oldest marks are overwritten once the ring is full. The mesh
// is rebuilt when it is read after sections were added (the renderer reads it after all movement
// of a frame), so headless races never pay for it; the section intensity reaches the renderer
// only as the alpha of the vertex colour.
class DRV_Skidmarks : public eng::Component {
public:
    struct markSection {
        eng::Vec3 pos{0.0f};
        eng::Vec3 normal{0.0f};
        eng::Vec4 tangent{0.0f};
        eng::Vec3 posl{0.0f};   // left edge point
        eng::Vec3 posr{0.0f};   // right edge point
        float intensity = 0.0f; // 0..1
        std::int32_t lastIndex = 0;   // previous section of the same strip, −1 at a strip start
    };

    // The strip geometry: quad k uses vertices 4k..4k+3. Buffers keep their capacity between rebuilds.
    struct StripMesh {
        std::vector<eng::Vec3> vertices;
        std::vector<eng::Vec3> normals;
        std::vector<eng::Vec4> tangents;
        std::vector<eng::Vec4> colors;
        std::vector<eng::Vec2> uv;
        std::vector<std::int32_t> triangles;
        std::vector<std::int32_t> sections;   // per quad: the ring slot of its newer section

        void Clear();
    };

    std::int32_t maxMarks = 1024;   // ring capacity
    float markWidth = 0.275f;       // metres
    float groundOffset = 0.02f;     // lift along the ground normal, metres
    float minDistance = 0.1f;       // minimum squared distance (m²) between consecutive sections

    std::int32_t numMarks = 0;      // sections laid so far; the ring slot is numMarks mod maxMarks
    std::vector<markSection> skidmarks;
    bool updated = false;           // the mesh must be rebuilt before it is read

    /// Adds a section and returns the index to pass as `lastIndex` next time (−1 to start a new
    /// strip). A negative intensity adds nothing and returns −1; a point too close to the
    /// previous section adds nothing and returns `lastIndex`.
    int AddSkidMark(eng::Vec3 pos, eng::Vec3 normal, float intensity, int lastIndex);
    /// The strip mesh, rebuilt first when sections were added since it was last read.
    const StripMesh& mesh();

    void Describe(eng::FieldVisitor& v) override;

protected:
    void Start() override;

private:
    void EnsureRing();
    void RebuildMesh();

    StripMesh stripMesh;
};
