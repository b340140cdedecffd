// A 64-bit keyed hash that tells texts apart within one process:
// SipHash-1-3 (the rounds that hash tables use against chosen collisions;
// 2-4 spends twice the compression rounds on every byte), under a 128-bit
// key drawn from the system's random source once per process. Without the
// key, which never leaves the process, nobody can choose two texts that
// hash alike (a fixed-seed hash can be steered with a few chosen bytes); by
// chance two texts share a value with odds of 2^-64.
// Computed here rather than through the crypto library: its first use in a
// process looks the algorithm up among the library's providers, which
// costs more than digesting a whole calendar, and every call goes through
// its dispatch.
// Values differ from process to process: they are never stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavo::platform {

class KeyedHash {
public:
    KeyedHash();
    // The same hash under a key of one's own (16 bytes), for comparing
    // values with another implementation of the algorithm.
    explicit KeyedHash(const unsigned char *key);

    // Starts a new value (the same as a new object).
    void Restart();
    // Bytes in pieces of any size: the same bytes give the same value
    // however they are cut.
    void Update(std::string_view bytes);
    // The value of the bytes given since the start. When the system gave no
    // key, a value that no other text of the process gets, so that nothing
    // is ever taken for something else.
    uint64_t Final();
    // The same value, leaving the computation open for more bytes.
    uint64_t Value() const;

    // The value of bytes given at once.
    uint64_t Of(std::string_view bytes);

private:
    uint64_t k0_ = 0, k1_ = 0;
    bool drawn_ = false;  // the key is known
    uint64_t v_[4] = {};
    uint64_t tail_ = 0;    // the bytes of an unfinished word, low byte first
    uint64_t length_ = 0;  // bytes given since the start
    bool ready_ = false;   // the key is known and Final has not ended the value
};

}  // namespace kavo::platform
