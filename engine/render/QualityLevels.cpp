/*
 * Holds the fixed table of quality levels, where a level's index is its row, and finds rows by
 * exact name.
 */
#include "engine/render/QualityLevels.h"

#include <array>

namespace eng {
namespace {

// Values follow QualityLevel's field order. kDefaultQualityLevel is a row number, 3 being "High",
// so inserting rows shifts it.
constexpr std::array<QualityLevel, 6> kLevels{{
    {"Very Low", 0.5f, 0, 0.0f, 0, 250.0f, 64},
    {"Low", 0.75f, 512, 40.0f, 0, 400.0f, 128},
    {"Medium", 1.0f, 1024, 60.0f, 0, 600.0f, 256},
    {"High", 1.0f, 2048, 80.0f, 2, 900.0f, 512},
    {"Very High", 1.0f, 2048, 120.0f, 4, 1400.0f, 1024},
    {"Ultra", 1.0f, 4096, 160.0f, 8, 2500.0f, 2048},
}};

} // namespace

std::span<const QualityLevel> QualityLevels() { return kLevels; }

int QualityLevelByName(std::string_view name)
{
    for (std::size_t k = 0; k < kLevels.size(); ++k) {
        if (kLevels[k].name == name) return static_cast<int>(k);
    }
    return -1;
}

} // namespace eng
