/*
 * Keeps a pool of voices, one per sound being played, and hands them to an output backend once a
 * frame. StartMain, StartOneShot and PlayClipAtPoint take a slot from Allocate; Present then
 * refreshes the voices from their sources, commits them with the listener's state and frees the
 * finished ones. Slots in use are listed in active and the others in freeSlots, and a voice's
 * generation tells a reused slot from the sound a source remembers. SetOutput puts either a device
 * or a silent backend in place, so the other methods use it without a check.
 */
#include "engine/audio/Audio.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Enough for every car's layers and a burst of crashes; reserved so that starting a sound in
// a race never allocates.
constexpr std::size_t kReservedVoices = 128;

bool IsSafeResourcePath(std::string_view path)
{
    // A rooted path would replace the assets folder when joined to it with the / operator. Two
    // dots in a row are refused anywhere, so "a..b" fails as "../a" does.
    if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
    return path.find("..") == std::string_view::npos;
}

} // namespace

Audio::Audio(World& owner, AudioOutput output) : world(owner)
{
    voices.reserve(kReservedVoices);
    freeSlots.reserve(kReservedVoices);
    active.reserve(kReservedVoices);
    committing.reserve(kReservedVoices);
    // There is no backend yet, so the early return in SetOutput cannot fire and one is made
    // whatever output is asked for.
    SetOutput(output);
}

void Audio::SetOutput(AudioOutput output)
{
    // device is true only if one really opened. After a failed opening, asking for Device again
    // makes another attempt, while asking for silence changes nothing.
    if (backend && (output == AudioOutput::Device) == device) return;
    // What plays carries on from where it was on the new output.
    for (std::int32_t slot : active) {
        // The old backend must let go of each voice before it is destroyed. The voice keeps its
        // slot, clip and owner; only started is cleared.
        Voice& voice = voices[static_cast<std::size_t>(slot)];
        if (backend) backend->Release(voice);
        voice.started = false;
    }
    backend.reset();
    device = false;
    if (output == AudioOutput::Device) {
        backend = audio_detail::OpenDeviceBackend();
        if (backend) {
            device = true;
            log::Info("audio: playing on \"{}\"", backend->name());
        } else {
            log::Warning("audio: no audio device could be opened; the game runs silent");
        }
    }
    if (!backend) backend = audio_detail::MakeSilentBackend();
    // Makes the next Present run even with no voices, so the new backend learns the volume and the
    // listener.
    listenerDirty = true;
}

Audio::~Audio()
{
    // Releases directly instead of through Free, which would erase from active while this loop
    // walks it.
    for (std::int32_t slot : active) backend->Release(voices[static_cast<std::size_t>(slot)]);
}

void Audio::SetMasterVolume(float value)
{
    // clamp lets NaN through, so a value that is not finite is dropped and the old volume stays.
    if (!std::isfinite(value)) return;
    volume = std::clamp(value, 0.0f, 1.0f);
    listenerDirty = true;
}

const char* Audio::outputName() const { return backend->name(); }

void Audio::SetAssetsDir(std::filesystem::path dir) { assetsDir = std::move(dir); }

// Returns one shared clip per path. A failure is cached as null, so it is logged once and the disk
// is not searched again; callers treat null as nothing to play.
std::shared_ptr<const AudioClip> Audio::Clip(std::string_view path)
{
    if (path.empty()) return nullptr;
    if (auto found = clips.find(path); found != clips.end()) return found->second;

    std::shared_ptr<const AudioClip> clip;
    if (!IsSafeResourcePath(path)) {
        log::Error("audio: sound \"{}\" is not a path inside the assets; playing silence", path);
    } else {
        const std::filesystem::path base = assetsDir / std::filesystem::path(path);
        std::filesystem::path file = base;
        // Extensions are appended, not replaced: "hit.v2" is looked up as "hit.v2.ogg", then
        // "hit.v2.wav". If neither exists the path is loaded as written, so one that already
        // carries its extension works too.
        for (const char* extension : {".ogg", ".wav"}) {
            std::error_code ec;
            std::filesystem::path candidate = base;
            candidate += extension;
            if (std::filesystem::is_regular_file(candidate, ec)) {
                file = candidate;
                break;
            }
        }
        auto loaded = AudioClip::Load(file, path);
        if (loaded) {
            clip = std::move(*loaded);
        } else {
            log::Error("audio: sound \"{}\" cannot be played ({}); playing silence", path, loaded.error().ToString());
        }
    }
    clips.emplace(std::string(path), clip);
    return clip;
}

// ---------------------------------------------------------------- voices

std::int32_t Audio::Allocate()
{
    std::int32_t slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        // Growing voices may move every Voice, so references taken before Allocate are stale;
        // callers index the slot afterwards.
        slot = static_cast<std::int32_t>(voices.size());
        voices.emplace_back();
    }
    Voice& voice = voices[static_cast<std::size_t>(slot)];
    // The count must survive the reset, or a reused slot could match a generation that a source
    // still remembers.
    const std::uint32_t generation = voice.generation;
    voice = Voice{};
    voice.generation = generation;
    voice.live = true;
    active.push_back(slot);
    return slot;
}

