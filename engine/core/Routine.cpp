/*
 * Drives coroutines as timed tasks. A wait records the innermost coroutine, the kind of wait and
 * its end time in the task, and the scheduler resumes that coroutine in the matching phase.
 * Awaiting a nested routine makes the child the task's leaf, and the child's end hands control
 * back to its parent. Finished and stopped tasks are only marked at first; Collect destroys their
 * frames once no pass is iterating and the task itself is not running. Coroutine frames and task
 * records are both reused.
 */
#include "engine/core/Routine.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <exception>

namespace eng {

namespace {

// Ended routines' frames by size: every frame of one routine has the same size, so the next start
// of it takes one back. Per thread, as the worlds are; freed when the thread ends.
class FrameShelves {
public:
    // Set once the thread's shelves are gone: a frame freed later (a world that outlives them)
    // goes straight back to the heap.
    static thread_local inline bool closed = false;

    FrameShelves() = default;
    FrameShelves(const FrameShelves&) = delete;
    FrameShelves& operator=(const FrameShelves&) = delete;
    ~FrameShelves()
    {
        closed = true;
        for (Shelf& shelf : shelves) {
            for (void* frame : shelf.frames) ::operator delete(frame, shelf.size);
        }
    }

    void* Take(std::size_t size)
    {
        Shelf& shelf = ShelfOf(size);
        if (shelf.frames.empty()) return ::operator new(size);
        void* frame = shelf.frames.back();
        shelf.frames.pop_back();
        return frame;
    }

