#include "changelog/cl_text.h"

#include <cstring>

bool CL_HoldsLineBreak(std::string_view text) {
    // Two scans for one character each: far quicker than find_first_of,
    // which looks up every character of the text in the set.
    if (text.empty()) return false;
    return std::memchr(text.data(), '\n', text.size()) != nullptr ||
           std::memchr(text.data(), '\r', text.size()) != nullptr;
}

void CL_AppendEscapedText(std::string &out, std::string_view id, bool line_breaks) {
    // Runs of plain characters are appended whole: an identifier rarely
    // holds anything to escape.
    size_t plain = 0;
    for (size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const char *escaped = c == '\\'                   ? "\\\\"
                              : line_breaks && c == '\r' ? "\\r"
                              : line_breaks && c == '\n' ? "\\n"
                                                         : nullptr;
        if (!escaped) continue;
        out.append(id.data() + plain, i - plain).append(escaped);
        plain = i + 1;
    }
    out.append(id.data() + plain, id.size() - plain);
}

std::string CL_EscapeText(std::string_view id, bool line_breaks) {
    std::string out;
    out.reserve(id.size() + 8);
    CL_AppendEscapedText(out, id, line_breaks);
    return out;
}

std::string CL_UnescapeText(std::string_view text, bool line_breaks, size_t keep) {
    std::string out;
    for (size_t i = 0; i < text.size() && out.size() < keep; ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == '\\' || next == ';') {
                c = next;
                ++i;
            } else if (line_breaks && (next == 'r' || next == 'n')) {
                c = next == 'r' ? '\r' : '\n';
                ++i;
            }
        }
        out += c;
    }
    return out;
}
