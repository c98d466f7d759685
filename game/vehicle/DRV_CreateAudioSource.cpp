/*
 * Builds sound sources as child objects. Each call finds or makes one shared parent beneath the
 * given object, hangs a new object with a configured source under it, and can also schedule that
 * object's destruction. The two filter functions work on the object of an existing source, so they
 * come after the call that made it.
 */
#include "game/vehicle/DRV_CreateAudioSource.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioHighPassFilter.h"
#include "engine/audio/AudioLowPassFilter.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"

eng::AudioSource& DRV_CreateAudioSource::NewAudioSource(eng::Object& go, std::string_view audioName, float minDistance,
                                                        float maxDistance, float volume, std::string_view audioClip,
                                                        bool loop, bool playNow, bool destroyAfterFinished)
{
    eng::World& world = go.world();
    eng::Object* all = go.Find(kAllAudioSources);
    if (!all) {
        all = &world.CreateObject(kAllAudioSources, &go);
        all->transform().SetLocalPosition(glm::vec3(0.0f));
        all->transform().SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    eng::Object& made = world.CreateObject(audioName, all);
    // The pose is set in world space, so the source starts exactly at `go` wherever the parent
    // found above happens to sit.
    made.transform().SetPosition(go.transform().position());
    made.transform().SetRotation(go.transform().rotation());

    auto& source = made.AddComponent<eng::AudioSource>();
    source.minDistance = minDistance;
    source.maxDistance = maxDistance;
    source.volume = volume;
    source.clip = audioClip;
    source.loop = loop;
    source.dopplerLevel = kDopplerLevel;
    // Only exact zeros in both distances give 2D; distances of 0 and 50 still give a blend of 1.
    source.spatialBlend = minDistance == 0.0f && maxDistance == 0.0f ? 0.0f : 1.0f;
    source.playOnStart = playNow;
    if (playNow) source.Play();

    // The countdown is one clip length and ignores `loop`, so a looping source goes after that
    // time too. The returned reference must not be kept beyond it.
    if (destroyAfterFinished) {
        const auto clip = source.LoadedClip();
        if (clip) {
            world.Destroy(made, clip->length());
        } else {
            world.Destroy(made);
        }
    }
    return source;
}

void DRV_CreateAudioSource::NewHighPassFilter(eng::AudioSource* source, float freq, int level)
{
    if (!source) return;
    auto& filter = source->object().AddComponent<eng::AudioHighPassFilter>();
    filter.cutoffFrequency = freq;
    filter.highpassResonanceQ = static_cast<float>(level);
}

void DRV_CreateAudioSource::NewLowPassFilter(eng::AudioSource* source, float freq)
{
    if (!source) return;
    auto& filter = source->object().AddComponent<eng::AudioLowPassFilter>();
    filter.cutoffFrequency = freq;
}
