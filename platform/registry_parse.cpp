// Reads the .reg export format into keys and values. Tolerant by design:
// whatever line cannot be understood is skipped, the rest is kept.
#include "platform/registry_parse.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kavo::platform {
namespace {

// Turns the bytes of an export into a RegistryData in one forward pass. Registry_ParseText decodes
// the text, splits it into line views and walks them with one piece of state, the current section:
// a bracketed line sets or clears it, and ParseValueLine applies a value line to it. Order in the
// file matters, because a repeated value replaces the earlier one and a deletion removes just what
// was stored before it.
char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds ASCII letters only; the bytes of other UTF-8 characters stay as they are. Value names are
// looked up through FoldName in registry.cpp, which must fold the same way or stored values are no
// longer found.
std::string Fold(std::string_view text) {
    std::string out(text);
    for (char &c : out) c = FoldCase(c);
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Only s is folded, so prefix must be given in lower case: "dword:" matches "DWORD:1f".
bool StartsWithFolded(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (FoldCase(s[i]) != prefix[i]) return false;
    return true;
}

// The lead byte carries the top bits and each later byte six more: U+20AC becomes E2 82 AC.
// Surrogates are not checked here; Utf16LeToUtf8 replaces unpaired ones first.
void AppendUtf8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows' own exports are UTF-16LE with a byte-order mark; unpaired
// surrogates become U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() / 2);
    // Reads the two bytes at i, low byte first, so i + 1 must be in range. The cast through
    // uint8_t keeps a byte of 0x80 or more from being sign-extended.
    auto unit = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) |
               (static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8);
    };
    // The bound leaves out an odd last byte, which is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half gives ten bits: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                // The extra step of 2 below passes the low half.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // Only this one unit is used up, so whatever follows an unpaired high surrogate is still
        // decoded on its own.
        AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    return out;
}

// Text without a mark is passed on as UTF-8 without validation; UTF-16 is recognised by its mark
// alone.
std::string DecodeText(std::string_view text) {
    if (text.size() >= 2 && static_cast<uint8_t>(text[0]) == 0xFF && static_cast<uint8_t>(text[1]) == 0xFE)
        return Utf16LeToUtf8(text.substr(2));
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") return std::string(text.substr(3));
    return std::string(text);
}

// The lines are views into text, which must outlive them. The loop runs while start <= size, so
// "a\n" gives "a" and a final empty line, and empty text gives one empty line.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A quoted text at the start of s with \\ and \" escapes. On success s is
// left just after the closing quote.
std::optional<std::string> ReadQuoted(std::string_view &s) {
    if (s.empty() || s.front() != '"') return std::nullopt;
    std::string out;
    for (size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return out;
        }
        // Stepping over the escaped character keeps \" from ending the text. A backslash before
        // anything else stays a plain character, so a\tb is read as four characters.
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            out += s[++i];
            continue;
        }
        out += c;
    }
    return std::nullopt;  // no closing quote
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = FoldCase(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Eight digits at most, so the shifts never push a bit out of the 32. "1f" gives 1 * 16 + 15 = 31;
// a sign or a "0x" makes it nullopt.
std::optional<uint32_t> ParseDword(std::string_view digits) {
    digits = Trim(digits);
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        value = (value << 4) | static_cast<uint32_t>(d);
    }
    return value;
}

// An empty list is valid and gives zero bytes, which differs from nullopt. One item that is not
// exactly two hex digits rejects the whole list: "0a, 1f" gives 10 and 31, "a,1f" gives nullopt.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view list) {
    std::vector<uint8_t> bytes;
    list = Trim(list);
    if (list.empty()) return bytes;
    while (true) {
        size_t comma = list.find(',');
        std::string_view item = Trim(list.substr(0, comma));
        if (item.size() != 2 || HexDigit(item[0]) < 0 || HexDigit(item[1]) < 0) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(HexDigit(item[0]) * 16 + HexDigit(item[1])));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
        if (Trim(list).empty()) break;  // a trailing comma before a continuation
    }
    return bytes;
}

std::optional<RegistryRoot> RootFromName(std::string_view name) {
    std::string folded = Fold(name);
    if (folded == "hkey_current_user" || folded == "hkcu") return RegistryRoot::CurrentUser;
    if (folded == "hkey_local_machine" || folded == "hklm") return RegistryRoot::LocalMachine;
    return std::nullopt;
}

// The long form is written whichever name the file used, so sections under HKCU and
// HKEY_CURRENT_USER meet in one key.
std::string_view RootPrefix(RegistryRoot root) {
    return root == RegistryRoot::CurrentUser ? "hkey_current_user" : "hkey_local_machine";
}

// For "hkey_current_user\a\b" this stores "hkey_current_user", "hkey_current_user\a" and the full
// key, so Registry_KeyExists also finds parents that have no section of their own.
void AddKeyWithParents(RegistryData &data, const std::string &key) {
    for (size_t pos = key.find('\\'); pos != std::string::npos; pos = key.find('\\', pos + 1))
        data.keys.insert(key.substr(0, pos));
    data.keys.insert(key);
}

void DeleteKeyTree(RegistryData &data, const std::string &key) {
    // The closing backslash limits the match to real descendants: deleting "...\app" leaves
    // "...\apple" alone.
    std::string below = key + '\\';
    for (auto it = data.keys.begin(); it != data.keys.end();)
        it = (*it == key || it->starts_with(below)) ? data.keys.erase(it) : std::next(it);
    for (auto it = data.values.begin(); it != data.values.end();)
        it = (it->first == key || it->first.starts_with(below)) ? data.values.erase(it) : std::next(it);
}

