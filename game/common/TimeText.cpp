/*
 * Hands time formatting to the engine through one shared function.
 */
#include "game/common/TimeText.h"

#include "engine/core/Format.h"

std::string TimeText(float seconds) { return eng::FormatTime(seconds); }
