/*
 * Proves that a recorded input session replays exactly, and that hand-written scripts are expanded
 * and checked. A player component notes what it sees in each frame of a live run driven by SDL and
 * pad events. The recording then goes through a file and JSON into a second world with the same
 * seed, whose notes must match one for one. This works because frame times, input and random draws
 * are the same in both runs.
 */
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputTimeline.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

using eng::InputEvent;
using Type = eng::InputEvent::Type;

// Plays like a game would: steers by the axis, reacts to touches and the pad, and draws from
// the world's random source, writing down everything it saw each frame.
class Player final : public eng::Component {
public:
    // What the player saw in one frame. The defaulted comparison is exact, with no tolerance for
    // the floats, so frame times and axis values must survive saving and parsing unchanged.
    struct Seen {
        double time;
        float steer;
        float x;
        int touches;
        bool fire;
        float luck;
        bool operator==(const Seen&) const = default;
    };
    // Borrowed, and must be set before the first Update, which writes through it without a check.
    // AddPlayer sets it as soon as the component exists.
    std::vector<Seen>* out = nullptr;
    float x = 0.0f;

protected:
    void Update() override
    {
        auto& input = *world().GetSubsystem<eng::Input>();
        const float steer = input.GetAxis("Horizontal");
        // The position adds up steering times frame time, so a difference in one frame carries on
        // into the later ones.
        x += steer * world().time().deltaTime();
        // A random number is drawn only while the button is held. The number of draws therefore
        // depends on the input, and a press replayed one frame off would shift the luck values
        // that follow.
        const float luck = input.GetButton("Fire1") ? world().random().Value() : 0.0f;
        out->push_back({world().time().time(), steer, x, input.touchCount(), input.GetButton("Fire1"), luck});
    }
};

void AddPlayer(eng::World& world, std::vector<Player::Seen>& seen)
{
    world.CreateObject("Player").AddComponent<Player>().out = &seen;
}

TEST(Timeline, ARecordedSessionPlaysBackFrameForFrame)
{
    // The live session: uneven frame times and real SDL events, as a window delivers them.
    std::vector<Player::Seen> live;
    std::string recordingJson;
    {
        // The seed must equal the one used for the replay, or the luck values would differ.
        eng::World world(99);
        auto& input = world.AddSubsystem<eng::Input>(world);
        input.SetScreenSize(1280, 720);
        AddPlayer(world, live);
        // Started before the first frame, so the recording holds the whole session of 60 frames.
        input.StartRecording();
        // Used in rotation, six times over. The list includes a long hitch of 0.2 s and a frame of
        // no length at all, which must both come back as recorded.
        const float frameTimes[] = {0.016f, 0.021f, 0.013f, 0.0333f, 0.017f, 0.016f, 0.2f, 0.016f, 0.0f, 0.018f};
        for (int frame = 0; frame < 60; ++frame) {
            SDL_Event e{};
            // The right arrow goes down at frame 3 and up at frame 30. A finger lands at frame 10,
            // moves at 12 and lifts at 20, with x going from 0.2 through 0.22 to 0.3.
            if (frame == 3 || frame == 30) {
                e.type = frame == 3 ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.keysym.sym = SDLK_RIGHT;
                input.HandleEvent(e);
            }
            if (frame == 10 || frame == 12 || frame == 20) {
                e.type = frame == 10 ? SDL_FINGERDOWN : frame == 12 ? SDL_FINGERMOTION : SDL_FINGERUP;
                e.tfinger.fingerId = 77;
                e.tfinger.x = 0.1f + 0.01f * static_cast<float>(frame);
                e.tfinger.y = 0.8f;
                input.HandleEvent(e);
            }
            if (frame == 40) {
                InputEvent pad;
                pad.type = Type::PadAdded;
                pad.pad = 4;
                input.Push(pad);
                // The same event object is reused, so the stick motion keeps pad id 4. No later
                // event moves the stick, so it stays at -0.6 to the end.
                pad.type = Type::PadAxisMotion;
                pad.index = static_cast<int>(eng::PadAxis::LeftX);
                pad.value = -0.6f;
                input.Push(pad);
            }
            world.Frame(frameTimes[frame % 10]);
        }
        const auto path = std::filesystem::temp_directory_path() / "racer_timeline_test.json";
        ASSERT_TRUE(input.SaveRecording(path).ok());
        auto loaded = eng::InputTimeline::Load(path);
        ASSERT_TRUE(loaded.ok()) << loaded.error().ToString();
        EXPECT_EQ(loaded->frames.size(), 60u);
        // Writing the loaded timeline out again sends the data through text twice before the
        // replay: once by way of the file and once by way of this string.
        recordingJson = loaded->ToJson();
        std::filesystem::remove(path);
    }

    // The replay: the same seed, the timeline as the only input and the frame source.
    std::vector<Player::Seen> replay;
    {
        eng::World world(99);
        auto& input = world.AddSubsystem<eng::Input>(world);
        AddPlayer(world, replay);
        auto timeline = eng::InputTimeline::Parse(recordingJson, "recording");
        ASSERT_TRUE(timeline.ok()) << timeline.error().ToString();
        // From here on the script supplies both the events and the frame lengths. The loop below
        // passes 1.0 to NextFrameTime, a length no live frame had, so a replay that used it in
        // place of the recorded time would fail the comparison.
        input.PlayScript(std::move(timeline).value());
        // A real key arriving during the replay must not change it.
        SDL_Event stray{};
        stray.type = SDL_KEYDOWN;
        stray.key.keysym.sym = SDLK_LEFT;
        input.HandleEvent(stray);
        while (input.scriptPlaying()) world.Frame(input.NextFrameTime(1.0f));
    }

    // Must stop the test on a mismatch, because the loop indexes both lists by the length of the
    // first.
    ASSERT_EQ(live.size(), replay.size());
    for (std::size_t i = 0; i < live.size(); ++i) EXPECT_EQ(live[i], replay[i]) << "frame " << i;
    // The session did something worth replaying.
    EXPECT_GT(live.back().x, 0.1f);
    // At least one frame must have held the fire button and drawn a number; otherwise the
    // comparison would say nothing about the random source.
    EXPECT_TRUE(std::any_of(live.begin(), live.end(), [](const Player::Seen& s) { return s.luck > 0.0f; }));
}

