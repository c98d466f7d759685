/*
 * Plays voices through OpenAL, whose functions are looked up at run time. OpenDeviceBackend opens
 * the default device, makes a context current and only then builds the back-end, whose constructor
 * already calls OpenAL. Each commit sends the listener, then starts or updates every voice it is
 * given and reads back its position and whether it has ended. Sources are pooled by index and
 * buffers are cached by clip id; both last until the back-end is destroyed. A voice refers to its
 * source by index plus one, with 0 for none.
 */
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/RuntimeLibrary.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

namespace eng::audio_detail {

namespace {

// OpenAL is right-handed with -z forward; the world is left-handed with +z forward.
void ToAl(glm::vec3 v, ALfloat out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    // Negating z alone converts between the two conventions, and it serves positions, velocities
    // and directions alike: forward (0, 0, 1) becomes (0, 0, -1).
    out[2] = -v.z;
}

// The soname of the OpenAL Soft the engine is built against.
constexpr const char* kOpenAlFile = "libopenal.so.1";

// OpenAL's entry points, looked up when a device is first asked for: a headless run never maps
// OpenAL and the sound-server libraries it pulls in.
struct OpenAl {
    decltype(&::alBufferData) alBufferData = nullptr;
    decltype(&::alDeleteBuffers) alDeleteBuffers = nullptr;
    decltype(&::alDeleteSources) alDeleteSources = nullptr;
    decltype(&::alDistanceModel) alDistanceModel = nullptr;
    decltype(&::alGenBuffers) alGenBuffers = nullptr;
    decltype(&::alGenSources) alGenSources = nullptr;
    decltype(&::alGetError) alGetError = nullptr;
    decltype(&::alGetSourcef) alGetSourcef = nullptr;
    decltype(&::alGetSourcei) alGetSourcei = nullptr;
    decltype(&::alListenerf) alListenerf = nullptr;
    decltype(&::alListenerfv) alListenerfv = nullptr;
    decltype(&::alSource3f) alSource3f = nullptr;
    decltype(&::alSourcePause) alSourcePause = nullptr;
    decltype(&::alSourcePlay) alSourcePlay = nullptr;
    decltype(&::alSourceStop) alSourceStop = nullptr;
    decltype(&::alSourcef) alSourcef = nullptr;
    decltype(&::alSourcefv) alSourcefv = nullptr;
    decltype(&::alSourcei) alSourcei = nullptr;
    decltype(&::alSpeedOfSound) alSpeedOfSound = nullptr;
    decltype(&::alcCloseDevice) alcCloseDevice = nullptr;
    decltype(&::alcCreateContext) alcCreateContext = nullptr;
    decltype(&::alcDestroyContext) alcDestroyContext = nullptr;
    decltype(&::alcGetString) alcGetString = nullptr;
    decltype(&::alcIsExtensionPresent) alcIsExtensionPresent = nullptr;
    decltype(&::alcMakeContextCurrent) alcMakeContextCurrent = nullptr;
    decltype(&::alcOpenDevice) alcOpenDevice = nullptr;
    decltype(&::alGetProcAddress) alGetProcAddress = nullptr;
};

std::optional<OpenAl> ResolveOpenAl()
{
    Result<RuntimeLibrary> opened = RuntimeLibrary::Open(kOpenAlFile);
    if (!opened) {
        log::Warning("audio: OpenAL cannot be loaded: {}", opened.error().ToString());
        return std::nullopt;
    }
    RuntimeLibrary& library = *opened;
    OpenAl al;
    library.Bind("alBufferData", al.alBufferData);
    library.Bind("alDeleteBuffers", al.alDeleteBuffers);
    library.Bind("alDeleteSources", al.alDeleteSources);
    library.Bind("alDistanceModel", al.alDistanceModel);
    library.Bind("alGenBuffers", al.alGenBuffers);
    library.Bind("alGenSources", al.alGenSources);
    library.Bind("alGetError", al.alGetError);
    library.Bind("alGetSourcef", al.alGetSourcef);
    library.Bind("alGetSourcei", al.alGetSourcei);
    library.Bind("alListenerf", al.alListenerf);
    library.Bind("alListenerfv", al.alListenerfv);
    library.Bind("alSource3f", al.alSource3f);
    library.Bind("alSourcePause", al.alSourcePause);
    library.Bind("alSourcePlay", al.alSourcePlay);
    library.Bind("alSourceStop", al.alSourceStop);
    library.Bind("alSourcef", al.alSourcef);
    library.Bind("alSourcefv", al.alSourcefv);
    library.Bind("alSourcei", al.alSourcei);
    library.Bind("alSpeedOfSound", al.alSpeedOfSound);
    library.Bind("alcCloseDevice", al.alcCloseDevice);
    library.Bind("alcCreateContext", al.alcCreateContext);
    library.Bind("alcDestroyContext", al.alcDestroyContext);
    library.Bind("alcGetString", al.alcGetString);
    library.Bind("alcIsExtensionPresent", al.alcIsExtensionPresent);
    library.Bind("alcMakeContextCurrent", al.alcMakeContextCurrent);
    library.Bind("alcOpenDevice", al.alcOpenDevice);
    library.Bind("alGetProcAddress", al.alGetProcAddress);
    // The bindings are checked together here, so a table with a missing function is never handed
    // out.
    if (const Status complete = library.Complete(); !complete) {
        log::Warning("audio: OpenAL cannot be used: {}", complete.error().ToString());
        return std::nullopt;
    }
    return al;
}

// Loaded once for the process; null when OpenAL is missing or unusable.
const OpenAl* LoadOpenAl()
{
    // A failed load is kept as well, so later calls neither retry nor log again. The table lives
    // in static storage, which lets a back-end hold a plain reference to it.
    static const std::optional<OpenAl> library = ResolveOpenAl();
    return library ? &*library : nullptr;
}

// The filter functions belong to an extension, so they come from alGetProcAddress and not from the
// library's own symbols. They count as loaded only when all four are found.
struct Efx {
    LPALGENFILTERS genFilters = nullptr;
    LPALDELETEFILTERS deleteFilters = nullptr;
    LPALFILTERI filteri = nullptr;
    LPALFILTERF filterf = nullptr;

