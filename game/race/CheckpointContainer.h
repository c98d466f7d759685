#pragma once
#include "engine/core/Component.h"

// Marks the node below which a track's checkpoints lie.
class CheckpointContainer final : public eng::Component {};