TEST(Timeline, AHandWrittenScriptRepeatsQuietFramesAndRejectsNonsenseByLine)
{
    // The first entry stands for three quiet frames and the second for one, giving four. Index 2
    // is thus the last repeat and index 3 holds the two events.
    auto timeline = eng::InputTimeline::Parse(R"({ "frames": [
        { "dt": 0.02, "repeat": 3 },
        { "dt": 0.01, "events": [ { "type": "keyDown", "key": "Space" }, { "type": "padDown", "pad": 1, "button": "Start" } ] }
    ] })", "script.json");
    ASSERT_TRUE(timeline.ok()) << timeline.error().ToString();
    ASSERT_EQ(timeline->frames.size(), 4u);
    EXPECT_FLOAT_EQ(timeline->frames[2].dt, 0.02f);
    ASSERT_EQ(timeline->frames[3].events.size(), 2u);
    EXPECT_EQ(timeline->frames[3].events[0].key, eng::Key::Space);
    EXPECT_EQ(timeline->frames[3].events[1].index, static_cast<int>(eng::PadButton::Start));

    // The unknown event type stands on the third line of the text, and the error must give that
    // line and the offending word.
    auto bad = eng::InputTimeline::Parse("{ \"frames\": [\n { \"dt\": 0.02 },\n { \"dt\": 0.02, \"events\": [ { \"type\": \"teleport\" } ] }\n] }", "bad.json");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().line, 3);
    EXPECT_NE(bad.error().what.find("teleport"), std::string::npos);

    // A frame cannot run backwards. A repeat count is expanded into real frames, so one of two
    // billion must be refused rather than filled in.
    auto negative = eng::InputTimeline::Parse("{ \"frames\": [ { \"dt\": -1 } ] }", "negative.json");
    EXPECT_FALSE(negative.ok());
    auto huge = eng::InputTimeline::Parse("{ \"frames\": [ { \"dt\": 0.01, \"repeat\": 2000000000 } ] }", "huge.json");
    EXPECT_FALSE(huge.ok());
}

} // namespace
