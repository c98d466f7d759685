#pragma once
#include "engine/core/Fields.h"

#include <cstddef>
#include <vector>

// A curve through keys (time, value), evaluated with cubic Hermite segments whose tangents are
// limited so that no segment overshoots its two keys (Fritsch–Carlson): a curve through rising
// keys rises, a flat stretch stays flat. Outside the key range it holds the end values.
//
// The gearbox builds one per gear: wheel speed in km/h in, torque multiplier out. A template
// writes one as its keys, {"keys": [[time, value], ...]}, with automatic tangents.
class AnimationCurve {
public:
    struct Key {
        float time = 0.0f;
        float value = 0.0f;
        float inTangent = 0.0f;   // slope arriving at the key (after limiting)
        float outTangent = 0.0f;  // slope leaving it (after limiting)
    };

    /// Adds a key in time order. The first key of a curve is flat; later keys get automatic
    /// smooth tangents. Returns the key's index, or −1 (nothing added) when a key already sits
    /// at that time or the time or value is not finite.
    int AddKey(float time, float value);
    /// Gives key `index` the tangent ((1 + weight)·incoming slope + (1 − weight)·outgoing slope) / 2
    /// instead of the automatic one: weight 0 takes the mean of the slopes to its neighbours.
    /// Ignored for an invalid index and for the first key, which stays flat.
    void SmoothTangents(int index, float weight);

    /// The value at `time`: the first key's value before it (and for NaN), the last one's
    /// after it, 0 for a curve without keys.
    float Evaluate(float time) const;

    const std::vector<Key>& keys() const { return keyList; }
    int length() const { return static_cast<int>(keyList.size()); }

    /// The keys as (time, value) pairs. Keys read in replace the curve's, with automatic
    /// tangents; one that cannot be added (a time already taken, a value not finite) is left out
    /// with a warning.
    void Describe(eng::FieldVisitor& v);

private:
    struct Shape {
        bool smoothed = false;   // SmoothTangents chose the tangent
        float weight = 0.0f;
    };

    float Secant(std::size_t from) const;   // slope from key `from` to key `from + 1`
    void Recompute();

    std::vector<Key> keyList;
    std::vector<Shape> shapes;   // one per key
};
