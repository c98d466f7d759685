#pragma once
#include <span>
#include <string_view>

namespace eng {

/// One graphics quality level: what it costs the GPU and what it looks like.
struct QualityLevel {
    std::string_view name;
    float renderScale = 1.0f;     // the 3D view's resolution as a fraction of the window's
    int shadowResolution = 0;     // sun shadow map texels per side; 0 = no shadows
    float shadowDistance = 0.0f;  // metres from the camera that shadows reach
    int msaa = 0;                 // samples per pixel of the 3D view; 0 = none
    float drawDistance = 0.0f;    // metres: objects farther than this are not drawn
    int particleBudget = 0;       // live particles at most, over every system
};

/// The levels, cheapest first: "Very Low", "Low", "Medium", "High", "Very High", "Ultra".
std::span<const QualityLevel> QualityLevels();
/// The level a fresh install starts on.
constexpr int kDefaultQualityLevel = 3;
/// The index of the level with this name (case as listed), or -1.
int QualityLevelByName(std::string_view name);

} // namespace eng
