#pragma once
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"   // before the maths headers, whose eng::Up and eng::Down its enumerators would shadow
#include "engine/platform/QuitRequest.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Ui.h"
#include "game/common/RaceEnums.h"
#include "game/race/RaceManager.h"
#include "game/race/Statistics.h"
#include "game/race_ui/RaceUI.h"

#include <memory>
#include <string>
#include <string_view>


// A shipped track scene in a headless world that shows the race: input and the UI service over a
// 1920x1080 screen, the settings store in memory, a "Menu" scene to leave to, and the computer
// driving the player's car. Steps use a fixed frame of 1/60 s; presses go through the UI's own
// hit testing, at the button's laid-out position.
namespace race_ui_test {

struct RaceSetup {
    RaceType type = RaceType::Circuit;
    int laps = 1;
    int opponents = 3;
    glm::ivec2 screen{1920, 1080};
};

class RaceScreenWorld {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    explicit RaceScreenWorld(RaceSetup setup = {}, std::string_view track = "Coastway");

    eng::World& world() { return *home; }
    eng::Input& input() { return *keys; }
    eng::SettingsStore& store() { return *settings; }
    RaceUI& screen() const { return *RaceUI::instance; }
    RaceManager& race() const { return *RaceManager::instance; }
    Statistics& player() const;
    RaceState state() const { return RaceManager::instance->_raceState; }
    bool quitRequested() const { return quit->requested(); }

    void Step(int frames = 1) { home->Step(frames, kFrame); }
    /// Steps until `done` holds or `seconds` of frames have run; whether it held.
    template <typename F>
    bool StepUntil(F done, float seconds)
    {
        for (int k = 0; k < static_cast<int>(seconds / kFrame); ++k) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    /// Steps to the first frame of racing after "GO!".
    bool StepToGo();

    /// A finger tap on the button named `name` under `panel` (down one frame, up the next).
    void Tap(eng::Object& panel, std::string_view name);
    void PressKey(eng::Key key);
    void PressPad(eng::PadButton button);

private:
    std::unique_ptr<eng::SettingsStore> settings = eng::SettingsStore::InMemory();
    std::unique_ptr<eng::World> home;
    eng::Input* keys = nullptr;
    eng::QuitRequest* quit = nullptr;
};

/// Whether an object is shown: active itself and under active parents.
bool Shown(const eng::Handle<eng::Object>& object);
std::string TextOf(const eng::Handle<eng::Text>& text);

} // namespace race_ui_test
