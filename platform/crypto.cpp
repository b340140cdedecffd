#include "platform/crypto.h"

#include <openssl/evp.h>

#include <memory>

namespace kavo::platform {

// A name the library knows is not yet a provider that computes it (a
// configuration may load none that does): the digest is fetched.
bool Sha1_Available() {
    EVP_MD *sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    EVP_MD_free(sha1);
    return sha1 != nullptr;
}

Digest::Digest(const evp_md_st *algorithm) : context_(EVP_MD_CTX_new()) {
    ready_ = context_ != nullptr && EVP_DigestInit_ex(context_, algorithm, nullptr) == 1;
}

Digest::~Digest() { EVP_MD_CTX_free(context_); }

bool Digest::Update(const void *data, size_t size) {
    if (!ready_) return false;
    if (EVP_DigestUpdate(context_, data, size) != 1) ready_ = false;
    return ready_;
}

bool Digest::FinalInto(uint8_t *digest, size_t expected) {
    if (!ready_) return false;
    unsigned int size = 0;
    ready_ = false;
    // Written only where the algorithm's size is the one asked for: the
    // library writes as many bytes as its digest has.
    if (static_cast<size_t>(EVP_MD_CTX_get_size(context_)) != expected) return false;
    return EVP_DigestFinal_ex(context_, digest, &size) == 1 && size == expected;
}

bool Digest::Restart() {
    // No digest named: the context's own is used again, without looking it
    // up in the library's providers once more.
    ready_ = context_ != nullptr && EVP_DigestInit_ex(context_, nullptr, nullptr) == 1;
    return ready_;
}

Sha1::Sha1() : Digest(EVP_sha1()) {}

Sha256::Sha256() : Digest(EVP_sha256()) {}

bool Sha256_Of(std::string_view bytes, Sha256Digest *digest) {
    Sha256 sha256;
    return sha256.Update(bytes.data(), bytes.size()) && sha256.Final(digest->data());
}

std::string Base64_EncodeNoPadding(const uint8_t *data, size_t size) {
    std::string text(4 * ((size + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text.data()), data, static_cast<int>(size));
    if (length < 0) return {};
    text.resize(static_cast<size_t>(length));
    while (!text.empty() && text.back() == '=') text.pop_back();
    return text;
}

std::optional<std::string> Base64_Decode(std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') compact.push_back(c);
    if (compact.empty()) return std::string();
    // Writers that leave out the padding are read as if they had written it.
    while (compact.size() % 4 != 0) compact.push_back('=');

    std::unique_ptr<EVP_ENCODE_CTX, decltype(&EVP_ENCODE_CTX_free)> context(EVP_ENCODE_CTX_new(), EVP_ENCODE_CTX_free);
    if (!context) return std::nullopt;
    EVP_DecodeInit(context.get());
    std::string out(compact.size() / 4 * 3 + 3, '\0');
    int written = 0;
    if (EVP_DecodeUpdate(context.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                         reinterpret_cast<const unsigned char *>(compact.data()), static_cast<int>(compact.size())) < 0)
        return std::nullopt;
    int last = 0;
    if (EVP_DecodeFinal(context.get(), reinterpret_cast<unsigned char *>(out.data()) + written, &last) < 0)
        return std::nullopt;
    out.resize(static_cast<size_t>(written + last));
    return out;
}

}  // namespace kavo::platform
