/*
 * Pins down when a World calls component hooks, subsystem hooks and waiting routines, by having
 * probes append a short text per call to a journal that is then compared or counted. A test builds
 * objects in a fresh World, drives it with Frame() or Step(), and clears the journal between
 * stages so that each comparison covers one stage only. Probes keep a raw pointer to the journal,
 * so it has to be declared before the World. Frame times such as 0.01 and 0.02 s make the number
 * of physics steps predictable.
 */
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Journal = std::vector<std::string>;

// Writes every hook it receives into a shared journal, prefixed with its label.
class Probe final : public eng::Component {
public:
    Probe(Journal* journal, std::string label) : out(journal), name(std::move(label)) {}

    // Both callbacks are optional: an empty one is skipped. The hook is journalled before its
    // callback runs, which is why "d:create" comes ahead of the "d:destroy" that its own callback
    // causes.
    std::function<void(Probe&)> onCreate;   // runs inside OnCreate
    std::function<void(Probe&)> onUpdate;   // runs inside Update

    void Note(const std::string& what) { out->push_back(name + ":" + what); }

protected:
    void OnCreate() override { Note("create"); if (onCreate) onCreate(*this); }
    void OnEnable() override { Note("enable"); }
    void OnDisable() override { Note("disable"); }
    void Start() override { Note("start"); }
    void Update() override { Note("update"); if (onUpdate) onUpdate(*this); }
    void FixedUpdate() override { Note("step"); }
    void LateUpdate() override { Note("late"); }
    void OnDestroy() override { Note("destroy"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "pause" : "resume"); }
    void OnApplicationQuit() override { Note("quit"); }

private:
    Journal* out;
    std::string name;
};

// Journals the service hooks around the components' ones.
class ServiceProbe final : public eng::Subsystem {
public:
    explicit ServiceProbe(Journal* journal) : out(journal) {}
    void BeginFrame() override { out->push_back("svc:begin"); }
    void Simulate(float) override { out->push_back("svc:simulate"); }
    void Render() override { out->push_back("svc:render"); }
    void Present() override { out->push_back("svc:present"); }

private:
    Journal* out;
};

// Passes through three waits in the order in which a frame reaches them, so each full frame adds
// one entry per wait. Starting it journals nothing, since it runs straight into the first wait. It
// never returns, so it relies on being ended together with the object that the probe belongs to.
eng::Routine Phases(Probe* probe)
{
    for (;;) {
        co_await eng::NextPhysicsStep{};
        probe->Note("routine-step");
        co_await eng::NextFrame{};
        probe->Note("routine-frame");
        co_await eng::EndOfFrame{};
        probe->Note("routine-end");
    }
}

// Runs three frames. The first has "a:start" ahead of the usual entries, the second shows the
// repeating pattern alone, and the third shows that an object marked for destruction still gets a
// whole frame before its disable and destroy.
TEST(LifecycleTest, OneFrameRunsHooksInTheDocumentedOrder)
{
    Journal journal;   // outlives the world: shutdown still runs callbacks
    eng::World world;
    eng::Object& object = world.CreateObject("A");
    Probe& probe = object.AddComponent<Probe>(&journal, "a");
    EXPECT_EQ(journal, (Journal{"a:create", "a:enable"})) << "created and enabled before AddComponent returns";
    journal.clear();

    probe.StartRoutine(Phases(&probe));
    // 0.02 s frames: exactly one physics step per frame.
    world.Frame(0.02f);
    const Journal frame{"a:step", "a:routine-step", "a:update", "a:routine-frame", "a:late", "a:routine-end"};
    Journal first{"a:start"};
    first.insert(first.end(), frame.begin(), frame.end());
    EXPECT_EQ(journal, first);
    journal.clear();
    world.Frame(0.02f);
    EXPECT_EQ(journal, frame);
    journal.clear();

    world.Destroy(object);
    EXPECT_TRUE(object.isAlive()) << "destroy is deferred to the end of the frame";
    world.Frame(0.02f);
    Journal last = frame;
    last.insert(last.end(), {"a:disable", "a:destroy"});
    EXPECT_EQ(journal, last);
}

