#pragma once
#include "engine/core/Component.h"

namespace eng {

/// The ears of the scene: 3D sounds are heard from its object's position and facing. One
/// listener at a time; while none is enabled, the listener stands at the world's origin.
class AudioListener final : public Component {
protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace eng
