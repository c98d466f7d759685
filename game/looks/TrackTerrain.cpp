/*
 * Lays a regular grid of land around a track and turns it into meshes. Build fits the grid to the
 * sections, finds each point's nearest section, shapes heights and distances from it, then presses
 * the land down beneath the track's bands; that lowering has to come last, as it corrects finished
 * heights. Both fields are stored row by row, at r * columns + c, and the sampling and tiling
 * methods only read them.
 */
#include "game/looks/TrackTerrain.h"

#include "engine/math/Noise.h"
#include "game/looks/MeshWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using eng::Vec2;
using eng::Vec3;

constexpr int kTileCells = 48;

// Drops the height, so the y of the result is the world's z. Every Vec2 position here follows
// this.
Vec2 Flat(Vec3 v) { return {v.x, v.z}; }

// The slope is zero at both edges, so land blended with it starts and ends without a crease. The
// edges must differ, as their difference is the divisor.
float SmoothStep(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Rolling hills in [0, 1]: a few octaves of gradient noise.
float Hills(Vec2 p)
{
    float sum = 0.0f;
    float amplitude = 0.55f;
    float scale = 1.0f / 700.0f;
    for (int octave = 0; octave < 3; ++octave) {
        // The shift per octave keeps the octaves from sampling the same noise around the world's
        // origin.
        sum += amplitude * eng::PerlinNoise(p.x * scale + 17.3f * static_cast<float>(octave), p.y * scale - 5.1f);
        amplitude *= 0.5f;
        scale *= 2.3f;
    }
    // Sums up to 0.3 become flat ground and sums from 0.9 full height; 0.6 gives 0.5.
    return std::clamp((sum - 0.3f) / 0.6f, 0.0f, 1.0f);
}

} // namespace

