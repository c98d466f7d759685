// The race calling its screen by type: the layer check must refuse it.
#include "game/race_ui/RaceUI.h"
