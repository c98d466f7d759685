#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/vehicle/PlayerControl.h"

#include <optional>

class UIButton;

// The racing kit's touch or tilt choice: the stored "MobileControlType" ("Touch" when none is
// stored yet) shows the touch panel or the tilt panel and tells the player's PlayerControl and
// the vehicle package's mobile mode how to steer. It wires the kit buttons under it by action:
// the driving ones into the input manager, respawn, camera and pause to their actions. The
// player's PlayerControl is taken from each newly registered player vehicle.
class MobileControlManager : public eng::Component {
public:
    static inline thread_local MobileControlManager* instance = nullptr;

    eng::Handle<PlayerControl> playerControl;
    eng::Handle<eng::Object> touchPanel;
    eng::Handle<eng::Object> tiltPanel;

    /// Applies the stored steering method to `control` and wires the kit buttons.
    void UpdateControls(PlayerControl& control);

    void Describe(eng::FieldVisitor& v) override;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Start() override;

private:
    void PlayerVehicleChanged();
    /// Shows the stored method's panel and sets the package's mobile mode to match; the stored
    /// method as PlayerControl's steer type, or nothing for any other stored value.
    std::optional<PlayerControl::MobileSteerType> ApplyStoredSteering();
    void WireButtons();
    void Respawn();
    void Pause();

    eng::Event<>::Id vehicleChanged = 0;
    bool subscribed = false;
    bool wired = false;
};
