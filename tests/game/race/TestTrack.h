#pragma once
#include "engine/core/World.h"
#include "engine/math/Vector.h"
#include "engine/platform/FixedFrameSource.h"
#include "game/common/RaceEnums.h"
#include "game/race/RaceManager.h"
#include "game/race_ui/RaceUI.h"

#include <memory>
#include <string>
#include <vector>

namespace eng {
class SettingsStore;
}

// A small race track for scene tests, built in code: a 360 m rectangular loop of route nodes on
// a ground box, a finish-line trigger at the first node, six grid slots behind it, two time
// checkpoints, and racer templates driven by TestDriver.
namespace race_test {

// Stands in for the race screen and records what the race shows on it.
class RecordingRaceUI final : public RaceUI {
public:
    struct Shown {
        double time;   // game clock when shown
        std::string text;
    };
    std::vector<Shown> countdown;
    std::vector<std::string> messages;
    std::vector<std::string> finishedTexts;
    std::vector<std::string> rewardTexts;   // "currency|vehicle|track"
    std::vector<std::string> failTexts;     // "title|reason"
    std::vector<RaceState> panelStates;     // the race state at every panel refresh
    int standingsReveals = 0;

    void SetCountDownText(std::string_view value) override;
    void SetFinishedText(std::string_view word) override;
    void SetRewardText(std::string_view currency, std::string_view vehicleUnlock, std::string_view trackUnlock) override;
    void SetFailRace(std::string_view title, std::string_view reason) override;
    void RefreshInRaceStandings() override { ++standingsReveals; }
    void UpdateUIPanels() override;
    eng::Routine RaceInfo(std::string info, float time, eng::Vec4 c) override;
};

// Pushes its racer's body along the route nodes at a set speed while the vehicle accepts control.
class TestDriver final : public eng::Component {
public:
    enum class Mode { Drive, WrongWay, Flip, Hold };
    Mode mode = Mode::Drive;
    float speed = 20.0f;   // m/s

protected:
    void FixedUpdate() override;

private:
    int NearestNodeAhead() const;
    bool started = false;
    bool flipped = false;
    int next = 0;
    float lane = 0.0f;   // metres to the right of the route, kept from the grid slot
};

struct RacerSetup {
    float speed = 20.0f;
    TestDriver::Mode mode = TestDriver::Mode::Drive;
};

// Builds the track scene into a world with physics and a settings store of its own.
class TestTrack {
public:
    static constexpr const char* kSceneName = "TestTrack";
    static constexpr float kLapLength = 360.0f;   // along the route
    /// Seconds a lap takes at `speed` in the lane of grid slot `slot` (1-based): lanes to the
    /// left of the route run outside it, 8 m longer per metre of offset.
    static float LapSeconds(float speed, int slot);

    explicit TestTrack(std::uint64_t seed = 7);
    ~TestTrack();
    TestTrack(const TestTrack&) = delete;
    TestTrack& operator=(const TestTrack&) = delete;

    // The race manager as configured before the scene is built (Build copies it into the scene);
    // the player takes `player`, one opponent template is made for each entry of `opponents`
    // (used in Order).
    RaceManager& raceSetup() { return *setup; }
    RacerSetup player;
    std::vector<RacerSetup> opponents;
    bool playerHasTwoColliders = false;
    float checkpointTime = 6.0f;

    /// Builds the scene (the race starts its start-up on the first frame).
    void Build();
    /// Runs frames of 1/60 s until `seconds` of game time have passed or `until` holds.
    template <typename Pred>
    bool RunUntil(double seconds, Pred until)
    {
        const double end = world.time().time() + seconds;
        if (world.time().time() >= end) return false;
        bool met = false;
        eng::FixedFrameSource frames(1.0f / 60.0f);
        eng::RunLoop(world, frames, [&] {
            met = until();
            return met || world.time().time() >= end;
        });
        return met;
    }
    void Run(double seconds)
    {
        RunUntil(seconds, [] { return false; });
    }

    /// The race manager of the built scene, the one that runs.
    RaceManager& liveRace() const;
    RecordingRaceUI& ui() const { return *screen; }
    eng::Object* playerCar() const;
    Statistics* playerStats() const;
    std::vector<Statistics*> racers() const;
    Statistics* Racer(std::string_view name) const;
    eng::Object* routeNode(std::size_t index) const;

    // The store first: the world writes to it until the world is gone.
    std::unique_ptr<eng::SettingsStore> store;
    eng::World world;

private:
    eng::Object& VehicleTemplate(std::string_view name, std::string_view tag, const RacerSetup& racer, bool twoColliders);

    std::unique_ptr<RaceManager> setup = std::make_unique<RaceManager>();
    RecordingRaceUI* screen = nullptr;
    eng::Object* route = nullptr;
};

} // namespace race_test
