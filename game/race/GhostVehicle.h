#pragma once
#include "engine/core/Component.h"
#include "engine/math/Rotation.h"

#include <vector>

// The ghost recorder of a vehicle, as far as the lap logic needs it: the current recording, the
// kept best lap, and turning a copy of the vehicle into a ghost. Recording and playback every
// physics step are not part of this class yet, so recordings stay as they are given.
class GhostVehicle : public eng::Component {
public:
    struct VehicleState {
        eng::Vec3 Position{0.0f};
        eng::Quat Rotation = eng::Identity;
        eng::Vec3 Velocity{0.0f};
        eng::Vec3 AngularVelocity{0.0f};
        float Throttle = 0.0f;
        float Brake = 0.0f;
        float Handbrake = 0.0f;
        float Steer = 0.0f;
    };

    std::vector<VehicleState> vehicleState;        // the current recording
    std::vector<VehicleState> vehicleStateCache;   // the best lap kept by CacheValues
    bool record = false;
    bool play = false;

    /// Keeps the recording so far as the best lap.
    void CacheValues() { vehicleStateCache = vehicleState; }
    /// Makes the kept best lap the current recording again, when one is kept.
    void UseCachedValues()
    {
        if (!vehicleStateCache.empty()) vehicleState = vehicleStateCache;
    }
    /// Empties the current recording so the next lap is recorded from its start.
    void ClearValues() { vehicleState.clear(); }
    /// Turns this component's vehicle, a copy of a racer, into a ghost: it stops recording,
    /// plays back, and drops every race part so it is never taken for a racer.
    void StartGhost();
    /// Readies a copy of a racer that has not come to life yet (a template copy) to become a
    /// ghost. Its drivers and race parts go before they could draw from the race's random source
    /// or join the standings; its simulated parts are disabled, so the copy takes no part in the
    /// physics and does no work per step until playback moves it. Its look stays.
    static void PrepareCopy(eng::Object& copy);

    void Describe(eng::FieldVisitor& v) override { eng::Field(v, "record", record); }
};
