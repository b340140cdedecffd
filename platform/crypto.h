// SHA-1 digests and Base64 text from the system's crypto library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace kavo::platform {

constexpr size_t kSha1DigestSize = 20;

// A SHA-1 digest.
using Sha1Digest = std::array<uint8_t, kSha1DigestSize>;

// True when the crypto library provides SHA-1 (the "hash provider").
bool Sha1_Available();

// One SHA-1 computation; owns its digest context.
class Sha1 {
public:
    Sha1();
    ~Sha1();
    Sha1(const Sha1 &) = delete;
    Sha1 &operator=(const Sha1 &) = delete;

    // False when the context could not be made or started.
    bool Ready() const { return ready_; }
    // False when hashing failed; the computation is then dead.
    bool Update(const void *data, size_t size);
    // Writes the 20-byte digest. False when it cannot be read.
    bool Final(uint8_t digest[kSha1DigestSize]);
    // Starts a new computation on the same context (cheaper than a new
    // one for many short texts). False when it cannot be started.
    bool Restart();

private:
    evp_md_ctx_st *context_ = nullptr;
    bool ready_ = false;
};

// Standard Base64 (RFC 4648 alphabet), no line breaks and no "=" padding.
std::string Base64_EncodeNoPadding(const uint8_t *data, size_t size);
// The bytes that Base64 text stands for (RFC 4648 alphabet; blanks and
// line breaks between the characters are skipped, missing "=" padding is
// supplied). nullopt for text that is no Base64.
std::optional<std::string> Base64_Decode(std::string_view text);

}  // namespace kavo::platform
