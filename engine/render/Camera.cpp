/*
 * Turns an object's transform and lens settings into a viewport, view and projection matrices, and
 * conversions between screen pixels and world points. Sizes flow from targetSize through pixelRect
 * to aspect, and both conversions build on these, so they work with the same rectangle. The
 * matrices are left-handed with depth from -1 to 1. Enabling registers the camera with the world's
 * Renderer, if there is one; disabling or destroying it takes it out again through registeredWith.
 */
#include "engine/render/Camera.h"

#include "engine/core/Image.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace eng {

// registeredWith and registryIndex are left out, so a copy starts unregistered; with the pointer
// copied, its destructor would unregister an entry that is not its own. A new setting has to be
// added to this list or copies lose it.
Camera::Camera(const Camera& other)
    : Component(other), fieldOfView(other.fieldOfView), uprightKeepsWidth(other.uprightKeepsWidth), orthographic(other.orthographic),
      orthographicSize(other.orthographicSize), nearClipPlane(other.nearClipPlane), farClipPlane(other.farClipPlane),
      rect(other.rect), cullingMask(other.cullingMask), depth(other.depth), clearFlags(other.clearFlags),
      backgroundColor(other.backgroundColor), targetTexture(other.targetTexture),
      fog(other.fog)
{
}

Camera::~Camera()
{
    if (registeredWith) registeredWith->Unregister(*this);
}

glm::ivec2 Camera::targetSize(glm::ivec2 screen) const
{
    if (targetTexture && !targetTexture->empty()) return {targetTexture->width, targetTexture->height};
    return screen;
}

PixelRect Camera::pixelRect(glm::ivec2 drawable) const
{
    const glm::ivec2 screen = targetSize(drawable);
    const float w = static_cast<float>(std::max(screen.x, 1));
    const float h = static_cast<float>(std::max(screen.y, 1));
    const float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
    const float x1 = std::clamp(rect.x + rect.z, 0.0f, 1.0f), y1 = std::clamp(rect.y + rect.w, 0.0f, 1.0f);
    PixelRect r;
    // Both edges are rounded and the size is their difference, so neighbours meet without gap or
    // overlap: on 101 pixels the left half has width 51 and the right half starts at 51 with width
    // 50.
    r.x = static_cast<int>(std::lround(x0 * w));
    r.y = static_cast<int>(std::lround(y0 * h));
    r.width = std::max(1, static_cast<int>(std::lround(x1 * w)) - r.x);
    r.height = std::max(1, static_cast<int>(std::lround(y1 * h)) - r.y);
    return r;
}

float Camera::aspect(glm::ivec2 screen) const
{
    const PixelRect r = pixelRect(screen);
    return static_cast<float>(r.width) / static_cast<float>(r.height);
}

glm::mat4 Camera::viewMatrix() const
{
    const glm::vec3 eye = transform().position();
    return glm::lookAtLH(eye, eye + transform().forward(), transform().up());
}

glm::mat4 Camera::projectionMatrix(float aspectRatio) const
{
    const float nearPlane = std::max(nearClipPlane, 1e-4f);
    // A far plane at or before the near one would break the projection's division by their
    // difference, so it is pushed just beyond.
    const float farPlane = std::max(farClipPlane, nearPlane * 1.001f);
    const float a = std::isfinite(aspectRatio) && aspectRatio > 0.0f ? aspectRatio : 1.0f;
    if (orthographic) {
        const float h = std::max(orthographicSize, 1e-4f);
        return glm::orthoLH_NO(-h * a, h * a, -h, h, nearPlane, farPlane);
    }
    return glm::perspectiveLH_NO(glm::radians(VerticalFieldOfView(a)), a, nearPlane, farPlane);
}

float Camera::VerticalFieldOfView(float aspectRatio) const
{
    const float fov = std::clamp(fieldOfView, 0.01f, 179.0f);
    if (!uprightKeepsWidth || !(aspectRatio > 0.0f && aspectRatio < 1.0f)) return fov;
    // The half width's tangent divided by the aspect gives the half height's: 60 degrees at aspect
    // 0.5 gives 0.577 / 0.5 = 1.155, a full angle of about 98 degrees.
    const float halfHeight = std::tan(glm::radians(fov) * 0.5f) / aspectRatio;
    return std::min(glm::degrees(2.0f * std::atan(halfHeight)), 179.0f);
}

Ray Camera::ScreenPointToRay(glm::vec2 point, glm::ivec2 screen) const
{
    const PixelRect r = pixelRect(screen);
    // Normalised device coordinates of the point inside this camera's viewport.
    const float nx = (point.x - static_cast<float>(r.x)) / static_cast<float>(r.width) * 2.0f - 1.0f;
    const float ny = (point.y - static_cast<float>(r.y)) / static_cast<float>(r.height) * 2.0f - 1.0f;
    const glm::mat4 inverse = glm::inverse(projectionMatrix(aspect(screen)) * viewMatrix());
    // Unprojecting both ends of the depth range serves perspective and orthographic views alike;
    // the ray therefore starts on the near plane, not at the eye.
    glm::vec4 nearPoint = inverse * glm::vec4(nx, ny, -1.0f, 1.0f);
    glm::vec4 farPoint = inverse * glm::vec4(nx, ny, 1.0f, 1.0f);
    nearPoint /= nearPoint.w;
    farPoint /= farPoint.w;
    Ray ray;
    ray.origin = glm::vec3(nearPoint);
    ray.direction = glm::normalize(glm::vec3(farPoint - nearPoint));
    return ray;
}

Ray Camera::ScreenPointToRay(glm::vec2 point) const
{
    const Renderer* renderer = world().GetSubsystem<Renderer>();
    return ScreenPointToRay(point, renderer ? renderer->screenSize() : glm::ivec2(1));
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 position, glm::ivec2 screen) const
{
    const PixelRect r = pixelRect(screen);
    const glm::vec4 view = viewMatrix() * glm::vec4(position, 1.0f);
    glm::vec4 clip = projectionMatrix(aspect(screen)) * view;
    // In perspective a point level with the eye has w near 0, and the tiny value avoids dividing
    // by it. Points behind the camera come out mirrored in x and y, so callers should look at the
    // sign of z first.
    if (std::abs(clip.w) < 1e-12f) clip.w = 1e-12f;
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return {static_cast<float>(r.x) + (ndc.x * 0.5f + 0.5f) * static_cast<float>(r.width),
            static_cast<float>(r.y) + (ndc.y * 0.5f + 0.5f) * static_cast<float>(r.height), view.z};
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 position) const
{
    const Renderer* renderer = world().GetSubsystem<Renderer>();
    return WorldToScreenPoint(position, renderer ? renderer->screenSize() : glm::ivec2(1));
}

void Camera::OnEnable()
{
    if (auto* renderer = world().GetSubsystem<Renderer>()) renderer->Register(*this);
}

void Camera::OnDisable()
{
    if (registeredWith) registeredWith->Unregister(*this);
}

} // namespace eng
