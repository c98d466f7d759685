#pragma once
#include "engine/core/Component.h"

// The player's input bridge to the vehicle. The race only switches it on and off; the input
// handling itself is not part of this class yet.
class PlayerControl : public eng::Component {};
