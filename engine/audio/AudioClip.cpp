#include "engine/audio/AudioClip.h"

#include "engine/core/RuntimeLibrary.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fmt/format.h>
#include <optional>

namespace eng {

namespace {

std::uint64_t NextSerial()
{
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// libsndfile's entry points, looked up when the first sound is read: a headless run reads none,
// and never maps libsndfile and its codecs.
struct SndFile {
    decltype(&::sf_open) open = nullptr;
    decltype(&::sf_close) close = nullptr;
    decltype(&::sf_readf_float) readf_float = nullptr;
    decltype(&::sf_error) error = nullptr;
    decltype(&::sf_strerror) strerror = nullptr;
};

Result<SndFile> ResolveSndFile()
{
    // The soname of the libsndfile the engine is built against.
    Result<RuntimeLibrary> opened = RuntimeLibrary::Open("libsndfile.so.1");
    if (!opened) return opened.error();
    RuntimeLibrary& library = *opened;
    SndFile sf;
    library.Bind("sf_open", sf.open);
    library.Bind("sf_close", sf.close);
    library.Bind("sf_readf_float", sf.readf_float);
    library.Bind("sf_error", sf.error);
    library.Bind("sf_strerror", sf.strerror);
    if (const Status complete = library.Complete(); !complete) return complete.error();
    return sf;
}

// Loaded once for the process; the error says why sounds cannot be read.
const Result<SndFile>& LoadSndFile()
{
    static const Result<SndFile> library = ResolveSndFile();
    return library;
}

struct SndFileCloser {
    const SndFile* sf = nullptr;
    void operator()(SNDFILE* file) const { sf->close(file); }
};

// Ten minutes of stereo at 48 kHz: anything longer is not a game sound but a damaged header.
constexpr sf_count_t kMaximumFrames = 48000LL * 600;

} // namespace

AudioClip::AudioClip(std::string_view name, int sampleRate, int channels, std::vector<std::int16_t> samples)
    : clipName(name), rate(sampleRate), channelCount(channels), data(std::move(samples)), serial(NextSerial())
{
}

std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::string_view name, int sampleRate, int channels,
                                                        std::vector<std::int16_t> samples)
{
    channels = std::clamp(channels, 1, 2);
    samples.resize(samples.size() - samples.size() % static_cast<std::size_t>(channels));
    return std::shared_ptr<const AudioClip>(new AudioClip(name, std::max(sampleRate, 1), channels, std::move(samples)));
}

Result<std::shared_ptr<const AudioClip>> AudioClip::Load(const std::filesystem::path& file, std::string_view name)
{
    const auto fail = [&](Error::Kind kind, std::string what) {
        return Error{kind, file.string(), 0, std::move(what)};
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return fail(Error::Kind::Missing, "no such sound file");

    const Result<SndFile>& library = LoadSndFile();
    if (!library) return fail(Error::Kind::Io, "sounds cannot be read: " + library.error().ToString());
    const SndFile& sf = *library;
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> handle(sf.open(file.c_str(), SFM_READ, &info), SndFileCloser{&sf});
    if (!handle) return fail(Error::Kind::Malformed, fmt::format("not a readable OGG or WAV sound ({})", sf.strerror(nullptr)));
    if (info.channels < 1 || info.channels > 2) {
        return fail(Error::Kind::Malformed, fmt::format("{} channels; sounds must be mono or stereo", info.channels));
    }
    if (info.samplerate < 8000 || info.samplerate > 192000) {
        return fail(Error::Kind::Malformed, fmt::format("sample rate {} Hz is out of range", info.samplerate));
    }
    if (info.frames <= 0 || info.frames > kMaximumFrames) {
        return fail(Error::Kind::Malformed, fmt::format("{} sample frames; expected 1 to {}", info.frames, kMaximumFrames));
    }
    // Decoded as floats and converted here: libsndfile's own float-to-integer scaling would
    // normalise a float file to its peak, making a quiet clip loud.
    std::vector<float> decoded(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t read = sf.readf_float(handle.get(), decoded.data(), info.frames);
    if (sf.error(handle.get()) != SF_ERR_NO_ERROR || read != info.frames) {
        return fail(Error::Kind::Malformed, fmt::format("damaged sound data: {} of {} sample frames decoded ({})", read,
                                                        info.frames, sf.strerror(handle.get())));
    }
    std::vector<std::int16_t> samples(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const float v = std::isfinite(decoded[i]) ? std::clamp(decoded[i], -1.0f, 1.0f) : 0.0f;
        samples[i] = static_cast<std::int16_t>(std::lround(v * 32767.0f));
    }
    return std::shared_ptr<const AudioClip>(new AudioClip(name, info.samplerate, info.channels, std::move(samples)));
}

} // namespace eng