TrackTerrain TrackTerrain::Build(const TrackLayout& layout)
{
    // The layout needs at least one section: the bounds come from the sections, and every point
    // later looks one up.
    TrackTerrain terrain;
    Vec2 low{std::numeric_limits<float>::max()};
    Vec2 high{std::numeric_limits<float>::lowest()};
    for (const TrackSection& s : layout.sections) {
        // Both run-off widths together serve as a reach in every direction, so the box holds the
        // run-off whichever way the section faces.
        low = glm::min(low, Flat(s.centre) - Vec2{s.runoffEdge[0] + s.runoffEdge[1]});
        high = glm::max(high, Flat(s.centre) + Vec2{s.runoffEdge[0] + s.runoffEdge[1]});
    }
    low -= Vec2{kMarginMetres};
    high += Vec2{kMarginMetres};
    terrain.origin = low;
    // Points outnumber cells by one: a span of 10.2 cells takes 11 cells and 12 points.
    terrain.columns = static_cast<int>(std::ceil((high.x - low.x) / kCellMetres)) + 1;
    terrain.rows = static_cast<int>(std::ceil((high.y - low.y) / kCellMetres)) + 1;
    const auto count = static_cast<std::size_t>(terrain.columns * terrain.rows);

    // The nearest section to every point, spread out from the points under the sections by two
    // sweeps over the field (a chamfer distance transform carrying the section's index).
    std::vector<int> nearest(count, -1);
    const auto point = [&](int c, int r) { return terrain.origin + Vec2{static_cast<float>(c), static_cast<float>(r)} * kCellMetres; };
    const auto distanceTo = [&](int c, int r, int section) {
        return eng::Distance(point(c, r), Flat(layout.sections[static_cast<std::size_t>(section)].centre));
    };
    for (std::size_t k = 0; k < layout.sections.size(); ++k) {
        const Vec2 cell = (Flat(layout.sections[k].centre) - terrain.origin) / kCellMetres;
        const int c = std::clamp(static_cast<int>(std::lround(cell.x)), 0, terrain.columns - 1);
        const int r = std::clamp(static_cast<int>(std::lround(cell.y)), 0, terrain.rows - 1);
        int& slot = nearest[static_cast<std::size_t>(r * terrain.columns + c)];
        // Several sections can round to the same point; the closest keeps it, and on a tie the
        // earlier one.
        if (slot < 0 || distanceTo(c, r, static_cast<int>(k)) < distanceTo(c, r, slot)) slot = static_cast<int>(k);
    }
    // Offers a point its neighbour's section. The real distance to that section's centre is
    // measured instead of adding up steps, so no error builds up along the way. Neighbours off the
    // grid or still without a section are passed over.
    const auto relax = [&](int c, int r, int dc, int dr) {
        const int nc = c + dc;
        const int nr = r + dr;
        if (nc < 0 || nr < 0 || nc >= terrain.columns || nr >= terrain.rows) return;
        const int candidate = nearest[static_cast<std::size_t>(nr * terrain.columns + nc)];
        if (candidate < 0) return;
        int& slot = nearest[static_cast<std::size_t>(r * terrain.columns + c)];
        if (slot < 0 || distanceTo(c, r, candidate) < distanceTo(c, r, slot)) slot = candidate;
    };
    // Each sweep reads only neighbours it has already visited, which carries a section across the
    // grid in one pass. This one spreads towards higher rows, the second back again; after both,
    // even a single seed has reached every point, so no -1 is left to index with below.
    for (int r = 0; r < terrain.rows; ++r) {
        for (int c = 0; c < terrain.columns; ++c) {
            relax(c, r, -1, 0);
            relax(c, r, 0, -1);
            relax(c, r, -1, -1);
            relax(c, r, 1, -1);
        }
    }
    for (int r = terrain.rows - 1; r >= 0; --r) {
        for (int c = terrain.columns - 1; c >= 0; --c) {
            relax(c, r, 1, 0);
            relax(c, r, 0, 1);
            relax(c, r, 1, 1);
            relax(c, r, -1, 1);
        }
    }

    terrain.heights.resize(count);
    terrain.distances.resize(count);
    for (int r = 0; r < terrain.rows; ++r) {
        for (int c = 0; c < terrain.columns; ++c) {
            const auto index = static_cast<std::size_t>(r * terrain.columns + c);
            const TrackSection& s = layout.sections[static_cast<std::size_t>(nearest[index])];
            const Vec2 p = point(c, r);
            const Vec2 delta = p - Flat(s.centre);
            const Vec2 right = eng::Normalize(Flat(s.right));
            const float lateral = eng::Dot(delta, right);
            const std::size_t side = lateral < 0.0f ? 0 : 1;
            const float edge = s.runoffEdge[side] + TrackLayout::kBarrierThickness;
            const float beyond = std::max(0.0f, std::abs(lateral) - edge);
            const float along = std::abs(eng::Dot(delta, eng::Normalize(Flat(s.forward))));
            // Beyond the section's own stretch the sideways offset says little, so the straight
            // distance counts. With an edge of 12, a point 3 across and 50 along gets about 38
            // rather than 0.
            const float outside = std::max(beyond, along > TrackLayout::kSpacing ? eng::Magnitude(delta) - edge : 0.0f);
            // The clamp holds the land at the level of the run-off's edge instead of extending the
            // track's cross slope outwards.
            const float ground = s.At(std::clamp(lateral, -s.runoffEdge[0], s.runoffEdge[1])).y;
            // Under the track, then level with its edge a little way out, then into the hills.
            const float rise = 0.6f * SmoothStep(0.0f, 24.0f, outside);
            // No hills within 40 m; at 220 m an eighth of the full height is allowed, at 400 m
            // about 0.27 and from 1400 m all of it.
            const float hills = kHillHeight * (0.25f + 0.75f * SmoothStep(300.0f, 1400.0f, outside)) * SmoothStep(40.0f, 400.0f, outside) *
                                Hills(p);
            terrain.heights[index] = ground - kUnderTrack + rise + hills;
            terrain.distances[index] = outside;
        }
    }
    // Where two parts of the track pass close at different heights (a hairpin up a hill) the
    // nearest part alone would lift the land through the other: the corners of every cell under
    // a band keep below the band's plane there, so the land between them does too.
    for (const TrackSection& s : layout.sections) {
        const float left = -(s.runoffEdge[0] + TrackLayout::kBarrierThickness);
        const float right = s.runoffEdge[1] + TrackLayout::kBarrierThickness;
        // The loop has no condition because the right edge must be handled too: min pins the last
        // offset to it, and the break follows.
        for (float offset = left;; offset = std::min(right, offset + 0.25f * kCellMetres)) {
            const Vec3 q = s.At(offset);
            const Vec2 cell = (Flat(q) - terrain.origin) / kCellMetres;
            // Stopping at the last but one point keeps c0 + 1 on the grid.
            const int c0 = std::clamp(static_cast<int>(std::floor(cell.x)), 0, terrain.columns - 2);
            const int r0 = std::clamp(static_cast<int>(std::floor(cell.y)), 0, terrain.rows - 2);
            for (int r = r0; r <= r0 + 1; ++r) {
                for (int c = c0; c <= c0 + 1; ++c) {
                    const Vec2 v = point(c, r);
                    // Solves the band's plane for height at the corner, v.y being world z. With
                    // normal (-0.6, 0.8, 0), a corner 4 m further in x lies 3 m above q. The
                    // normal must not be horizontal.
                    const float plane = q.y - (s.normal.x * (v.x - q.x) + s.normal.z * (v.y - q.z)) / s.normal.y;
                    float& height = terrain.heights[static_cast<std::size_t>(r * terrain.columns + c)];
                    // Heights only ever go down here, so the order of sections doesn't matter and
                    // the lowest band wins.
                    height = std::min(height, plane - kUnderTrack);
                }
            }
            if (offset >= right) break;
        }
    }
    return terrain;
}

