// The system clock.
#pragma once

#include <cstdint>

namespace kavo::platform {

// Seconds since 1970-01-01 00:00:00 UTC.
int64_t Clock_UnixSeconds();

}  // namespace kavo::platform
