// Quoted-printable coders: measuring agrees with writing, a short output
// buffer gets a terminated prefix and nothing past its end, and decoding
// what was encoded gives the text back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/prop.h"

namespace {

[[noreturn]] void Fail(const char *what) {
    std::fprintf(stderr, "quoted-printable: %s\n", what);
    std::abort();
}

// Runs a coder into a heap buffer of exactly size bytes, so any write past
// it is caught.
template <typename Coder>
std::string Into(Coder coder, const char *text, size_t size, size_t *reported) {
    std::unique_ptr<char[]> out(new char[size == 0 ? 1 : size]);
    *reported = coder(text, size == 0 ? nullptr : out.get(), size);
    if (size == 0) return {};
    if (std::memchr(out.get(), '\0', size) == nullptr) Fail("output not terminated");
    return out.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks a short buffer size; the rest is the text.
    const size_t short_size = data[0] % 16;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    const char *c_text = text.c_str();
    const size_t text_length = std::strlen(c_text);

    const size_t encoded_length = QP_Encode(c_text, nullptr, 0);
    size_t reported = 0;
    const std::string encoded = Into(QP_Encode, c_text, encoded_length + 1, &reported);
    if (reported != encoded_length || encoded.size() != encoded_length) Fail("encode length");
    const std::string cut = Into(QP_Encode, c_text, short_size, &reported);
    if (cut.size() >= (short_size ? short_size : 1) || encoded.compare(0, cut.size(), cut) != 0) Fail("encode prefix");

    const std::string decoded = Into(QP_Decode, encoded.c_str(), encoded.size() + 1, &reported);
    if (decoded != std::string(c_text, text_length) || reported != text_length) Fail("decode of encoded text differs");

    const size_t decoded_length = QP_Decode(c_text, nullptr, 0);
    const std::string raw = Into(QP_Decode, c_text, decoded_length + 1, &reported);
    if (reported != decoded_length) Fail("decode length");
    const std::string raw_cut = Into(QP_Decode, c_text, short_size, &reported);
    if (reported != decoded_length) Fail("decode length with a short buffer");
    (void)raw;
    (void)raw_cut;
    return 0;
}