    void Keep(void* frame, std::size_t size) noexcept
    {
        // Growing a shelf can throw, and this runs inside a noexcept delete, so a frame that finds
        // no place is freed instead.
        try {
            ShelfOf(size).frames.push_back(frame);
        } catch (...) {
            ::operator delete(frame, size);
        }
    }

private:
    struct Shelf {
        std::size_t size = 0;
        std::vector<void*> frames;
    };
    Shelf& ShelfOf(std::size_t size)
    {
        for (Shelf& shelf : shelves) {
            if (shelf.size == size) return shelf;
        }
        return shelves.emplace_back(Shelf{size, {}});
    }
    std::vector<Shelf> shelves;   // a few dozen routine kinds at most
};

thread_local FrameShelves frameShelves;

} // namespace

void* Routine::promise_type::operator new(std::size_t size)
{
    return FrameShelves::closed ? ::operator new(size) : frameShelves.Take(size);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept
{
    if (FrameShelves::closed) {
        ::operator delete(frame, size);
    } else {
        frameShelves.Keep(frame, size);
    }
}

void Routine::WaitAwaiter::await_suspend(Handle handle) const noexcept
{
    RoutineTask& task = *handle.promise().task;
    RoutineScheduler& scheduler = *task.scheduler;
    task.leaf = handle;
    task.wait = kind;
    // The duration is 0 for frame, physics-step and end-of-frame waits; Resume compares until only
    // for the two kinds measured in seconds.
    task.until = scheduler.Now(kind) + duration;
    // Each wait gets a number above any snapshot Resume took earlier, which is how a wait begun
    // during a pass is told from an older one.
    task.serial = ++scheduler.serial;
}

std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle parent) noexcept
{
    RoutineTask* task = parent.promise().task;
    // The child shares the parent's task, so its own waits are recorded there and Resume goes
    // straight to the child.
    child.promise().task = task;
    child.promise().parent = parent;
    task->leaf = child;
    return child;   // the nested routine starts at once, inside the caller's turn
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle handle) noexcept
{
    promise_type& promise = handle.promise();
    RoutineTask& task = *promise.task;
    // After a failure the parent is not resumed and the whole chain ends here. Destroying the
    // root's frame later destroys the awaiter it holds, and through it the nested frames.
    if (promise.parent && !task.failed) {
        task.leaf = promise.parent;
        return promise.parent;
    }
    task.finished = true;
    task.wait = RoutineTask::Wait::None;
    // Gives control back to whoever called resume; the frame stays suspended at its end until it
    // is destroyed.
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception()
{
    try {
        // The exception is still being handled at this point, so rethrowing it lets the catch
        // clauses below sort it by type.
        throw;
    } catch (const std::exception& e) {
        log::Error("A routine failed and was stopped: {}", e.what());
    } catch (...) {
        log::Error("A routine failed with an unknown exception and was stopped");
    }
    // Set before the final suspend, where FinalAwaiter reads it to decide whether the parent goes
    // on.
    if (task) task->failed = true;
}

RoutineScheduler::~RoutineScheduler()
{
    for (auto& task : tasks) {
        if (task->root) task->root.destroy();
    }
}

double RoutineScheduler::Now(RoutineTask::Wait kind) const
{
    return kind == RoutineTask::Wait::RealSeconds ? clock->realtimeSinceStartup() : clock->time();
}

RoutineId RoutineScheduler::Start(Routine routine, const Component* owner)
{
    Routine::Handle handle = routine.Release();
    if (!handle) return 0;
    std::unique_ptr<RoutineTask> task;
    if (spareTasks.empty()) {
        task = std::make_unique<RoutineTask>();
    } else {
        task = std::move(spareTasks.back());
        spareTasks.pop_back();
        *task = RoutineTask{};
    }
    task->scheduler = this;
    task->owner = owner;
    task->id = ++lastId;
    task->root = handle;
    task->leaf = handle;
    handle.promise().task = task.get();
    // The routine may start others and make tasks reallocate, but the record sits behind a
    // unique_ptr, so this reference stays valid through Run.
    RoutineTask& ref = *task;
    tasks.push_back(std::move(task));
    Run(ref);
    const RoutineId id = ref.finished ? 0 : ref.id;
    Collect();
    return id;
}

void RoutineScheduler::Run(RoutineTask& task)
{
    task.running = true;
    task.wait = RoutineTask::Wait::None;
    task.leaf.resume();
    task.running = false;
}

void RoutineScheduler::Stop(RoutineId id)
{
    for (auto& task : tasks) {
        if (task->id == id) task->stopped = true;
    }
    Collect();
}

void RoutineScheduler::StopAll(const Component* owner)
{
    for (auto& task : tasks) {
        if (task->owner == owner) task->stopped = true;
    }
    Collect();
}

void RoutineScheduler::Resume(Phase phase)
{
    // Waits begun during this pass get a higher serial and are skipped, so a routine that awaits
    // NextFrame again is not resumed twice in one frame.
    const std::uint64_t phaseSerial = serial;
    const double scaledNow = clock->time();
    const double realNow = clock->realtimeSinceStartup();
    ++iterating;
    // Routines started during the pass land beyond count, and iterating keeps Collect from moving
    // entries, so the indices hold.
    const std::size_t count = tasks.size();
    for (std::size_t i = 0; i < count; ++i) {
        RoutineTask& task = *tasks[i];
        if (task.finished || task.stopped || task.running || task.serial > phaseSerial) continue;
        bool due = false;
        switch (task.wait) {
        case RoutineTask::Wait::Frame: due = phase == Phase::Frame; break;
        case RoutineTask::Wait::Seconds: due = phase == Phase::Frame && scaledNow >= task.until; break;
        case RoutineTask::Wait::RealSeconds: due = phase == Phase::Frame && realNow >= task.until; break;
        case RoutineTask::Wait::PhysicsStep: due = phase == Phase::PhysicsStep; break;
        case RoutineTask::Wait::EndOfFrame: due = phase == Phase::EndOfFrame; break;
        case RoutineTask::Wait::None: break;
        }
        if (due) Run(task);
    }
    --iterating;
    Collect();
}

void RoutineScheduler::Collect()
{
    if (iterating > 0) return;
    // A coroutine must not be destroyed while it executes, so a routine that stops itself is left
    // for a Collect after its Run returns.
    auto dead = [](const std::unique_ptr<RoutineTask>& t) { return (t->finished || t->stopped) && !t->running; };
    // Destroying a frame can run destructors that stop other routines; those only mark tasks.
    ++iterating;
    for (auto& task : tasks) {
        if (dead(task) && task->root) {
            auto root = std::exchange(task->root, {});
            root.destroy();
        }
    }
    --iterating;
    // Survivors close up in place and keep their starting order: in A, dead, B the dead record
    // goes to the spares and B moves from slot 2 to slot 1.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (dead(tasks[i])) {
            spareTasks.push_back(std::move(tasks[i]));
        } else if (kept++ != i) {
            tasks[kept - 1] = std::move(tasks[i]);
        }
    }
    tasks.resize(kept);
}

std::size_t RoutineScheduler::RunningCount(const Component* owner) const
{
    return static_cast<std::size_t>(std::count_if(tasks.begin(), tasks.end(), [&](const auto& t) {
        return t->owner == owner && !t->finished && !t->stopped;
    }));
}

std::size_t RoutineScheduler::RunningCount() const
{
    return static_cast<std::size_t>(
        std::count_if(tasks.begin(), tasks.end(), [](const auto& t) { return !t->finished && !t->stopped; }));
}

} // namespace eng
