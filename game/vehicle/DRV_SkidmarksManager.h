#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector.h"
#include "game/vehicle/DRV_Skidmarks.h"

#include <cstdint>
#include <vector>

// The scene's skid marks: one DRV_Skidmarks strip per ground-material row (same index), made
// from the row's strip template, or a plain strip when the row names none.
class DRV_SkidmarksManager : public eng::Component {
public:
    std::vector<eng::Handle<DRV_Skidmarks>> skidmarks;   // index = ground-material row
    std::int32_t lastSkidmark = -1;                       // what the last call returned

    /// Adds a section to the strip of ground row `groundIndex`; returns the index to pass as
    /// `lastIndex` next time, or −1 (also for a row without a strip).
    int AddSkidMark(eng::Vec3 pos, eng::Vec3 normal, float intensity, int lastIndex, int groundIndex);

protected:
    void Start() override;

private:
    void MakeStrips();
    bool stripsMade = false;
};
