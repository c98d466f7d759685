#pragma once
#include "engine/core/Component.h"

#include <cstdint>
#include <string_view>

// Persisted in scene files, never renumber.
enum class CheckpointType : std::int32_t { Speedtrap = 0, TimeCheckpoint = 1 };

template <>
struct eng::EnumNames<CheckpointType> {
    static constexpr std::string_view names[] = {"Speedtrap", "TimeCheckpoint"};
};

// A trigger volume on the track (the trigger collider sits on the same object). Only time
// checkpoints take part in a race, and only in Checkpoints races.
class Checkpoint final : public eng::Component {
public:
    CheckpointType checkpointType = CheckpointType::Speedtrap;
    float timeToAdd = 10.0f;   // seconds added to the lap timer when passed

    void Describe(eng::FieldVisitor& v) override;
};
