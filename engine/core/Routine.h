#pragma once
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace eng {

class Component;
class Time;

/// Waits a routine can `co_await`.
struct WaitSeconds {
    float seconds;   // scaled: a paused game (time scale 0.01) waits 100 times longer, at 0 forever
};
struct WaitRealSeconds {
    float seconds;   // unscaled: runs on while the game is paused
};
struct NextFrame {};
struct NextPhysicsStep {};
struct EndOfFrame {};

using RoutineId = std::uint64_t;

class RoutineScheduler;

/// One started routine with the chain of nested routines it is awaiting.
struct RoutineTask {
    enum class Wait { None, Frame, Seconds, RealSeconds, PhysicsStep, EndOfFrame };

    RoutineScheduler* scheduler = nullptr;
    const Component* owner = nullptr;
    RoutineId id = 0;
    std::coroutine_handle<> root;
    std::coroutine_handle<> leaf;   // the innermost routine, the one to resume
    Wait wait = Wait::None;
    double until = 0.0;
    std::uint64_t serial = 0;       // when it began waiting; a wait never ends in the phase it began
    bool running = false;
    bool finished = false;
    bool stopped = false;
    bool failed = false;
};

/// A timed routine: a coroutine that waits for frames, physics steps or seconds. Parameters are
/// taken by value (references dangle after the first wait). Started with
/// Component::StartRoutine; a routine may also `co_await` another routine, which runs to its end
/// before the caller continues.
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct WaitAwaiter {
        RoutineTask::Wait kind;
        double duration;
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle handle) const noexcept;
        void await_resume() const noexcept {}
    };

    struct NestedAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume() const noexcept {}
        ~NestedAwaiter()
        {
            if (child) child.destroy();
        }
        NestedAwaiter(Handle h) : child(h) {}
        NestedAwaiter(NestedAwaiter&& other) noexcept : child(std::exchange(other.child, {})) {}
        NestedAwaiter(const NestedAwaiter&) = delete;
    };

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle handle) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineTask* task = nullptr;
        Handle parent;

        // Frames are kept for reuse once their routine ends: a gear change in every car's
        // gearbox must not reach the heap each time.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        WaitAwaiter await_transform(WaitSeconds w) { return {RoutineTask::Wait::Seconds, w.seconds}; }
        WaitAwaiter await_transform(WaitRealSeconds w) { return {RoutineTask::Wait::RealSeconds, w.seconds}; }
        WaitAwaiter await_transform(NextFrame) { return {RoutineTask::Wait::Frame, 0.0}; }
        WaitAwaiter await_transform(NextPhysicsStep) { return {RoutineTask::Wait::PhysicsStep, 0.0}; }
        WaitAwaiter await_transform(EndOfFrame) { return {RoutineTask::Wait::EndOfFrame, 0.0}; }
        NestedAwaiter await_transform(Routine&& nested) { return NestedAwaiter(nested.Release()); }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Routine& operator=(Routine&& other) noexcept
    {
        if (this != &other) {
            Reset();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() { Reset(); }

    Handle Release() { return std::exchange(handle, {}); }

private:
    explicit Routine(Handle h) : handle(h) {}
    void Reset()
    {
        if (handle) handle.destroy();
        handle = {};
    }
    Handle handle;
};

/// Runs the routines of one world at their points of the frame.
class RoutineScheduler {
public:
    enum class Phase { Frame, PhysicsStep, EndOfFrame };

    explicit RoutineScheduler(const Time& time) : clock(&time) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// Runs `routine` until its first wait; returns 0 when it finished at once.
    RoutineId Start(Routine routine, const Component* owner);
    void Stop(RoutineId id);
    void StopAll(const Component* owner);
    /// Resumes every routine whose wait ends at this phase.
    void Resume(Phase phase);
    std::size_t RunningCount(const Component* owner) const;
    std::size_t RunningCount() const;

private:
    friend struct Routine::WaitAwaiter;
    void Run(RoutineTask& task);
    void Collect();
    double Now(RoutineTask::Wait kind) const;

    const Time* clock;
    std::vector<std::unique_ptr<RoutineTask>> tasks;
    std::vector<std::unique_ptr<RoutineTask>> spareTasks;   // ended, kept for the next Start
    RoutineId lastId = 0;
    std::uint64_t serial = 0;
    int iterating = 0;
};

} // namespace eng
