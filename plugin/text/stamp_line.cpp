#include "plugin/text/stamp_line.h"

#include <array>
#include <cstring>
#include <string>

#include <strings.h>

namespace {

constexpr size_t kMaxStampLength = 27;  // a SHA-1 in Base64 without padding

// Base64's letters, by byte: every stamp line of a calendar is checked.
constexpr auto kBase64Letters = [] {
    std::array<bool, 256> letters{};
    for (int c = 0; c < 256; ++c)
        letters[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    return letters;
}();

bool IsBase64Letter(char c) { return kBase64Letters[static_cast<unsigned char>(c)]; }

}  // namespace

bool wincal_IsStoredHashProperty(icalproperty *property) {
    const char *name = icalproperty_get_x_name(property);
    return name && strcasecmp(name, kStoredHashName) == 0;
}

bool wincal_IsStampValue(std::string_view value) {
    if (value.empty() || value.size() > kMaxStampLength) return false;
    for (char c : value)
        if (!IsBase64Letter(c)) return false;
    return true;
}

std::string_view wincal_StampLineValue(std::string_view line) {
    constexpr std::string_view name = kStoredHashName;
    if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ':') return {};
    const std::string_view value = line.substr(name.size() + 1);
    return wincal_IsStampValue(value) ? value : std::string_view();
}

void wincal_AppendStampLine(std::string &out, std::string_view value) {
    out.append(kStoredHashName).append(1, ':').append(value).push_back('\n');
}

size_t wincal_StampLineLength(std::string_view value) { return std::strlen(kStoredHashName) + 1 + value.size() + 1; }

icalproperty *wincal_NewStampProperty(std::string_view value) {
    // The parser makes an X property of the line, names it, and gives it an
    // X value of the text (nothing to unescape in Base64 letters).
    const std::string text(value);
    icalproperty *property = icalproperty_new_x(text.c_str());
    if (!property) return nullptr;
    icalproperty_set_x_name(property, kStoredHashName);
    const char *name = icalproperty_get_x_name(property);
    if (!name || icalproperty_get_value(property) == nullptr) {
        icalproperty_free(property);
        return nullptr;
    }
    return property;
}
