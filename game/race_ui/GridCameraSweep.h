#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector.h"

// The starting-grid camera's slow move while the grid is shown: from where the scene placed it,
// it swings round `focus` by `swing` degrees and rises by `rise` metres, then comes back, eased at
// both ends, always looking at `focus`. Its clock runs only while its camera draws (by the
// frame's scaled time), so a seed gives the same pictures; it reads nothing of the race.
class GridCameraSweep : public eng::Component {
public:
    eng::Vec3 focus{0.0f, 0.0f, 0.0f};   // what it looks at: the middle of the grid
    float swing = 30.0f;                 // degrees about the vertical through `focus`, at the far end
    float rise = 1.5f;                   // metres, at the far end
    float period = 20.0f;                // seconds there and back

    /// Where the sweep has got to: 0 at the start, 1 at the far end.
    float progress() const;

    void Describe(eng::FieldVisitor& v) override;

protected:
    void Start() override;
    void LateUpdate() override;

private:
    eng::Vec3 from{0.0f, 0.0f, 0.0f};   // the placed position
    float clock = 0.0f;
};
