#pragma once
#include "engine/core/Component.h"

// Pauses a running race when the game loses the player's attention (the window loses focus or is
// minimised): the pause screen waits for the player, so coming back resumes nothing by itself.
class PauseOnFocusLoss : public eng::Component {
protected:
    void OnApplicationPause(bool paused) override;
};
