/*
 * Turns the strip data of a DRV_Skidmarks into a drawn mesh whose vertex opacity carries both slip
 * intensity and age. OnCreate sets up the renderer, an empty mesh and the ground's material, which
 * uses the shared tread image. LateUpdate calls Remake when the strip reports a change; Remake
 * copies the geometry and scales the opacity of each quad's two ends with Fade. The ground name
 * must be set before OnCreate, since the material is chosen there.
 */
#include "game/effects/SkidStripLook.h"

#include "engine/math/MathUtil.h"
#include "engine/render/Color.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicle/DRV_Skidmarks.h"

#include <algorithm>
#include <cmath>

namespace {

struct GroundMark {
    std::string_view ground;
    glm::vec3 srgb;    // the mark's colour as painted
    float opacity;
};

constexpr GroundMark kMarks[] = {
    {"Asphalt", {0.07f, 0.07f, 0.075f}, 0.85f},
    {"Kerb", {0.08f, 0.08f, 0.085f}, 0.8f},
    {"Grass", {0.20f, 0.24f, 0.10f}, 0.75f},
    {"Gravel", {0.42f, 0.37f, 0.30f}, 0.7f},
    {"Dirt", {0.30f, 0.22f, 0.14f}, 0.75f},
};

} // namespace

std::shared_ptr<eng::Material> SkidStripLook::MaterialFor(std::string_view groundMaterial)
{
    // The first entry, asphalt, stands in for a ground name the table does not hold.
    GroundMark mark = kMarks[0];
    for (const GroundMark& m : kMarks) {
        if (m.ground == groundMaterial) mark = m;
    }
    auto material = std::make_shared<eng::Material>(
        eng::Shaders::kVertexAlpha,
        glm::vec4(eng::SrgbToLinear(mark.srgb.r), eng::SrgbToLinear(mark.srgb.g), eng::SrgbToLinear(mark.srgb.b), mark.opacity));
    material->mainTexture = Tread();
    material->smoothness = 0.0f;
    return material;
}

std::shared_ptr<const eng::Image> SkidStripLook::Tread()
{
    // Built on the first call and shared by the materials made afterwards.
    static const std::shared_ptr<const eng::Image> tread = [] {
        eng::Image image;
        image.width = 32;
        image.height = 16;
        image.rgba.resize(static_cast<std::size_t>(image.width * image.height * 4));
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(image.width);
                // Soft edges, four grooves along the strip, a faint grain along it.
                const float edge = eng::Clamp01(std::min(u, 1.0f - u) / 0.18f);
                // The sine is zero at u = 0.2, 0.4, 0.6 and 0.8, so the grooves fall on pixel
                // columns 6, 12, 19 and 25, one pixel wide each.
                const float groove = std::fabs(std::sin(u * 3.14159265f * 5.0f)) < 0.22f ? 0.55f : 1.0f;
                const float grain = 0.85f + 0.15f * std::sin(static_cast<float>(y * 7 + x * 3));
                std::uint8_t* p = image.pixel(x, y);
                p[0] = p[1] = p[2] = 255;
                // The edge runs through a smoothstep curve. Each factor lies between 0 and 1, so
                // the product fits a byte.
                p[3] = static_cast<std::uint8_t>(std::lround(255.0f * edge * edge * (3.0f - 2.0f * edge) * groove * grain));
            }
        }
        image.version = 1;
        return std::make_shared<const eng::Image>(std::move(image));
    }();
    return tread;
}

float SkidStripLook::Fade(int index, int numMarks, int maxMarks)
{
    if (maxMarks <= 0) return 0.0f;
    const float age = static_cast<float>(numMarks - 1 - index) / static_cast<float>(maxMarks);
    return eng::Clamp01((1.0f - age) / kFadingShare);
}

void SkidStripLook::OnCreate()
{
    strip = GetComponent<DRV_Skidmarks>();
    auto* renderer = GetComponent<eng::MeshRenderer>();
    if (!renderer) renderer = &object().AddComponent<eng::MeshRenderer>();
    drawn = std::make_shared<eng::Mesh>();
    renderer->mesh = drawn;
    renderer->SetSharedMaterial(MaterialFor(groundMaterial));
    renderer->castShadows = false;
    renderer->receiveShadows = true;
}

void SkidStripLook::LateUpdate()
{
    DRV_Skidmarks* marks = strip.Get();
    if (marks && marks->updated) Remake(*marks);
}

void SkidStripLook::Remake(DRV_Skidmarks& marks)
{
    const DRV_Skidmarks::StripMesh& source = marks.mesh();
    eng::MeshData& out = drawn->MutableData();
    out.positions.assign(source.vertices.begin(), source.vertices.end());
    out.normals.assign(source.normals.begin(), source.normals.end());
    out.uvs.assign(source.uv.begin(), source.uv.end());
    out.tangents.assign(source.tangents.begin(), source.tangents.end());
    out.colors.assign(source.colors.begin(), source.colors.end());
    out.indices.resize(source.triangles.size());
    std::transform(source.triangles.begin(), source.triangles.end(), out.indices.begin(),
                   [](std::int32_t i) { return static_cast<std::uint32_t>(i); });
    out.subMeshes.clear();
    // Quad k joins its section with the one before it: the newer one's ring slot says how old both are.
    const int n = marks.numMarks;
    const int ring = marks.maxMarks;
    // Each quad owns four vertices in a row; the second test stops before a quad whose colours are
    // not all there.
    for (std::size_t k = 0; k < source.sections.size() && 4 * k + 3 < out.colors.size(); ++k) {
        const int ringSlot = source.sections[k];
        // Turns a ring slot back into a running index: with n = 250, a ring of 100 and slot 30,
        // 219 wraps to 19, giving 249 - 19 = 230, the latest mark in that slot.
        const int newer = n - 1 - eng::Repeat(n - 1 - ringSlot, ring);
        const auto& section = marks.skidmarks[static_cast<std::size_t>(ringSlot)];
        const float olderFade = Fade(section.lastIndex, n, ring);
        const float newerFade = Fade(newer, n, ring);
        for (std::size_t v = 0; v < 4; ++v) {
            float& alpha = out.colors[4 * k + v].a;
            // The first two vertices are the older end and the last two the newer, so the fade
            // runs smoothly along the strip. An intensity of 0.1 becomes 0.5, and 0.2 or more is
            // capped at 1. The colours were copied anew above, so the gain does not build up.
            alpha = std::min(alpha * kIntensityGain, 1.0f) * (v < 2 ? olderFade : newerFade);
        }
    }
    drawn->RecalculateBounds();
}
