#pragma once
#include "engine/core/Component.h"
#include "engine/ui/PointerHandler.h"
#include "game/race_ui/DRV_Camera.h"


// The touch-drag area behind the driving controls: a drag that starts on open screen (not on a
// button) orbits the player camera. It sits on a transparent image as wide as the screen, on a
// canvas below every other, so the controls above it take their own touches first.
class CameraDragArea : public eng::Component, public eng::PointerHandler {
public:
    eng::Handle<DRV_Camera> playerCamera;   // none: the first player camera rig in the scene

    eng::PointerEvents pointerEvents() const override { return eng::PointerEvents::Dragging; }
    void OnDrag(const eng::PointerEvent& data) override;

    void Describe(eng::FieldVisitor& v) override { eng::Field(v, "playerCamera", playerCamera); }
};
