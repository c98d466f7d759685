#pragma once
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "game/vehicle/DRV_CarControllerV3.h"

#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Random;
struct Collision;
} // namespace eng
class DRV_WheelCollider;

// What a vehicle sounds like: the engine's layers crossfaded by revs and throttle, idle,
// reversing, wind, brakes, nitro, turbo and its blow-off, the tyres' skid on each ground, and the
// one-shots of an engine start, a gear shift and a crash. It reads the controller and its wheels
// and never writes to them. Every source is made through DRV_CreateAudioSource when the car is
// created; afterwards nothing is made or freed, so its steps and events allocate nothing.
//
// Each physics step, after the controller's: engine layers, reversing (only while the car can
// be driven), turbo, nitro, skid. Each frame: wind and brake.
class DRV_CarSounds : public eng::Component {
public:
    // A crash this much (m/s) above the car's minimum collision force is as loud as crashes get.
    static constexpr float kFullImpact = 20.0f;
    // The softest crash that counts still plays at this share of the full crash volume.
    static constexpr float kSoftestImpactVolume = 0.3f;

    /// Gives `car` its sounds when its world's vehicles are heard (DRV_VehicleSoundService);
    /// otherwise does nothing. Once per car: a copy keeps the sounds it was copied with.
    static void Attach(DRV_CarControllerV3& car);
    /// The engine is being started: its start clip plays once.
    static void EngineStarting(DRV_CarControllerV3& car);
    /// A gear shift began: one of the settings' gear-shift clips plays once.
    static void GearShifting(DRV_CarControllerV3& car);
    /// The crash clip (of the settings' list, ordered soft to hard) and volume an impact of
    /// `relativeSpeed` m/s gets; -1 as the index when no clip plays.
    struct CrashSound {
        int clip = -1;
        float volume = 0.0f;
    };
    static CrashSound CrashFor(float relativeSpeed, float minimumCollisionForce, int clipCount, float maxVolume);

    /// What the engine layers play at `rpm` of the `maxRpm` range: each layer's volume with the
    /// throttle fully open (the off-throttle layer gets the rest), the idle loop's volume and
    /// the pitch every layer plays at (0 while the engine is off).
    struct EngineMix {
        float low = 0.0f, medium = 0.0f, high = 0.0f, idle = 0.0f, pitch = 0.0f;
    };
    static EngineMix MixFor(const DRV_CarSoundFields& sound, float rpm, float maxRpm, bool running);

    /// Mutes every sound of the car for good and stops updating them (a played-back copy).
    void Silence();

    // Engine layers by the controller's audio type; null where the layout has none.
    eng::Handle<eng::AudioSource> engineSoundHigh, engineSoundMed, engineSoundLow;
    eng::Handle<eng::AudioSource> engineSoundHighOff, engineSoundMedOff, engineSoundLowOff;
    eng::Handle<eng::AudioSource> engineSoundIdle;
    eng::Handle<eng::AudioSource> reversingSound, windSound, brakeSound;
    eng::Handle<eng::AudioSource> NOSSound, blowSound, turboSound;
    // The one-shots: an engine start, a gear shift, a crash.
    eng::Handle<eng::AudioSource> engineStartSound, gearShiftSound, crashSound;
    // The tyres: one source per wheel of the controller's list, or a single shared one for the
    // whole car when the settings share sources.
    std::vector<eng::Handle<eng::AudioSource>> skidSounds;

protected:
    void OnCreate() override;
    void FixedUpdate() override;
    void Update() override;
    void OnCollisionEnter(const eng::Collision& collision) override;

private:
    /// The car's sounds where its world is heard and they play; null otherwise.
    static const DRV_CarSounds* Of(const DRV_CarControllerV3& car);
    DRV_CarControllerV3* car() const;
    static eng::AudioSource* FindSource(const eng::Object& at, std::string_view name);
    eng::AudioSource& Source(std::string_view name, float minDistance, float maxDistance, float volume,
                             const std::string& clip, bool loop, bool playNow);
    void CreateAudios(DRV_CarControllerV3& vehicle);
    void CreateSkidSounds(DRV_CarControllerV3& vehicle);
    void PreloadOneShots(DRV_CarControllerV3& vehicle);
    void EngineSounds(DRV_CarControllerV3& vehicle);
    void Reversing(DRV_CarControllerV3& vehicle);
    void Turbo(DRV_CarControllerV3& vehicle, float dt);
    void Nitro(DRV_CarControllerV3& vehicle);
    void SkidSounds(DRV_CarControllerV3& vehicle);
    void Skid(eng::AudioSource& source, const DRV_WheelCollider* wheel, float bodySpeed);
    void WindAndBrake(DRV_CarControllerV3& vehicle);
    void Blow(DRV_CarControllerV3& vehicle);

    eng::Handle<DRV_CarControllerV3> vehicleHandle;
    eng::Random* random = nullptr;
    float lastNitroGauge = 0.0f;   // the gauge before this step's nitro, as last seen
    double lastCrash = -1.0e9;     // game time of the last crash heard
};