    bool Load(const OpenAl& al)
    {
        genFilters = reinterpret_cast<LPALGENFILTERS>(al.alGetProcAddress("alGenFilters"));
        deleteFilters = reinterpret_cast<LPALDELETEFILTERS>(al.alGetProcAddress("alDeleteFilters"));
        filteri = reinterpret_cast<LPALFILTERI>(al.alGetProcAddress("alFilteri"));
        filterf = reinterpret_cast<LPALFILTERF>(al.alGetProcAddress("alFilterf"));
        return genFilters && deleteFilters && filteri && filterf;
    }
};

// One OpenAL source with the filter that shapes it, reused from voice to voice.
struct DeviceSource {
    ALuint source = 0;
    ALuint filter = 0;
    // The last filter state sent to this source. It outlives the voice that set it, and Apply
    // compares against it; the defaults match a new source, which has no filter attached.
    bool filtered = false;
    FilterGains applied;
};

class OpenAlBackend final : public Backend {
public:
    OpenAlBackend(const OpenAl& library, ALCdevice* openedDevice, ALCcontext* createdContext)
        : al(library), device(openedDevice), context(createdContext)
    {
        deviceName = al.alcGetString(device, ALC_DEVICE_SPECIFIER);
        // The extension is tested first, so the functions are looked up only on a device that
        // offers it. Without them no filter is ever created and Apply stops before its filter
        // part.
        hasEfx = al.alcIsExtensionPresent(device, "ALC_EXT_EFX") == ALC_TRUE && efx.Load(al);
        if (!hasEfx) log::Warning("audio: \"{}\" has no EFX; sounds play unfiltered", deviceName);
        // Gain is min / (min + rolloff * (d - min)), with d clamped between the minimum and
        // maximum distance. With minimum 1 and rolloff 1, a sound 4 units away plays at 1 / (1 +
        // 3) = 0.25; rolloff 0 gives 1 at any distance.
        al.alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        // In world units per second, which makes one unit a metre for the Doppler shift.
        al.alSpeedOfSound(343.3f);
    }

    ~OpenAlBackend() override
    {
        // Sources go before buffers because OpenAL refuses to delete a buffer that is still
        // attached to a source. Both need the context, so it is released and destroyed after them,
        // and the device is closed last.
        for (DeviceSource& s : sources) {
            al.alSourceStop(s.source);
            al.alDeleteSources(1, &s.source);
            if (s.filter) efx.deleteFilters(1, &s.filter);
        }
        for (auto& [id, buffer] : buffers) al.alDeleteBuffers(1, &buffer);
        al.alcMakeContextCurrent(nullptr);
        al.alcDestroyContext(context);
        al.alcCloseDevice(device);
    }

    const char* name() const override { return deviceName.c_str(); }

    // The frame time goes unused: the device keeps its own clock, and CommitVoice reads positions
    // back from it.
    void Commit(Voice* const* voices, std::size_t count, const Listener& listener, float) override
    {
        CommitListener(listener);
        for (std::size_t i = 0; i < count; ++i) CommitVoice(*voices[i]);
    }

