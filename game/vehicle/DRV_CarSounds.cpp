/*
 * Builds a car's audio sources and drives them from the controller's state. OnCreate has to run
 * first: it finds or makes the sources and takes the random generator from the sound service, and
 * the other steps work through those handles and skip the ones left null. FixedUpdate then sets
 * volumes and pitches for the engine, reversing, turbo, nitro and tyres, while Update handles wind
 * and brakes. Engine starts, gear shifts and crashes come in as events and play as one-shots over
 * sources made in advance. Without the sound service nothing is attached.
 */
#include "game/vehicle/DRV_CarSounds.h"

#include "engine/audio/Audio.h"
#include "engine/core/World.h"
#include "engine/math/MathUtil.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contacts.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicle/DRV_CreateAudioSource.h"
#include "game/vehicle/DRV_Settings.h"
#include "game/vehicle/DRV_VehicleSoundService.h"
#include "game/vehicle/DRV_WheelCollider.h"

#include <algorithm>
#include <cmath>

using eng::Clamp;
using eng::Clamp01;
using eng::Lerp;
using AudioType = DRV_CarSoundFields::AudioType;

namespace {

// These names are also lookup keys: FindSource matches on them to recognise sources that already
// exist. Two equal names on one object would make two sounds share a single source.
constexpr std::string_view kHigh = "Engine Sound High AudioSource";
constexpr std::string_view kMedium = "Engine Sound Medium AudioSource";
constexpr std::string_view kLow = "Engine Sound Low AudioSource";
constexpr std::string_view kHighOff = "Engine Sound High Off AudioSource";
constexpr std::string_view kMediumOff = "Engine Sound Medium Off AudioSource";
constexpr std::string_view kLowOff = "Engine Sound Low Off AudioSource";
constexpr std::string_view kIdle = "Engine Sound Idle AudioSource";
constexpr std::string_view kReverse = "Reverse Sound AudioSource";
constexpr std::string_view kWind = "Wind Sound AudioSource";
constexpr std::string_view kBrake = "Brake Sound AudioSource";
constexpr std::string_view kNitro = "NOS Sound AudioSource";
constexpr std::string_view kBlow = "NOS Blow";
constexpr std::string_view kTurbo = "Turbo Sound AudioSource";
constexpr std::string_view kSkid = "Skid Sound AudioSource";
constexpr std::string_view kCrash = "Crash Sound AudioSource";
constexpr std::string_view kGearShift = "Gear Shifting AudioSource";
constexpr std::string_view kEngineStart = "Engine Start AudioSource";

// The muffled engine heard off the throttle when the template gives no off-throttle clips.
constexpr float kOffThrottleCutoff = 3000.0f;   // hertz
// The turbo's whistle: only the highs, with a sharp peak at the cutoff.
constexpr float kTurboCutoff = 10000.0f;        // hertz
constexpr int kTurboResonance = 10;
// Wind is heard in full at 300 km/h.
constexpr float kFullWindKmh = 300.0f;
// A front wheel turning at 50 rpm or more squeals its brake in full.
constexpr float kFullBrakeRpm = 50.0f;
// Below this the car barely moves: a slipping tyre makes no sound.
constexpr float kSkidMinimumSpeed = 1.0f;       // m/s
// One impact reaches the car as a contact per pair of colliders, over a step or two: it is
// heard as one crash.
constexpr double kCrashGap = 0.1;               // seconds

// Called on each step for loops that should be running, so the check keeps a sounding loop from
// being started again. Null is accepted because some layouts leave layers out.
void PlayIfSilent(eng::AudioSource* source)
{
    if (source && !source->isPlaying()) source->Play();
}

void SetLayer(eng::AudioSource* source, float volume, float pitch)
{
    if (!source) return;
    source->volume = volume;
    source->pitch = pitch;
}

// The list must not be empty, which both callers check first. The index relies on the integer
// Range leaving out its upper bound: three clips must give 0, 1 or 2.
const std::string& Pick(const std::vector<std::string>& clips, eng::Random& random)
{
    return clips[static_cast<std::size_t>(random.Range(0, static_cast<int>(clips.size())))];
}

// The generator belongs to the service, so the pointer is good only as long as the service lives.
// Null tells OnCreate to disable the component.
eng::Random* SoundRandom(eng::World& world)
{
    auto* service = world.GetSubsystem<DRV_VehicleSoundService>();
    return service ? &service->random : nullptr;
}

} // namespace

