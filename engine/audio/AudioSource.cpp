/*
 * Turns a component's play and stop calls into voices of the world's Audio service. Play and the
 * one-shots go through only while the component is active and enabled; disabling stops everything.
 * The source holds no playback state beyond its voice link, so time() reads the position from the
 * service's voice. The clip is resolved by name when playing starts, through a cached pointer.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace eng {

Audio* AudioSource::service() const { return world().GetSubsystem<Audio>(); }

void AudioSource::SetClip(std::shared_ptr<const AudioClip> value)
{
    clip = value ? value->name() : std::string();
    loaded = std::move(value);
}

std::shared_ptr<const AudioClip> AudioSource::LoadedClip()
{
    // Comparing names catches a `clip` field changed since the last load. A clip given to SetClip
    // matches by its own name, so it plays without a lookup by path.
    if (loaded && loaded->name() == clip) return loaded;
    loaded.reset();
    if (Audio* audio = service()) loaded = audio->Clip(clip);
    return loaded;
}

void AudioSource::Play()
{
    if (isActiveAndEnabled()) StartPlaying();
}

void AudioSource::StartPlaying()
{
    Audio* audio = service();
    if (!audio) {
        log::Warning("\"{}\": audio source played in a world without an Audio service", object().name());
        return;
    }
    audio->StartMain(*this, LoadedClip());
}

void AudioSource::Stop()
{
    if (voices.count == 0) return;
    if (Audio* audio = service()) audio->StopAll(*this);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale)
{
    if (!isActiveAndEnabled()) return;
    if (Audio* audio = service()) audio->StartOneShot(*this, std::move(oneShot), volumeScale);
}

void AudioSource::PlayOneShot(std::string_view clipPath, float volumeScale)
{
    if (!isActiveAndEnabled()) return;
    if (Audio* audio = service()) audio->StartOneShot(*this, audio->Clip(clipPath), volumeScale);
}

float AudioSource::time() const
{
    if (voices.main < 0) return 0.0f;
    const Audio* audio = service();
    const auto* voice = audio ? audio->MainVoice(*this) : nullptr;
    return voice ? static_cast<float>(voice->elapsed) : 0.0f;
}

bool AudioSource::isSpatial() const
{
    // One distance above 0 is enough: blend 0.5 with distances 0 and 500 is 3D, with 0 and 0 it is
    // 2D.
    return spatialBlend > 0.0f && (minDistance > 0.0f || maxDistance > 0.0f);
}

void AudioSource::FindFilters()
{
    lowPass = Handle<AudioLowPassFilter>(GetComponent<AudioLowPassFilter>());
    highPass = Handle<AudioHighPassFilter>(GetComponent<AudioHighPassFilter>());
}

void AudioSource::Describe(FieldVisitor& visitor)
{
    Field(visitor, "clip", clip);
    Field(visitor, "volume", volume);
    Field(visitor, "pitch", pitch);
    Field(visitor, "loop", loop);
    Field(visitor, "playOnStart", playOnStart);
    Field(visitor, "minDistance", minDistance);
    Field(visitor, "maxDistance", maxDistance);
    Field(visitor, "spatialBlend", spatialBlend);
    Field(visitor, "dopplerLevel", dopplerLevel);
    Field(visitor, "mute", mute);
}

void AudioSource::OnEnable()
{
    // The filter handles are refreshed before a sound can start.
    FindFilters();
    if (playOnStart) StartPlaying();
}

void AudioSource::OnDisable() { Stop(); }

} // namespace eng
