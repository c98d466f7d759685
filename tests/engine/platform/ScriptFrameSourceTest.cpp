/*
 * Replays a recorded input timeline through the real loop without a window, and checks that frame
 * lengths and key events arrive on the frames they were recorded for.
 */
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/AppLoop.h"
#include "engine/platform/ScriptFrameSource.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ScriptFrameSource, AHeadlessReplayRunsTheRecordedFramesAndStops)
{
    eng::InputTimeline timeline;
    const std::vector<float> lengths = {0.016f, 0.05f, 0.0f, 0.2f, 0.016f};
    for (float dt : lengths) timeline.frames.push_back({dt, {}});
    eng::InputEvent press;
    press.type = eng::InputEvent::Type::KeyDown;
    press.key = eng::Key::Space;
    // Index 3 is the fourth frame, matching the size of 4 tested in the callback after that
    // frame's length is pushed.
    timeline.frames[3].events.push_back(press);

    eng::World world(4);
    auto& input = world.AddSubsystem<eng::Input>(world);
    input.PlayScript(timeline);
    std::vector<float> seen;
    bool spaceOnFourth = false;
    eng::ScriptFrameSource frames(input);
    const std::int64_t ran = eng::RunLoop(world, frames, [&] {
        seen.push_back(world.time().unscaledDeltaTime());
        if (seen.size() == 4) spaceOnFourth = input.GetKeyDown(eng::Key::Space);
        // False lets the loop go on, so the end of the script is what stops it.
        return false;
    });
    EXPECT_EQ(ran, 5);
    // Exact equality: the 0 s and 0.2 s frames must come through neither skipped nor clamped.
    EXPECT_EQ(seen, lengths);
    EXPECT_TRUE(spaceOnFourth);
    EXPECT_FALSE(input.scriptPlaying());
}

} // namespace
