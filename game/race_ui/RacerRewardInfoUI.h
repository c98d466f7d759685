#pragma once
#include "engine/core/Fields.h"

#include <cstdint>
#include <string>

// What finishing in one place adds on the results screen: a caption and an amount of currency.
struct RacerRewardInfoUI {
    std::string addOn;
    std::int32_t RewardValue = 0;

    void Describe(eng::FieldVisitor& v)
    {
        eng::Field(v, "addOn", addOn);
        eng::Field(v, "RewardValue", RewardValue, eng::Limits{0.0, 1.0e9});
    }
};
