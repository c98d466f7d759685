#pragma once

namespace eng {
class Object;
}

// Something the race spawns to follow a racer: the marker above it, its name label. The race
// finds it on the spawned copy by this interface and tells it whom to follow.
class RacerMarker {
public:
    virtual ~RacerMarker() = default;

    /// From now on this marker follows `racer`.
    virtual void Follow(eng::Object& racer) = 0;
};