// Blends the four points around a position; positions off the grid take the border's value.
// Corners 2 and 4 in the near row, 6 and 8 in the far one, at fx 0.5 and fz 0.25, give 3 and 7,
// then 4.
float TrackTerrain::Sample(const std::vector<float>& field, Vec2 xz) const
{
    // The small amount taken off keeps c + 1 and r + 1 inside the field at the far border.
    const Vec2 cell = glm::clamp((xz - origin) / kCellMetres, Vec2{0.0f},
                                 Vec2{static_cast<float>(columns - 1) - 1e-3f, static_cast<float>(rows - 1) - 1e-3f});
    const int c = static_cast<int>(cell.x);
    const int r = static_cast<int>(cell.y);
    const float fx = cell.x - static_cast<float>(c);
    const float fz = cell.y - static_cast<float>(r);
    const auto at = [&](int i, int j) { return field[static_cast<std::size_t>(j * columns + i)]; };
    const float near = at(c, r) + (at(c + 1, r) - at(c, r)) * fx;
    const float far = at(c, r + 1) + (at(c + 1, r + 1) - at(c, r + 1)) * fx;
    return near + (far - near) * fz;
}

float TrackTerrain::HeightAt(Vec2 xz) const { return Sample(heights, xz); }

// Metres past the barrier's outer face, never negative.
float TrackTerrain::DistanceFromTrack(Vec2 xz) const { return Sample(distances, xz); }

std::vector<LookPart> TrackTerrain::Tiles(float repeatMetres) const
{
    std::vector<LookPart> tiles;
    // A tile starts only where a cell remains: 97 rows give tiles at 0 and 48, and none at 96.
    for (int r0 = 0; r0 + 1 < rows; r0 += kTileCells) {
        for (int c0 = 0; c0 + 1 < columns; c0 += kTileCells) {
            const int r1 = std::min(rows - 1, r0 + kTileCells);
            const int c1 = std::min(columns - 1, c0 + kTileCells);
            MeshWriter mesh(1);
            std::vector<std::uint32_t> index;
            // The end points are included, so neighbouring tiles repeat their shared border and
            // meet without a gap.
            for (int r = r0; r <= r1; ++r) {
                for (int c = c0; c <= c1; ++c) {
                    const Vec3 p{origin.x + static_cast<float>(c) * kCellMetres, Height(c, r), origin.y + static_cast<float>(r) * kCellMetres};
                    // Slopes read the whole field, not just the tile, so both copies of a border
                    // point get the same normal and the shading shows no seam.
                    const float dx = Height(std::min(c + 1, columns - 1), r) - Height(std::max(c - 1, 0), r);
                    const float dz = Height(c, std::min(r + 1, rows - 1)) - Height(c, std::max(r - 1, 0));
                    const Vec3 normal{-dx, 2.0f * kCellMetres, -dz};
                    // Texture coordinates come from world position, so the pattern runs on across
                    // tiles.
                    index.push_back(mesh.Vertex(p, normal, Vec2{p.x, p.z} / repeatMetres));
                }
            }
            const int width = c1 - c0 + 1;
            for (int r = 0; r < r1 - r0; ++r) {
                for (int c = 0; c < c1 - c0; ++c) {
                    // Indices count within the tile, whose rows are width points long: b is a's
                    // neighbour in x, d in z, e in both.
                    const std::uint32_t a = index[static_cast<std::size_t>(r * width + c)];
                    const std::uint32_t b = index[static_cast<std::size_t>(r * width + c + 1)];
                    const std::uint32_t d = index[static_cast<std::size_t>((r + 1) * width + c)];
                    const std::uint32_t e = index[static_cast<std::size_t>((r + 1) * width + c + 1)];
                    // Up-facing: z then x, as Cross(Forward, Right) == Up.
                    mesh.SmoothTriangle(0, a, d, b);
                    mesh.SmoothTriangle(0, b, d, e);
                }
            }
            LookPart tile;
            tile.name = "Terrain " + std::to_string(tiles.size() + 1);
            tile.mesh = mesh.Finish();
            tile.materials = {LookMaterial{"Terrain"}};
            tiles.push_back(std::move(tile));
        }
    }
    return tiles;
}
