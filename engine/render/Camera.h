#pragma once
#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/math/Bounds.h"

#include <cstdint>
#include <memory>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace eng {

class Renderer;
struct Image;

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
/// objects whose layer is in its `cullingMask`. A camera with a `targetTexture` draws into that
/// texture instead of the screen (a minimap a UI image shows) and is never the main camera.
class Camera : public Component {
public:
    Camera() = default;
    Camera(const Camera& other);
    ~Camera() override;

    float fieldOfView = 60.0f;          // vertical, degrees (perspective)
    /// On a viewport taller than wide, `fieldOfView` spans its width instead of its height: an
    /// upright phone then sees as much from side to side as one held sideways sees up and down.
    bool uprightKeepsWidth = false;
    bool orthographic = false;
    float orthographicSize = 5.0f;      // half the view's height in metres (orthographic)
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    glm::vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};   // x, y, width, height as fractions of the screen
    std::uint32_t cullingMask = Layers::kAll;
    float depth = 0.0f;
    CameraClear clearFlags = CameraClear::Sky;
    glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    /// Where the camera draws instead of the screen: the image's width and height size the
    /// texture, its pixels stay on the GPU (`rgba` is never filled), and a UI image whose sprite
    /// is this same image shows what the camera saw, the right way up. Null: the screen.
    std::shared_ptr<Image> targetTexture;
    /// Whether the scene's distance fog applies to what this camera sees (off for a map seen
    /// from high above).
    bool fog = true;

    /// Back to a perspective view.
    void ResetProjection() { orthographic = false; }

    /// This camera's viewport on a screen of `screen` pixels (on its target texture, when it
    /// has one); at least 1x1 on any screen.
    PixelRect pixelRect(glm::ivec2 screen) const;
    /// Width over height of the viewport on that screen.
    float aspect(glm::ivec2 screen) const;
    /// The size of what the camera draws into: its target texture's, else `screen`.
    glm::ivec2 targetSize(glm::ivec2 screen) const;
    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix(float aspectRatio) const;
    /// The field of view from the bottom to the top of a viewport of this width over height, degrees.
    float VerticalFieldOfView(float aspectRatio) const;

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
