// Small 8-bit and 16-bit text helpers of the property nodes.
#include <cstring>

#include "common/prop.h"
#include "kavo/kavo.h"

// The copy comes from KAVO_Alloc and passes to the caller; null means a null text or a failed
// allocation. Only a to z change, so bytes above 127 are copied as they are.
char *STR_UpperDup(const char *text) {
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    auto *copy = static_cast<char *>(KAVO_Alloc(length + 1));
    if (!copy) return nullptr;
    for (size_t i = 0; i <= length; ++i) {
        const char c = text[i];
        copy[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return copy;
}

// Call with a null out to measure, then with length + 1 bytes: nothing here checks the size of
// out. Inserted text is not searched again, so "aaa" with "aa" replaced by "b" gives "ba".
size_t STR_ReplaceAll(const char *text, const char *word, const char *replacement, char *out) {
    if (!text || !word || !replacement) return 0;
    const size_t word_length = std::strlen(word);
    const size_t replacement_length = std::strlen(replacement);
    size_t length = 0;
    const char *p = text;
    while (*p) {
        // An empty word would match at p without moving it and loop forever, so it counts as no
        // hit.
        const char *hit = word_length ? std::strstr(p, word) : nullptr;
        const size_t plain = hit ? static_cast<size_t>(hit - p) : std::strlen(p);
        if (out) std::memcpy(out + length, p, plain);
        length += plain;
        p += plain;
        if (!hit) break;
        if (out) std::memcpy(out + length, replacement, replacement_length);
        length += replacement_length;
        p += word_length;
    }
    if (out) out[length] = '\0';
    return length;
}

bool STR_IsAscii(const char16_t *text) {
    if (!text) return true;
    for (; *text; ++text)
        if (*text > 127) return false;
    return true;
}
