/*
 * Covers how a world swaps scenes, how events cope with handlers that change the subscriber list,
 * and how layers map names to numbers and masks. Scene builders fill the world they are handed and
 * return a status. LoadScene queues a change that takes effect at the end of a Step, while
 * LoadSceneNow runs the builder at once and hands back its status. Components that log their own
 * destruction show which objects a change removed.
 */
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes its object's name to a borrowed log when destroyed, so a test can read which objects went
// and in what order. The log must outlive the component; a null log turns the recording off.
class Marker final : public eng::Component {
public:
    explicit Marker(std::vector<std::string>* log = nullptr) : out(log) {}

protected:
    void OnDestroy() override
    {
        if (out) out->push_back(object().name());
    }

private:
    std::vector<std::string>* out;
};

TEST(SceneTest, LoadReplacesTheActiveSceneAtTheEndOfTheFrameAndKeptObjectsSurvive)
{
    // Declared before the world, and so destroyed after it: markers still alive when the world
    // goes can write to the log.
    std::vector<std::string> destroyed;
    eng::World world;
    world.AddScene("Menu", [&](eng::World& w) {
        w.CreateObject("Menu Manager").AddComponent<Marker>(&destroyed);
        return eng::Status{};
    });
    world.AddScene("Track", [&](eng::World& w) {
        w.CreateObject("Race Manager").AddComponent<Marker>(&destroyed);
        return eng::Status{};
    });
    ASSERT_TRUE(world.LoadSceneNow("Menu"));
    EXPECT_EQ(world.activeScene().name(), "Menu");
    EXPECT_EQ(world.activeScene().buildIndex(), 0);

    // Created while Menu is active and marked to be kept, so it must outlast the change to Track.
    eng::Object& service = world.CreateObject("Ads");
    service.AddComponent<Marker>(&destroyed);
    world.DontDestroyOnLoad(service);

    EXPECT_TRUE(world.LoadScene("Track"));
    EXPECT_EQ(world.activeScene().name(), "Menu") << "not before the end of the frame";
    world.Step(1);
    EXPECT_EQ(world.activeScene().name(), "Track");
    // The kept object carries a marker too, so its absence from this list proves it was not
    // destroyed.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"Menu Manager"}));
    EXPECT_NE(world.Find("Race Manager"), nullptr);
    EXPECT_EQ(world.Find("Ads"), &service);

    // Index 0 is Menu, the first scene added. With two scenes registered, the index 7 used below
    // is out of range.
    EXPECT_TRUE(world.LoadScene(0));
    world.Step(1);
    EXPECT_EQ(world.activeScene().name(), "Menu");
    EXPECT_FALSE(world.LoadScene("Nowhere"));
    EXPECT_FALSE(world.LoadScene(7));
    EXPECT_FALSE(world.LoadSceneNow("Nowhere"));
}

TEST(SceneTest, FailingBuilderIsReportedWithItsReason)
{
    eng::World world;
    world.AddScene("Broken", [](eng::World&) {
        return eng::Status{eng::Error{eng::Error::Kind::Malformed, "tracks/broken.json", 12, "expected a number"}};
    });
    const eng::Status status = world.LoadSceneNow("Broken");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().ToString(), "tracks/broken.json:12: expected a number");
}

TEST(EventTest, HandlersMaySubscribeAndUnsubscribeWhileTheEventIsRaised)
{
    eng::Event<int> spawned;
    std::vector<std::string> calls;
    // The first handler captures this by reference and reads it when raised, by which time it
    // holds the real id.
    eng::Event<int>::Id second = 0;
    const auto first = spawned.Subscribe([&](int v) {
        calls.push_back("first " + std::to_string(v));
        spawned.Unsubscribe(second);
        spawned.Subscribe([&](int w) { calls.push_back("late " + std::to_string(w)); });
    });
    second = spawned.Subscribe([&](int v) { calls.push_back("second " + std::to_string(v)); });

    // During this raise the first handler logs "first 1", removes the second before its turn and
    // adds a late one, which must wait for the next raise. Once the first is removed as well,
    // Raise(2) reaches just the late handler, and one subscriber is left.
    spawned.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1"}));
    spawned.Unsubscribe(first);
    calls.clear();
    spawned.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"late 2"}));
    EXPECT_EQ(spawned.SubscriberCount(), 1u);
}

TEST(EventTest, AScopedSubscriptionEndsWithItsScopeHoweverTheScopeIsLeft)
{
    eng::Event<int> spawned;
    int heard = 0;
    const auto listenAndLeaveEarly = [&] {
        const eng::Event<int>::Scoped listening(spawned, [&](int v) { heard += v; });
        spawned.Raise(1);
        if (heard == 1) return;   // as a failed assertion leaves a test
        spawned.Raise(100);
    };
    listenAndLeaveEarly();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(spawned.SubscriberCount(), 0u);
    spawned.Raise(10);
    EXPECT_EQ(heard, 1) << "nothing still listens for a scope that is gone";
}

TEST(LayersTest, NamesMasksAndTheCollisionMatrix)
{
    eng::Layers layers;
    EXPECT_EQ(layers.NameToLayer("Default"), 0);
    EXPECT_EQ(layers.NameToLayer("IgnoreCollision"), 1);
    const int vehicles = layers.Declare("DRV");
    EXPECT_EQ(layers.Declare("DRV"), vehicles);
    EXPECT_EQ(layers.LayerToName(vehicles), "DRV");
    EXPECT_EQ(layers.NameToLayer("Nope"), -1);
    // An unknown name adds no bit: Default is layer 0 and Ground layer 2, which makes 1 | 4 = 5.
    EXPECT_EQ(layers.Mask({"Default", "Ground", "Nope"}), (1u << 0) | (1u << 2));

    // Set as (1, vehicles) but read as (vehicles, 1): the matrix is symmetric. A layer number as
    // high as 40 collides with nothing instead of failing.
    layers.SetCollides(1, vehicles, false);
    EXPECT_FALSE(layers.Collides(vehicles, 1));
    EXPECT_TRUE(layers.Collides(1, 0));
    EXPECT_FALSE(layers.Collides(1, 40));
}

} // namespace
