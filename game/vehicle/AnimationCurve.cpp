/*
 * Keeps a list of keys sorted by time and evaluates a cubic through them. Each change of keys or
 * weights runs Recompute, which rewrites every tangent from scratch, so Evaluate only reads
 * finished slopes. Two lists run in parallel: shapes[i] holds the smoothing choice for keyList[i],
 * and an insertion must touch both at the same index. Reading a curve through Describe builds a
 * fresh one with AddKey, so loaded keys pass the same checks as keys added in code.
 */
#include "game/vehicle/AnimationCurve.h"

#include "engine/core/Log.h"

#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>

int AnimationCurve::AddKey(float time, float value)
{
    if (!std::isfinite(time) || !std::isfinite(value)) return -1;
    const auto at = std::lower_bound(keyList.begin(), keyList.end(), time,
                                     [](const Key& k, float t) { return k.time < t; });
    // Two keys at one time would make Secant divide by zero, so the second is refused.
    if (at != keyList.end() && at->time == time) return -1;
    const auto index = at - keyList.begin();
    keyList.insert(at, Key{time, value, 0.0f, 0.0f});
    shapes.insert(shapes.begin() + index, Shape{});
    Recompute();
    return static_cast<int>(index);
}

void AnimationCurve::SmoothTangents(int index, float weight)
{
    if (index <= 0 || index >= length() || !std::isfinite(weight)) return;
    shapes[static_cast<std::size_t>(index)] = Shape{true, weight};
    Recompute();
}

float AnimationCurve::Secant(std::size_t from) const
{
    const Key& a = keyList[from];
    const Key& b = keyList[from + 1];
    return (b.value - a.value) / (b.time - a.time);
}

// Works in two passes: first one common slope per key, then a limit per segment that may split it
// into different arriving and leaving slopes. The first key keeps slope 0 and the last takes its
// incoming slope, even if it was smoothed; its stored weight starts to count once a later key
// follows.
void AnimationCurve::Recompute()
{
    const std::size_t n = keyList.size();
    for (std::size_t i = 0; i < n; ++i) {
        float tangent = 0.0f;
        if (i > 0) {
            const float incoming = Secant(i - 1);
            if (i + 1 == n) {
                tangent = incoming;
            } else {
                const float outgoing = Secant(i);
                if (shapes[i].smoothed) {
                    const float w = shapes[i].weight;
                    // With slopes 1 in and 3 out, weight 0 gives 2, weight 0.5 gives 1.5 and
                    // weight 1 gives 1, the incoming slope.
                    tangent = 0.5f * ((1.0f + w) * incoming + (1.0f - w) * outgoing);
                } else if (incoming * outgoing > 0.0f) {
                    // Weighted harmonic mean of the slopes (Fritsch–Butland): never overshoots.
                    const float h0 = keyList[i].time - keyList[i - 1].time;
                    const float h1 = keyList[i + 1].time - keyList[i].time;
                    // Slopes 1 and 3 over equal spans give 6 / (3 + 1) = 1.5. At a peak, a valley
                    // or a flat side the product test fails and the tangent stays 0.
                    tangent = 3.0f * (h0 + h1) / ((2.0f * h1 + h0) / incoming + (h1 + 2.0f * h0) / outgoing);
                }
            }
        }
        keyList[i].inTangent = tangent;
        keyList[i].outTangent = tangent;
    }
    // Limit each segment on its own so that it stays between its keys.
    for (std::size_t k = 0; k + 1 < n; ++k) {
        Key& a = keyList[k];
        Key& b = keyList[k + 1];
        const float secant = Secant(k);
        if (secant == 0.0f) {
            a.outTangent = 0.0f;
            b.inTangent = 0.0f;
            continue;
        }
        float alpha = a.outTangent / secant;
        float beta = b.inTangent / secant;
        if (alpha < 0.0f) alpha = 0.0f;
        if (beta < 0.0f) beta = 0.0f;
        const float radius = std::sqrt(alpha * alpha + beta * beta);
        // Both ratios at 3 give a radius of 4.24, so each shrinks to about 2.12.
        if (radius > 3.0f) {
            alpha *= 3.0f / radius;
            beta *= 3.0f / radius;
        }
        a.outTangent = alpha * secant;
        b.inTangent = beta * secant;
    }
}

float AnimationCurve::Evaluate(float time) const
{
    if (keyList.empty()) return 0.0f;
    // The negated comparison also catches NaN, which would otherwise reach the segment search.
    if (!(time > keyList.front().time)) return keyList.front().value;
    if (time >= keyList.back().time) return keyList.back().value;
    std::size_t k = 0;
    while (keyList[k + 1].time < time) ++k;
    const Key& a = keyList[k];
    const Key& b = keyList[k + 1];
    const float h = b.time - a.time;
    const float s = (time - a.time) / h;
    const float s2 = s * s;
    const float s3 = s2 * s;
    return (2.0f * s3 - 3.0f * s2 + 1.0f) * a.value + (s3 - 2.0f * s2 + s) * h * a.outTangent +
           (-2.0f * s3 + 3.0f * s2) * b.value + (s3 - s2) * h * b.inTangent;
}

void AnimationCurve::Describe(eng::FieldVisitor& v)
{
    std::vector<glm::vec2> points;
    points.reserve(keyList.size());
    for (const Key& key : keyList) points.emplace_back(key.time, key.value);
    const std::vector<glm::vec2> before = points;
    eng::Field(v, "keys", points);
    // Unchanged keys keep their shaped tangents.
    if (points == before) return;
    AnimationCurve read;
    for (const glm::vec2& point : points) {
        if (read.AddKey(point.x, point.y) < 0) {
            eng::log::Warning("A curve key at time {} with value {} is left out: its time is taken or not finite, "
                              "or its value not finite.", point.x, point.y);
        }
    }
    *this = std::move(read);
}