// Ends a voice and returns its slot; a slot already free is left alone. The owner's count and main
// slot are updated here, so every way of ending a sound keeps them right.
void Audio::Free(std::int32_t slot)
{
    Voice& voice = voices[static_cast<std::size_t>(slot)];
    if (!voice.live) return;
    backend->Release(voice);
    if (voice.owner) {
        --voice.owner->voices.count;
        if (voice.isMain) voice.owner->voices.main = -1;
    }
    voice.live = false;
    voice.owner = nullptr;
    voice.clip.reset();
    ++voice.generation;
    // Shifts the later entries down, which is why loops that free voices walk active from the
    // back.
    active.erase(std::find(active.begin(), active.end(), slot));
    freeSlots.push_back(slot);
}

void Audio::StartMain(AudioSource& source, std::shared_ptr<const AudioClip> clip)
{
    // Comes before the null check, so starting a null clip simply stops the main sound.
    if (source.voices.main >= 0) Free(source.voices.main);
    if (!clip) return;
    const std::int32_t slot = Allocate();
    Voice& voice = voices[static_cast<std::size_t>(slot)];
    voice.clip = std::move(clip);
    voice.owner = &source;
    voice.isMain = true;
    // Fills in volume, pitch and place at once, so PlayingSounds is right before the next Present.
    // owner and isMain must be set first, since Gather reads both.
    Gather(voice, 0.0f);
    ++source.voices.count;
    source.voices.main = slot;
    source.voices.generation = voice.generation;
}

void Audio::StartOneShot(AudioSource& source, std::shared_ptr<const AudioClip> clip, float volumeScale)
{
    if (!clip) return;
    const std::int32_t slot = Allocate();
    Voice& voice = voices[static_cast<std::size_t>(slot)];
    voice.clip = std::move(clip);
    voice.owner = &source;
    // May exceed 1, as Gather caps the product: a source at 0.25 with scale 2 plays at 0.5, one at
    // 0.8 plays at 1.
    voice.volumeScale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 0.0f;
    Gather(voice, 0.0f);
    ++source.voices.count;
}

void Audio::PlayClipAtPoint(std::shared_ptr<const AudioClip> clip, glm::vec3 position, float volumeScale)
{
    if (!clip) return;
    const std::int32_t slot = Allocate();
    Voice& voice = voices[static_cast<std::size_t>(slot)];
    voice.clip = std::move(clip);
    // With no owner, Gather leaves this voice alone, so its values are set, and the volume
    // clamped, here once.
    voice.spatial = true;
    voice.position = position;
    voice.volume = std::isfinite(volumeScale) ? std::clamp(volumeScale, 0.0f, 1.0f) : 0.0f;
}

void Audio::PlayClipAtPoint(std::string_view clipPath, glm::vec3 position, float volumeScale)
{
    PlayClipAtPoint(Clip(clipPath), position, volumeScale);
}

void Audio::StopAll(AudioSource& source)
{
    // count covers the main sound and the one-shots, so the walk stops as soon as the last one is
    // freed.
    for (std::size_t i = active.size(); i-- > 0 && source.voices.count > 0;) {
        if (voices[static_cast<std::size_t>(active[i])].owner == &source) Free(active[i]);
    }
}

const Audio::Voice* Audio::MainVoice(const AudioSource& source) const
{
    if (source.voices.main < 0) return nullptr;
    const Voice& voice = voices[static_cast<std::size_t>(source.voices.main)];
    // The generation check rejects a slot that now carries another sound. The pointer holds only
    // until a new voice makes the pool grow.
    return voice.live && voice.generation == source.voices.generation ? &voice : nullptr;
}

std::vector<PlayingSound> Audio::PlayingSounds() const
{
    std::vector<PlayingSound> sounds;
    for (std::int32_t slot : active) {
        const Voice& v = voices[static_cast<std::size_t>(slot)];
        // clip is not null here: no voice starts without one, and Free takes the slot off active.
        sounds.push_back(PlayingSound{v.clip->name(), v.volume, v.pitch, v.loop, v.spatial, v.position, v.minDistance,
                                      v.maxDistance, v.filtered, v.filter, v.elapsed});
    }
    return sounds;
}

// ---------------------------------------------------------------- listener

void Audio::AttachListener(AudioListener& candidate)
{
    AudioListener* current = listener.Get();
    // The first enabled listener wins; a disabled or vanished one gives way to the newcomer.
    if (current && current != &candidate && current->isActiveAndEnabled()) {
        log::Warning("audio: \"{}\" has a second audio listener; \"{}\" keeps listening", candidate.object().name(),
                     current->object().name());
        return;
    }
    listener = Handle<AudioListener>(&candidate);
    listenerDirty = true;
}

