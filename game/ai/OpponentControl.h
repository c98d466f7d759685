#pragma once
#include "engine/core/Component.h"
#include "game/common/AiDifficulty.h"

// The race opponent behaviour. The race sets its difficulty and switches it on and off; the
// driving and the per-level tuning are not part of this class yet.
class OpponentControl : public eng::Component {
public:
    AiDifficulty difficulty = AiDifficulty::Meduim;

    /// Stores the level.
    void SetDifficulty(AiDifficulty level) { difficulty = level; }

    void Describe(eng::FieldVisitor& v) override { eng::Field(v, "difficulty", difficulty); }
};
