// The fallback UTF-16 <-> UTF-8 coders. They know the Basic Multilingual
// Plane only: a surrogate unit fails UTF8_FromWide, and UTF8_ToWide reads
// sequences of at most three bytes.
#include "common/text.h"

#include <cstring>
#include <string>

// A text cut for lack of room is not a failure: the count covers the characters that fit. A
// surrogate does return 0, but characters coded before it stay in out.
int UTF8_FromWide(const char16_t *text, int length, char *out, size_t out_size) {
    if (!text || !out || out_size == 0) return 0;
    // This fill also supplies the terminator, because count starts at 1 and so keeps one byte
    // unused.
    std::memset(out, 0, out_size);
    if (length == -1) length = static_cast<int>(std::char_traits<char16_t>::length(text));
    if (length < 1) return 0;

    size_t count = 1;  // room for the terminator
    size_t at = 0;
    for (int i = 0; i < length && count < out_size; ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDFFF) return 0;
        unsigned char bytes[3];
        size_t n;
        if (unit < 0x80) {
            bytes[0] = static_cast<unsigned char>(unit);
            n = 1;
        } else if (unit >= 0x800) {
            // U+20AC takes this branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
            bytes[0] = static_cast<unsigned char>(0xE0 | (unit >> 12));
            bytes[1] = static_cast<unsigned char>(0x80 | ((unit >> 6) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
            n = 3;
        } else {
            bytes[0] = static_cast<unsigned char>(0xC0 | (unit >> 6));
            bytes[1] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
            n = 2;
        }
        // Every byte of the character must fit before the terminator's byte.
        if (count + n > out_size) break;
        std::memcpy(out + at, bytes, n);
        at += n;
        count += n;
    }
    return static_cast<int>(count);
}

// The terminator comes from the zero fill alone, so out has one only when fewer than out_units
// units are written. A broken sequence ends the conversion and keeps the units before it.
int UTF8_ToWide(const char *text, int length, char16_t *out, size_t out_units) {
    if (!text || !out || out_units == 0) return 0;
    std::memset(out, 0, out_units * sizeof(char16_t));
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    size_t size = length == -1 ? std::strlen(text) : (length < 0 ? 0 : static_cast<size_t>(length));

    size_t written = 0;
    size_t i = 0;
    while (i < size && written < out_units) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            out[written++] = lead;
            i += 1;
        } else if ((lead & 0xE0) == 0xE0) {
            // The size test comes first so that the bytes after the lead are not read beyond the
            // input.
            if (i + 2 >= size) break;
            out[written++] = static_cast<char16_t>(((lead & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) |
                                                   (bytes[i + 2] & 0x3F));
            i += 3;
        } else if ((lead & 0xC0) == 0xC0) {
            if (i + 1 >= size) break;
            // C3 A9 becomes (3 << 6) | 0x29, which is 0xE9. The second byte is masked, not checked
            // to be a continuation byte.
            out[written++] = static_cast<char16_t>(((lead & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
            i += 2;
        } else {
            break;  // a continuation byte where a lead byte belongs
        }
    }
    return static_cast<int>(written);
}
