#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace bench {
std::atomic<long long> allocations{0};
} // namespace bench

// Kept out of line: the compiler then sees a plain pair of replaced functions.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
