#pragma once
#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/math/Bounds.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace eng {

class Renderer;

/// What a camera fills its viewport with before it draws.
enum class CameraClear { Sky, SolidColor, DepthOnly };

/// A viewport in pixels, origin at the bottom left.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// A view of the world: perspective or orthographic, looking along its object's forward (+z)
/// with +y up. Several cameras may draw in one frame, lowest `depth` first, each into its own
/// viewport rectangle (fractions of the screen, origin bottom left); a camera sees only the
/// objects whose layer is in its `cullingMask`.
class Camera : public Component {
public:
    Camera() = default;
    Camera(const Camera& other);
    ~Camera() override;

    float fieldOfView = 60.0f;          // vertical, degrees (perspective)
    bool orthographic = false;
    float orthographicSize = 5.0f;      // half the view's height in metres (orthographic)
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    glm::vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};   // x, y, width, height as fractions of the screen
    std::uint32_t cullingMask = Layers::kAll;
    float depth = 0.0f;
    CameraClear clearFlags = CameraClear::Sky;
    glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

    /// Back to a perspective view.
    void ResetProjection() { orthographic = false; }

    /// This camera's viewport on a screen of `screen` pixels; at least 1x1 on any screen.
    PixelRect pixelRect(glm::ivec2 screen) const;
    /// Width over height of the viewport on that screen.
    float aspect(glm::ivec2 screen) const;
    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix(float aspectRatio) const;

    /// The ray from the camera through a screen point (pixels, origin bottom left) on a screen
    /// of `screen` pixels. Outside the viewport the ray still follows the same projection.
    Ray ScreenPointToRay(glm::vec2 point, glm::ivec2 screen) const;
    /// The same on the renderer's current screen.
    Ray ScreenPointToRay(glm::vec2 point) const;
    /// A world point in screen pixels (x, y) and its distance in front of the camera (z).
    glm::vec3 WorldToScreenPoint(glm::vec3 position, glm::ivec2 screen) const;
    glm::vec3 WorldToScreenPoint(glm::vec3 position) const;

    /// Whether this camera draws objects on `layer`.
    bool Sees(int layer) const { return layer >= 0 && layer < Layers::kCount && (cullingMask >> layer & 1u) != 0; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Renderer;
    Renderer* registeredWith = nullptr;
    std::size_t registryIndex = 0;
};

} // namespace eng
