#pragma once

namespace eng {
class World;
}

/// The vehicle side of a race scene: the vehicle registry (DRV_SceneManager, with the link that
/// lists the computer drivers' vehicles), created before the first frame ends so that the
/// player's vehicle is announced to it. In a world that shows the race (one with the eng::Ui
/// service) also the devices the vehicles read, the kit's input manager and the on-screen
/// driving controls: steering bottom left, pedals and nitro bottom right, every control of
/// DRV_MobileButtons with the kit's MobileControlManager and its touch and tilt panels.
void AddDrivingControls(eng::World& world);
