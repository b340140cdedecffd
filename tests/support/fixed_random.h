// Link-time stand-ins (-Wl,--wrap on their mangled names) for the
// platform's random sources, for tests that compare what two runs write:
// new UUIDs count up from a series the test chooses, and random bytes are
// the same sequence in every process.
#pragma once

#include <cstdint>

namespace kavo::test {

// The next new UUID is 00000000-0000-4000-8000-<first as 12 hexadecimal
// digits>, the one after it first + 1, and so on. Processes that run one
// after the other on the same files start series that do not meet.
void StartUuidSeries(uint64_t first);

}  // namespace kavo::test
