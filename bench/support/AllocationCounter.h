#pragma once
#include <atomic>

namespace bench {

/// Every operator new the benchmark program has made so far: the programs that link this
/// replace the global allocation functions with counting ones, to show a hot loop allocates
/// nothing once warm.
extern std::atomic<long long> allocations;

} // namespace bench
