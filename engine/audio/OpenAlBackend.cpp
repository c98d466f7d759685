#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace eng::audio_detail {

namespace {

// OpenAL is right-handed with -z forward; the world is left-handed with +z forward.
void ToAl(glm::vec3 v, ALfloat out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

struct Efx {
    LPALGENFILTERS genFilters = nullptr;
    LPALDELETEFILTERS deleteFilters = nullptr;
    LPALFILTERI filteri = nullptr;
    LPALFILTERF filterf = nullptr;

    bool Load()
    {
        genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
        deleteFilters = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
        filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
        filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
        return genFilters && deleteFilters && filteri && filterf;
    }
};

// One OpenAL source with the filter that shapes it, reused from voice to voice.
struct DeviceSource {
    ALuint source = 0;
    ALuint filter = 0;
    bool filtered = false;
    FilterGains applied;
};

class OpenAlBackend final : public Backend {
public:
    OpenAlBackend(ALCdevice* openedDevice, ALCcontext* createdContext)
        : device(openedDevice), context(createdContext)
    {
        deviceName = alcGetString(device, ALC_DEVICE_SPECIFIER);
        hasEfx = alcIsExtensionPresent(device, "ALC_EXT_EFX") == ALC_TRUE && efx.Load();
        if (!hasEfx) log::Warning("audio: \"{}\" has no EFX; sounds play unfiltered", deviceName);
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        alSpeedOfSound(343.3f);
    }

    ~OpenAlBackend() override
    {
        for (DeviceSource& s : sources) {
            alSourceStop(s.source);
            alDeleteSources(1, &s.source);
            if (s.filter) efx.deleteFilters(1, &s.filter);
        }
        for (auto& [id, buffer] : buffers) alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }

    const char* name() const override { return deviceName.c_str(); }

    void Commit(Voice* const* voices, std::size_t count, const Listener& listener, float) override
    {
        CommitListener(listener);
        for (std::size_t i = 0; i < count; ++i) CommitVoice(*voices[i]);
    }

    void Release(Voice& voice) override
    {
        if (voice.deviceSource == 0) return;
        const std::uint32_t index = voice.deviceSource - 1;
        const ALuint source = sources[index].source;
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        idle.push_back(index);
        voice.deviceSource = 0;
    }

private:
    void CommitListener(const Listener& listener)
    {
        ALfloat position[3];
        ALfloat velocity[3];
        ALfloat orientation[6];
        ToAl(listener.position, position);
        ToAl(listener.velocity, velocity);
        ToAl(listener.forward, orientation);
        ToAl(listener.up, orientation + 3);
        alListenerf(AL_GAIN, listener.gain);
        alListenerfv(AL_POSITION, position);
        alListenerfv(AL_VELOCITY, velocity);
        alListenerfv(AL_ORIENTATION, orientation);
    }

    void CommitVoice(Voice& voice)
    {
        if (!voice.started) {
            voice.started = true;
            const std::int32_t index = Acquire();
            const ALuint buffer = BufferOf(*voice.clip);
            if (index < 0 || buffer == 0) {
                voice.finished = true;
                return;
            }
            voice.deviceSource = static_cast<std::uint32_t>(index) + 1;
            alSourcei(sources[static_cast<std::size_t>(index)].source, AL_BUFFER, static_cast<ALint>(buffer));
            Apply(voice, sources[static_cast<std::size_t>(index)]);
            if (voice.elapsed > 0.0) alSourcef(sources[static_cast<std::size_t>(index)].source, AL_SEC_OFFSET, static_cast<ALfloat>(voice.elapsed));
            if (voice.pitch > 0.0f) alSourcePlay(sources[static_cast<std::size_t>(index)].source);
            return;
        }
        if (voice.deviceSource == 0) return;
        DeviceSource& s = sources[voice.deviceSource - 1];
        Apply(voice, s);
        ALint state = AL_STOPPED;
        alGetSourcei(s.source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) {
            voice.finished = true;
            return;
        }
        // OpenAL cannot play at pitch 0: the sound is held where it is until the pitch rises.
        if (voice.pitch <= 0.0f && state == AL_PLAYING) alSourcePause(s.source);
        if (voice.pitch > 0.0f && state != AL_PLAYING) alSourcePlay(s.source);
        ALfloat offset = 0.0f;
        alGetSourcef(s.source, AL_SEC_OFFSET, &offset);
        voice.elapsed = offset;
    }

    void Apply(const Voice& voice, DeviceSource& s)
    {
        const ALuint source = s.source;
        alSourcef(source, AL_GAIN, voice.volume);
        alSourcef(source, AL_PITCH, std::max(voice.pitch, 0.01f));
        alSourcei(source, AL_LOOPING, voice.loop ? AL_TRUE : AL_FALSE);
        if (voice.spatial) {
            ALfloat position[3];
            ALfloat velocity[3];
            ToAl(voice.position, position);
            ToAl(voice.velocity * voice.dopplerLevel, velocity);
            alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
            alSourcefv(source, AL_POSITION, position);
            alSourcefv(source, AL_VELOCITY, velocity);
            alSourcef(source, AL_REFERENCE_DISTANCE, std::max(voice.minDistance, 0.01f));
            alSourcef(source, AL_MAX_DISTANCE, std::max(voice.maxDistance, std::max(voice.minDistance, 0.01f)));
            alSourcef(source, AL_ROLLOFF_FACTOR, voice.rolloff);
        } else {
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
            alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
            alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        }
        if (!hasEfx || (voice.filtered == s.filtered && voice.filter == s.applied)) return;
        s.filtered = voice.filtered;
        s.applied = voice.filter;
        if (!voice.filtered) {
            alSourcei(source, AL_DIRECT_FILTER, AL_FILTER_NULL);
            return;
        }
        // A band-pass carries both shelves, so a low-pass and a high-pass on one source combine.
        efx.filteri(s.filter, AL_FILTER_TYPE, AL_FILTER_BANDPASS);
        efx.filterf(s.filter, AL_BANDPASS_GAIN, voice.filter.gain);
        efx.filterf(s.filter, AL_BANDPASS_GAINLF, voice.filter.gainLow);
        efx.filterf(s.filter, AL_BANDPASS_GAINHF, voice.filter.gainHigh);
        alSourcei(source, AL_DIRECT_FILTER, static_cast<ALint>(s.filter));
    }

    std::int32_t Acquire()
    {
        if (!idle.empty()) {
            const std::uint32_t index = idle.back();
            idle.pop_back();
            return static_cast<std::int32_t>(index);
        }
        alGetError();
        DeviceSource s;
        alGenSources(1, &s.source);
        if (alGetError() != AL_NO_ERROR) {
            if (!warnedFull) log::Warning("audio: \"{}\" plays no more than {} sounds at once", deviceName, sources.size());
            warnedFull = true;
            return -1;
        }
        if (hasEfx) efx.genFilters(1, &s.filter);
        sources.push_back(s);
        return static_cast<std::int32_t>(sources.size() - 1);
    }

    ALuint BufferOf(const AudioClip& clip)
    {
        if (auto found = buffers.find(clip.id()); found != buffers.end()) return found->second;
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        const auto samples = clip.samples();
        alBufferData(buffer, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
                     static_cast<ALsizei>(samples.size_bytes()), clip.sampleRate());
        if (alGetError() != AL_NO_ERROR) {
            log::Error("audio: \"{}\" could not be handed to \"{}\"; playing silence", clip.name(), deviceName);
            alDeleteBuffers(1, &buffer);
            buffer = 0;
        }
        buffers.emplace(clip.id(), buffer);
        return buffer;
    }

    ALCdevice* device;
    ALCcontext* context;
    std::string deviceName;
    Efx efx;
    bool hasEfx = false;
    bool warnedFull = false;
    std::vector<DeviceSource> sources;
    std::vector<std::uint32_t> idle;
    std::unordered_map<std::uint64_t, ALuint> buffers;   // by clip id; 0 = refused by the device
};

} // namespace

std::unique_ptr<Backend> OpenDeviceBackend()
{
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return nullptr;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    return std::make_unique<OpenAlBackend>(device, context);
}

} // namespace eng::audio_detail
