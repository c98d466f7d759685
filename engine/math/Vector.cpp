#include "engine/math/Vector.h"

namespace eng {

float Angle(Vec3 from, Vec3 to)
{
    const glm::dvec3 a(from);
    const glm::dvec3 b(to);
    if (std::sqrt(glm::dot(a, a) * glm::dot(b, b)) < 1e-15) return 0.0f;
    // atan2 keeps full precision near 0 and 180 degrees, where acos of the cosine does not.
    const double radians = std::atan2(glm::length(glm::cross(a, b)), glm::dot(a, b));
    return static_cast<float>(radians * (180.0 / 3.14159265358979323846));
}

float SignedAngle(Vec3 from, Vec3 to, Vec3 axis)
{
    return Angle(from, to) * Sign(Dot(axis, Cross(from, to)));
}

Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed,
                float deltaTime)
{
    // The scalar SmoothDamp's spring, applied along the gap as a whole so the speed limit
    // holds for the vector's length, not per axis.
    smoothTime = std::fmax(1e-4f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

    const float maxChange = std::fmax(0.0f, maxSpeed) * smoothTime;
    const Vec3 offset = ClampMagnitude(current - target, maxChange);
    const Vec3 goal = current - offset;

    const Vec3 pull = (velocity + omega * offset) * deltaTime;
    velocity = (velocity - omega * pull) * decay;
    Vec3 result = goal + (offset + pull) * decay;

    if (Dot(target - current, result - target) > 0.0f) {
        result = target;
        velocity = Zero;
    }
    return result;
}

} // namespace eng
