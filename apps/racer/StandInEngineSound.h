#pragma once
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"

#include <string>
#include <string_view>

namespace eng {
class Resources;
}

namespace racer {

/// Until the vehicle sound model is in: a car's engine as two looping layers, on and off the
/// throttle, pitched by the engine's rpm over the rpm they were made at and crossfaded by the
/// throttle, heard from the car.
class StandInEngineSound final : public eng::Component {
public:
    std::string onThrottleClip;
    std::string offThrottleClip;
    float clipRpm = 3000.0f;   // the rpm both layers were made at

    /// Gives every car in the world its engine sound (the class's mid layers, chosen by the
    /// car's template name) and the main camera the listener.
    static void AddToCars(eng::World& world, const eng::Resources& resources);
    /// The sound folder of the vehicle class a template name belongs to ("MuscleCar" -> "muscle").
    static std::string_view ClassFolder(std::string_view vehicleName);

protected:
    void Start() override;
    void Update() override;

private:
    eng::AudioSource& AddLayer(std::string_view clip);

    eng::Handle<eng::AudioSource> onLayer;
    eng::Handle<eng::AudioSource> offLayer;
    float throttle = 0.0f;   // smoothed, so the crossfade never steps
};

} // namespace racer
