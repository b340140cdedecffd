// Quoted-printable as the host records use it: no soft line breaks, no
// line-length limit. Both coders measure when given no output.
#include <cstring>

#include "common/prop.h"

namespace {

constexpr bool IsLiteral(unsigned char c) {
    if (c == ' ' || c == '\t') return true;
    if (c < 0x21 || c > 0x7E) return false;
    return c != '=' && c != ':' && c != ';' && c != '\\';
}

// IsLiteral for every byte, looked up once per byte of a value.
struct LiteralTable {
    bool literal[256];
    constexpr LiteralTable() : literal() {
        for (int c = 0; c < 256; ++c) literal[c] = IsLiteral(static_cast<unsigned char>(c));
    }
};
constexpr LiteralTable kLiteral;

unsigned HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 255;
}

}  // namespace

size_t QP_Encode(const char *text, char *out, size_t size) {
    if (!text) return 0;
    if (!out) {  // measuring only: every value stored in a record is measured first
        size_t length = 0;
        for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
            length += kLiteral.literal[*p] ? 1 : 3;
        return length;
    }
    static const char kHex[] = "0123456789ABCDEF";
    size_t position = 0;
    size_t written = 0;
    bool room = out != nullptr;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        char piece[3];
        size_t n = 1;
        if (kLiteral.literal[*p]) {
            piece[0] = static_cast<char>(*p);
        } else {
            piece[0] = '=';
            piece[1] = kHex[*p >> 4];
            piece[2] = kHex[*p & 0x0F];
            n = 3;
        }
        if (room && position + n < size) {
            std::memcpy(out + position, piece, n);
            written = position + n;
        } else {
            room = false;  // once a piece is skipped, no later piece is written
        }
        position += n;
    }
    if (out && size > 0) out[written] = '\0';
    return position;
}

size_t QP_Decode(const char *text, char *out, size_t size) {
    if (!text) return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    size_t count = 0;
    auto put = [&](unsigned char byte) {
        if (out && count + 1 < size) out[count] = static_cast<char>(byte);
        ++count;
    };
    while (*p) {
        if (*p == '=' && p[1] && p[2] && HexValue(p[1]) < 16 && HexValue(p[2]) < 16) {
            put(static_cast<unsigned char>(16 * HexValue(p[1]) + HexValue(p[2])));
            p += 3;
        } else {
            // An equals sign not followed by two hexadecimal digits is no
            // code ("malL==0D" from web exports): it stays as written, and
            // nothing is read past the terminator.
            put(*p++);
        }
    }
    if (out && size > 0) out[count < size ? count : size - 1] = '\0';
    return count;
}
