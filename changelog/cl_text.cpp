#include "changelog/cl_text.h"

#include <cstring>

namespace {

bool Holds(std::string_view text, char c) {
    return !text.empty() && std::memchr(text.data(), c, text.size()) != nullptr;
}

// The escape of a character in the written form, or null when it stands
// for itself.
const char *EscapeOf(char c, bool marked) {
    if (c == '\\') return "\\\\";
    if (!marked) return nullptr;
    return c == '\r' ? "\\r" : c == '\n' ? "\\n" : c == ':' ? "\\c" : nullptr;
}

// The character that a marked line's "\" plus letter stands for, or '\0'.
char MarkedEscape(char letter) { return letter == 'r' ? '\r' : letter == 'n' ? '\n' : letter == 'c' ? ':' : '\0'; }

}  // namespace

bool CL_HoldsLineBreak(std::string_view text) {
    // Scans for one character each: far quicker than find_first_of, which
    // looks up every character of the text in the set.
    return Holds(text, '\n') || Holds(text, '\r');
}

bool CL_EntryIdNeedsMark(std::string_view id) { return CL_HoldsLineBreak(id) || Holds(id, ':'); }

void CL_AppendEscapedText(std::string &out, std::string_view id, bool marked) {
    // Runs of plain characters are appended whole: an identifier rarely
    // holds anything to escape.
    size_t plain = 0;
    for (size_t i = 0; i < id.size(); ++i) {
        const char *escaped = EscapeOf(id[i], marked);
        if (!escaped) continue;
        out.append(id.data() + plain, i - plain).append(escaped);
        plain = i + 1;
    }
    out.append(id.data() + plain, id.size() - plain);
}

std::string CL_UnescapeText(std::string_view text, bool marked, size_t keep) {
    std::string out;
    for (size_t i = 0; i < text.size() && out.size() < keep; ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            const char stands_for = marked ? MarkedEscape(next) : '\0';
            if (next == '\\' || next == ';') {
                c = next;
                ++i;
            } else if (stands_for != '\0') {
                c = stands_for;
                ++i;
            }
        }
        out += c;
    }
    return out;
}
