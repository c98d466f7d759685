/*
 * Simulates particles on the CPU and keeps the play state around them. Play starts the clock and
 * emission, and LateUpdate then moves the live particles, drops the expired ones and emits new
 * ones, in that order. Emission and playing are separate: once emission ends, the system counts as
 * playing until its last particle has gone. Both ways of emitting go through Capacity for their
 * limit and Spawn for each particle.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/World.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace eng {

// Each case changes only what differs from the defaults. Caps sit above the expected load: Smoke
// at 25 per second living about 2 s keeps some 50 alive under its cap of 80.
ParticleSettings ParticleSettings::Preset(ParticlePreset preset)
{
    ParticleSettings s;
    switch (preset) {
    case ParticlePreset::Smoke:
        s.emissionRate = 25.0f;
        s.lifetime = 2.0f;
        s.startSpeed = 0.8f;
        s.spreadAngle = 35.0f;
        s.startSize = 0.35f;
        s.endSize = 2.2f;
        s.startColor = {0.75f, 0.75f, 0.75f, 0.55f};
        s.endColor = {0.85f, 0.85f, 0.85f, 0.0f};
        s.gravity = {0.0f, 0.6f, 0.0f};
        s.drag = 1.2f;
        s.maxParticles = 80;
        break;
    case ParticlePreset::Sparks:
        s.emissionRate = 120.0f;
        s.lifetime = 0.45f;
        s.startSpeed = 7.0f;
        s.spreadAngle = 40.0f;
        s.startSize = 0.07f;
        s.endSize = 0.02f;
        s.startColor = {1.0f, 0.75f, 0.25f, 1.0f};
        s.endColor = {1.0f, 0.25f, 0.02f, 0.0f};
        s.gravity = {0.0f, -9.81f, 0.0f};
        s.maxParticles = 60;
        s.additive = true;
        s.looping = false;
        s.duration = 0.2f;
        break;
    case ParticlePreset::Dust:
        s.emissionRate = 30.0f;
        s.lifetime = 1.6f;
        s.startSpeed = 1.2f;
        s.spreadAngle = 50.0f;
        s.startSize = 0.4f;
        s.endSize = 1.8f;
        s.startColor = {0.55f, 0.45f, 0.30f, 0.5f};
        s.endColor = {0.60f, 0.52f, 0.40f, 0.0f};
        s.gravity = {0.0f, 0.2f, 0.0f};
        s.drag = 1.5f;
        s.maxParticles = 80;
        break;
    case ParticlePreset::NitroFlame:
        s.emissionRate = 90.0f;
        s.lifetime = 0.18f;
        s.startSpeed = 6.0f;
        s.spreadAngle = 6.0f;
        s.startSize = 0.22f;
        s.endSize = 0.05f;
        s.startColor = {0.35f, 0.55f, 1.0f, 1.0f};
        s.endColor = {1.0f, 0.35f, 0.05f, 0.0f};
        s.maxParticles = 40;
        s.additive = true;
        break;
    }
    return s;
}

// Settings and the emission switch carry over; live particles, clock and playing state start
// fresh, as does the random stream.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Component(other), settings(other.settings), playOnAwake(other.playOnAwake), emitting(other.emitting)
{
}

ParticleSystem::~ParticleSystem()
{
    if (registeredWith) registeredWith->Unregister(*this);
}

void ParticleSystem::OnCreate()
{
    if (playOnAwake) Play();
}

void ParticleSystem::OnEnable()
{
    if (auto* renderer = world().GetSubsystem<Renderer>()) renderer->Register(*this);
}

void ParticleSystem::OnDisable()
{
    if (registeredWith) registeredWith->Unregister(*this);
    // Only the particles go; playing and emitting keep their values.
    live.clear();
}

void ParticleSystem::Play()
{
    if (!playing) {
        playTime = 0.0f;
        emittedFrom.reset();   // moved before it plays: nothing is strewn from where it was
    }
    playing = true;
    emitting = true;
}

void ParticleSystem::Stop(bool clear)
{
    emitting = false;
    // Puts a non-looping system's clock at its end, so switching emission back on without Play
    // lasts only until the next LateUpdate.
    playTime = settings.duration;
    if (clear) live.clear();
    // With particles left, playing stays set so LateUpdate keeps moving them and clears the flag
    // later.
    if (live.empty() || clear) playing = false;
}

bool ParticleSystem::isPlaying() const { return playing; }

int ParticleSystem::Capacity() const
{
    int capacity = std::max(settings.maxParticles, 0);
    if (registeredWith) {
        // The quality level's budget shared fairly among the systems playing: the many that
        // wait for their moment (a car's crash sparkles) take no share from those in use.
        int systems = 0;
        for (const ParticleSystem* system : registeredWith->particleSystems()) systems += system->playing ? 1 : 0;
        // At a budget of 512 with 8 systems playing, each gets 64, so a Smoke system's 80 drops to
        // 64. The max avoids dividing by zero when none is playing.
        capacity = std::min(capacity, registeredWith->quality().particleBudget / std::max(systems, 1));
    }
    return capacity;
}

void ParticleSystem::Emit(int count)
{
    if (!registeredWith || registeredWith->headless()) return;
    // Negative when the share has shrunk below the live count; the loop then adds nothing, and
    // existing particles live out their time.
    const int room = Capacity() - static_cast<int>(live.size());
    for (int k = 0; k < std::min(count, room); ++k) Spawn();
}

void ParticleSystem::EmitAlongPath(int count, float dt)
{
    // A moving emitter lays this frame's particles along the way it came, each as old as the
    // time since it passed there: a trail behind a car rather than one puff per frame.
    const glm::vec3 now = transform().position();
    // With no earlier position both ends are the same point, so the first batch starts at the
    // emitter.
    const glm::vec3 from = emittedFrom.value_or(now);
    // Updated even when count is 0, so the next batch covers one frame's movement only.
    emittedFrom = now;
    const int room = Capacity() - static_cast<int>(live.size());
    const int n = std::min(count, room);
    for (int k = 0; k < n; ++k) {
        // With n = 4 and a 2 m move in 0.02 s, the first particle has along 0.25: it starts 0.5 m
        // along the way, aged 0.015 s. The last sits at the emitter with age 0.
        const float along = static_cast<float>(k + 1) / static_cast<float>(n);
        Spawn();
        Particle& p = live.back();
        p.position = from + (now - from) * along;
        p.age = (1.0f - along) * dt;
        p.position += p.velocity * p.age;
    }
}

float ParticleSystem::NextUnit()
{
    // Xorshift step; the state must never be zero, or it would stay zero.
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    // The top 24 bits fit a float exactly, so the result lies in 0..1 and never reaches 1.
    return static_cast<float>(noise >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::Spawn()
{
    const Transform& t = transform();
    // A direction inside the cone about forward, uniform over the cap.
    const float cosMax = std::cos(glm::radians(std::clamp(settings.spreadAngle, 0.0f, 180.0f)));
    // Equal steps in z cover equal areas of a sphere, so a uniform z does not crowd the axis. A 60
    // degree spread gives z between 0.5 and 1.
    const float z = 1.0f - NextUnit() * (1.0f - cosMax);
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const float phi = NextUnit() * glm::two_pi<float>();
    const glm::vec3 local(r * std::cos(phi), r * std::sin(phi), z);
    Particle p;
    p.position = t.position();
    p.velocity = t.TransformDirection(local) * settings.startSpeed;
    p.age = 0.0f;
    // Varies each life by a quarter either way: 2 s becomes 1.5 to 2.5 s.
    p.lifetime = settings.lifetime * (0.75f + 0.5f * NextUnit());
    // Reserves the full cap at once, so the list does not reallocate as it fills.
    if (live.capacity() < static_cast<std::size_t>(settings.maxParticles)) {
        live.reserve(static_cast<std::size_t>(std::max(settings.maxParticles, 1)));
    }
    live.push_back(p);
}

void ParticleSystem::LateUpdate()
{
    if (!playing) return;
    const float dt = world().time().deltaTime();
    playTime += dt;
    // Runs before the headless test, so emission ends at the same time with or without simulation.
    if (!settings.looping && playTime >= settings.duration) emitting = false;
    const bool simulate = registeredWith && !registeredWith->headless();
    if (simulate) {
        // Exponential decay makes the damping independent of frame rate: two half steps multiply
        // to the same factor as one whole step.
        const float damping = std::exp(-settings.drag * dt);
        for (Particle& p : live) {
            p.age += dt;
            p.velocity = (p.velocity + settings.gravity * dt) * damping;
            p.position += p.velocity * dt;
        }
        // Expired particles go before emission so that their room can be reused this frame.
        live.erase(std::remove_if(live.begin(), live.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                   live.end());
        if (emitting) {
            // Carries the fraction over: 25 per second at 60 frames adds about 0.42 a frame, so
            // the third frame reaches 1.25, emits one and keeps 0.25. Particles refused for lack
            // of room are not owed later.
            emitCarry += settings.emissionRate * dt;
            const int due = static_cast<int>(emitCarry);
            emitCarry -= static_cast<float>(due);
            EmitAlongPath(due, dt);
        }
    }
    // Resuming after a pause must not lay a trail across the distance moved meanwhile.
    if (!emitting) emittedFrom.reset();
    if (!emitting && live.empty()) playing = false;
}

} // namespace eng
