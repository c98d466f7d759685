/*
 * Builds the settings keys that vary with a track, vehicle or item by gluing their parts together
 * with no separator. Saved values are found by the exact text, so a changed prefix or order of
 * parts loses what players have stored.
 */
#include "game/common/StoredKeys.h"

namespace keys {
namespace {
std::string Joined(std::string_view prefix, std::string_view suffix)
{
    std::string key;
    key.reserve(prefix.size() + suffix.size());
    key.append(prefix).append(suffix);
    return key;
}
} // namespace

std::string BestTime(std::string_view trackSceneName) { return Joined("BestTime", trackSceneName); }
std::string BestTimeFloat(std::string_view trackSceneName) { return Joined("BestTimeFloat", trackSceneName); }
std::string UnlockWatchAds(int vehicleIndex) { return Joined("unlockWatchAds", std::to_string(vehicleIndex)); }
std::string BodyColor(int itemId, std::string_view vehicleName)
{
    // The id comes before the name: item 3 on a vehicle named "Coupe" gives "BodyColor3Coupe".
    return Joined(Joined("BodyColor", std::to_string(itemId)), vehicleName);
}
std::string VehicleRim(int itemId, std::string_view vehicleName)
{
    return Joined(Joined("VehicleRim", std::to_string(itemId)), vehicleName);
}
std::string CurrentBodyColor(std::string_view vehicleName) { return Joined("CurrentBodyColor", vehicleName); }
std::string CurrentRim(std::string_view vehicleName) { return Joined("CurrentRim", vehicleName); }

namespace tuning {
// Here the vehicle's name leads: "Coupe" with FrontCamber gives "Coupe_FrontCamber".
std::string Key(std::string_view vehicleName, std::string_view suffix) { return Joined(vehicleName, suffix); }
} // namespace tuning

} // namespace keys
