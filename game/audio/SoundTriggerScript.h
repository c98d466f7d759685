#pragma once
#include "engine/core/Component.h"

#include <string_view>

namespace eng {
class World;
}

// The crowd at a grandstand: a trigger volume beside the track that cheers ("Audience Noise"
// on the scene's sound manager) each time the player's car drives into it.
class SoundTriggerScript : public eng::Component {
public:
    static constexpr std::string_view kAudienceNoise = "Audience Noise";
    // How far the crowd is heard out from its stand, either side (m): across the road beside it.
    static constexpr float kReach = 30.0f;

    /// Seats a crowd at every grandstand of the scene: each box-shaped object whose name ends in
    /// "Stand" or "stand" ("Main Grandstand", "Chicane Stand") gets a trigger as long as the stand,
    /// reaching kReach metres out on either side. Returns how many were seated.
    static int SeatAudiences(eng::World& world);

protected:
    void OnTriggerEnter(const eng::TriggerContact& contact) override;
};