// Puts a subsystem, a component and a routine into one journal. Simulate comes after the
// components' physics hook but before the routine waiting on the step, so such a routine resumes
// once the simulation is done. In the same way Render precedes the end-of-frame wait and Present
// follows it.
TEST(LifecycleTest, ServicesRunAtTheirPointsOfTheFrame)
{
    Journal journal;
    eng::World world;
    world.AddSubsystem<ServiceProbe>(&journal);
    Probe& probe = world.CreateObject("A").AddComponent<Probe>(&journal, "a");
    // Uses up "a:start", which would otherwise show in the comparison below.
    world.Frame(0.02f);
    journal.clear();
    probe.StartRoutine(Phases(&probe));
    world.Frame(0.02f);
    EXPECT_EQ(journal, (Journal{"svc:begin", "a:step", "svc:simulate", "a:routine-step", "a:update",
                                "a:routine-frame", "a:late", "svc:render", "a:routine-end", "svc:present"}));
}

// Game time is collected until it fills a step of 0.02 s, so two frames of 0.01 s give no step and
// then one. The long frame is cut to 0.333 s, which holds 16 whole steps (0.32 s) and leaves about
// 0.013 s over.
TEST(LifecycleTest, PhysicsStepsFollowAccumulatedScaledTime)
{
    Journal journal;   // outlives the world: shutdown still runs callbacks
    eng::World world;
    world.CreateObject("A").AddComponent<Probe>(&journal, "a");
    // Counts the steps since the last clear(), not since the world began.
    auto steps = [&] { return std::count(journal.begin(), journal.end(), "a:step"); };

    world.Frame(0.01f);
    EXPECT_EQ(steps(), 0);
    world.Frame(0.01f);
    EXPECT_EQ(steps(), 1);
    journal.clear();
    world.Frame(1.0f);   // capped at 1/3 s: 16 steps, not 50
    EXPECT_EQ(steps(), 16);
    // Only the scaled delta is capped; the unscaled one reports the full second.
    EXPECT_FLOAT_EQ(world.time().deltaTime(), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(world.time().unscaledDeltaTime(), 1.0f);

    journal.clear();
    world.time().SetTimeScale(0.0f);
    // Ten seconds of real frames add no game time, so the remainder left by the long frame never
    // grows into a step.
    world.Step(600, 1.0f / 60.0f);
    EXPECT_EQ(steps(), 0) << "no physics at time scale 0";
    EXPECT_EQ(world.time().deltaTime(), 0.0f);
}

// Reads the fixed clock from inside a step and again between frames. The first frame's steps reach
// 0.02 and 0.04; at half scale the second frame brings the collected time to 0.06, and its three
// steps end at 0.10.
TEST(LifecycleTest, FixedTimeIsTheTimeEachPhysicsStepReaches)
{
    eng::World world;
    std::vector<double> seen;
    struct Stepper final : eng::Component {
        std::vector<double>* seen = nullptr;
        explicit Stepper(std::vector<double>* into) : seen(into) {}
        void FixedUpdate() override { seen->push_back(world().time().fixedTime()); }
    };
    world.CreateObject("A").AddComponent<Stepper>(&seen);
    world.Frame(0.05f);   // two steps
    // The vector is compared exactly, so the expected values start from 0.02f widened to double; a
    // plain 0.02 is a slightly different number.
    EXPECT_EQ(seen, (std::vector<double>{0.02f, 2.0 * 0.02f}));
    EXPECT_DOUBLE_EQ(world.time().fixedTime(), 2.0 * 0.02f) << "between steps, the last step's time";
    world.time().SetTimeScale(0.5f);
    world.Frame(0.1f);    // 0.05 s of game time on top of 0.01 left over: three more steps
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_DOUBLE_EQ(world.time().fixedTime(), 5.0 * 0.02f);
}

// Adds a component in the middle of the Update pass. Creating and enabling happen at once, inside
// AddComponent, but the newcomer gets neither Update nor LateUpdate in that frame. Its Start opens
// the next frame, ahead of the physics step.
TEST(LifecycleTest, ComponentAddedDuringAFrameStartsOnTheNext)
{
    Journal journal;   // outlives the world: shutdown still runs callbacks
    eng::World world;
    Probe& first = world.CreateObject("A").AddComponent<Probe>(&journal, "a");
    first.onUpdate = [&](Probe& self) {
        // The callback runs again in the second frame; this check keeps it from making another B.
        if (!self.object().Find("B")) {
            eng::Object& b = world.CreateObject("B", &self.object());
            b.AddComponent<Probe>(&journal, "b");
        }
    };
    journal.clear();
    world.Frame(0.01f);
    EXPECT_EQ(journal, (Journal{"a:start", "a:update", "b:create", "b:enable", "a:late"}));
    journal.clear();
    // The second 0.01 s completes a physics step, so step entries appear here and not in the first
    // frame.
    world.Frame(0.01f);
    EXPECT_EQ(journal, (Journal{"b:start", "a:step", "b:step", "a:update", "b:update", "a:late", "b:late"}));
}

// Overrides one frame hook only; the others are the empty ones it inherits.
class OneHook final : public eng::Component {
public:
    OneHook(Journal* journal, std::string label, eng::World::Hook which) : out(journal), name(std::move(label)), hook(which) {}

protected:
    // Both hooks are overridden whichever one was chosen, so the World lists a OneHook under
    // FixedUpdate and LateUpdate alike. The choice only decides which call reaches the journal.
    void FixedUpdate() override { Note(eng::World::Hook::FixedUpdate, "step"); }
    void LateUpdate() override { Note(eng::World::Hook::LateUpdate, "late"); }

private:
    void Note(eng::World::Hook ran, const char* what)
    {
        if (ran == hook) out->push_back(name + ":" + what);
    }
    Journal* out;
    std::string name;
    eng::World::Hook hook;
};

// Overrides nothing, so it must add to no hook count and leave the order of the others alone.
class Silent final : public eng::Component {};

// Mixes components with and without overrides on two objects. Calls come in the order a, s, l, b,
// which is also the order in which these four were added. The counts go by what a type overrides,
// so the disabled b is included.
TEST(LifecycleTest, InheritedEmptyHooksLeaveTheFrameAndTheOthersKeepTheirOrder)
{
    using Hook = eng::World::Hook;
    Journal journal;
    eng::World world;
    eng::Object& object = world.CreateObject("A");
    object.AddComponent<Silent>();
    Probe& first = object.AddComponent<Probe>(&journal, "a");
    object.AddComponent<OneHook>(&journal, "s", Hook::FixedUpdate);
    eng::Object& other = world.CreateObject("B");
    Silent& silent = other.AddComponent<Silent>();
    object.AddComponent<OneHook>(&journal, "l", Hook::LateUpdate);
    Probe& later = other.AddComponent<Probe>(&journal, "b");
    later.SetEnabled(false);   // never called while disabled: it keeps its place in every list

    world.Step(2, 0.02f);
    EXPECT_EQ(world.HookedComponents(Hook::FixedUpdate), 4u) << "a, b and both one-hook components, which override two hooks";
    EXPECT_EQ(world.HookedComponents(Hook::Update), 2u) << "a and b";
    EXPECT_EQ(world.HookedComponents(Hook::LateUpdate), 4u);

    journal.clear();
    // "b:enable" is journalled at once, but "b:start" waits for the next frame: b was disabled
    // before any frame ran, so its Start was still due.
    later.SetEnabled(true);
    world.Frame(0.02f);
    EXPECT_EQ(journal, (Journal{"b:enable", "b:start", "a:step", "s:step", "b:step", "a:update", "b:update", "a:late",
                                "l:late", "b:late"}));

    journal.clear();
    // Destroys object B, and the probe b with it, while a's Update is running. Disable and destroy
    // are journalled on the spot, and b's Update and LateUpdate drop out of this frame, though its
    // physics step had already run. The callback reaches B through one of its components, so it
    // must not run in a second frame.
    first.onUpdate = [&](Probe&) { world.DestroyImmediate(silent.object()); };
    world.Frame(0.02f);
    EXPECT_EQ(journal, (Journal{"a:step", "s:step", "b:step", "a:update", "b:disable", "b:destroy", "a:late", "l:late"}))
        << "what is destroyed during a pass is passed over";
    // One component has left each list: a remains for Update, and a, s and l for FixedUpdate.
    EXPECT_EQ(world.HookedComponents(Hook::Update), 1u);
    EXPECT_EQ(world.HookedComponents(Hook::FixedUpdate), 3u);
}

// A component on an inactive object gets OnCreate when the object first becomes active, and not
// again later: switching the parent off and on yields only disable and enable entries. Changes
// travel down the hierarchy, with the parent's entry first.
TEST(LifecycleTest, DeactivationDisablesHierarchyAndDefersCreationOfInactiveObjects)
{
    Journal journal;   // outlives the world: shutdown still runs callbacks
    eng::World world;
    eng::Object& parent = world.CreateObject("Parent");
    eng::Object& child = world.CreateObject("Child", &parent);
    parent.AddComponent<Probe>(&journal, "p");
    child.SetActive(false);
    child.AddComponent<Probe>(&journal, "c");
    EXPECT_EQ(journal, (Journal{"p:create", "p:enable"})) << "an inactive object's components are not created yet";
    journal.clear();

    child.SetActive(true);
    EXPECT_EQ(journal, (Journal{"c:create", "c:enable"}));
    journal.clear();

    parent.SetActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    // The child keeps its own flag while the parent is off, so it comes back without a call of its
    // own when the parent does.
    EXPECT_TRUE(child.activeSelf());
    EXPECT_EQ(journal, (Journal{"p:disable", "c:disable"}));
    journal.clear();
    world.Frame(0.02f);
    EXPECT_TRUE(journal.empty()) << "inactive objects get no callbacks";

    parent.SetActive(true);
    EXPECT_EQ(journal, (Journal{"p:enable", "c:enable"}));
}

// Switches off one component while its object stays active. Disable and enable are journalled by
// the call itself, and no second "a:start" follows, since Start already ran in the first frame.
TEST(LifecycleTest, DisabledComponentGetsNoUpdatesButIsReEnabled)
{
    Journal journal;   // outlives the world: shutdown still runs callbacks
    eng::World world;
    Probe& probe = world.CreateObject("A").AddComponent<Probe>(&journal, "a");
    world.Frame(0.02f);
    journal.clear();
    probe.SetEnabled(false);
    world.Frame(0.02f);
    EXPECT_EQ(journal, (Journal{"a:disable"}));
    journal.clear();
    probe.SetEnabled(true);
    world.Frame(0.02f);
    EXPECT_EQ(journal, (Journal{"a:enable", "a:step", "a:update", "a:late"}));
}

// The copy destroys its own object from inside OnCreate, while Instantiate() is still at work. It
// was never enabled, so neither an enable nor a disable entry follows. Instantiate() still returns
// a reference that can be asked isAlive().
TEST(LifecycleTest, ObjectThatDestroysItselfWhileBeingCreatedIsSafe)
{
    Journal journal;   // outlives the world: shutdown still runs callbacks
    eng::World world;
    eng::Object& service = world.CreateObject("Service");
    service.AddComponent<Probe>(&journal, "s");
    journal.clear();

    // A later copy of a long-lived service destroys itself at once, inside its own callback.
    eng::Object& template_ = world.CreateTemplate("Duplicate");
    Probe& dup = template_.AddComponent<Probe>(&journal, "d");
    // Set on the template's probe, whose own OnCreate does not run. The test relies on
    // Instantiate() carrying the callback, the label and the journal pointer over to the copy.
    dup.onCreate = [&world](Probe& self) { world.DestroyImmediate(self.object()); };
    eng::Object& made = world.Instantiate(template_);
    EXPECT_FALSE(made.isAlive());
    EXPECT_EQ(journal, (Journal{"d:create", "d:destroy"}));
    EXPECT_EQ(world.Find("Duplicate(Clone)"), nullptr);
    world.Frame(0.02f);
    EXPECT_TRUE(service.isAlive());
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "d:update"), 0);
}