// ---------------------------------------------------------------- attaching and one-shots

void DRV_CarSounds::Attach(DRV_CarControllerV3& car)
{
    // A second call, or a call on a car that already carries the component, adds nothing, so there
    // is one set of sounds per car.
    if (!car.world().GetSubsystem<DRV_VehicleSoundService>() || car.GetComponent<DRV_CarSounds>()) return;
    car.object().AddComponent<DRV_CarSounds>();
}

// The controller's hooks cost a headless race one look at the world's services per event.
const DRV_CarSounds* DRV_CarSounds::Of(const DRV_CarControllerV3& car)
{
    if (!car.world().GetSubsystem<DRV_VehicleSoundService>()) return nullptr;
    const DRV_CarSounds* sounds = car.GetComponent<DRV_CarSounds>();
    // A disabled component counts as absent, so the engine start and gear shift hooks fall quiet
    // after Silence, or after OnCreate found no controller or no generator.
    return sounds && sounds->enabled() ? sounds : nullptr;
}

void DRV_CarSounds::EngineStarting(DRV_CarControllerV3& car)
{
    const DRV_CarSounds* sounds = Of(car);
    eng::AudioSource* start = sounds ? sounds->engineStartSound.Get() : nullptr;
    if (start && !car.engineStartClip.empty()) start->PlayOneShot(car.engineStartClip);
}

void DRV_CarSounds::GearShifting(DRV_CarControllerV3& car)
{
    const DRV_CarSounds* sounds = Of(car);
    eng::AudioSource* shift = sounds ? sounds->gearShiftSound.Get() : nullptr;
    const std::vector<std::string>& clips = car.settings().gearShiftingClips;
    // The generator needs no check of its own: gearShiftSound is filled only after OnCreate has
    // made sure that there is one.
    if (shift && !clips.empty()) shift->PlayOneShot(Pick(clips, *sounds->random));
}

DRV_CarSounds::CrashSound DRV_CarSounds::CrashFor(float relativeSpeed, float minimumCollisionForce, int clipCount,
                                                  float maxVolume)
{
    // The negated comparison also turns away a NaN speed, since every ordered comparison with NaN
    // is false. OnCollisionEnter recognises the default result by its negative clip index.
    if (clipCount <= 0 || !(relativeSpeed >= minimumCollisionForce)) return {};
    const float strength = Clamp01((relativeSpeed - minimumCollisionForce) / kFullImpact);
    // Strength is split evenly over the clips, harder hits taking later ones. With 4 clips,
    // strength 0.5 gives index 2; full strength would give 4, one past the end, so it is capped at
    // 3.
    const int clip = std::min(clipCount - 1, static_cast<int>(strength * static_cast<float>(clipCount)));
    // An impact right at the threshold has strength 0 and plays at kSoftestImpactVolume of the
    // maximum; from there the volume rises in a straight line to maxVolume.
    return {clip, maxVolume * Lerp(kSoftestImpactVolume, 1.0f, strength)};
}

// Reaches the audio sources on the car and its children, including ones made elsewhere. They are
// muted as well as stopped, so a later Play stays inaudible, and disabling the component shuts the
// hooks that go through Of.
void DRV_CarSounds::Silence()
{
    for (eng::AudioSource* source : object().GetComponentsInChildren<eng::AudioSource>(true)) {
        source->mute = true;
        source->Stop();
    }
    SetEnabled(false);
}

