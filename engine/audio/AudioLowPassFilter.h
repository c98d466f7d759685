#pragma once
#include "engine/core/Component.h"

namespace eng {

/// Takes the highs off the sound of the AudioSource on the same object (a muffled engine
/// heard off throttle).
class AudioLowPassFilter final : public Component {
public:
    float cutoffFrequency = 5000.0f;   // hertz
    float lowpassResonanceQ = 1.0f;    // 1 = flat up to the cutoff, up to 10 = a sharp peak

    void Describe(FieldVisitor& visitor) override;

protected:
    void OnEnable() override;
};

} // namespace eng
