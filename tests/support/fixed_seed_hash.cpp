#include "tests/support/fixed_seed_hash.h"

#include <cstring>

namespace kavo::test {

namespace {

constexpr uint64_t kMul = (uint64_t{0xc6a4a793} << 32) + 0x5bd1e995;
constexpr uint64_t kSeed = 0xc70f6907;

uint64_t ShiftMix(uint64_t v) { return v ^ (v >> 47); }  // its own inverse

uint64_t Inverse(uint64_t odd) {
    uint64_t x = odd;  // Newton's iteration, correct to 2^64 after five steps
    for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
    return x;
}
const uint64_t kInv = Inverse(kMul);

uint64_t Load8(const char *p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
uint64_t LoadTail(const char *p, size_t n) {
    uint64_t v = 0;
    while (n-- > 0) v = (v << 8) + static_cast<unsigned char>(p[n]);
    return v;
}
uint64_t MixBlock(uint64_t k) { return ShiftMix(k * kMul) * kMul; }
uint64_t UnmixBlock(uint64_t m) { return ShiftMix(m * kInv) * kInv; }

bool Allowed(unsigned char c) { return c >= 0x20 && c < 0x7f && c != '\\' && c != ',' && c != ';'; }

}  // namespace

uint64_t FixedSeedHash(std::string_view bytes) {
    const size_t aligned = bytes.size() & ~size_t{7};
    uint64_t hash = kSeed ^ (bytes.size() * kMul);
    for (size_t at = 0; at < aligned; at += 8) hash = (hash ^ MixBlock(Load8(bytes.data() + at))) * kMul;
    if (bytes.size() & 7) hash = (hash ^ LoadTail(bytes.data() + aligned, bytes.size() & 7)) * kMul;
    return ShiftMix(ShiftMix(hash) * kMul);
}

bool SteerFixedSeedHash(std::string &text, size_t at, size_t spare_at, size_t spare, uint64_t target) {
    static const char kSpare[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const size_t aligned = text.size() & ~size_t{7};
    if (at % 8 != 0 || at + 8 > aligned) return false;
    for (uint64_t attempt = 0; attempt < 50'000'000; ++attempt) {
        for (size_t i = 0, n = attempt; i < spare; ++i, n /= 62) text[spare_at + i] = kSpare[n % 62];
        // The state after the blocks before the chosen ones...
        uint64_t before = kSeed ^ (text.size() * kMul);
        for (size_t b = 0; b < at; b += 8) before = (before ^ MixBlock(Load8(text.data() + b))) * kMul;
        // ...and the state the blocks after them must start from.
        uint64_t after = ShiftMix(ShiftMix(target) * kInv);
        if (text.size() & 7) after = (after * kInv) ^ LoadTail(text.data() + aligned, text.size() & 7);
        for (size_t b = aligned; b > at + 8; b -= 8) after = (after * kInv) ^ MixBlock(Load8(text.data() + b - 8));
        const uint64_t chosen = UnmixBlock((after * kInv) ^ before);
        bool printable = true;
        for (int i = 0; i < 8 && printable; ++i) printable = Allowed(static_cast<unsigned char>(chosen >> (8 * i)));
        if (!printable) continue;
        std::memcpy(text.data() + at, &chosen, 8);
        return FixedSeedHash(text) == target;
    }
    return false;
}

}  // namespace kavo::test
