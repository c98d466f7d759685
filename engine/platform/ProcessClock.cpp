#include "engine/platform/ProcessClock.h"

#include <chrono>
#include <ctime>

namespace eng {
namespace {

// Taken while the program's statics are set up, before main. What ran before that (exec, the
// loader binding the libraries) was one thread on the CPU, so its CPU time is its wall time.
std::chrono::steady_clock::time_point StartOfProcess()
{
    const auto now = std::chrono::steady_clock::now();
    timespec used{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0) return now;
    return now - std::chrono::seconds(used.tv_sec) - std::chrono::nanoseconds(used.tv_nsec);
}

const std::chrono::steady_clock::time_point processStart = StartOfProcess();

} // namespace

double SecondsSinceProcessStart()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - processStart).count();
}

} // namespace eng
