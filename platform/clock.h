// The system clock, with a seam for tests.
#pragma once

#include <cstdint>

namespace kavo::platform {

// Seconds since 1970-01-01 00:00:00 UTC.
int64_t Clock_UnixSeconds();

// Tests: makes Clock_UnixSeconds answer now() instead of the system clock;
// nullptr goes back to the system clock.
void Clock_SetSource(int64_t (*now)());

}  // namespace kavo::platform
