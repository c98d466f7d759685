/*
 * Sets up a track scene that a test can play frame by frame, pressing buttons and keys as a player
 * would. The race options travel through the in-memory settings, so they are written before the
 * scene loads. The constructor ends one frame into the scene, with the grid spawned and the
 * player's car handed to the computer. Presses are queued as input events and followed by steps,
 * because an event takes effect when a frame runs. Lookups such as the player's car are made
 * afresh on each call and keep no pointer between frames.
 */
#include "RaceScreenWorld.h"

#include "engine/platform/SimulationServices.h"
#include "engine/resources/ResourceCache.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "engine/store/StoreService.h"
#include "engine/ui/RectTransform.h"
#include "game/common/AiDifficulty.h"
#include "game/common/EnumText.h"
#include "game/common/PlayerData.h"
#include "game/common/SceneNames.h"
#include "game/common/StoredKeys.h"
#include "game/scenes/GameComponents.h"
#include "game/scenes/RacerTemplates.h"
#include "game/scenes/TrackBuilder.h"

#include <gtest/gtest.h>

namespace race_ui_test {

namespace {

const eng::Resources& Assets()
{
    // Built on the first call and shared by every world in the process, so the assets are opened
    // once and outlive the worlds that point to them.
    static const eng::Resources resources(RACER_ASSETS_DIR);
    return resources;
}

} // namespace

RaceScreenWorld::RaceScreenWorld(RaceSetup setup, std::string_view track)
{
    RegisterGameComponents();
    settings->SetString(keys::RaceType, eng::EnumNames<RaceType>::names[static_cast<std::size_t>(setup.type)]);
    settings->SetInt(keys::Laps, setup.laps);
    settings->SetInt(keys::Opponents, setup.opponents);
    settings->SetString(keys::AiDifficulty, AiDifficultyText(AiDifficulty::Hard));
    settings->SetInt(keys::SelectedVehicle, 0);
    // The currency is a static that outlives a world, so it is loaded from this world's fresh
    // store and not carried over from an earlier test.
    PlayerData::LoadCurrency(*settings);

    home = std::make_unique<eng::World>(1);
    eng::World& w = *home;
    w.AddSubsystem<eng::ResourceCache>(&Assets());
    w.AddSubsystem<eng::StoreService>(*settings);
    keys = &w.AddSubsystem<eng::Input>(w);
    keys->SetScreenSize(setup.screen.x, setup.screen.y);
    w.AddSubsystem<eng::Ui>(w);
    quit = &w.AddSubsystem<eng::QuitRequest>();
    eng::AddSimulationServices(w);
    w.AddSubsystem<eng::SceneFiles>(w, Assets());
    w.AddScene("Empty", nullptr);
    AddTrackScenes(w, Assets());
    w.AddScene("Menu", [](eng::World& menu) {
        menu.CreateObject("MenuMarker");
        return eng::Status{};
    });
    const eng::Status loaded = w.LoadSceneNow(track);
    EXPECT_TRUE(loaded.ok()) << loaded.error().ToString();
    Step();   // the race manager spawns the grid on its first frame
    // Must follow the step above: before that frame there is no player's car to hand over.
    EXPECT_TRUE(HandPlayerToComputer(w));
}

Statistics& RaceScreenWorld::player() const
{
    // Both the tagged object and its Statistics are taken for granted, so call this only while a
    // track scene with a spawned grid is loaded.
    return *home->FindWithTag(tags::Player)->GetComponent<Statistics>();
}

bool RaceScreenWorld::StepToGo()
{
    // The instance is tested first because the condition also runs while no race manager exists.
    // The wait gives up after 20 seconds of frames and returns false.
    return StepUntil([&] { return RaceManager::instance && RaceManager::instance->raceStarted; }, 20.0f);
}

void RaceScreenWorld::Tap(eng::Object& panel, std::string_view name)
{
    eng::Object* target = nullptr;
    for (eng::Object* o : panel.Descendants()) {
        // The Button check passes over other objects of the same name. If several buttons match,
        // the last one found is tapped.
        if (o->name() == name && o->GetComponent<eng::Button>()) target = o;
    }
    ASSERT_NE(target, nullptr) << "no button " << name << " under " << panel.name();
    Step();   // a panel shown since the last frame is laid out at the start of the next
    const glm::vec2 at = target->GetComponent<eng::RectTransform>()->screenPosition();
    eng::InputEvent e;
    e.type = eng::InputEvent::Type::FingerDown;
    e.index = 1;
    e.position = at;
    keys->Push(e);
    Step();
    // The same event is reused, so the finger lifts with the same index and at the same place
    // where it went down.
    e.type = eng::InputEvent::Type::FingerUp;
    keys->Push(e);
    Step();
}

void RaceScreenWorld::PressKey(eng::Key key)
{
    eng::InputEvent e;
    e.type = eng::InputEvent::Type::KeyDown;
    e.key = key;
    keys->Push(e);
    Step();
    e.type = eng::InputEvent::Type::KeyUp;
    keys->Push(e);
    Step();
}

void RaceScreenWorld::PressPad(eng::PadButton button)
{
    eng::InputEvent e;
    // A pad has to be announced, and a frame run, before its buttons are pressed. Later presses
    // find it connected and go on using pad 7.
    if (keys->padCount() == 0) {
        e.type = eng::InputEvent::Type::PadAdded;
        e.pad = 7;
        keys->Push(e);
        Step();
    }
    e.type = eng::InputEvent::Type::PadButtonDown;
    e.pad = 7;
    e.index = static_cast<std::int32_t>(button);
    keys->Push(e);
    Step();
    e.type = eng::InputEvent::Type::PadButtonUp;
    keys->Push(e);
    Step();
}

bool Shown(const eng::Handle<eng::Object>& object)
{
    const eng::Object* o = object.Get();
    return o && o->activeInHierarchy();
}

std::string TextOf(const eng::Handle<eng::Text>& text)
{
    const eng::Text* t = text.Get();
    return t ? t->text : std::string("<none>");
}

} // namespace race_ui_test
