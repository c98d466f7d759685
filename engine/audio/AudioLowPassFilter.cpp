#include "engine/audio/AudioLowPassFilter.h"

#include "engine/audio/AudioSource.h"

namespace eng {

void AudioLowPassFilter::Describe(FieldVisitor& visitor)
{
    Field(visitor, "cutoffFrequency", cutoffFrequency);
    Field(visitor, "lowpassResonanceQ", lowpassResonanceQ);
}

// The source keeps a handle to its filters, so it never searches for them while it plays;
// it reads whether they are enabled as it plays.
void AudioLowPassFilter::OnEnable()
{
    if (auto* source = GetComponent<AudioSource>()) source->FindFilters();
}

} // namespace eng
