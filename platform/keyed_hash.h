// A 64-bit keyed hash that tells texts apart within one process: SipHash-1-3
// from the crypto library (the rounds that hash tables use against chosen
// collisions; 2-4 spends twice the compression rounds on every item at
// every detection), under a 128-bit key drawn from the system's random
// source once per process. Without the key, which never leaves the
// process, nobody can choose two texts that hash alike (a fixed-seed hash
// can be steered with a few chosen bytes); by chance two texts share a
// value with odds of 2^-64.
// Values differ from process to process: they are never stored.
#pragma once

#include <cstdint>
#include <string_view>

struct evp_mac_ctx_st;

namespace kavo::platform {

class KeyedHash {
public:
    KeyedHash();
    ~KeyedHash();
    KeyedHash(const KeyedHash &) = delete;
    KeyedHash &operator=(const KeyedHash &) = delete;

    // Starts a new value (cheaper than a new object for many short texts).
    void Restart();
    // Bytes in pieces of any size: the same bytes give the same value
    // however they are cut.
    void Update(std::string_view bytes);
    // The value of the bytes given since the start. When the library could
    // not compute it, a value that no other text of the process gets, so
    // that nothing is ever taken for something else.
    uint64_t Final();
    // The same value, leaving the computation open for more bytes.
    uint64_t Value() const;

    // The value of bytes given at once.
    uint64_t Of(std::string_view bytes);

private:
    evp_mac_ctx_st *context_ = nullptr;
    bool ready_ = false;
};

}  // namespace kavo::platform
