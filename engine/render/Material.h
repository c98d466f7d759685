#pragma once
#include "engine/core/Image.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <string_view>

namespace eng {

/// Names of the shaders under assets/shaders/ ("<name>.glsl") that materials pick by name.
struct Shaders {
    static constexpr std::string_view kStandard = "Standard";                 // lit, shadowed, fogged
    static constexpr std::string_view kUnlit = "Unlit";                       // colour × texture, fogged
    static constexpr std::string_view kTransparentDiffuse = "Transparent/Diffuse";   // lit, alpha-blended
    static constexpr std::string_view kVertexAlpha = "Transparent/VertexAlpha";      // skid strips: vertex colour alpha
    static constexpr std::string_view kOverlay = "Transparent/Overlay";              // unlit, over the whole scene: speed lines
    /// Whether materials with this shader blend with what is behind them (drawn after the opaque
    /// ones, back to front).
    static bool IsTransparent(std::string_view shader) { return shader.starts_with("Transparent/"); }
};

/// How a surface looks: a shader by name and what it reads. Materials are shared by
/// `std::shared_ptr`; a renderer that changes its own look works on a copy of its own
/// (MeshRenderer::material), so the shared one stays as it was.
struct Material {
    std::string shader{Shaders::kStandard};
    glm::vec4 color{1.0f};                      // linear RGBA; alpha blends with transparent shaders
    std::shared_ptr<const Image> mainTexture;   // none: white
    glm::vec2 textureScale{1.0f};               // uv = mesh uv * scale + offset
    glm::vec2 textureOffset{0.0f};
    float smoothness = 0.25f;                   // 0 matte .. 1 glossy (highlight size and strength)
    glm::vec3 emission{0.0f};                   // added light, unshadowed: lamps, brake lights
    bool doubleSided = false;

    Material() = default;
    explicit Material(std::string_view shaderName, glm::vec4 colour = glm::vec4(1.0f))
        : shader(shaderName), color(colour) {}

    bool transparent() const { return Shaders::IsTransparent(shader); }
    /// Orders draws by look: materials with equal keys draw one after another.
    std::uintptr_t sortKey() const { return reinterpret_cast<std::uintptr_t>(this); }
};

} // namespace eng
