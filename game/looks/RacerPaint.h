#pragma once
#include "engine/core/Component.h"

#include <string>

// Gives a computer racer a paint of its own when others of the same model are already on the
// grid, so a field of three models still shows eight colours. The first of each model and the
// player's car keep the model's own paint.
class RacerPaint final : public eng::Component {
public:
    std::string vehicleName;

protected:
    void Start() override;
};
