#pragma once
#include "Dsp.h"

// How loud a sound is, and whether a loop joins itself without a click.
namespace soundgen {

/// Peak level in dBFS.
double PeakDb(const Signal& signal);
/// Loudness in dBFS: the loudest 400 ms of the sound by RMS (the whole sound when shorter),
/// so one-shots and loops compare by what the ear takes in at their loudest.
double LoudnessDb(const Signal& signal);
/// The step across a loop point (last sample to first) against the sound's own largest steps
/// (the 99.9th percentile): at or below 1 the seam is no rougher than the sound itself.
double SeamRatio(const Signal& signal);
/// Scales to `targetDb` loudness, bending any peak above `ceilingDb` back under it.
void Normalise(Signal& signal, double targetDb, double ceilingDb);

} // namespace soundgen
