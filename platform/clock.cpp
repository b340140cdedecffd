#include "platform/clock.h"

#include <ctime>

namespace kavo::platform {

namespace {

int64_t (*g_source)() = nullptr;  // a test's clock; null for the system's

}  // namespace

int64_t Clock_UnixSeconds() {
    if (g_source) return g_source();
    return static_cast<int64_t>(std::time(nullptr));
}

void Clock_SetSource(int64_t (*now)()) { g_source = now; }

}  // namespace kavo::platform
