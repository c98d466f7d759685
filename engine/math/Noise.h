#pragma once

namespace eng {

/// Smooth, continuous 2-D gradient noise in [0, 1], the same on every platform for the same
/// input. It reads 0.5 on whole-number points, and 0.5 for non-finite input.
float PerlinNoise(float x, float y);

} // namespace eng