// ---------------------------------------------------------------- creation

DRV_CarControllerV3* DRV_CarSounds::car() const { return vehicleHandle.Get(); }

// Looks under the holder object that groups an object's audio sources, and gives null if the
// holder, the named child or its audio component is absent.
eng::AudioSource* DRV_CarSounds::FindSource(const eng::Object& at, std::string_view name)
{
    const eng::Object* all = at.Find(DRV_CreateAudioSource::kAllAudioSources);
    const eng::Object* found = all ? all->Find(name) : nullptr;
    return found ? found->GetComponent<eng::AudioSource>() : nullptr;
}

// When the source already exists it is returned as it stands: distances, volume, clip and the play
// flag passed in apply only to a newly made one.
eng::AudioSource& DRV_CarSounds::Source(std::string_view name, float minDistance, float maxDistance, float volume,
                                        const std::string& clip, bool loop, bool playNow)
{
    // A copied car brings its sources along: keep those rather than doubling every sound.
    if (eng::AudioSource* copied = FindSource(object(), name)) return *copied;
    return DRV_CreateAudioSource::NewAudioSource(object(), name, minDistance, maxDistance, volume, clip, loop, playNow,
                                                 false);
}

void DRV_CarSounds::OnCreate()
{
    // A copy arrives holding the original's sources: it finds its own below.
    engineSoundHigh = engineSoundMed = engineSoundLow = nullptr;
    engineSoundHighOff = engineSoundMedOff = engineSoundLowOff = engineSoundIdle = nullptr;
    reversingSound = windSound = brakeSound = NOSSound = blowSound = turboSound = nullptr;
    engineStartSound = gearShiftSound = crashSound = nullptr;
    skidSounds.clear();
    DRV_CarControllerV3* vehicle = GetComponent<DRV_CarControllerV3>();
    vehicleHandle = vehicle;
    random = SoundRandom(world());
    // Leaving here keeps all the source handles null, and the later code treats a null handle as a
    // sound the car does not have.
    if (!vehicle || !random) {
        SetEnabled(false);
        return;
    }
    CreateAudios(*vehicle);
    CreateSkidSounds(*vehicle);
    PreloadOneShots(*vehicle);
    // Nitro compares against the gauge of the step before, so the first step needs a starting
    // value.
    lastNitroGauge = vehicle->nosimage;
}

