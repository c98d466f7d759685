/*
 * Checks the looks built for the game's tracks, running the same tests once for each name that
 * TrackNames gives. A track is loaded, its look is built, and the triangles of its ground parts
 * are gathered into a flat list that can be probed from above. Tests then pick places along and
 * across the layout and compare what is drawn, or how high the land is, with what the layout says.
 * The built looks are kept in a static map shared by the tests and cleared when the suite ends.
 */
#include "game/looks/TrackLook.h"

#include "MeshChecks.h"
#include "engine/resources/Resources.h"
#include "game/looks/TrackTerrain.h"
#include "game/scenes/TrackBuilder.h"
#include "game/vehicle/DRV_GroundMaterials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

namespace {

using eng::Vec2;
using eng::Vec3;

// A function-local static is built on the first call, so the parameter list at the end can use it
// before any test runs, whatever the order of static initialization.
const eng::Resources& Assets()
{
    static const eng::Resources resources(RACER_ASSETS_DIR);
    return resources;
}

// A ground triangle seen from above, with the texture it is drawn with.
struct GroundTriangle {
    Vec3 a, b, c;
    std::string texture;
};

// What lies straight below `p`: the height and texture of the highest ground triangle there.
struct Below {
    float y = 0.0f;
    std::string texture;
};

// Tests the point against every triangle in turn, using barycentric weights in the ground plane,
// and keeps the highest hit. The result is empty when no triangle covers the point.
std::optional<Below> GroundBelow(const std::vector<GroundTriangle>& ground, Vec2 p)
{
    std::optional<Below> found;
    for (const GroundTriangle& t : ground) {
        // Seen from above, the y of a Vec2 holds the world z.
        const Vec2 a{t.a.x, t.a.z};
        const Vec2 b{t.b.x, t.b.z};
        const Vec2 c{t.c.x, t.c.z};
        // Twice the signed area of the flattened triangle. For a (0,0), b (1,0), c (0,1) it is 1,
        // and the point (0.25, 0.25) gets the weights 0.5, 0.25 and 0.25. A triangle standing on
        // edge gives almost 0 and is skipped, since the weights are divided by it.
        const float d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
        if (std::abs(d) < 1e-9f) continue;
        const float wa = ((b.y - c.y) * (p.x - c.x) + (c.x - b.x) * (p.y - c.y)) / d;
        const float wb = ((c.y - a.y) * (p.x - c.x) + (a.x - c.x) * (p.y - c.y)) / d;
        const float wc = 1.0f - wa - wb;
        // The small negative tolerance lets a point on an edge shared by two triangles count as
        // inside, so rounding cannot open a gap between them.
        if (wa < -1e-4f || wb < -1e-4f || wc < -1e-4f) continue;
        const float y = wa * t.a.y + wb * t.b.y + wc * t.c.y;
        if (!found || y > found->y) found = Below{y, t.texture};
    }
    return found;
}

class TrackLookTest : public ::testing::TestWithParam<std::string> {
protected:
    // Static members outlive the suite, so the meshes are released here and not at program exit.
    static void TearDownTestSuite() { built.clear(); }

    struct Built {
        Track track;
        Look look;
        std::vector<GroundTriangle> ground;
    };

    // Each track's look is built once for the whole suite: the tests only read it.
    const Built& Get()
    {
        // GoogleTest makes a new fixture object for each test, so the cache has to be static to be
        // shared. References into a std::map stay valid when other tracks are added.
        auto found = built.find(GetParam());
        if (found == built.end()) {
            eng::Result<Track> track = Track::Load(Assets(), std::string(Track::kFolder) + "/" + GetParam());
            EXPECT_TRUE(track.ok()) << (track.ok() ? "" : track.error().ToString());
            Built b{std::move(*track), {}, {}};
            b.look = BuildTrackLook(b.track.description, b.track.layout, 7);
            for (const LookPart& part : b.look.parts) {
                // Only parts with this name prefix can be found by GroundBelow; anything else that
                // stands over the track is left out of the probing.
                if (!part.name.starts_with("Ground")) continue;
                for (std::size_t s = 0; s < part.mesh.subMeshes.size(); ++s) {
                    // Submesh s is drawn with material s, a pairing that the first test below
                    // checks.
                    const eng::MeshData::SubMesh sub = part.mesh.subMeshes[s];
                    for (std::uint32_t i = sub.firstIndex; i < sub.firstIndex + sub.indexCount; i += 3) {
                        const auto& p = part.mesh.positions;
                        b.ground.push_back({p[part.mesh.indices[i]], p[part.mesh.indices[i + 1]], p[part.mesh.indices[i + 2]],
                                            part.materials[s].texture});
                    }
                }
            }
            found = built.emplace(GetParam(), std::move(b)).first;
        }
        return found->second;
    }

