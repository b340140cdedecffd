// Asking the processor for memory before a walk reaches it.
#pragma once

#include <cstddef>

namespace kavo {

// Starts loading the bytes from `start` on into the cache, one request per
// cache line, without waiting for them. A parsed calendar lies in memory
// in the order it was read, an item's properties just after the item, so
// asking for the region after an item before walking it lets the loads of
// a pointer chase run side by side instead of one after another. Only a
// hint: memory that is not there, or not ours, is never touched.
// Always inlined: GCC takes a function that does nothing but prefetch for
// one without effect and drops the calls to it.
[[gnu::always_inline]] inline void PrefetchRegion(const void *start, size_t bytes) {
    constexpr size_t kLine = 64;
    const char *at = static_cast<const char *>(start);
    for (size_t offset = 0; offset < bytes; offset += kLine) __builtin_prefetch(at + offset);
}

}  // namespace kavo
