#include "engine/platform/WindowedRun.h"

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/AppLoop.h"
#include "engine/platform/QuitRequest.h"
#include "engine/platform/Screenshots.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowFrameSource.h"
#include "engine/platform/WindowOptions.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"

namespace eng {

Status AddWindowServices(World& world, Window& window, const WindowOptions& options, const std::filesystem::path& assetsDir)
{
    RendererSettings settings;
    settings.shaderDir = assetsDir / "shaders";
    settings.surface = &window;
    settings.qualityLevel = options.QualityLevel(kDefaultQualityLevel);
    Renderer& renderer = world.AddSubsystem<Renderer>(world, settings);
    if (renderer.headless()) {
        return Error{Error::Kind::Invalid, "", 0, "the OpenGL 3.3 renderer could not start (see the lines above)"};
    }
    world.AddSubsystem<Screenshots>(world, options.shots);
    if (options.offscreen && !options.shots.empty()) {
        // Nobody sees an offscreen frame but the pictures: draw only the last moments before
        // the first, so texture uploads and the UI's first frame are behind it when it is taken.
        constexpr double kWarmUpSeconds = 0.25;
        renderer.DrawFrom(options.shots.front().at - kWarmUpSeconds);
    }
    // Input before the UI, so pointers are sampled before they are dispatched.
    Input* input = world.GetSubsystem<Input>();
    if (!input) input = &world.AddSubsystem<Input>(world);
    input->SetMap(InputMap::LoadOrDefault(assetsDir / "input" / "InputMap.json"));
    const glm::ivec2 drawable = window.drawableSize();
    input->SetScreenSize(drawable.x, drawable.y);
    if (!world.GetSubsystem<Ui>()) world.AddSubsystem<Ui>(world);
    if (!world.GetSubsystem<QuitRequest>()) world.AddSubsystem<QuitRequest>();
    // In a window the game is heard: the audio moves from the silent output to the device, or
    // says once that there is none and stays silent.
    Audio* audio = world.GetSubsystem<Audio>();
    if (!audio) audio = &world.AddSubsystem<Audio>(world);
    audio->SetAssetsDir(assetsDir);
    audio->SetOutput(AudioOutput::Device);
    if (!options.script.empty() || !options.record.empty()) {
        if (!options.script.empty()) {
            Result<InputTimeline> timeline = InputTimeline::Load(options.script);
            if (!timeline) return timeline.error();
            input->PlayScript(std::move(*timeline));
        }
        if (!options.record.empty()) input->StartRecording();
    }
    return {};
}

int RunWindowed(World& world, Window& window, const WindowOptions& options)
{
    Screenshots* shots = world.GetSubsystem<Screenshots>();
    const bool untilShots = shots && !options.shots.empty();
    WindowFrameSource frames(window, world, options.offscreen);
    const QuitRequest* quit = world.GetSubsystem<QuitRequest>();
    RunLoop(world, frames, [&] { return (untilShots && shots->done()) || (quit && quit->requested()); });
    world.SendApplicationQuit();
    int status = shots && shots->failures() > 0 ? 1 : 0;
    if (const Input* input = world.GetSubsystem<Input>(); input && !options.record.empty()) {
        if (const Status saved = input->SaveRecording(options.record); !saved) {
            log::Error("input recording: {}", saved.error().ToString());
            status = 1;
        }
    }
    return status;
}

} // namespace eng
