// Storing values into property nodes and reading them back: escaping,
// the code page, the CHARSET and ENCODING parameters, quoted-printable.
// UTF-16 working texts are std::u16string; running out of memory for one
// skips the operation, since no exception may reach the host.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

#include "common/charset.h"
#include "common/prop.h"
#include "common/text.h"
#include "platform/codepage.h"
#include "platform/crypto.h"

namespace {

using kavo::platform::CodePage_FromWide;
using kavo::platform::CodePage_IsAvailable;
using kavo::platform::CodePage_ToWide;
using kavo::platform::kCodePageUtf8;

// Moves text between callers and the byte strings kept in property nodes. Storing escapes the
// UTF-16 text, chooses a code page, encodes to bytes, applies quoted-printable when asked and
// hands the block to PROP_PutText. Reading undoes these steps in reverse order. The two directions
// meet in the node's code_page, flags and parameters, which storing fills in and reading consults.
// The public functions convert to or from the caller's encoding and stop std::bad_alloc.
constexpr uint32_t kCodePage1252 = 1252;
constexpr size_t kMaxCharsetName = 260;

// Lets a unique_ptr give KAVO_Alloc blocks back through KAVO_Free on early returns and exceptions.
struct KavoFree {
    void operator()(char *block) const { KAVO_Free(block); }
};
using KavoText = std::unique_ptr<char, KavoFree>;

// The zero fill also ends the string, because Encode copies bytes without a terminator. Null when
// the allocation fails.
KavoText AllocZeroed(size_t size) {
    auto *block = static_cast<char *>(KAVO_Alloc(size));
    if (block) std::memset(block, 0, size);
    return KavoText(block);
}

// Only backslash and semicolon get a backslash in front; line breaks stay as they are.
std::u16string Escape(const char16_t *text) {
    std::u16string escaped;
    for (const char16_t *p = text; *p; ++p) {
        if (*p == u'\\' || *p == u';') escaped.push_back(u'\\');
        escaped.push_back(*p);
    }
    return escaped;
}

// The character a backslash escapes, or 0 when the pair has no escape
// meaning: a backslash before any other character is part of the text (a
// Shift_JIS trail byte 0x5C read in another code page, a path).
char16_t Escaped(char16_t next) {
    switch (next) {
    case u'\\':
    case u';':
    case u',': return next;
    default: return 0;
    }
}

// Appends text[from, to) unescaped: backslash n or N becomes CR LF,
// backslash before a backslash, semicolon or comma that character; every
// other backslash stays, the one at the very end too.
void AppendUnescaped(const std::u16string &text, size_t from, size_t to, std::u16string &out) {
    for (size_t i = from; i < to; ++i) {
        if (text[i] != u'\\' || i + 1 >= to) {
            out.push_back(text[i]);
            continue;
        }
        const char16_t next = text[i + 1];
        if (next == u'n' || next == u'N') {
            out.append(u"\r\n");
            ++i;
        } else if (const char16_t escaped = Escaped(next)) {
            out.push_back(escaped);
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
}

std::u16string Unescape(const std::u16string &text) {
    std::u16string out;
    out.reserve(text.size());
    AppendUnescaped(text, 0, text.size(), out);
    return out;
}

// The escaped text in code page cp as a zeroed KAVO_Alloc block.
KavoText Encode(const std::u16string &escaped, uint32_t cp) {
    if (CodePage_IsAvailable(cp)) {
        auto bytes = CodePage_FromWide(cp, escaped);
        // A failed conversion gives null, and SetValue then stores no value.
        if (!bytes) return nullptr;
        KavoText block = AllocZeroed(bytes->size() + 2);  // measured count with terminator, + 1
        if (block) std::memcpy(block.get(), bytes->data(), bytes->size());
        return block;
    }
    // UTF-8 needs at most three bytes per UTF-16 unit, so four per unit plus the terminator is
    // enough.
    const size_t size = 4 * escaped.size() + 1;
    KavoText block = AllocZeroed(size);
    if (block) UTF8_FromWide(escaped.c_str(), -1, block.get(), size);
    return block;
}

void SetValue(const char16_t *text, tKAVO_PropNode *node, uint32_t qp, uint32_t index) {
    if (!text || !*text || !node) return;
    const std::u16string escaped = Escape(text);

    uint32_t cp = node->code_page;
    const char *name = nullptr;
    if (cp == 0) {
        if (CodePage_IsAvailable(kCodePage1252) && STR_IsAscii(escaped.c_str())) {
            cp = kCodePage1252;
        } else {
            cp = CHARSET_OutputCodePage();
            name = CHARSET_OutputName();
            if (cp == 0 || !CodePage_IsAvailable(cp)) {
                cp = kCodePageUtf8;
                name = CHARSET_NameFromCodePage(kCodePageUtf8);
            }
        }
        if (name && !(node->flags & PROP_CHARSET) && !PROP_FindParam(node->params, "CHARSET")) {
            char param[kMaxCharsetName + 16];
            std::snprintf(param, sizeof param, "CHARSET=%s", name);
            const tKAVO_PropText *last = node->params;
            while (last && last->next) last = last->next;
            PROP_AddParam(node, param);
            const tKAVO_PropText *now = node->params;
            while (now && now->next) now = now->next;
            if (now != last) node->flags |= PROP_CHARSET;  // only when the parameter is there
        }
    }

    KavoText value = Encode(escaped, cp);
    if (!value) return;

    if (qp & 1u) {
        const size_t length = QP_Encode(value.get(), nullptr, 0);
        if (length != 0 && length != std::strlen(value.get())) {
            KavoText encoded = AllocZeroed(length + 1);
            if (encoded) {
                QP_Encode(value.get(), encoded.get(), length + 1);
                value = std::move(encoded);
                if (!(node->flags & PROP_QUOTED_PRINTABLE) && !PROP_FindParam(node->params, "QUOTED-PRINTABLE")) {
                    PROP_AddParam(node, "ENCODING=QUOTED-PRINTABLE");
                    // The flag marks the encoding even when the parameter
                    // could not be added, so the value is never misread.
                    node->flags |= PROP_QUOTED_PRINTABLE;
                }
            }
        }
    }

    char *stored = value.release();
    PROP_PutText(node, stored, index);  // takes the block in every case
    const tKAVO_PropText *entry = node->values;
    for (uint32_t i = 0; entry && i < index; ++i) entry = entry->next;
    if (!entry || entry->text != stored) return;  // nothing was stored
    if (cp != kCodePage1252) node->code_page = cp;
}

// Bytes that hold a character above 127 and are valid UTF-8 throughout.
bool IsUtf8Text(const char *text) {
    bool high = false;
    for (const char *p = text; *p && !high; ++p) high = static_cast<unsigned char>(*p) > 0x7F;
    return high && CodePage_ToWide(kCodePageUtf8, text, kavo::platform::CodePageErrors::Reject).has_value();
}

// The node's code page for reading a (transfer-decoded) value text.
uint32_t ReadCodePage(tKAVO_PropNode *node, const char *text) {
    if (node->code_page != 0) return node->code_page;
    if (node->flags & PROP_CHARSET) {
        if (const tKAVO_PropText *param = PROP_FindParam(node->params, "CHARSET")) {
            char name[kMaxCharsetName + 1];
            if (PROP_ParamValue(param->text, name, kMaxCharsetName) != 0) {
                const uint32_t cp = CHARSET_CodePageFromName(name);
                if (cp != 0) return cp;
            }
        }
    }
    // Without CHARSET, bytes that are valid UTF-8 are UTF-8 (phones write
    // it unmarked); text in a legacy code page is hardly ever valid UTF-8.
    if (IsUtf8Text(text)) return kCodePageUtf8;
    uint32_t cp = CHARSET_InputCodePage();
    if (cp == kCodePage1252 && CHARSET_IsShiftJisText(text)) cp = 932;
    return cp;
}

// Whether the node's values carry the Base64 transfer encoding: the flag,
// or a parameter ENCODING=BASE64, ENCODING=B or the bare word BASE64.
bool IsBase64(tKAVO_PropNode *node) {
    if (node->flags & PROP_BASE64) return true;
    for (const tKAVO_PropText *param = node->params; param; param = param->next) {
        if (!param->text) continue;
        if (strcasecmp(param->text, "ENCODING=B") == 0 || strcasestr(param->text, "BASE64") != nullptr) return true;
    }
    return false;
}

// The value text with its transfer encoding undone and converted from the
// node's code page, still escaped; the code page used is recorded.
std::u16string DecodedValue(tKAVO_PropNode *node, uint32_t index) {
    if (!node) return {};
    tKAVO_PropText *entry = node->values;
    for (uint32_t i = 0; entry && i < index; ++i) entry = entry->next;
    if (!entry || !entry->text) return {};

    KavoText decoded;
    std::string base64;
    const char *text = entry->text;
    if ((node->flags & PROP_QUOTED_PRINTABLE) || PROP_FindParam(node->params, "QUOTED-PRINTABLE")) {
        const size_t length = QP_Decode(text, nullptr, 0);
        decoded = AllocZeroed(length + 1);
        if (!decoded) return {};
        QP_Decode(text, decoded.get(), length + 1);
        text = decoded.get();
    } else if (IsBase64(node)) {
        // Text that is no Base64 is read as it stands.
        if (auto bytes = kavo::platform::Base64_Decode(text)) {
            base64 = std::move(*bytes);
            text = base64.c_str();  // ends at a zero byte, as every value text does
        }
    } else if (std::strstr(text, "=0D=0A")) {
        const size_t length = STR_ReplaceAll(text, "=0D=0A", "\r\n", nullptr);
        decoded = AllocZeroed(length + 1);
        if (decoded) {
            STR_ReplaceAll(text, "=0D=0A", "\r\n", decoded.get());
            text = decoded.get();
        }
    }
    if (!*text) return {};

    const uint32_t cp = ReadCodePage(node, text);
    std::u16string wide = CHARSET_ToWide(cp, text);
    if (cp != node->code_page) node->code_page = cp;
    return wide;
}

std::u16string GetValue(tKAVO_PropNode *node, uint32_t index) {
    std::u16string wide = DecodedValue(node, index);
    if (wide.find(u'\\') != std::u16string::npos) wide = Unescape(wide);
    return wide;
}

// The unescaped pieces of a decoded value between separators that no
// backslash escapes.
std::vector<std::u16string> SplitUnescaped(const std::u16string &text, std::u16string_view separators) {
    std::vector<std::u16string> items;
    size_t from = 0;
    auto take = [&](size_t to) {
        std::u16string item;
        AppendUnescaped(text, from, to, item);
        items.push_back(std::move(item));
        from = to + 1;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\') {
            if (i + 1 < text.size()) ++i;  // the escaped character belongs to the piece
        } else if (separators.find(text[i]) != std::u16string_view::npos) {
            take(i);
        }
    }
    take(text.size());
    return items;
}

// UTF-16 to 8-bit text in cp; the fallback coder when cp is not served.
std::string FromWide(uint32_t cp, const std::u16string &wide) {
    if (auto bytes = CodePage_FromWide(cp, wide)) return std::move(*bytes);
    std::string out(4 * wide.size() + 1, '\0');
    const int count = UTF8_FromWide(wide.c_str(), -1, out.data(), out.size());
    // The count includes the terminator, so one is taken off; zero or less gives empty text.
    out.resize(count > 0 ? static_cast<size_t>(count - 1) : 0);
    return out;
}

}  // namespace

// May throw std::bad_alloc, which callers have to catch. Text in a page that is not served, other
// than UTF-8, is read in the system's ANSI page.
std::u16string CHARSET_ToWide(uint32_t code_page, const char *text) {
    if (!text) return {};
    std::optional<std::u16string> wide;
    if (CodePage_IsAvailable(code_page)) {
        wide = CodePage_ToWide(code_page, text);
    } else if (code_page == kCodePageUtf8) {
        // No UTF-8 byte yields more than one UTF-16 unit (four bytes make two), so the byte count
        // plus the terminator is enough room.
        const size_t units = std::strlen(text) + 1;
        std::u16string out(units, u'\0');
        out.resize(static_cast<size_t>(UTF8_ToWide(text, -1, out.data(), units)));
        wide = std::move(out);
    } else {
        wide = CodePage_ToWide(kavo::platform::CodePage_Ansi(), text);
    }
    if (!wide) return {};
    // Cuts at the first zero, so a terminator counted by the conversion does not stay in the
    // string.
    const size_t zero = wide->find(u'\0');
    if (zero != std::u16string::npos) wide->resize(zero);
    return std::move(*wide);
}

void PROP_SetValue(const char16_t *text, tKAVO_PropNode *node, uint32_t qp, uint32_t index) {
    try {
        SetValue(text, node, qp, index);
    } catch (const std::bad_alloc &) {
        // out of memory for a UTF-16 text: the value is not stored
    }
}

void PROP_SetValueAnsi(const char *text, tKAVO_PropNode *node, uint32_t qp, uint32_t index) {
    if (!text) return;
    try {
        // The ANSI page only decodes the input; SetValue chooses the page for storing on its own.
        const std::u16string wide = CHARSET_ToWide(kavo::platform::CodePage_Ansi(), text);
        SetValue(wide.c_str(), node, qp, index);
    } catch (const std::bad_alloc &) {
    }
}

void PROP_SetValueUtf8(const char *text, tKAVO_PropNode *node, uint32_t qp, uint32_t index) {
    if (!text) return;
    try {
        // Text that cannot be converted comes back empty, and SetValue then leaves the node
        // unchanged.
        const std::u16string wide = CHARSET_ToWide(kCodePageUtf8, text);
        SetValue(wide.c_str(), node, qp, index);
    } catch (const std::bad_alloc &) {
    }
}

std::u16string PROP_GetValue(tKAVO_PropNode *node, uint32_t index) {
    try {
        return GetValue(node, index);
    } catch (const std::bad_alloc &) {
        // Looks the same to the caller as a missing value.
        return {};
    }
}

std::string PROP_GetValueUtf8(tKAVO_PropNode *node, uint32_t index) {
    try {
        // The conversion sits inside the try as well, since it allocates a second string.
        return FromWide(kCodePageUtf8, GetValue(node, index));
    } catch (const std::bad_alloc &) {
        return {};
    }
}

std::string PROP_GetValueAnsi(tKAVO_PropNode *node, uint32_t index) {
    try {
        return FromWide(kavo::platform::CodePage_Ansi(), GetValue(node, index));
    } catch (const std::bad_alloc &) {
        return {};
    }
}

std::vector<std::string> PROP_GetValueItemsUtf8(tKAVO_PropNode *node, uint32_t index, const char16_t *separators) {
    std::vector<std::string> items;
    try {
        for (const std::u16string &item : SplitUnescaped(DecodedValue(node, index), separators))
            items.push_back(FromWide(kCodePageUtf8, item));
    } catch (const std::bad_alloc &) {
        items.clear();
    }
    return items;
}
