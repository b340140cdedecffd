// Wraps kavo::platform::Uuid_NewText and kavo::platform::Random_Fill; a
// binary links it with -Wl,--wrap=_ZN4kavo8platform12Uuid_NewTextB5cxx11Ev
// and -Wl,--wrap=_ZN4kavo8platform11Random_FillEPvm.
#include "tests/support/fixed_random.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace {
uint64_t g_next_uuid = 1;
uint64_t g_next_byte = 0;
}  // namespace

namespace kavo::test {
void StartUuidSeries(uint64_t first) { g_next_uuid = first; }
}  // namespace kavo::test

extern "C" std::string __wrap__ZN4kavo8platform12Uuid_NewTextB5cxx11Ev() {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012llx",
                  static_cast<unsigned long long>(g_next_uuid++ & 0xFFFFFFFFFFFFull));
    return text;
}

// Bytes below 250, which every user of random bytes takes as they come.
extern "C" bool __wrap__ZN4kavo8platform11Random_FillEPvm(void *out, size_t size) {
    auto *bytes = static_cast<unsigned char *>(out);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(g_next_byte++ * 37 % 250);
    return true;
}