void Audio::DetachListener(AudioListener& candidate)
{
    // A listener that was turned away may detach without disturbing the current one.
    if (listener.Get() != &candidate) return;
    listener = nullptr;
    listenerState.position = glm::vec3(0.0f);
    listenerState.velocity = glm::vec3(0.0f);
    listenerState.forward = glm::vec3(0.0f, 0.0f, 1.0f);
    listenerState.up = glm::vec3(0.0f, 1.0f, 0.0f);
    listenerDirty = true;
}

// ---------------------------------------------------------------- the frame

namespace {

float Sane(float value, float low, float high, float fallback)
{
    // Infinity takes the fallback too, not the nearest bound: an infinite maxDistance becomes 500,
    // not a million.
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

glm::vec3 VelocityBetween(glm::vec3 from, glm::vec3 to, float dt)
{
    // A step of zero gives zero velocity instead of a division by zero.
    return dt > 0.0f ? (to - from) / dt : glm::vec3(0.0f);
}

} // namespace

void Audio::Gather(Voice& voice, float dt) const
{
    const AudioSource* source = voice.owner;
    if (!source) return;   // a sound at a point keeps what it was given
    // Muting only brings the volume to 0; the voice stays live and is heard again when mute is
    // lifted.
    const float sourceVolume = source->mute ? 0.0f : Sane(source->volume, 0.0f, 1.0f, 0.0f);
    voice.volume = std::min(1.0f, sourceVolume * voice.volumeScale);
    voice.pitch = Sane(source->pitch, 0.0f, 10.0f, 1.0f);
    // One-shots ignore the source's loop setting, as they would otherwise repeat without end.
    voice.loop = voice.isMain && source->loop;
    voice.spatial = source->isSpatial();
    voice.minDistance = Sane(source->minDistance, 0.0f, 1.0e6f, 1.0f);
    // Keeps the range from turning inside out: a minimum of 10 with a maximum of 5 gives 10 for
    // both.
    voice.maxDistance = std::max(voice.minDistance, Sane(source->maxDistance, 0.0f, 1.0e6f, 500.0f));
    voice.rolloff = Sane(source->spatialBlend, 0.0f, 1.0f, 0.0f);
    voice.dopplerLevel = Sane(source->dopplerLevel, 0.0f, 5.0f, 1.0f);

    FilterGains filter;
    // Decided afresh on each call, so a filter switched off drops out at the next one. With both
    // on, their gains are chained, low pass first.
    voice.filtered = false;
    if (const AudioLowPassFilter* low = source->lowPass.Get(); low && low->isActiveAndEnabled()) {
        filter = filter.Then(FilterGains::LowPass(low->cutoffFrequency, low->lowpassResonanceQ));
        voice.filtered = true;
    }
    if (const AudioHighPassFilter* high = source->highPass.Get(); high && high->isActiveAndEnabled()) {
        filter = filter.Then(FilterGains::HighPass(high->cutoffFrequency, high->highpassResonanceQ));
        voice.filtered = true;
    }
    voice.filter = filter;

    const glm::vec3 position = source->transform().position();
    // Must come before position is overwritten, as it needs the old one: 0.5 units in 0.02 s is 25
    // units per second. A voice not yet started counts as still.
    voice.velocity = voice.started ? VelocityBetween(voice.position, position, dt) : glm::vec3(0.0f);
    voice.position = position;
}

void Audio::GatherListener(float dt)
{
    // Set whether or not there is a listener, so the master volume applies without one.
    listenerState.gain = volume;
    if (const AudioListener* ears = listener.Get(); ears && ears->isActiveAndEnabled()) {
        const Transform& t = ears->transform();
        const glm::vec3 position = t.position();
        listenerState.velocity = VelocityBetween(listenerState.position, position, dt);
        listenerState.position = position;
        listenerState.forward = t.forward();
        listenerState.up = t.up();
    }
}

void Audio::Present()
{
    // Nothing plays: nothing to do, which is what keeps headless races free of audio costs.
    if (active.empty() && !listenerDirty) return;
    listenerDirty = false;

    const float dt = world.time().unscaledDeltaTime();
    GatherListener(dt);
    committing.clear();
    for (std::int32_t slot : active) {
        Voice& voice = voices[static_cast<std::size_t>(slot)];
        Gather(voice, dt);
        // These point into voices, so no voice may be allocated until Commit has returned.
        committing.push_back(&voice);
    }
    backend->Commit(committing.data(), committing.size(), listenerState, dt);
    // Freed only after Commit, which still works on these voices.
    for (std::size_t i = active.size(); i-- > 0;) {
        if (voices[static_cast<std::size_t>(active[i])].finished) Free(active[i]);
    }
}

void Audio::SceneUnloading(Scene&)
{
    for (std::size_t i = active.size(); i-- > 0;) {
        // Sounds at a point have no source that could stop them, so they end with the scene;
        // voices with an owner are left to it.
        if (!voices[static_cast<std::size_t>(active[i])].owner) Free(active[i]);
    }
}

} // namespace eng
