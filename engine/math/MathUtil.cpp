#include "engine/math/MathUtil.h"

namespace eng {

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime)
{
    // A critically damped spring of natural frequency 2 / smoothTime; the decay e^(−ω·Δt) is the
    // usual cubic approximation, cheap and well-behaved for large steps.
    smoothTime = std::fmax(1e-4f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

    // The speed limit pulls a far target closer for this step.
    const float maxChange = std::fmax(0.0f, maxSpeed) * smoothTime;
    const float offset = Clamp(current - target, -maxChange, maxChange);
    const float goal = current - offset;

    const float pull = (velocity + omega * offset) * deltaTime;
    velocity = (velocity - omega * pull) * decay;
    float result = goal + (offset + pull) * decay;

    const float before = target - current;
    if ((before > 0.0f && result >= target) || (before < 0.0f && result <= target)) {
        result = target;
        velocity = 0.0f;
    }
    return result;
}

} // namespace eng
