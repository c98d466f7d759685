/*
 * Hands each member of the sound settings to a field visitor under a fixed text key, together with
 * the allowed range for the four numbers.
 */
#include "game/vehicle/DRV_CarSoundFields.h"

void DRV_CarSoundFields::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "audioType", audioType);
    eng::Field(v, "autoCreateEngineOffSounds", autoCreateEngineOffSounds);
    eng::Field(v, "engineClipHigh", engineClipHigh);
    eng::Field(v, "engineClipMed", engineClipMed);
    eng::Field(v, "engineClipLow", engineClipLow);
    eng::Field(v, "engineClipHighOff", engineClipHighOff);
    eng::Field(v, "engineClipMedOff", engineClipMedOff);
    eng::Field(v, "engineClipLowOff", engineClipLowOff);
    eng::Field(v, "engineClipIdle", engineClipIdle);
    eng::Field(v, "engineStartClip", engineStartClip);
    // The lower pitch limit stays above zero, while the volumes further down may go to 0, which is
    // a valid way to keep a layer silent.
    eng::Field(v, "minEngineSoundPitch", minEngineSoundPitch, eng::Limits{0.05, 10});
    eng::Field(v, "maxEngineSoundPitch", maxEngineSoundPitch, eng::Limits{0.05, 10});
    eng::Field(v, "maxEngineSoundVolume", maxEngineSoundVolume, eng::Limits{0, 1});
    eng::Field(v, "idleEngineSoundVolume", idleEngineSoundVolume, eng::Limits{0, 1});
}
