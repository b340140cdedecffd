// A small random source whose output depends only on the seed (splitmix64),
// so a generated calendar is byte-for-byte the same on every machine.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kavo::bench {

class SeededRandom {
public:
    explicit SeededRandom(uint64_t seed) : state_(seed) {}

    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number in [0, bound); bound must be above 0.
    uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }
    // True with the given chance in percent.
    bool Percent(uint32_t chance) { return Below(100) < chance; }
    std::string_view Pick(std::span<const std::string_view> choices) {
        return choices[Below(static_cast<uint32_t>(choices.size()))];
    }

private:
    uint64_t state_;
};

}  // namespace kavo::bench