void DRV_CarSounds::CreateAudios(DRV_CarControllerV3& car)
{
    const DRV_Settings& settings = car.settings();
    const AudioType layout = car.audioType;
    const bool three = layout == AudioType::ThreeSource;
    const bool twoOrMore = three || layout == AudioType::TwoSource;
    // Every engine layer loops from the start at volume 0; the engine step opens them.
    const auto layer = [this](std::string_view name, float maxDistance, const std::string& clip) {
        return eng::Handle<eng::AudioSource>(&Source(name, 5.0f, maxDistance, 0.0f, clip, true, true));
    };
    const auto offLayer = [&](std::string_view name, float maxDistance, const std::string& onClip,
                              const std::string& offClip) {
        // Has to be read before layer() runs, because afterwards the source exists in either case.
        // A source that was already there gets no second filter.
        const bool fresh = !FindSource(object(), name);
        eng::Handle<eng::AudioSource> source = layer(name, maxDistance, car.autoCreateEngineOffSounds ? onClip : offClip);
        if (fresh && car.autoCreateEngineOffSounds) DRV_CreateAudioSource::NewLowPassFilter(source.Get(), kOffThrottleCutoff);
        return source;
    };
    // The layouts build on each other: the high pair is made for all but Off, TwoSource adds the
    // low pair, and ThreeSource adds both the low and the medium pair.
    if (layout != AudioType::Off) {
        engineSoundHigh = layer(kHigh, 50.0f, car.engineClipHigh);
        engineSoundHighOff = offLayer(kHighOff, 50.0f, car.engineClipHigh, car.engineClipHighOff);
    }
    if (three) {
        engineSoundMed = layer(kMedium, 50.0f, car.engineClipMed);
        engineSoundMedOff = offLayer(kMediumOff, 50.0f, car.engineClipMed, car.engineClipMedOff);
    }
    if (twoOrMore) {
        engineSoundLow = layer(kLow, 25.0f, car.engineClipLow);
        engineSoundLowOff = offLayer(kLowOff, 25.0f, car.engineClipLow, car.engineClipLowOff);
    }
    // Made even for the Off layout. A new one then stays at volume 0, because EngineSounds returns
    // before it reaches the idle layer.
    engineSoundIdle = &Source(kIdle, 5.0f, 25.0f, 0.0f, car.engineClipIdle, true, true);
    // The one-shots play over these sources as the events come, so an event makes no object.
    engineStartSound = &Source(kEngineStart, 1.0f, 10.0f, 1.0f, std::string(), false, false);
    gearShiftSound = &Source(kGearShift, 1.0f, 5.0f, settings.maxGearShiftingSoundVolume, std::string(), false, false);
    // Each crash plays at its own loudness (CrashFor) on top.
    crashSound = &Source(kCrash, 5.0f, 20.0f, 1.0f, std::string(), false, false);
    reversingSound = &Source(kReverse, 1.0f, 10.0f, 0.0f, settings.reversingClip, true, false);
    windSound = &Source(kWind, 1.0f, 10.0f, 0.0f, settings.windClip, true, true);
    brakeSound = &Source(kBrake, 1.0f, 10.0f, 0.0f, settings.brakeClip, true, true);
    // useNOS and useTurbo decide here which sources exist. If one is switched on later, its handle
    // is still null and the matching step returns without a sound. The nitro source starts at full
    // volume but not playing, as Nitro only starts and stops it.
    if (car.useNOS) NOSSound = &Source(kNitro, 5.0f, 10.0f, 1.0f, settings.NOSClip, true, false);
    // Shared by the nitro and the turbo. It has no clip yet, since Blow picks one each time.
    if (car.useNOS || car.useTurbo) blowSound = &Source(kBlow, 1.0f, 10.0f, 1.0f, std::string(), false, false);
    if (car.useTurbo) {
        const bool fresh = !FindSource(object(), kTurbo);
        turboSound = &Source(kTurbo, 0.1f, 0.5f, 0.0f, settings.turboClip, true, true);
        if (fresh) DRV_CreateAudioSource::NewHighPassFilter(turboSound.Get(), kTurboCutoff, kTurboResonance);
    }
}

// Fills skidSounds in one of two shapes that SkidSounds depends on: a single source on the car
// when sources are shared, otherwise one entry per wheel in the order of allWheelColliders.
void DRV_CarSounds::CreateSkidSounds(DRV_CarControllerV3& car)
{
    skidSounds.clear();
    const std::vector<eng::Handle<DRV_WheelCollider>>& wheels = car.allWheelColliders;
    if (car.settings().useSharedAudioSources) {
        // Only a starting clip: Skid swaps in the clip of whichever wheel it sounds.
        const std::string clip = wheels.empty() || !wheels.front() ? std::string() : wheels.front()->audioClip;
        skidSounds.emplace_back(&Source(kSkid, 5.0f, 50.0f, 0.0f, clip, true, true));
        return;
    }
    for (const eng::Handle<DRV_WheelCollider>& handle : wheels) {
        DRV_WheelCollider* wheel = handle.Get();
        if (!wheel) {
            // An empty entry holds the place of a missing wheel, so that index i means the same
            // wheel in both lists.
            skidSounds.emplace_back();
            continue;
        }
        eng::Object& at = wheel->object();
        // Searched and created on the wheel's own object, so the sound comes from that tyre.
        // Source() would look on the car instead.
        eng::AudioSource* source = FindSource(at, kSkid);
        if (!source) {
            source = &DRV_CreateAudioSource::NewAudioSource(at, kSkid, 5.0f, 50.0f, 0.0f, wheel->audioClip, true, true,
                                                             false);
        }
        skidSounds.emplace_back(source);
    }
}

