// kavo-gencal N SEED OUT: writes a generated calendar of N items to OUT.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/gencal/calendar_generator.h"

namespace {

bool ParseNumber(const char *text, unsigned long long &value) {
    char *end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would make
    // a good number fail.
    errno = 0;
    value = std::strtoull(text, &end, 10);
    // Refuses overflow, text without digits and trailing characters. strtoull would accept a
    // leading minus and wrap the value, hence the last test.
    return errno == 0 && end != text && *end == '\0' && text[0] != '-';
}

}  // namespace

int main(int argc, char **argv) {
    unsigned long long items = 0, seed = 0;
    // The upper limit also keeps the cast to uint32_t below from losing bits.
    if (argc != 4 || !ParseNumber(argv[1], items) || !ParseNumber(argv[2], seed) || items > 10'000'000) {
        std::fprintf(stderr, "usage: kavo-gencal ITEMS SEED OUT  (ITEMS at most 10000000)\n");
        return 2;
    }
    const std::string bytes = kavo::bench::GenerateCalendar(
        {static_cast<uint32_t>(items), static_cast<uint64_t>(seed)});
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the test after it also catches a late write error, as well as
    // a failed open.
    out.close();
    if (!out) {
        std::fprintf(stderr, "kavo-gencal: cannot write %s: %s\n", argv[3], std::strerror(errno));
        return 1;
    }
    return 0;
}
