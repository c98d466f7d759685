#pragma once
#include <cstdint>

namespace eng {

/// Frame and physics time of one world. Scaled time is what the game runs on; unscaled time
/// follows the real (or, headless, the virtual) clock and ignores the time scale.
class Time {
public:
    static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;
    static constexpr float kDefaultFixedDeltaTime = 0.02f;

    /// Scaled seconds of the current frame (0 at time scale 0).
    float deltaTime() const { return delta; }
    /// Real seconds of the current frame.
    float unscaledDeltaTime() const { return unscaledDelta; }
    /// Length of one physics step in seconds; unaffected by the time scale.
    float fixedDeltaTime() const { return fixedDelta; }
    /// Scaled seconds since the world started (the game clock).
    double time() const { return scaledClock; }
    /// Scaled seconds the physics steps have simulated: inside a step (its hooks and its
    /// contacts), the time that step reaches; between steps, the time the last one reached.
    double fixedTime() const { return fixedClock; }
    /// Real seconds since the world started.
    double realtimeSinceStartup() const { return realClock; }
    float timeScale() const { return scale; }
    std::uint64_t frameCount() const { return frames; }
    std::uint64_t physicsStepCount() const { return steps; }
    /// True while physics-step hooks run, so code can ask which rhythm it is in.
    bool inPhysicsStep() const { return inStep; }

    /// Negative scales count as 0.
    void SetTimeScale(float value) { scale = value > 0.0f ? value : 0.0f; }
    /// Ignored unless positive and finite.
    void SetFixedDeltaTime(float value)
    {
        if (value > 0.0f && value < 1.0f) fixedDelta = value;
    }

private:
    friend class World;

    float delta = 0.0f;
    float unscaledDelta = 0.0f;
    float fixedDelta = kDefaultFixedDeltaTime;
    float scale = 1.0f;
    double scaledClock = 0.0;
    double fixedClock = 0.0;
    double realClock = 0.0;
    double accumulator = 0.0;
    std::uint64_t frames = 0;
    std::uint64_t steps = 0;
    bool inStep = false;
};

} // namespace eng
