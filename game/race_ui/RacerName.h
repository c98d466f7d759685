#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector.h"
#include "engine/render/TextMesh.h"
#include "game/race/RacerMarker.h"
#include "game/race/Statistics.h"

#include <array>
#include <cstdint>
#include <string_view>


// The floating label over an opponent: its place, its name and its distance from the player, in
// three text meshes. By default only the racer directly ahead of the player in the standings,
// in front of the player's car and within `visibleDistance`, shows one, and only while racing.
// The label turns to face the camera the player looks through and fades out towards the edge of
// its distance.
class RacerName : public eng::Component, public RacerMarker {
public:
    // Stored by member name; never renumber.
    enum class DisplayMode : std::int32_t { OnlyRankAhead = 0, AlwaysDisplay = 1 };

    DisplayMode displayMode = DisplayMode::OnlyRankAhead;
    eng::Handle<eng::Object> target;              // the racer labelled
    eng::Handle<Statistics> target_stats;         // its record
    eng::Handle<eng::TextMesh> racerPosition;
    eng::Handle<eng::TextMesh> racerName;
    eng::Handle<eng::TextMesh> racerDistance;
    eng::Vec3 positionOffset{0.0f, 1.5f, 0.5f};   // metres from the racer
    float visibleDistance = 30.0f;                // metres from the player
    eng::Handle<eng::Object> player;              // the object tagged "Player"

    void Follow(eng::Object& racer) override
    {
        target = &racer;
        Initialize();
    }

    /// Hangs the label on the target at `positionOffset`, reads the target's record and finds
    /// the player.
    void Initialize();
    /// Writes the three lines: place, name, distance in whole metres ("12M").
    void Display();
    /// Whether the target is behind the player's car.
    bool IsPlayerAhead() const;
    float GetDistanceFromPlayer() const;

    void Describe(eng::FieldVisitor& v) override;

protected:
    void LateUpdate() override;

private:
    void ShowChildren(bool shown);
    void FaceTheView();
    void Fade(float distance);
};

template <>
struct eng::EnumNames<RacerName::DisplayMode> {
    static constexpr std::array<std::string_view, 2> names{"OnlyRankAhead", "AlwaysDisplay"};
};