// Loaded now, so that the first crash or shift of a race reads no file.
void DRV_CarSounds::PreloadOneShots(DRV_CarControllerV3& car)
{
    eng::Audio* audio = world().GetSubsystem<eng::Audio>();
    if (!audio) return;
    const DRV_Settings& settings = car.settings();
    for (const auto* clips : {&settings.crashClips, &settings.gearShiftingClips, &settings.blowoutClip}) {
        for (const std::string& clip : *clips) audio->Clip(clip);
    }
    audio->Clip(car.engineStartClip);
    for (const auto& handle : car.allWheelColliders) {
        if (const DRV_WheelCollider* wheel = handle.Get()) {
            for (const auto& row : wheel->physicsFrictions()) audio->Clip(row.groundSound);
            // One live wheel is enough as long as the wheels share the same table of grounds; a
            // clip found only on another wheel would not be loaded here.
            break;
        }
    }
}

// ---------------------------------------------------------------- every physics step

void DRV_CarSounds::FixedUpdate()
{
    DRV_CarControllerV3* vehicle = car();
    if (!vehicle) return;
    const float dt = world().time().fixedDeltaTime();
    EngineSounds(*vehicle);
    if (vehicle->canControl) Reversing(*vehicle);
    if (vehicle->useTurbo) Turbo(*vehicle, dt);
    // Must run once per physics step, because it remembers the gauge for the next one.
    if (vehicle->useNOS) Nitro(*vehicle);
    SkidSounds(*vehicle);
}

// Turns revs into layer volumes before the throttle is applied. With v as the top volume, a
// quarter of maximum revs gives low 0.5v, medium 0.25v and high 0; exactly half gives 0.625v,
// 0.75v and 0; full revs give 0.25v, 0.5v and v. The clamp matters because the medium curve is
// negative below a sixth of the range and the high one below half. A maximum of 0 or less is read
// as standstill instead of dividing by it.
DRV_CarSounds::EngineMix DRV_CarSounds::MixFor(const DRV_CarSoundFields& sound, float rpm, float maxRpm, bool running)
{
    const float r = maxRpm > 0.0f ? rpm / maxRpm : 0.0f;
    const float v = sound.maxEngineSoundVolume;
    const bool lowRevs = rpm < 0.5f * maxRpm;
    // The low layer carries the bottom of the rev range, the medium one the middle and the high
    // one the top; low and medium step down as the revs cross half of the maximum.
    EngineMix mix;
    mix.low = v * Clamp01(lowRevs ? Lerp(0.0f, 1.0f, 2.0f * r) : Lerp(1.0f, 0.25f, r));
    mix.medium = v * Clamp01(lowRevs ? Lerp(-0.5f, 1.0f, 2.0f * r) : Lerp(1.0f, 0.5f, r));
    mix.high = v * Clamp01(Lerp(-1.0f, 1.0f, r));
    // Idle fades as the revs climb: a setting of 0.85 is down to 0.425 at half revs. With the
    // engine off, both idle volume and pitch are 0.
    mix.idle = Lerp(running ? sound.idleEngineSoundVolume : 0.0f, 0.0f, r);
    mix.pitch = running ? Lerp(sound.minEngineSoundPitch, sound.maxEngineSoundPitch, r) : 0.0f;
    return mix;
}

