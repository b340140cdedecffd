#include "platform/memory_advice.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace kavo::platform {

namespace {

// Smaller ranges fault in few enough pages that the calls cost more.
constexpr size_t kWorthIt = 256 * 1024;
#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14; older kernels refuse it
#endif

}  // namespace

void Memory_AdviseFill(void *data, size_t size) {
    if (size < kWorthIt) return;
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data), end = begin + size;
    const uintptr_t first = (begin + page - 1) & ~(page - 1), last = end & ~(page - 1);
    if (first < last) ::madvise(reinterpret_cast<void *>(first), last - first, MADV_POPULATE_WRITE);
}

}  // namespace kavo::platform
