#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioBackend.h"

#include <cmath>

namespace eng::audio_detail {

namespace {

// Headless output: no mixing, only the clock of every sound, kept exactly as a device would
// play it: a clip runs at its pitch from the frame after it started (or from where another
// output left it) and ends once played through.
class SilentBackend final : public Backend {
public:
    const char* name() const override { return "Silent"; }

    void Commit(Voice* const* voices, std::size_t count, const Listener&, float dt) override
    {
        for (std::size_t i = 0; i < count; ++i) {
            Voice& voice = *voices[i];
            if (!voice.started) {
                voice.started = true;
                continue;
            }
            const double length = voice.clip->length();
            voice.elapsed += static_cast<double>(dt) * voice.pitch;
            if (voice.elapsed < length) continue;
            if (voice.loop && length > 0.0) {
                voice.elapsed = std::fmod(voice.elapsed, length);
            } else {
                voice.finished = true;
            }
        }
    }

    void Release(Voice&) override {}
};

} // namespace

std::unique_ptr<Backend> MakeSilentBackend() { return std::make_unique<SilentBackend>(); }

} // namespace eng::audio_detail
