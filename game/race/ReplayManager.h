#pragma once
#include "engine/core/Component.h"
#include "game/race/GhostVehicle.h"
#include "game/vehicle/DRV_CarControllerV3.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class Statistics;

// What the replay recorder does every physics step; persisted, never renumber.
enum class ReplayState : std::int32_t { Recording = 0, Playing = 1, NONE = 2 };

template <>
struct eng::EnumNames<ReplayState> {
    static constexpr std::string_view names[] = {"Recording", "Playing", "NONE"};
};

// The race replay recorder, as far as the race manager drives it: which racers are recorded,
// the recorder's state and the number of recorded frames. Recording and playing frames every
// physics step are not part of this class yet, so no frame is ever recorded.
class ReplayManager : public eng::Component {
public:
    using VehicleState = GhostVehicle::VehicleState;

    struct Racer {
        eng::Handle<eng::Object> racer;
        std::vector<VehicleState> vehicleState;
        eng::Handle<DRV_CarControllerV3> drv_controller;
    };

    /// The replay recorder of the running scene; null when there is none.
    static inline thread_local ReplayManager* instance = nullptr;

    ReplayState replayState = ReplayState::NONE;
    std::vector<Racer> racers = std::vector<Racer>(100);
    int TotalFrames = 0;
    float ReplayPercent = 0.0f;   // playback position, 0..1, for the replay screen's progress bar

    /// Takes one slot per racer record and starts recording.
    void GetRacersAndStartRecording(std::span<Statistics* const> all);
    /// Stops recording and fixes the number of recorded frames.
    void StopRecording();
    /// States recorded for the first racer.
    int GetTotalFrames() const;

protected:
    void OnCreate() override;
    void OnDestroy() override;
};
