/*
 * Gives each car a simple engine sound made of two looping clips. AddToCars picks the clips and
 * their rpm for the car's class and stores them on a new component; Start turns the clips into two
 * audio sources, so those fields must be set before it runs. Update then reads the car controller,
 * sets one pitch on both sources and shifts the volume between them.
 */
#include "StandInEngineSound.h"

#include "engine/audio/AudioListener.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "game/vehicle/DRV_CarControllerV3.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace racer {

namespace {

constexpr float kMinimumPitch = 0.3f;
constexpr float kMaximumPitch = 2.5f;
constexpr float kThrottleFollow = 8.0f;   // per second

} // namespace

// The tests are case-sensitive and the first match wins; a name that matches none of them gets the
// hatchback sounds.
std::string_view StandInEngineSound::ClassFolder(std::string_view vehicleName)
{
    if (vehicleName.find("Muscle") != std::string_view::npos) return "muscle";
    if (vehicleName.find("Rally") != std::string_view::npos) return "rally";
    if (vehicleName.find("Sports") != std::string_view::npos) return "sports";
    if (vehicleName.find("Van") != std::string_view::npos) return "van";
    return "hatchback";
}

// Meant to be called once per world, after the cars are there: each call adds another sound
// component to every car it finds.
void StandInEngineSound::AddToCars(eng::World& world, const eng::Resources& resources)
{
    if (eng::Object* camera = world.FindWithTag("MainCamera"); camera && !camera->GetComponent<eng::AudioListener>()) {
        camera->AddComponent<eng::AudioListener>();
    }
    for (DRV_CarControllerV3* controller : world.FindObjectsOfType<DRV_CarControllerV3>()) {
        const std::string folder = "sounds/engine/" + std::string(ClassFolder(controller->object().name())) + "/";
        float rpm = 3000.0f;
        // The object test comes first because json::value throws on other kinds of value. An
        // object without "mid" keeps 3000 and gives no warning.
        if (auto layers = resources.LoadJson(folder + "layers"); layers && layers->Root().is_object()) {
            rpm = layers->Root().value("mid", rpm);
        } else {
            eng::log::Warning("\"{}layers\" is missing or unreadable; engine sounds pitched as if made at {} rpm", folder, rpm);
        }
        auto& sound = controller->object().AddComponent<StandInEngineSound>();
        sound.onThrottleClip = folder + "mid_on";
        sound.offThrottleClip = folder + "mid_off";
        // Update divides by this, so zero or a negative rpm from the file falls back to 3000.
        sound.clipRpm = rpm > 0.0f ? rpm : 3000.0f;
    }
}

eng::AudioSource& StandInEngineSound::AddLayer(std::string_view clip)
{
    auto& source = object().AddComponent<eng::AudioSource>();
    source.clip = std::string(clip);
    source.loop = true;
    source.spatialBlend = 1.0f;
    source.minDistance = 5.0f;
    source.maxDistance = 80.0f;
    source.dopplerLevel = 0.5f;
    // Silent until Update sets the mix from the throttle.
    source.volume = 0.0f;
    source.Play();
    return source;
}

void StandInEngineSound::Start()
{
    onLayer = eng::Handle<eng::AudioSource>(&AddLayer(onThrottleClip));
    offLayer = eng::Handle<eng::AudioSource>(&AddLayer(offThrottleClip));
}

void StandInEngineSound::Update()
{
    const auto* controller = GetComponent<DRV_CarControllerV3>();
    eng::AudioSource* on = onLayer.Get();
    eng::AudioSource* off = offLayer.Get();
    if (!controller || !on || !off) return;
    const float dt = world().time().deltaTime();
    // Closes part of the gap each frame: at 60 frames a second 8 / 60, about 13 percent. The cap
    // at 1 keeps a frame longer than 0.125 s from overshooting the target.
    throttle += (std::clamp(controller->gasInput, 0.0f, 1.0f) - throttle) * std::min(1.0f, kThrottleFollow * dt);
    // For a clip made at 3000 rpm, 6000 rpm plays at 2.0; below 900 rpm the pitch stays at 0.3 and
    // above 7500 at 2.5.
    const float pitch = std::clamp(controller->engineRPM / clipRpm, kMinimumPitch, kMaximumPitch);
    on->pitch = pitch;
    off->pitch = pitch;
    // Off the throttle the layers stand at 0.15 and 0.5, at full throttle at 0.75 and 0, so the
    // first never falls quite silent.
    on->volume = 0.15f + 0.6f * throttle;
    off->volume = 0.5f * (1.0f - throttle);
}

} // namespace racer
