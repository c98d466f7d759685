/*
 * Measures peak, loudness and loop seams, and brings a sound to a wanted loudness. Normalise
 * repeats three steps on the signal in place: measure, scale, limit.
 */
#include "Levels.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

namespace {

// The floor keeps silence finite, at -180 dB.
double ToDb(double amplitude) { return 20.0 * std::log10(std::max(amplitude, 1e-9)); }

} // namespace

double PeakDb(const Signal& signal)
{
    float peak = 0.0f;
    for (float v : signal) peak = std::max(peak, std::abs(v));
    return ToDb(peak);
}

double LoudnessDb(const Signal& signal)
{
    const std::size_t window = std::min(signal.size(), Samples(0.4));
    if (window == 0) return ToDb(0.0);
    // Windows of 17640 samples start every 4410, so neighbours share 300 ms and a short burst
    // isn't split between them.
    const std::size_t hop = std::max<std::size_t>(1, Samples(0.1));
    double loudest = 0.0;
    for (std::size_t start = 0; start + window <= signal.size(); start += hop) {
        double sum = 0.0;
        for (std::size_t i = start; i < start + window; ++i) sum += static_cast<double>(signal[i]) * signal[i];
        loudest = std::max(loudest, sum / static_cast<double>(window));
    }
    return ToDb(std::sqrt(loudest));
}

double SeamRatio(const Signal& signal)
{
    if (signal.size() < 2) return 0.0;
    std::vector<float> steps(signal.size() - 1);
    for (std::size_t i = 0; i + 1 < signal.size(); ++i) steps[i] = std::abs(signal[i + 1] - signal[i]);
    // One second of sound has 44099 steps and rank 44054, so the 44 largest are passed over and a
    // few clicks can't raise the yardstick.
    const std::size_t rank = steps.size() * 999 / 1000;
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(rank), steps.end());
    const double typical = std::max(steps[rank], 1e-6f);
    return std::abs(signal.front() - signal.back()) / typical;
}

void Normalise(Signal& signal, double targetDb, double ceilingDb)
{
    const float ceiling = static_cast<float>(std::pow(10.0, ceilingDb / 20.0));
    // Limiting takes a little loudness away; a few rounds settle on the target.
    for (int round = 0; round < 4; ++round) {
        const double gain = std::pow(10.0, (targetDb - LoudnessDb(signal)) / 20.0);
        for (float& v : signal) v *= static_cast<float>(gain);
        // Limiting ends each round, so the ceiling holds on return even if the loudness lands
        // slightly short.
        if (PeakDb(signal) > ceilingDb) SoftClip(signal, ceiling);
    }
}

} // namespace soundgen
