// The system's random source (the kernel's getrandom), for identifiers that
// must differ between processes and between calls in the same second.
#pragma once

#include <cstddef>

namespace kavo::platform {

// Fills size bytes at out with random bytes. Returns true on success; on
// failure returns false, and out may hold any bytes.
bool Random_Fill(void *out, size_t size);

}  // namespace kavo::platform
