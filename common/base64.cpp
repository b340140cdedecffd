/*
 * Strips blanks and line breaks, fills up missing padding, then passes the whole text to the EVP
 * decoder in one update and one final call, cutting the output to the bytes that both report.
 */
#include "common/base64.h"

#include <openssl/evp.h>

#include <memory>

std::optional<std::string> BASE64_Decode(std::string_view text)
{
    std::string compact;
    compact.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') compact.push_back(c);
    // Blank text is an empty value, not an error, and never reaches the decoder.
    if (compact.empty()) return std::string();
    // Writers that leave out the padding are read as if they had written it.
    while (compact.size() % 4 != 0) compact.push_back('=');

    std::unique_ptr<EVP_ENCODE_CTX, decltype(&EVP_ENCODE_CTX_free)> context(EVP_ENCODE_CTX_new(),
                                                                            EVP_ENCODE_CTX_free);
    if (!context) return std::nullopt;
    EVP_DecodeInit(context.get());
    // Four characters give at most three bytes: 8 characters reserve 6 bytes plus 3 spare.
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
