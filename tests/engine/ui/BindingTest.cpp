/*
 * Checks that click actions named in a scene file are bound to registered components and run
 * before listeners added from code. The test registers Counter and its Bump method under the names
 * used in the JSON, writes the scene to a temporary folder, loads it and taps the button. A second
 * action names a method that was never registered, which must be logged without keeping the other
 * actions from running.
 */
#include "UiFixture.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFiles.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiMethods.h"

#include <filesystem>
#include <fstream>

namespace {

using ui_test::UiFixture;

class Counter final : public eng::Component {
public:
    int bumps = 0;
};

TEST_F(UiFixture, ClickActionsBoundInASceneFileRunBeforeThoseCodeAdds)
{
    eng::RegisterUiComponents();
    eng::ComponentRegistry::Register<Counter>("Counter");
    // The cast is unchecked, so this function must only ever receive a Counter, the type
    // registered under the same name above.
    eng::UiMethods::Register("Counter", "Bump", [](eng::Component& c) { ++static_cast<Counter&>(c).bumps; });

    const auto dir = std::filesystem::temp_directory_path() / "racer_binding_test";
    std::filesystem::create_directories(dir / "scenes");
    {
        // The scope closes the stream, so the whole file is on disk before LoadScene reads it.
        std::ofstream out(dir / "scenes" / "Menu.json");
        out << R"({ "objects": [
            { "name": "Manager", "components": [{ "type": "Counter" }] },
            { "name": "Menu", "components": [{ "type": "RectTransform" }, { "type": "Canvas" }], "children": [
                { "name": "Play", "components": [
                    { "type": "RectTransform", "sizeDelta": [300, 100] },
                    { "type": "UiImage" },
                    { "type": "Button", "onClick": [{ "target": "/Manager", "component": "Counter", "method": "Bump" },
                                                    { "target": "/Manager", "component": "Counter", "method": "Vanish" }] }
                ] }
            ] }
        ] })";
    }
    const eng::Resources resources(dir);
    auto& files = world.AddSubsystem<eng::SceneFiles>(world, resources);
    const eng::Status loaded = files.LoadScene("scenes/Menu");
    ASSERT_TRUE(loaded.ok()) << loaded.error().ToString();

    auto* counter = world.Find("Manager")->GetComponent<Counter>();
    auto* play = world.Find("Menu/Play")->GetComponent<eng::Button>();
    ASSERT_NE(play, nullptr);
    std::vector<int> order;
    // This listener is expected to vanish; if it survived the removal, order would end up with two
    // entries.
    play->onClick.AddListener([&] { order.push_back(counter->bumps); });
    play->onClick.RemoveAllListeners();   // code clears its own listeners, never the scene's
    // Records the count at the moment it runs: 1 if the scene's Bump came first, 0 if it came
    // later.
    play->onClick.AddListener([&] { order.push_back(counter->bumps); });

    // Starts after loading, so the error about Vanish has to be logged during the frames below.
    eng::log::Capture capture;
    Frame();
    Down(1, At(0, 0));
    Up(1, At(0, 0));
    Frame();
    EXPECT_EQ(counter->bumps, 1);
    EXPECT_EQ(order, std::vector<int>{1});   // the scene's action ran first
    EXPECT_TRUE(capture.Contains(eng::log::Level::Error, "Counter.Vanish"));
    // The method table is reached through static calls and outlives this world, so it is emptied
    // for the tests that follow.
    eng::UiMethods::Clear();
    std::filesystem::remove_all(dir);
}

} // namespace
