#pragma once
#include "engine/core/Component.h"

#include <cstdint>
#include <optional>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <span>
#include <vector>

namespace eng {

class Renderer;

/// The looks the game's effects start from.
enum class ParticlePreset { Smoke, Sparks, Dust, NitroFlame };

/// How a particle system emits and how its particles move and fade.
struct ParticleSettings {
    float emissionRate = 20.0f;        // particles per second while emitting
    float lifetime = 1.5f;             // seconds
    float startSpeed = 1.0f;           // m/s along the emitter's forward, spread in a cone
    float spreadAngle = 20.0f;         // degrees from forward
    float startSize = 0.3f;            // metres across
    float endSize = 1.0f;
    glm::vec4 startColor{1.0f};        // linear RGBA
    glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
    glm::vec3 gravity{0.0f, 0.0f, 0.0f};   // m/s², world space
    float drag = 0.0f;                 // per second
    int maxParticles = 100;
    bool additive = false;             // glowing (sparks, flame) rather than covering (smoke)
    bool looping = true;
    float duration = 1.0f;             // seconds a non-looping system emits

    static ParticleSettings Preset(ParticlePreset preset);
};

/// A particle effect on its object: particles born at the object's position (spread along the way
/// it moved since the last frame while it emits), moving in world space, drawn as camera-facing
/// quads. Emission can be switched off while live particles
/// finish; Stop ends emission, and the system stops playing once its last particle is gone.
/// The quality level's particle budget is shared among the systems playing.
/// Headless (the null renderer) nothing is simulated, but playing and emission answer the same.
class ParticleSystem : public Component {
public:
    struct Particle {
        glm::vec3 position;
        glm::vec3 velocity;
        float age;
        float lifetime;
    };

    ParticleSystem() = default;
    explicit ParticleSystem(ParticlePreset preset) : settings(ParticleSettings::Preset(preset)) {}
    ParticleSystem(const ParticleSystem& other);
    ~ParticleSystem() override;

    ParticleSettings settings;
    bool playOnAwake = true;

    void Play();
    /// Ends emission; with `clear` the live particles vanish at once too.
    void Stop(bool clear = false);
    bool isPlaying() const;
    bool emissionEnabled() const { return emitting; }
    void SetEmissionEnabled(bool value) { emitting = value; }
    /// Emits `count` particles now (within the system's and the quality level's budget).
    void Emit(int count);

    std::span<const Particle> particles() const { return live; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    friend class Renderer;
    void Spawn();
    void EmitAlongPath(int count, float dt);
    float NextUnit();
    int Capacity() const;

    std::vector<Particle> live;
    bool playing = false;
    bool emitting = true;
    float playTime = 0.0f;
    float emitCarry = 0.0f;
    std::optional<glm::vec3> emittedFrom;   // where the emitter was at the last frame's emission
    std::uint32_t noise = 0x9E3779B9u;   // its own random stream: effects never touch the game's
    Renderer* registeredWith = nullptr;
    std::size_t registryIndex = 0;
};

} // namespace eng