// B is inactive, so the three application events reach a alone. The timed destroy then counts
// scaled time: at scale 0.5 a frame of 1/60 s adds 1/120 s, so 59 frames give 0.492 s and 61 give
// 0.508 s, past the delay of 0.5 s.
TEST(LifecycleTest, ApplicationEventsReachActiveComponentsAndTimedDestroyWaitsForGameTime)
{
    Journal journal;
    eng::World world;
    eng::Object& a = world.CreateObject("A");
    a.AddComponent<Probe>(&journal, "a");
    world.CreateObject("B").AddComponent<Probe>(&journal, "b").object().SetActive(false);
    world.Frame(0.01f);
    journal.clear();
    world.SendApplicationPause(true);
    world.SendApplicationPause(false);
    world.SendApplicationQuit();
    EXPECT_EQ(journal, (Journal{"a:pause", "a:resume", "a:quit"}));

    world.Destroy(a, 0.5f);
    // The scale changes after Destroy() was called, so the delay cannot be turned into a fixed
    // real-time deadline at the call.
    world.time().SetTimeScale(0.5f);
    world.Step(59, 1.0f / 60.0f);   // 0.49 s of game time
    EXPECT_TRUE(a.isAlive());
    world.Step(2, 1.0f / 60.0f);
    // Looked up by name, so the check does not go through a reference to a destroyed object.
    EXPECT_FALSE(world.Find("A"));
}

