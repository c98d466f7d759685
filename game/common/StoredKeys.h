#pragma once
#include <string>
#include <string_view>

// Every key the game keeps in the settings store, in one place. Keys are case-sensitive and
// shared by the menu, the race scenes, the vehicle package and the consent screen. Vehicle and
// track names are used verbatim as keys, so they must not equal any key below.
namespace keys {

inline constexpr std::string_view Currency = "Currency";                  // int
inline constexpr std::string_view SelectedVehicle = "SelectedVehicle";    // int, index into the vehicle lists
inline constexpr std::string_view SelectedTrack = "SelectedTrack";        // string, track scene `racer play` last raced
inline constexpr std::string_view PlayerVehicle = "PlayerVehicle";        // string, written but not read
inline constexpr std::string_view RaceType = "RaceType";                  // string, member name of RaceType
inline constexpr std::string_view AiDifficulty = "AiDifficulty";          // string, "Easy" / "Medium" / "Hard"
inline constexpr std::string_view Opponents = "Opponents";                // int
inline constexpr std::string_view Laps = "Laps";                          // int
inline constexpr std::string_view PlayerName = "PlayerName";              // string
inline constexpr std::string_view MasterVolume = "MasterVolume";          // float, 0..1, absent reads 1.0
inline constexpr std::string_view GraphicLevel = "GraphicLevel";          // int, graphics quality index
inline constexpr std::string_view AutoAcceleration = "AutoAcceleration";  // string, "True" / "False"
inline constexpr std::string_view MobileControlType = "MobileControlType";// string, "Touch" / "Tilt"
inline constexpr std::string_view SelectedScreen = "SelectedScreen";      // int, 1 opens the menu on tracks
inline constexpr std::string_view IsGamePlay = "IsGamePlay";              // int, 1 when entering the menu from a race
inline constexpr std::string_view UserConsert = "UserConsert";            // int, 1 once consent was given
inline constexpr std::string_view SelectedDRVVehicle = "SelectedDRVVehicle"; // int, vehicle package demo picker

/// Best lap on a track as time text; absent means never raced.
std::string BestTime(std::string_view trackSceneName);
/// The same best lap in seconds (float).
std::string BestTimeFloat(std::string_view trackSceneName);
/// Rewarded videos watched towards unlocking the vehicle at `vehicleIndex` (int).
std::string UnlockWatchAds(int vehicleIndex);
/// 1 when body colour `itemId` is owned for the vehicle (int).
std::string BodyColor(int itemId, std::string_view vehicleName);
/// 1 when rim `itemId` is owned for the vehicle (int).
std::string VehicleRim(int itemId, std::string_view vehicleName);
/// Position of the applied body colour in the menu's list (int).
std::string CurrentBodyColor(std::string_view vehicleName);
/// Position of the applied rim in the menu's list (int).
std::string CurrentRim(std::string_view vehicleName);

// The vehicle package's tuning keys: the vehicle object's name followed by one of these.
namespace tuning {
inline constexpr std::string_view FrontCamber = "_FrontCamber";                  // float
inline constexpr std::string_view RearCamber = "_RearCamber";                    // float
inline constexpr std::string_view FrontSuspensionsDistance = "_FrontSuspensionsDistance";
inline constexpr std::string_view RearSuspensionsDistance = "_RearSuspensionsDistance";
inline constexpr std::string_view FrontSuspensionsSpring = "_FrontSuspensionsSpring";
inline constexpr std::string_view RearSuspensionsSpring = "_RearSuspensionsSpring";
inline constexpr std::string_view FrontSuspensionsDamper = "_FrontSuspensionsDamper";
inline constexpr std::string_view RearSuspensionsDamper = "_RearSuspensionsDamper";
inline constexpr std::string_view MaximumSpeed = "_MaximumSpeed";                // float
inline constexpr std::string_view MaximumBrake = "_MaximumBrake";                // float
inline constexpr std::string_view MaximumTorque = "_MaximumTorque";              // float
inline constexpr std::string_view DrivetrainMode = "_DrivetrainMode";            // string, "FWD" / "RWD" / "AWD"
inline constexpr std::string_view GearShiftingThreshold = "_GearShiftingThreshold"; // float
inline constexpr std::string_view ClutchingThreshold = "_ClutchingThreshold";    // float
inline constexpr std::string_view CounterSteering = "_CounterSteering";          // int, 1 on
inline constexpr std::string_view ABS = "_ABS";
inline constexpr std::string_view ESP = "_ESP";
inline constexpr std::string_view TCS = "_TCS";
inline constexpr std::string_view SH = "_SH";
// These five have no underscore.
inline constexpr std::string_view NOS = "NOS";
inline constexpr std::string_view Turbo = "Turbo";
inline constexpr std::string_view ExhaustFlame = "ExhaustFlame";
inline constexpr std::string_view RevLimiter = "RevLimiter";
inline constexpr std::string_view ClutchMargin = "ClutchMargin";
inline constexpr std::string_view HeadlightsColor = "_HeadlightsColor";          // string, Base64 colour
inline constexpr std::string_view WheelsSmokeColor = "_WheelsSmokeColor";        // string, Base64 colour

/// vehicleName + suffix.
std::string Key(std::string_view vehicleName, std::string_view suffix);
} // namespace tuning

} // namespace keys

// Values with a fixed meaning in the store.
namespace stored {
/// Ownership flag of a vehicle, track, colour or rim; any other value means not owned.
inline constexpr int Owned = 1;
/// Booleans of the menu's settings.
inline constexpr std::string_view True = "True";
inline constexpr std::string_view False = "False";
/// Steering methods under "MobileControlType".
inline constexpr std::string_view Touch = "Touch";
inline constexpr std::string_view Tilt = "Tilt";
} // namespace stored
