// The keyed hash against the crypto library's SipHash-1-3 under the same
// key: every length around the word and block edges, cut into pieces
// anywhere, and the value read midway.
#include <gtest/gtest.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/keyed_hash.h"

namespace {

using kavo::platform::KeyedHash;

// The library's SipHash-1-3 with a 64-bit value.
uint64_t LibraryValue(const unsigned char *key, std::string_view bytes) {
    EVP_MAC *mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
    EXPECT_NE(mac, nullptr);
    EVP_MAC_CTX *context = EVP_MAC_CTX_new(mac);
    size_t size = 8;
    unsigned compression = 1, finalization = 3;
    // Each parameter entry holds a pointer to its variable, so size and both round counts must
    // stay alive until EVP_MAC_init has read them. The end entry stops the library's walk over the
    // array.
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size),
                                 OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &compression),
                                 OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &finalization),
                                 OSSL_PARAM_construct_end()};
    EXPECT_EQ(EVP_MAC_init(context, key, 16, params), 1);
    EXPECT_EQ(EVP_MAC_update(context, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()), 1);
    unsigned char out[8];
    size_t written = 0;
    EXPECT_EQ(EVP_MAC_final(context, out, &written, sizeof out), 1);
    EVP_MAC_CTX_free(context);
    EVP_MAC_free(mac);
    uint64_t value = 0;
    // Reads the eight bytes as a little-endian number: out[7] goes in first and ends up on top, so
    // 01 followed by seven zero bytes gives 1.
    for (int i = 7; i >= 0; --i) value = value << 8 | out[i];
    return value;
}

TEST(KeyedHash, GivesTheLibrarysSipHash13HoweverTheBytesAreCut) {
    unsigned char key[16];
    // Gives sixteen different bytes, 0x03, 0x14, 0x25 and so on; the last sum is 0x102, which the
    // cast cuts to 0x02.
    for (int i = 0; i < 16; ++i) key[i] = static_cast<unsigned char>(0x11 * i + 3);
    std::string text;
    for (int i = 0; text.size() < 300; ++i) text += static_cast<char>((i * 37 + 5) % 256);
    // Length 0 skips the inner loop, so Final is also checked on a hash that was given nothing.
    for (size_t length = 0; length <= text.size(); ++length) {
        SCOPED_TRACE(length);
        const std::string_view bytes = std::string_view(text).substr(0, length);
        const uint64_t expected = LibraryValue(key, bytes);
        EXPECT_EQ(KeyedHash(key).Of(bytes), expected);
        for (size_t cut : {size_t{1}, size_t{3}, size_t{7}, size_t{8}, size_t{9}, size_t{64}}) {
            KeyedHash pieces(key);
            for (size_t at = 0; at < length; at += cut) {
                pieces.Update(bytes.substr(at, cut));
                // Reading the value must not disturb the running state, as more pieces follow.
                // With length 10 and cut 7 the prefixes compared are 7 and then 10 bytes long.
                EXPECT_EQ(pieces.Value(), LibraryValue(key, bytes.substr(0, at + std::min(cut, length - at))));
            }
            EXPECT_EQ(pieces.Final(), expected) << "cut every " << cut;
        }
    }
}

TEST(KeyedHash, ARestartForgetsTheBytesAndAFinishedValueMatchesNothing) {
    KeyedHash hash;
    hash.Update("some bytes");
    const uint64_t first = hash.Final();
    EXPECT_NE(hash.Final(), first) << "a value asked for after Final";
    hash.Restart();
    hash.Update("some bytes");
    EXPECT_EQ(hash.Final(), first);
    // Two hashes built without a key must agree, or values taken from different objects could not
    // be compared.
    EXPECT_EQ(KeyedHash().Of("some bytes"), first) << "one key in the process";
    EXPECT_NE(KeyedHash().Of("some bytez"), first);
}

}  // namespace