// Lets one child of its object go before the object is destroyed.
class Releaser : public eng::Component {
public:
    eng::Handle<eng::Object> keep;
    int called = 0;

protected:
    // Runs while the children are still attached, so one that is detached here survives. Passing
    // true keeps its world placement. An empty or expired handle gives null and is skipped.
    void OnDestroying() override
    {
        ++called;
        if (eng::Object* o = keep.Get()) o->SetParent(nullptr, true);
    }
};

// Destroys a root with two children, one of which the root's Releaser moves out. Destroy() only
// marks the root, so the outcome is read after a frame has run.
TEST(LifecycleTest, TheRootOfWhatIsDestroyedMayMoveAChildOutFirst)
{
    eng::World world;
    eng::Object& root = world.CreateObject("Root");
    eng::Object& kept = world.CreateObject("Kept", &root);
    eng::Object& lost = world.CreateObject("Lost", &root);
    auto& releaser = root.AddComponent<Releaser>();
    releaser.keep = &kept;
    auto& inner = lost.AddComponent<Releaser>();   // not the root: never asked
    // Taken beforehand, because a handle turns empty when its object goes, while a plain reference
    // cannot tell.
    const eng::Handle<eng::Object> keptHandle = &kept, lostHandle = &lost;
    world.Destroy(root);
    world.Step(1);
    ASSERT_TRUE(keptHandle.Get());
    EXPECT_EQ(keptHandle.Get()->parent(), nullptr);
    EXPECT_FALSE(lostHandle.Get());
    (void)inner;
}

} // namespace
