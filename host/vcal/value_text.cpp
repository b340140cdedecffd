#include "host/vcal/value_text.h"

#include <iconv.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "host/vcal/lines.h"

namespace vcal {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string DecodeQuotedPrintable(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        int high = i + 2 < value.size() && value[i] == '=' ? HexDigit(value[i + 1]) : -1;
        int low = high >= 0 ? HexDigit(value[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

std::optional<std::string> DecodeBase64(std::string_view value) {
    std::string clean;
    for (char c : value)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean += c;
    if (clean.empty() || clean.size() % 4 != 0) return std::nullopt;
    std::string out(clean.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                            reinterpret_cast<const unsigned char *>(clean.data()), static_cast<int>(clean.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding's zero bytes as data.
    size_t padding = clean.size() - clean.find_last_not_of('=') - 1;
    out.resize(static_cast<size_t>(n) - std::min<size_t>(padding, static_cast<size_t>(n)));
    return out;
}

bool IsUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + extra >= bytes.size()) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

struct IconvCloser {
    void operator()(void *cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// bytes in charset to UTF-8; bytes that do not convert become U+FFFD.
std::string ToUtf8(std::string_view bytes, const std::string &charset) {
    iconv_t raw = iconv_open("UTF-8", charset.c_str());
    if (raw == reinterpret_cast<iconv_t>(-1)) return std::string(bytes);
    std::unique_ptr<void, IconvCloser> cd(raw);
    std::string in(bytes), out;
    char *src = in.data();
    size_t left = in.size();
    while (left > 0) {
        char buffer[1024];
        char *dst = buffer;
        size_t room = sizeof(buffer);
        size_t rc = iconv(raw, &src, &left, &dst, &room);
        out.append(buffer, dst);
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            out += "\xEF\xBF\xBD";
            ++src;
            --left;
        }
    }
    return out;
}

std::string CharsetOf(const tKAVO_PropNode &node) {
    for (const tKAVO_PropText *p = node.params; p; p = p->next) {
        std::string param = p->text ? p->text : "";
        if (UpperAscii(param).rfind("CHARSET=", 0) != 0) continue;
        std::string name = param.substr(8);
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        return name;
    }
    return "";
}

std::string Unescaped(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == '\\' && (next == 'n' || next == 'N')) {
            out += '\n';
            ++i;
        } else if (text[i] == '\\' && (next == ';' || next == ',' || next == ':' || next == '\\')) {
            out += next;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string DecodeTransfer(std::string_view value, uint32_t flags) {
    if (flags & PROP_QUOTED_PRINTABLE) return DecodeQuotedPrintable(value);
    if (flags & PROP_BASE64) {
        if (auto bytes = DecodeBase64(value)) return *bytes;
    }
    return std::string(value);
}

std::string DecodedText(const tKAVO_PropNode *node) {
    if (!node || !node->values || !node->values->text) return "";
    std::string bytes = DecodeTransfer(node->values->text, node->flags);
    std::string charset = CharsetOf(*node);
    if (charset.empty()) charset = IsUtf8(bytes) ? "UTF-8" : "WINDOWS-1252";
    std::string text = UpperAscii(charset) == "UTF-8" && IsUtf8(bytes) ? bytes : ToUtf8(bytes, charset);
    return Unescaped(text);
}

std::string OnOneLine(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if ((static_cast<unsigned char>(c) < 0x20) || c == 0x7F) c = ' ';
    return out;
}

}  // namespace vcal
