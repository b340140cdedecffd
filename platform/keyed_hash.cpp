#include "platform/keyed_hash.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <array>
#include <atomic>
#include <cstring>

#include "platform/random.h"

namespace kavo::platform {

namespace {

constexpr size_t kKeySize = 16;
constexpr size_t kValueSize = sizeof(uint64_t);

struct ProcessKey {
    std::array<unsigned char, kKeySize> bytes{};
    bool drawn = false;
};

const ProcessKey &Key() {
    static const ProcessKey key = [] {
        ProcessKey made;
        made.drawn = Random_Fill(made.bytes.data(), made.bytes.size());
        return made;
    }();
    return key;
}

// Values given when no hash could be computed: each one different, from the
// top of the range down.
std::atomic<uint64_t> g_unmatched{~uint64_t{0}};

}  // namespace

KeyedHash::KeyedHash() {
    const ProcessKey &key = Key();
    if (!key.drawn) return;
    // The context holds the algorithm for as long as it lives; nothing is
    // kept past it, so unloading the plug-in leaves nothing of the library's
    // behind.
    EVP_MAC *sip_hash = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
    context_ = sip_hash ? EVP_MAC_CTX_new(sip_hash) : nullptr;
    EVP_MAC_free(sip_hash);
    if (!context_) return;
    size_t size = kValueSize;
    unsigned compression_rounds = 1, finalization_rounds = 3;
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size),
                                 OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &compression_rounds),
                                 OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &finalization_rounds),
                                 OSSL_PARAM_construct_end()};
    ready_ = EVP_MAC_init(context_, key.bytes.data(), key.bytes.size(), params) == 1;
}

KeyedHash::~KeyedHash() { EVP_MAC_CTX_free(context_); }

void KeyedHash::Restart() {
    // No key given: the context keeps the one it was started with.
    ready_ = context_ != nullptr && EVP_MAC_init(context_, nullptr, 0, nullptr) == 1;
}

void KeyedHash::Update(std::string_view bytes) {
    if (ready_ && EVP_MAC_update(context_, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()) != 1)
        ready_ = false;
}

namespace {

// The value a context holds, or one that matches nothing.
uint64_t ValueOf(EVP_MAC_CTX *context, bool ready) {
    unsigned char out[kValueSize];
    size_t written = 0;
    if (!ready || !context || EVP_MAC_final(context, out, &written, sizeof out) != 1 || written != kValueSize)
        return g_unmatched.fetch_sub(1);
    uint64_t value;
    std::memcpy(&value, out, sizeof value);
    return value;
}

}  // namespace

uint64_t KeyedHash::Final() {
    const bool ready = ready_;
    ready_ = false;
    return ValueOf(context_, ready);
}

uint64_t KeyedHash::Value() const {
    if (!ready_) return g_unmatched.fetch_sub(1);
    EVP_MAC_CTX *copy = EVP_MAC_CTX_dup(context_);
    const uint64_t value = ValueOf(copy, true);
    EVP_MAC_CTX_free(copy);
    return value;
}

uint64_t KeyedHash::Of(std::string_view bytes) {
    Restart();
    Update(bytes);
    return Final();
}

}  // namespace kavo::platform
