// SHA-1 and SHA-256 digests and Base64 text from the system's crypto library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct evp_md_ctx_st;
struct evp_md_st;

namespace kavo::platform {

constexpr size_t kSha1DigestSize = 20;

// A SHA-1 digest.
using Sha1Digest = std::array<uint8_t, kSha1DigestSize>;

// True when the crypto library provides SHA-1 (the "hash provider").
bool Sha1_Available();

constexpr size_t kSha256DigestSize = 32;

// A SHA-256 digest.
using Sha256Digest = std::array<uint8_t, kSha256DigestSize>;

// One digest computation of the algorithm given; owns its digest context.
// Sha1 and Sha256 below are the ones used.
class Digest {
public:
    ~Digest();
    Digest(const Digest &) = delete;
    Digest &operator=(const Digest &) = delete;

    // False when the context could not be made or started.
    bool Ready() const { return ready_; }
    // False when hashing failed; the computation is then dead.
    bool Update(const void *data, size_t size);
    // Starts a new computation on the same context (cheaper than a new
    // one for many short texts). False when it cannot be started.
    bool Restart();

protected:
    explicit Digest(const evp_md_st *algorithm);
    // Writes the digest of exactly size bytes. False when it cannot be read.
    bool FinalInto(uint8_t *digest, size_t size);

private:
    evp_md_ctx_st *context_ = nullptr;
    bool ready_ = false;
};

// One SHA-1 computation.
class Sha1 : public Digest {
public:
    Sha1();
    // Writes the 20-byte digest. False when it cannot be read.
    bool Final(uint8_t digest[kSha1DigestSize]) { return FinalInto(digest, kSha1DigestSize); }
};

// One SHA-256 computation.
class Sha256 : public Digest {
public:
    Sha256();
    // Writes the 32-byte digest. False when it cannot be read.
    bool Final(uint8_t digest[kSha256DigestSize]) { return FinalInto(digest, kSha256DigestSize); }
};

// The SHA-256 of bytes on a context of its own. False when it cannot be
// computed.
bool Sha256_Of(std::string_view bytes, Sha256Digest *digest);

// Standard Base64 (RFC 4648 alphabet), no line breaks and no "=" padding.
std::string Base64_EncodeNoPadding(const uint8_t *data, size_t size);
// The bytes that Base64 text stands for (RFC 4648 alphabet; blanks and
// line breaks between the characters are skipped, missing "=" padding is
// supplied). nullopt for text that is no Base64.
std::optional<std::string> Base64_Decode(std::string_view text);

}  // namespace kavo::platform