void DRV_CarSounds::EngineSounds(DRV_CarControllerV3& car)
{
    const AudioType layout = car.audioType;
    if (layout == AudioType::Off) return;
    const EngineMix mix = MixFor(car, car.engineRPM, car.maxEngineRPM, car.engineRunning);
    // Splits each layer between its on-throttle and off-throttle source. At 0.3 gas the first gets
    // 30% and the second 70%, so the two add up to the layer's volume; without the clamp one share
    // could turn negative.
    const float g = Clamp01(car._gasInput());
    const float pitch = mix.pitch;
    switch (layout) {
    case AudioType::OneSource: {
        // A single layer covers the whole range at full volume, on throttle or off it.
        const float v = car.maxEngineSoundVolume;
        // Uses v and not mix.high, which is 0 up to half revs and would leave this layout with
        // only the idle loop there.
        SetLayer(engineSoundHigh.Get(), g * v, pitch);
        SetLayer(engineSoundHighOff.Get(), (1.0f - g) * v, pitch);
        break;
    }
    case AudioType::TwoSource:
        SetLayer(engineSoundHigh.Get(), g * mix.high, pitch);
        SetLayer(engineSoundLow.Get(), g * mix.low, pitch);
        SetLayer(engineSoundHighOff.Get(), (1.0f - g) * mix.high, pitch);
        SetLayer(engineSoundLowOff.Get(), (1.0f - g) * mix.low, pitch);
        break;
    case AudioType::ThreeSource:
        SetLayer(engineSoundHigh.Get(), g * mix.high, pitch);
        SetLayer(engineSoundMed.Get(), g * mix.medium, pitch);
        SetLayer(engineSoundLow.Get(), g * mix.low, pitch);
        SetLayer(engineSoundHighOff.Get(), (1.0f - g) * mix.high, pitch);
        SetLayer(engineSoundMedOff.Get(), (1.0f - g) * mix.medium, pitch);
        SetLayer(engineSoundLowOff.Get(), (1.0f - g) * mix.low, pitch);
        break;
    case AudioType::Off: break;
    }
    SetLayer(engineSoundIdle.Get(), mix.idle, pitch);

    PlayIfSilent(engineSoundLow.Get());
    PlayIfSilent(engineSoundMed.Get());
    PlayIfSilent(engineSoundHigh.Get());
    PlayIfSilent(engineSoundIdle.Get());
}

void DRV_CarSounds::Reversing(DRV_CarControllerV3& car)
{
    eng::AudioSource* source = reversingSound.Get();
    if (!source) return;
    if (car.direction == -1) {
        PlayIfSilent(source);
        // The speed at which first gear would shift up is the full scale for reversing. At 10 with
        // a target of 40, volume and pitch are both 0.25; with no gears or a target of 0 they go
        // straight to 1.
        const float firstShift = car.gears.empty() ? 0.0f : static_cast<float>(car.gears.front().targetSpeedForNextGear);
        source->volume = Lerp(0.0f, 1.0f, firstShift > 0.0f ? car.speed / firstShift : 1.0f);
        source->pitch = source->volume;
    } else {
        if (source->isPlaying()) source->Stop();
        source->volume = 0.0f;
        source->pitch = 0.0f;
    }
}

// Reached with a live source only after OnCreate has obtained the generator, so random can be used
// without a check. An empty clip list means no sound.
void DRV_CarSounds::Blow(DRV_CarControllerV3& car)
{
    eng::AudioSource* blow = blowSound.Get();
    const std::vector<std::string>& clips = car.settings().blowoutClip;
    if (!blow || clips.empty()) return;
    blow->clip = Pick(clips, *random);
    blow->Play();
}

