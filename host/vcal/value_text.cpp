#include "host/vcal/value_text.h"

#include "common/prop.h"
#include "platform/crypto.h"

namespace vcal {
namespace {

// Quoted-printable undone by the plug-in's own decoder, so that the host
// reads such a value exactly as the plug-in does.
std::string DecodeQuotedPrintable(std::string_view value) {
    const std::string text(value);
    std::string out(QP_Decode(text.c_str(), nullptr, 0), '\0');
    QP_Decode(text.c_str(), out.data(), out.size() + 1);
    return out;
}

}  // namespace

std::string DecodeTransfer(std::string_view value, uint32_t flags) {
    if (flags & PROP_QUOTED_PRINTABLE) return DecodeQuotedPrintable(value);
    if (flags & PROP_BASE64) {
        if (auto bytes = kavo::platform::Base64_Decode(value)) return *bytes;
    }
    return std::string(value);
}

std::string OnOneLine(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if ((static_cast<unsigned char>(c) < 0x20) || c == 0x7F) c = ' ';
    return out;
}

}  // namespace vcal
