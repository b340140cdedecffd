/*
 * Converts and checks text strictly: the parsers accept their input as a whole or refuse it, and
 * do not return a partial result. The functions share no state and do not call one another, so
 * they can be used in any order.
 */
#include "host/kavo-host/text_util.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kavohost {

std::optional<std::u16string> Utf16FromUtf8(const std::string &text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the number of bytes that follow: 0xC3 >> 5 is 6, so
        // one. A continuation byte in lead position, such as 0x80, gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // Refuses a sequence cut off by the end of the text, which also keeps text[i + k] below in
        // bounds.
        if (extra < 0 || i + extra >= text.size()) return std::nullopt;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three more bytes.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms are refused by the minimum for their length: C0 80 decodes to 0, below
        // 0x80. Surrogate values are not characters in UTF-8.
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += extra + 1;
    }
    return out;
}

std::optional<std::string> ReadWholeFile(const std::string &path, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    return buffer.str();
}

bool IsTimeStamp(const std::string &text) {
    std::string body = !text.empty() && text.back() == 'Z' ? text.substr(0, text.size() - 1) : text;
    bool with_time = body.size() == 15 && body[8] == 'T';
    // Only lengths 8 and 15 pass, so number cannot read beyond the end of body.
    if (body.size() != 8 && !with_time) return false;
    auto number = [&](size_t at, size_t digits, int &out) {
        out = 0;
        for (size_t i = at; i < at + digits; ++i) {
            if (body[i] < '0' || body[i] > '9') return false;
            out = out * 10 + (body[i] - '0');
        }
        return true;
    };
    int year, month, day, hour = 0, minute = 0, second = 0;
    if (!number(0, 4, year) || !number(4, 2, month) || !number(6, 2, day)) return false;
    if (with_time && (!number(9, 2, hour) || !number(11, 2, minute) || !number(13, 2, second))) return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it indexes kDays.
    if (year < 1601 || month < 1 || month > 12 || day < 1) return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // 20000229 passes and 19000229 does not, as 1900 is no leap year.
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
    return hour <= 23 && minute <= 59 && second <= 59;
}

bool ParseUint32(const std::string &text, uint32_t &out) {
    // At most ten digits reach stoull, so it cannot throw; 4294967296 has ten and is refused by
    // the comparison below. out is left alone on failure.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    unsigned long long v = std::stoull(text);
    if (v > 0xFFFFFFFFull) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

std::string WithoutCarriageReturns(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    // Only a CR directly before an LF is dropped, so a lone CR stays and CR CR LF becomes CR LF.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

}  // namespace kavohost