void DRV_CarSounds::Turbo(DRV_CarControllerV3& car, float dt)
{
    eng::AudioSource* turbo = turboSound.Get();
    if (!turbo) return;
    const float boost = car.turboBoost;
    // The boost falling away from where the whistle had got to: the valve blows off.
    const eng::AudioSource* blow = blowSound.Get();
    // The whistle's volume doubles as memory of the recent boost: 0.95 stands for 28.5, so a boost
    // of 26 counts as falling and blows, while one of 24 is too weak. This must come before the
    // volume is updated below, and the isPlaying check keeps one drop from setting off a blow on
    // every step.
    if (boost >= 25.0f && boost < turbo->volume * 30.0f && blow && !blow->isPlaying()) Blow(car);
    // Closes a share of the remaining gap on each step; with a step of 0.02 s that is a tenth of
    // it.
    turbo->volume = Lerp(turbo->volume, boost / 30.0f, 5.0f * dt);
    // The old pitch is pulled into 2 to 3 before it moves towards its target, so a low boost
    // cannot drag it down step after step. With boost 0 and a 0.02 s step it settles at 1.8.
    turbo->pitch = Lerp(Clamp(turbo->pitch, 2.0f, 3.0f), (boost / 30.0f) * 2.0f, 5.0f * dt);
}

void DRV_CarSounds::Nitro(DRV_CarControllerV3& car)
{
    // The controller's own rule, on the gauge as it stood before this step drained or refilled it.
    const bool boosting = car.boostInput > 0.9f && lastNitroGauge > 0.0f;
    // Stored before the null check, so the remembered gauge stays current even while there is no
    // source.
    lastNitroGauge = car.nosimage;
    eng::AudioSource* nitro = NOSSound.Get();
    if (!nitro) return;
    if (boosting) {
        PlayIfSilent(nitro);
    } else if (nitro->isPlaying()) {
        // Runs once as the boost ends: after Stop the source no longer plays, so the next step
        // does not blow again.
        nitro->Stop();
        Blow(car);
    }
}

void DRV_CarSounds::SkidSounds(DRV_CarControllerV3& car)
{
    const eng::Rigidbody* body = car.rigid.Get();
    // Without a rigid body the speed counts as 0, which keeps a skid at volume 0.
    const float bodySpeed = body ? eng::Magnitude(body->velocity()) : 0.0f;
    const std::vector<eng::Handle<DRV_WheelCollider>>& wheels = car.allWheelColliders;
    if (car.settings().useSharedAudioSources) {
        // One source for the car: it sounds the tyre that slides most past its ground's limit,
        // on that tyre's ground.
        const DRV_WheelCollider* loudest = nullptr;
        float most = 0.0f;
        for (const auto& handle : wheels) {
            const DRV_WheelCollider* wheel = handle.Get();
            if (!wheel) continue;
            const auto& rows = wheel->physicsFrictions();
            // A negative ground index becomes a huge unsigned number, so the single size check
            // below covers both ends and falls back to the first row. The table must therefore
            // hold at least one row.
            const auto index = static_cast<std::size_t>(wheel->groundIndex);
            const float over = wheel->totalSlip - (index < rows.size() ? rows[index] : rows.front()).slip;
            // Starting from 0 leaves out tyres at or under their limit, and a tie keeps the
            // earlier wheel. Slip 0.6 on a limit of 0.25 is over by 0.35 and beats slip 0.7 on a
            // limit of 0.5, over by 0.2.
            if (over > most) {
                most = over;
                loudest = wheel;
            }
        }
        if (eng::AudioSource* shared = skidSounds.empty() ? nullptr : skidSounds.front().Get()) {
            Skid(*shared, loudest, bodySpeed);
        }
        return;
    }
    // The sources were made in OnCreate, so the loop stops at the shorter list: a wheel added
    // since then has no source.
    for (std::size_t i = 0; i < wheels.size() && i < skidSounds.size(); ++i) {
        const DRV_WheelCollider* wheel = wheels[i].Get();
        eng::AudioSource* source = skidSounds[i].Get();
        if (!wheel || !source) continue;
        const auto& rows = wheel->physicsFrictions();
        const auto index = static_cast<std::size_t>(wheel->groundIndex);
        const bool skidding = wheel->totalSlip > (index < rows.size() ? rows[index] : rows.front()).slip;
        Skid(*source, skidding ? wheel : nullptr, bodySpeed);
    }
}

