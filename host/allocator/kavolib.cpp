// libkavolib.so: the host's allocator. Blocks come from malloc, so either
// side can release what the other allocated. A test control makes
// allocations fail on demand and counts live blocks.
#include <atomic>
#include <cstdlib>

#include "kavo/kavo.h"
#include "kavo/kavolib_test.h"

#define KAVOLIB_EXPORT __attribute__((visibility("default")))

namespace {
std::atomic<long> g_allowed{-1};  // allocations left before failing; -1 = unlimited
std::atomic<uint64_t> g_calls{0};
std::atomic<int64_t> g_live{0};
}  // namespace

extern "C" {

KAVOLIB_EXPORT void *KAVO_Alloc(size_t size) {
    g_calls.fetch_add(1, std::memory_order_relaxed);
    long allowed = g_allowed.load(std::memory_order_relaxed);
    if (allowed == 0) return nullptr;
    if (allowed > 0) g_allowed.store(allowed - 1, std::memory_order_relaxed);
    void *block = std::malloc(size == 0 ? 1 : size);
    if (block) g_live.fetch_add(1, std::memory_order_relaxed);
    return block;
}

KAVOLIB_EXPORT void KAVO_Free(void *block) {
    if (!block) return;
    g_live.fetch_sub(1, std::memory_order_relaxed);
    std::free(block);
}

KAVOLIB_EXPORT void KAVO_TestFailAllocAfter(long n) { g_allowed.store(n < 0 ? -1 : n); }
KAVOLIB_EXPORT uint64_t KAVO_TestAllocCalls(void) { return g_calls.load(); }
KAVOLIB_EXPORT int64_t KAVO_TestLiveBlocks(void) { return g_live.load(); }
KAVOLIB_EXPORT void KAVO_TestResetCounters(void) { g_calls.store(0); }

}  // extern "C"
