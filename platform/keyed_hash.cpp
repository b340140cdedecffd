/*
 * Computes the keyed hash eight bytes at a time over a state of four 64-bit words. Restart mixes
 * the key into the state, Update absorbs whole words and keeps up to seven leftover bytes in
 * tail_, and Value closes a copy of the state with those bytes and the length. Final marks the
 * value as ended, so Restart must come before the next text; Of runs the whole sequence in one
 * call.
 */
#include "platform/keyed_hash.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstring>

#include "platform/random.h"

namespace kavo::platform {

namespace {

constexpr size_t kKeySize = 16;

struct ProcessKey {
    uint64_t k0 = 0, k1 = 0;
    bool drawn = false;
};

// The static is initialised once even when threads race for it, so objects made without a key of
// their own share one key and their values can be compared.
const ProcessKey &Key() {
    static const ProcessKey key = [] {
        ProcessKey made;
        std::array<unsigned char, kKeySize> bytes{};
        made.drawn = Random_Fill(bytes.data(), bytes.size());
        std::memcpy(&made.k0, bytes.data(), 8);
        std::memcpy(&made.k1, bytes.data() + 8, 8);  // random either way round
        return made;
    }();
    return key;
}

// Values given when no hash could be computed: each one different, from the
// top of the range down.
std::atomic<uint64_t> g_unmatched{~uint64_t{0}};

// The words are read little-endian, as the algorithm defines them.
uint64_t Word(const char *at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

inline void Round(uint64_t v[4]) {
    v[0] += v[1];
    v[1] = std::rotl(v[1], 13);
    v[1] ^= v[0];
    v[0] = std::rotl(v[0], 32);
    v[2] += v[3];
    v[3] = std::rotl(v[3], 16);
    v[3] ^= v[2];
    v[0] += v[3];
    v[3] = std::rotl(v[3], 21);
    v[3] ^= v[0];
    v[2] += v[1];
    v[1] = std::rotl(v[1], 17);
    v[1] ^= v[2];
    v[2] = std::rotl(v[2], 32);
}

// One compression round per word (the "1" of 1-3).
inline void Compress(uint64_t v[4], uint64_t word) {
    v[3] ^= word;
    Round(v);
    v[0] ^= word;
}

}  // namespace

KeyedHash::KeyedHash() {
    const ProcessKey &key = Key();
    k0_ = key.k0;
    k1_ = key.k1;
    drawn_ = key.drawn;
    Restart();
}

KeyedHash::KeyedHash(const unsigned char *key) {
    std::memcpy(&k0_, key, 8);
    std::memcpy(&k1_, key + 8, 8);
    if constexpr (std::endian::native == std::endian::big) {
        k0_ = __builtin_bswap64(k0_);
        k1_ = __builtin_bswap64(k1_);
    }
    drawn_ = true;
    Restart();
}

void KeyedHash::Restart() {
    ready_ = drawn_;
    v_[0] = k0_ ^ 0x736f6d6570736575ULL;
    v_[1] = k1_ ^ 0x646f72616e646f6dULL;
    v_[2] = k0_ ^ 0x6c7967656e657261ULL;
    v_[3] = k1_ ^ 0x7465646279746573ULL;
    tail_ = 0;
    length_ = 0;
}

void KeyedHash::Update(std::string_view bytes) {
    const char *at = bytes.data();
    size_t left = bytes.size();
    size_t pending = length_ % 8;  // bytes of tail_ already taken
    length_ += left;
    // First the word left unfinished by the last piece.
    if (pending != 0) {
        while (left > 0 && pending < 8) {
            // Byte n of a word goes to bits 8n and up, as Word would read it: after 13 bytes
            // pending is 5, so the next byte is shifted by 40.
            tail_ |= uint64_t{static_cast<unsigned char>(*at++)} << (8 * pending++);
            --left;
        }
        if (pending < 8) return;
        Compress(v_, tail_);
        tail_ = 0;
    }
    uint64_t v[4] = {v_[0], v_[1], v_[2], v_[3]};
    for (; left >= 8; at += 8, left -= 8) Compress(v, Word(at));
    std::memcpy(v_, v, sizeof v);
    for (size_t i = 0; i < left; ++i) tail_ |= uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
}

uint64_t KeyedHash::Value() const {
    // Also taken after Final until Restart; the atomic step keeps the values of concurrent callers
    // apart.
    if (!ready_) return g_unmatched.fetch_sub(1);
    uint64_t v[4] = {v_[0], v_[1], v_[2], v_[3]};
    // At most seven bytes wait in tail_, which leaves the top byte for the length modulo 256:
    // after 11 bytes the low three bytes hold text and the top one holds 11.
    Compress(v, tail_ | (length_ << 56));
    v[2] ^= 0xff;
    for (int i = 0; i < 3; ++i) Round(v);  // the "3" of 1-3
    return v[0] ^ v[1] ^ v[2] ^ v[3];
}

uint64_t KeyedHash::Final() {
    const uint64_t value = Value();
    ready_ = false;
    return value;
}

uint64_t KeyedHash::Of(std::string_view bytes) {
    Restart();
    Update(bytes);
    return Final();
}

}  // namespace kavo::platform