    void Release(Voice& voice) override
    {
        // Covers a voice that was never started or was already released, so a second call does not
        // put the same index into the idle list twice.
        if (voice.deviceSource == 0) return;
        const std::uint32_t index = voice.deviceSource - 1;
        const ALuint source = sources[index].source;
        // OpenAL rejects a buffer change on a playing or paused source, so the stop has to come
        // before the detach.
        al.alSourceStop(source);
        al.alSourcei(source, AL_BUFFER, 0);
        // Only the index goes back. The filter stays attached and recorded in the DeviceSource,
        // and the next voice's Apply changes it if it differs.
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
        // OpenAL takes the orientation as six floats, the forward vector followed by the up
        // vector.
        ToAl(listener.up, orientation + 3);
        al.alListenerf(AL_GAIN, listener.gain);
        al.alListenerfv(AL_POSITION, position);
        al.alListenerfv(AL_VELOCITY, velocity);
        al.alListenerfv(AL_ORIENTATION, orientation);
    }

    // The first commit of a voice takes a source, attaches the buffer and starts it. Later commits
    // send the current settings, then ask the device how far the sound has come.
    void CommitVoice(Voice& voice)
    {
        if (!voice.started) {
            // Set before anything can fail, so a voice passes through the start only once.
            voice.started = true;
            const std::int32_t index = Acquire();
            const ALuint buffer = BufferOf(*voice.clip);
            if (index < 0 || buffer == 0) {
                voice.finished = true;
                return;
            }
            voice.deviceSource = static_cast<std::uint32_t>(index) + 1;
            al.alSourcei(sources[static_cast<std::size_t>(index)].source, AL_BUFFER, static_cast<ALint>(buffer));
            Apply(voice, sources[static_cast<std::size_t>(index)]);
            // A voice that already has time on it, such as one moved from another output, resumes
            // there. The offset refers to the attached buffer, so it must follow AL_BUFFER.
            if (voice.elapsed > 0.0) al.alSourcef(sources[static_cast<std::size_t>(index)].source, AL_SEC_OFFSET, static_cast<ALfloat>(voice.elapsed));
            if (voice.pitch > 0.0f) al.alSourcePlay(sources[static_cast<std::size_t>(index)].source);
            return;
        }
        if (voice.deviceSource == 0) return;
        DeviceSource& s = sources[voice.deviceSource - 1];
        Apply(voice, s);
        // Starting from AL_STOPPED means that a query which writes nothing counts the voice as
        // ended.
        ALint state = AL_STOPPED;
        al.alGetSourcei(s.source, AL_SOURCE_STATE, &state);
        // A held sound reports AL_PAUSED, so it is not mistaken for one that has ended. Returning
        // here also keeps the last elapsed time, since a stopped source reports offset 0.
        if (state == AL_STOPPED) {
            voice.finished = true;
            return;
        }
        // OpenAL cannot play at pitch 0: the sound is held where it is until the pitch rises.
        if (voice.pitch <= 0.0f && state == AL_PLAYING) al.alSourcePause(s.source);
        if (voice.pitch > 0.0f && state != AL_PLAYING) al.alSourcePlay(s.source);
        // The offset counts seconds of the clip, not real time: half a second at pitch 2 moves it
        // by one second, and a looping sound wraps back towards 0.
        ALfloat offset = 0.0f;
        al.alGetSourcef(s.source, AL_SEC_OFFSET, &offset);
        voice.elapsed = offset;
    }

    // Sends all settings but the filter on each commit, because they may change from frame to
    // frame and a reused source still carries those of its previous voice.
    void Apply(const Voice& voice, DeviceSource& s)
    {
        const ALuint source = s.source;
        al.alSourcef(source, AL_GAIN, voice.volume);
        // OpenAL needs a pitch above 0. The floor keeps the call valid at pitch 0, where
        // CommitVoice silences the sound by pausing it; a pitch of 0.005 plays at 0.01.
        al.alSourcef(source, AL_PITCH, std::max(voice.pitch, 0.01f));
        al.alSourcei(source, AL_LOOPING, voice.loop ? AL_TRUE : AL_FALSE);
        if (voice.spatial) {
            ALfloat position[3];
            ALfloat velocity[3];
            ToAl(voice.position, position);
            // Scaling the velocity scales the source's share of the Doppler shift: 20 units per
            // second at level 0.5 counts as 10.
            ToAl(voice.velocity * voice.dopplerLevel, velocity);
            al.alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
            al.alSourcefv(source, AL_POSITION, position);
            al.alSourcefv(source, AL_VELOCITY, velocity);
            al.alSourcef(source, AL_REFERENCE_DISTANCE, std::max(voice.minDistance, 0.01f));
            // Never below the reference distance, so the clamping range stays valid. Minimum 10
            // with maximum 5 becomes 10 and 10, which gives full volume at every distance.
            al.alSourcef(source, AL_MAX_DISTANCE, std::max(voice.maxDistance, std::max(voice.minDistance, 0.01f)));
            al.alSourcef(source, AL_ROLLOFF_FACTOR, voice.rolloff);
        } else {
            // A relative source at the origin sits on the listener, so it has no direction,
            // distance or Doppler shift. Each value is written out because the source may have
            // played a 3D voice before.
            al.alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            al.alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
            al.alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
            al.alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        }
        // Filter calls are made only when something changed since the last commit on this source,
        // whichever voice that was for.
        if (!hasEfx || (voice.filtered == s.filtered && voice.filter == s.applied)) return;
        s.filtered = voice.filtered;
        s.applied = voice.filter;
        if (!voice.filtered) {
            al.alSourcei(source, AL_DIRECT_FILTER, AL_FILTER_NULL);
            return;
        }
        // A band-pass carries both shelves, so a low-pass and a high-pass on one source combine.
        efx.filteri(s.filter, AL_FILTER_TYPE, AL_FILTER_BANDPASS);
        efx.filterf(s.filter, AL_BANDPASS_GAIN, voice.filter.gain);
        efx.filterf(s.filter, AL_BANDPASS_GAINLF, voice.filter.gainLow);
        efx.filterf(s.filter, AL_BANDPASS_GAINHF, voice.filter.gainHigh);
        // OpenAL copies the filter's values when it is attached, so it must be attached again
        // after each change for the change to be heard.
        al.alSourcei(source, AL_DIRECT_FILTER, static_cast<ALint>(s.filter));
    }

