/*
 * Passes mono float signals to and from sound files through libsndfile. Writing encodes the
 * samples block by block as Ogg Vorbis, while reading takes the whole file at once and folds its
 * channels into one. A unique_ptr holds the open handle in both directions.
 */
#include "OggFile.h"

#include <sndfile.h>

#include <algorithm>
#include <memory>

namespace soundgen {

namespace {

// Closes the handle on every return path; unique_ptr skips its deleter for null, so a failed open
// needs no special case.
struct Closer {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

} // namespace

std::optional<std::string> WriteOgg(const std::filesystem::path& file, const Signal& signal, double quality)
{
    std::filesystem::create_directories(file.parent_path());
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    std::unique_ptr<SNDFILE, Closer> out(sf_open(file.c_str(), SFM_WRITE, &info));
    if (!out) return std::string(sf_strerror(nullptr));
    sf_command(out.get(), SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    // The Vorbis encoder takes its input in modest blocks.
    constexpr std::size_t kBlock = 4096;
    for (std::size_t at = 0; at < signal.size(); at += kBlock) {
        // The last block is cut to what is left: 10000 samples go out as 4096, 4096 and 1808.
        const auto frames = static_cast<sf_count_t>(std::min(kBlock, signal.size() - at));
        if (sf_writef_float(out.get(), signal.data() + at, frames) != frames) return std::string(sf_strerror(out.get()));
    }
    return std::nullopt;
}

std::optional<Signal> ReadSound(const std::filesystem::path& file)
{
    SF_INFO info{};
    std::unique_ptr<SNDFILE, Closer> in(sf_open(file.c_str(), SFM_READ, &info));
    if (!in || info.channels < 1 || info.frames <= 0) return std::nullopt;
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t read = sf_readf_float(in.get(), interleaved.data(), info.frames);
    // Sized by the frames really read, which can be fewer than the header promised.
    Signal mono(static_cast<std::size_t>(read));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float sum = 0.0f;
        for (int c = 0; c < info.channels; ++c) sum += interleaved[i * static_cast<std::size_t>(info.channels) + static_cast<std::size_t>(c)];
        mono[i] = sum / static_cast<float>(info.channels);
    }
    return mono;
}

} // namespace soundgen
