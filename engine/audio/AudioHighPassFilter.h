#pragma once
#include "engine/core/Component.h"

namespace eng {

/// Takes the lows off the sound of the AudioSource on the same object (a thin turbo whistle).
class AudioHighPassFilter final : public Component {
public:
    float cutoffFrequency = 5000.0f;   // hertz
    float highpassResonanceQ = 1.0f;   // 1 = flat down to the cutoff, up to 10 = a sharp peak

    void Describe(FieldVisitor& visitor) override;

protected:
    void OnEnable() override;
};

} // namespace eng