    // Reuses the source released last, or creates one when none is idle. Returns -1 when the
    // device grants no more.
    std::int32_t Acquire()
    {
        if (!idle.empty()) {
            const std::uint32_t index = idle.back();
            idle.pop_back();
            return static_cast<std::int32_t>(index);
        }
        // Clears any earlier error, so the check below reports on alGenSources alone.
        al.alGetError();
        DeviceSource s;
        al.alGenSources(1, &s.source);
        if (al.alGetError() != AL_NO_ERROR) {
            if (!warnedFull) log::Warning("audio: \"{}\" plays no more than {} sounds at once", deviceName, sources.size());
            warnedFull = true;
            return -1;
        }
        if (hasEfx) efx.genFilters(1, &s.filter);
        // The push may move the elements, so a reference taken earlier does not survive it.
        // Indices do, because the list never shrinks.
        sources.push_back(s);
        return static_cast<std::int32_t>(sources.size() - 1);
    }

    // Uploads a clip the first time it plays and shares the buffer among all its voices. Clip ids
    // are unique within the process, so an entry cannot match a different clip.
    ALuint BufferOf(const AudioClip& clip)
    {
        if (auto found = buffers.find(clip.id()); found != buffers.end()) return found->second;
        al.alGetError();
        ALuint buffer = 0;
        al.alGenBuffers(1, &buffer);
        const auto samples = clip.samples();
        // OpenAL copies the samples, so the buffer does not depend on the clip staying alive. It
        // positions mono buffers only; a stereo clip plays unpositioned even for a spatial voice.
        al.alBufferData(buffer, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
                     static_cast<ALsizei>(samples.size_bytes()), clip.sampleRate());
        if (al.alGetError() != AL_NO_ERROR) {
            log::Error("audio: \"{}\" could not be handed to \"{}\"; playing silence", clip.name(), deviceName);
            al.alDeleteBuffers(1, &buffer);
            buffer = 0;
        }
        // A refusal is stored too, so the clip is neither uploaded nor logged again.
        buffers.emplace(clip.id(), buffer);
        return buffer;
    }

    const OpenAl& al;
    ALCdevice* device;
    ALCcontext* context;
    std::string deviceName;
    Efx efx;
    bool hasEfx = false;
    bool warnedFull = false;
    std::vector<DeviceSource> sources;
    // Indices into `sources` that no voice holds.
    std::vector<std::uint32_t> idle;
    std::unordered_map<std::uint64_t, ALuint> buffers;   // by clip id; 0 = refused by the device
};

} // namespace

std::unique_ptr<Backend> OpenDeviceBackend()
{
    const OpenAl* library = LoadOpenAl();
    if (!library) return nullptr;
    const OpenAl& al = *library;
    ALCdevice* device = al.alcOpenDevice(nullptr);
    if (!device) return nullptr;
    ALCcontext* context = al.alcCreateContext(device, nullptr);
    // Each failure undoes what was opened before it, the context ahead of its device. The caller
    // gets null, with no log line from this step.
    if (!context || al.alcMakeContextCurrent(context) != ALC_TRUE) {
        if (context) al.alcDestroyContext(context);
        al.alcCloseDevice(device);
        return nullptr;
    }
    return std::make_unique<OpenAlBackend>(al, device, context);
}

} // namespace eng::audio_detail
