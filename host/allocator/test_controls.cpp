// The host allocator of the test programs: KAVO_Alloc and KAVO_Free as
// libkavolib.so has them, plus a control that makes allocations fail on
// demand and counters of calls and live blocks (kavo/kavolib_test.h).
// Linked into a test program and exported from it, these definitions come
// before the library's in every lookup, so the program's own code and a
// plug-in it loads with dlopen both allocate through them.
#include <atomic>
#include <cstdint>

#include "host/allocator/block.h"
#include "kavo/kavo.h"
#include "kavo/kavolib_test.h"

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
    void *block = kavo::allocator::take_block(size);
    if (block) g_live.fetch_add(1, std::memory_order_relaxed);
    return block;
}

KAVOLIB_EXPORT void KAVO_Free(void *block) {
    if (!block) return;
    g_live.fetch_sub(1, std::memory_order_relaxed);
    kavo::allocator::give_back(block);
}

KAVOLIB_EXPORT void KAVO_TestFailAllocAfter(long n) { g_allowed.store(n < 0 ? -1 : n); }
KAVOLIB_EXPORT uint64_t KAVO_TestAllocCalls(void) { return g_calls.load(); }
KAVOLIB_EXPORT int64_t KAVO_TestLiveBlocks(void) { return g_live.load(); }
KAVOLIB_EXPORT void KAVO_TestResetCounters(void) { g_calls.store(0); }

}  // extern "C"
