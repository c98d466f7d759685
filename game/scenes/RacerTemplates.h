#pragma once
#include "engine/core/Handle.h"
#include "engine/core/World.h"

#include <string_view>

class DRV_AICarController;
class OpponentControl;

// Racers made from the bare vehicle templates (assets/vehicles/*.json): a template copy of the
// vehicle with the parts a race reads, so each vehicle keeps one file and the race manager spawns
// racers that are timed, tracked along the route and driven. Every racer is held on the grid
// (its controller's canControl off) until the race starts.

/// A template for the player's racer: the vehicle tagged "Player" with a racer record naming
/// `vehicleName`, a progress tracker, the player's input and a ghost recorder.
eng::Object& PlayerRacerTemplate(eng::World& world, const eng::Object& vehicle, std::string_view vehicleName);

/// A template for a computer racer: the vehicle tagged "Opponent" with a racer record naming
/// `vehicleName`, a progress tracker, the race behaviour (OpponentControl) and the waypoint
/// driver (DRV_AICarController), which makes its own navigator and detector children at start.
eng::Object& OpponentRacerTemplate(eng::World& world, const eng::Object& vehicle, std::string_view vehicleName);

/// The settings every computer racer on our tracks drives with, for its race behaviour and its
/// waypoint driver.
void TuneComputerDriver(OpponentControl& behaviour, DRV_AICarController& driver);

/// Puts the computer at the wheel of the live "Player" car: the race behaviour and the waypoint
/// driver on the scene's computer drivers' route, enabled, at the race's difficulty, with the
/// controller taking its inputs from them. False when there is no player car yet.
bool HandPlayerToComputer(eng::World& world);
