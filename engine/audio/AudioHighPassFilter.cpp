#include "engine/audio/AudioHighPassFilter.h"

#include "engine/audio/AudioSource.h"

namespace eng {

void AudioHighPassFilter::Describe(FieldVisitor& visitor)
{
    Field(visitor, "cutoffFrequency", cutoffFrequency);
    Field(visitor, "highpassResonanceQ", highpassResonanceQ);
}

// The source keeps a handle to its filters, so it never searches for them while it plays;
// it reads whether they are enabled as it plays.
void AudioHighPassFilter::OnEnable()
{
    if (auto* source = GetComponent<AudioSource>()) source->FindFilters();
}

} // namespace eng