    static std::map<std::string, Built> built;
};

std::map<std::string, TrackLookTest::Built> TrackLookTest::built;

TEST_P(TrackLookTest, EveryPartIsWellFormedAndNamesAMadeTexture)
{
    const Built& b = Get();
    ASSERT_FALSE(b.look.parts.empty());
    for (const LookPart& part : b.look.parts) {
        EXPECT_TRUE(looks_test::IsWellFormed(part.mesh, 5000.0f)) << part.name;
        // Fatal, because the other tests index materials and submeshes with the same number.
        ASSERT_EQ(part.materials.size(), part.mesh.subMeshes.size()) << part.name;
        for (const LookMaterial& material : part.materials) {
            const auto texture = b.look.textures.find(material.texture);
            // Has to be fatal, as the iterator is dereferenced next.
            ASSERT_NE(texture, b.look.textures.end()) << part.name << ": " << material.texture;
            EXPECT_FALSE(texture->second.empty());
        }
    }
}

TEST_P(TrackLookTest, RoadTextureSpansTheRoadEdgeToEdge)
{
    for (const LookPart& part : Get().look.parts) {
        for (std::size_t s = 0; s < part.materials.size(); ++s) {
            if (part.materials[s].texture != TrackTextureNames::kRoad) continue;
            const eng::MeshData::SubMesh sub = part.mesh.subMeshes[s];
            // Steps through corners, not triangles. Each must lie exactly on one side of the
            // texture, so a vertex part way across the road, say at u 0.5, fails.
            for (std::uint32_t i = sub.firstIndex; i < sub.firstIndex + sub.indexCount; ++i) {
                const float u = part.mesh.uvs[part.mesh.indices[i]].x;
                ASSERT_TRUE(u == 0.0f || u == 1.0f) << part.name << " u " << u;
            }
        }
    }
}

// Every band of every section is drawn, on the band's own surface and at its height.
TEST_P(TrackLookTest, EveryBandIsCoveredByItsOwnSurface)
{
    const Built& b = Get();
    const TrackLayout& layout = b.track.layout;
    const TrackDescription& track = b.track.description;
    for (float d = 1.0f; d < layout.length; d += 47.0f) {
        const TrackSection s = layout.SectionAt(d);
        const TrackPoint& point = track.points[static_cast<std::size_t>(s.point)];
        // Pairs of offset across the track and expected texture. The centre line comes first;
        // asphalt there is drawn with the road texture, any other surface under its own name.
        std::vector<std::pair<float, std::string>> probes{
            {0.0f, point.surface == "Asphalt" ? std::string(TrackTextureNames::kRoad) : point.surface}};
        // Index 0 is the left side with negative offsets, index 1 the right side with positive
        // ones.
        for (const std::size_t k : {std::size_t{0}, std::size_t{1}}) {
            const float sign = k == 1 ? 1.0f : -1.0f;
            const TrackStrip& runoff = k == 1 ? point.runoffRight : point.runoffLeft;
            // Bands are probed in the middle, and those up to 0.2 m wide are passed over. With a
            // half width of 5 and a kerb edge of 6, the probes are at -5.5 and 5.5.
            if (s.kerbEdge[k] - s.halfWidth > 0.2f) probes.emplace_back(sign * 0.5f * (s.halfWidth + s.kerbEdge[k]), track.scenery.kerbSurface);
            if (s.vergeEdge[k] - s.kerbEdge[k] > 0.2f) probes.emplace_back(sign * 0.5f * (s.kerbEdge[k] + s.vergeEdge[k]), track.scenery.verge.surface);
            if (s.runoffEdge[k] - s.vergeEdge[k] > 0.2f) probes.emplace_back(sign * 0.5f * (s.vergeEdge[k] + s.runoffEdge[k]), runoff.surface);
        }
        for (const auto& [offset, texture] : probes) {
            const Vec3 p = s.At(offset);
            const std::optional<Below> below = GroundBelow(b.ground, {p.x, p.z});
            ASSERT_TRUE(below.has_value()) << GetParam() << " nothing drawn at " << d << " m, " << offset << " m across";
            EXPECT_NEAR(below->y, p.y, 0.05f) << d << " m, " << offset << " m across";
            EXPECT_EQ(below->texture, texture) << d << " m, " << offset << " m across";
        }
    }
}

// The land lies under the track everywhere and meets it just beyond the barriers: no land
// pokes through the ground bands and no gap deeper than the walls' footing opens behind them.
TEST_P(TrackLookTest, TerrainStaysUnderTheTrackAndMeetsItsEdges)
{
    const Built& b = Get();
    const TrackLayout& layout = b.track.layout;
    const TrackTerrain terrain = TrackTerrain::Build(layout);
    for (float d = 3.0f; d < layout.length; d += 23.0f) {
        const TrackSection s = layout.SectionAt(d);
        for (const std::size_t k : {std::size_t{0}, std::size_t{1}}) {
            const float sign = k == 1 ? 1.0f : -1.0f;
            // The centre line, the road's edge and the outer edge of the runoff.
            for (const float across : {0.0f, s.halfWidth, s.runoffEdge[k]}) {
                const Vec3 p = s.At(sign * across);
                EXPECT_LT(terrain.HeightAt({p.x, p.z}), p.y - 0.1f) << GetParam() << " at " << d << " m, " << sign * across << " m";
            }
            const Vec3 edge = s.At(sign * s.runoffEdge[k]);
            const Vec3 beyond = edge + s.right * (sign * 4.0f);
            // Where another part of the lap runs alongside, the land between has to drop to it.
            const bool alongside = std::any_of(layout.sections.begin(), layout.sections.end(), [&](const TrackSection& other) {
                // Distance is measured around the lap, so sections at 10 m and 990 m of a 1000 m
                // lap are 20 m apart and do not count as another part of it.
                const float apart = std::abs(other.distance - s.distance);
                return std::min(apart, layout.length - apart) > 100.0f &&
                       eng::Distance(Vec2{other.centre.x, other.centre.z}, Vec2{beyond.x, beyond.z}) < 60.0f;
            });
            // Only the lower limit is waived here; the land was already checked above to lie under
            // the track.
            if (alongside) continue;
            EXPECT_GT(terrain.HeightAt({beyond.x, beyond.z}), edge.y - kBarrierFootingMetres) << GetParam() << " behind the barrier at " << d << " m";
        }
    }
}

TEST_P(TrackLookTest, TreesStandOffTheTrack)
{
    const Built& b = Get();
    const TrackTerrain terrain = TrackTerrain::Build(b.track.layout);
    int trees = 0;
    for (const LookPart& part : b.look.parts) {
        if (!part.name.starts_with("Trees")) continue;
        ++trees;
        // Every vertex is tested, so overhanging parts of a tree must keep clear too, not just its
        // foot.
        for (const Vec3& p : part.mesh.positions) {
            ASSERT_GT(terrain.DistanceFromTrack({p.x, p.z}), 1.0f) << part.name << " at (" << p.x << ", " << p.z << ")";
        }
    }
    // Without this, a look with no trees would pass because the loop had nothing to check.
    EXPECT_GT(trees, 0);
}

INSTANTIATE_TEST_SUITE_P(ShippedTracks, TrackLookTest, ::testing::ValuesIn(TrackNames(Assets())));

} // namespace
