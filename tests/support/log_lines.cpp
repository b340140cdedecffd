#include "tests/support/log_lines.h"

#include <cctype>

namespace kavo::test {
namespace {

bool Digits(const std::string &text, size_t at, size_t count) {
    if (at + count > text.size()) return false;
    for (size_t i = at; i < at + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

bool IsEntryLine(const std::string &line) {
    if (line.empty() || (line[0] != 'M' && line[0] != 'H' && line[0] != 'D')) return false;
    // The 'x' is optional: in "Mx:7:" the colon is expected at index 2, in "M:7:" at index 1.
    size_t at = line.size() > 1 && line[1] == 'x' ? 2 : 1;
    if (at >= line.size() || line[at++] != ':') return false;
    size_t digits = 0;
    while (at + digits < line.size() && std::isdigit(static_cast<unsigned char>(line[at + digits]))) ++digits;
    // The number has 1 to 10 digits; its value is not checked.
    if (digits < 1 || digits > 10) return false;
    at += digits;
    if (at >= line.size() || line[at++] != ':') return false;
    // YYYYMMDDTHHMMSSZ:
    if (!Digits(line, at, 8) || line.size() < at + 17 || line[at + 8] != 'T' || !Digits(line, at + 9, 6) ||
        line[at + 15] != 'Z' || line[at + 16] != ':')
        return false;
    // The text may be empty, but a lone CR or LF inside it spoils the line.
    return line.find_first_of("\r\n", at + 17) == std::string::npos;
}

}  // namespace

std::string BadLogLine(const std::string &bytes) {
    if (!bytes.empty() && (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0)) return "no line end";
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = bytes.find("\r\n", at);
        const std::string line = bytes.substr(at, end - at);
        if (!IsEntryLine(line)) return line;
        at = end + 2;
    }
    return {};
}

}  // namespace kavo::test