// The section's key, or nullopt for a root this registry does not hold.
std::optional<std::string> SectionKey(std::string_view inner) {
    size_t slash = inner.find('\\');
    auto root = RootFromName(inner.substr(0, slash));
    if (!root) return std::nullopt;
    // A section naming just a root gives the bare prefix as its key.
    return Registry_KeyName(*root, slash == std::string_view::npos ? "" : inner.substr(slash + 1));
}

// One value assignment; false when the line is malformed.
bool ParseValueLine(std::string_view line, RegistryData &data, const std::string &key) {
    // Stays empty for '@', so the default value is stored under the empty name. The line must not
    // be empty, which the caller ensures.
    std::string name;
    if (line.front() == '@') {
        line.remove_prefix(1);
    } else {
        auto quoted = ReadQuoted(line);
        if (!quoted) return false;
        name = Fold(*quoted);
    }
    line = Trim(line);
    if (line.empty() || line.front() != '=') return false;
    line = Trim(line.substr(1));

    RegistryValue value;
    // A bare '-' deletes the value if it is stored; the key itself stays.
    if (line == "-") {
        auto it = data.values.find(key);
        if (it != data.values.end()) it->second.erase(name);
        return true;
    } else if (!line.empty() && line.front() == '"') {
        auto text = ReadQuoted(line);
        // Anything but blanks after the closing quote makes the line malformed.
        if (!text || !Trim(line).empty()) return false;
        value.type = RegistryType::String;
        value.data.assign(text->begin(), text->end());
        value.data.push_back(0);
    } else if (StartsWithFolded(line, "dword:")) {
        auto number = ParseDword(line.substr(6));
        if (!number) return false;
        value.type = RegistryType::Dword;
        // Low byte first: 0x12345678 is stored as 78 56 34 12, the order Registry_QueryDword puts
        // together again.
        for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<uint8_t>(*number >> (8 * i)));
    } else if (StartsWithFolded(line, "hex")) {
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) return false;
        std::string_view kind = line.substr(3, colon - 3);  // "" or "(n)"
        if (!kind.empty() && (kind.front() != '(' || kind.back() != ')')) return false;
        auto bytes = ParseHexBytes(line.substr(colon + 1));
        if (!bytes) return false;
        // Only "hex(4)" with exactly four bytes counts as a number. Every other kind is kept as
        // Binary and its type number is dropped, so Registry_QueryText returns nothing for a text
        // written as hex.
        bool dword = Fold(kind) == "(4)" && bytes->size() == 4;
        value.type = dword ? RegistryType::Dword : RegistryType::Binary;
        value.data = std::move(*bytes);
    } else {
        return false;
    }
    // Reached only once the value is fully read, so a malformed line leaves an earlier value in
    // place.
    data.values[key][name] = std::move(value);
    return true;
}

// Works on its own copy of the view, so the caller's line is not advanced. Limiting continuation
// to hex keeps a malformed text line ending in a backslash from swallowing the next line.
bool ValueIsHex(std::string_view line) {
    if (line.front() == '@') {
        line.remove_prefix(1);
    } else if (!ReadQuoted(line)) {
        return false;
    }
    line = Trim(line);
    if (line.empty() || line.front() != '=') return false;
    return StartsWithFolded(Trim(line.substr(1)), "hex");
}

}  // namespace

std::string Registry_KeyName(RegistryRoot root, std::string_view key) {
    std::string out(RootPrefix(root));
    while (!key.empty()) {
        size_t slash = key.find('\\');
        std::string_view part = key.substr(0, slash);
        if (!part.empty()) {
            out += '\\';
            out += Fold(part);
        }
        if (slash == std::string_view::npos) break;
        key.remove_prefix(slash + 1);
    }
    return out;
}

RegistryData Registry_ParseText(std::string_view raw) {
    RegistryData data;
    // Owns the characters that lines and every view cut from them point into, so it must stay
    // alive and unchanged through the loop.
    const std::string text = DecodeText(raw);
    const std::vector<std::string_view> lines = SplitLines(text);
    std::optional<std::string> section;  // nullopt: values are ignored

    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = Trim(lines[i]);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            if (line.back() != ']') {
                // Without this, the values below a broken header would land in the previous key.
                section.reset();
                continue;
            }
            // A lone "[" has already failed the test for ']', so the line has at least two
            // characters here and the size cannot wrap.
            std::string_view inner = line.substr(1, line.size() - 2);
            bool remove = !inner.empty() && inner.front() == '-';
            if (remove) inner.remove_prefix(1);
            section = SectionKey(inner);
            if (section && remove) {
                DeleteKeyTree(data, *section);
                // Values listed below a deleted key are ignored; a later section may create the
                // key anew.
                section.reset();
            } else if (section) {
                AddKeyWithParents(data, *section);
            }
            continue;
        }
        if (line.front() != '"' && line.front() != '@') continue;  // header or stray text

        // Hex data may go on over several lines, each but the last ending in '\'.
        std::string joined(line);
        if (ValueIsHex(line)) {
            while (joined.back() == '\\' && i + 1 < lines.size()) {
                joined.pop_back();
                joined += Trim(lines[++i]);
            }
            // The comma left before the dropped backslash is accepted by ParseHexBytes.
            if (joined.back() == '\\') joined.pop_back();  // continued past the end
        }
        // The result is ignored on purpose of tolerance: a malformed line just adds nothing.
        if (section) ParseValueLine(joined, data, *section);
    }
    return data;
}

}  // namespace kavo::platform