// `wheel` is the skidding wheel to sound, or null when none skids.
void DRV_CarSounds::Skid(eng::AudioSource& source, const DRV_WheelCollider* wheel, float bodySpeed)
{
    if (!wheel) {
        source.volume = 0.0f;
        if (source.isPlaying()) source.Stop();
        return;
    }
    // Follows the wheel onto another ground, or the shared source onto another wheel. It comes
    // before PlayIfSilent so that a stopped source starts with the right clip.
    if (source.clip != wheel->audioClip) source.clip = wheel->audioClip;
    PlayIfSilent(&source);
    if (bodySpeed > kSkidMinimumSpeed) {
        source.volume = Lerp(0.0f, wheel->audioVolume, wheel->totalSlip);
        // Reads back the volume just set, so a louder skid sounds deeper: volume 0.5 gives pitch
        // 0.9.
        source.pitch = Lerp(1.0f, 0.8f, source.volume);
    } else {
        // The loop keeps running at volume 0 here, unlike the case of no skid above, which stops
        // it.
        source.volume = 0.0f;
    }
}

// ---------------------------------------------------------------- every frame

void DRV_CarSounds::Update()
{
    if (DRV_CarControllerV3* vehicle = car()) WindAndBrake(*vehicle);
}

void DRV_CarSounds::WindAndBrake(DRV_CarControllerV3& car)
{
    const DRV_Settings& settings = car.settings();
    if (eng::AudioSource* wind = windSound.Get()) {
        // At 150 km/h the wind is at half its maximum volume. The pitch below is drawn anew on
        // each frame, which makes it waver.
        wind->volume = Lerp(0.0f, settings.maxWindSoundVolume, car.speed / kFullWindKmh);
        wind->pitch = random->Range(0.9f, 1.0f);
    }
    eng::AudioSource* brake = brakeSound.Get();
    if (!brake) return;
    const DRV_WheelCollider* frontLeft = car.FrontLeftWheelCollider.Get();
    const DRV_WheelCollider* frontRight = car.FrontRightWheelCollider.Get();
    // The brakes are heard only when driving forwards. Turning away a brakeTorque of 0 or less
    // also protects the division below.
    if (car.direction != 1 || !frontLeft || !frontRight || car.brakeTorque <= 0.0f) {
        brake->volume = 0.0f;
        return;
    }
    // Average torque of the two front brakes as a share of the maximum: 1500 and 500 with a
    // maximum of 2000 give 0.5. At 25 rpm the wheel speed halves that again, so the volume is a
    // quarter of its maximum.
    const float b = Clamp01((frontLeft->brakeTorque() + frontRight->brakeTorque()) / (2.0f * car.brakeTorque));
    brake->volume = Lerp(0.0f, settings.maxBrakeSoundVolume, b * Lerp(0.0f, 1.0f, frontLeft->rpm() / kFullBrakeRpm));
}

// ---------------------------------------------------------------- collisions

void DRV_CarSounds::OnCollisionEnter(const eng::Collision& collision)
{
    DRV_CarControllerV3* vehicle = car();
    if (!vehicle || collision.contacts.empty()) return;
    // Nothing against whatever carries the car.
    if (&collision.self.object() == object().parent()) return;
    const std::vector<std::string>& clips = vehicle->settings().crashClips;
    const CrashSound crash = CrashFor(eng::Magnitude(collision.relativeVelocity), vehicle->minimumCollisionForce,
                                      static_cast<int>(clips.size()), vehicle->settings().maxCrashSoundVolume);
    const double now = world().time().time();
    eng::AudioSource* source = crashSound.Get();
    // The time is stored only when a crash is really played, so a touch too soft to be heard does
    // not block a hard hit right after it. After a crash at 10.00 s, one at 10.04 is dropped and
    // one at 10.12 is heard.
    if (!source || crash.clip < 0 || now - lastCrash < kCrashGap) return;
    lastCrash = now;
    source->PlayOneShot(clips[static_cast<std::size_t>(crash.clip)], crash.volume);
}
