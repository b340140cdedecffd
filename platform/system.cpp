// System facts (version, locale, ANSI code page) read from the registry
// with Windows Vista-era defaults, environment expansion, the account name
// and folder creation.
#include "platform/system.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/registry.h"

// Answers from three sources: registry text, the process environment and the passwd database. A
// registry fact goes through Registry_QueryText and ParseNumber, and text that is missing or not a
// number as a whole leaves the built-in default. Nothing is kept here between calls, so a changed
// environment shows at the next call, while changed registry text shows only after
// Registry_Reload.
extern char **environ;

namespace kavo::platform {
namespace {

constexpr std::string_view kVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr std::string_view kLanguageKey = "SYSTEM\\CurrentControlSet\\Control\\Nls\\Language";
constexpr std::string_view kCodePageKey = "SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";

// The whole text as a number in the given base, or nullopt.
std::optional<uint32_t> ParseNumber(std::string_view text, int base) {
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character that does not fit, so the end is checked as well: in
    // base 16 "0409" gives 0x409, while "0x409" stops after the 0 and is refused.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

bool EqualsFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// Environment variable looked up without regard to case; an exact match
// wins. A variable set to the empty text counts as unset.
std::optional<std::string> FindEnvironment(std::string_view name) {
    // getenv needs a terminating NUL, which a string_view does not promise.
    std::string exact(name);
    if (const char *value = std::getenv(exact.c_str()); value && *value) return std::string(value);
    // Among names that differ only in case, the first non-empty one in environ's order is taken.
    for (char **entry = environ; entry && *entry; ++entry) {
        std::string_view pair(*entry);
        size_t equals = pair.find('=');
        if (equals != std::string_view::npos && equals + 1 < pair.size() && EqualsFolded(pair.substr(0, equals), name))
            return std::string(pair.substr(equals + 1));
    }
    return std::nullopt;
}

std::string HomeFolder() {
    if (const char *home = std::getenv("HOME"); home && *home) return home;
    std::vector<char> buffer(16384);
    // The strings in entry point into buffer; returning a std::string copies the folder before
    // buffer goes away.
    passwd entry{}, *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

std::string LocalAppDataFallback() {
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && *data) return data;
    return HomeFolder() + "/.local/share";
}

}  // namespace

SystemVersion System_Version() {
    SystemVersion version;
    auto text = Registry_QueryText(RegistryRoot::LocalMachine, kVersionKey, "CurrentVersion");
    if (!text) return version;
    size_t dot = text->find('.');
    // "6.1" gives 6 and 1, and "6" gives 6 and 0. In "6.1.2" the rest "1.2" is not a number, so
    // the defaults stay.
    auto major = ParseNumber(std::string_view(*text).substr(0, dot), 10);
    auto minor = dot == std::string::npos ? std::optional<uint32_t>(0)
                                          : ParseNumber(std::string_view(*text).substr(dot + 1), 10);
    // Both parts or neither, so a version never mixes a read number with a default one.
    if (major && minor) {
        version.major = *major;
        version.minor = *minor;
    }
    return version;
}

uint32_t System_DefaultLocale() {
    auto text = Registry_QueryText(RegistryRoot::LocalMachine, kLanguageKey, "Default");
    auto value = text ? ParseNumber(*text, 16) : std::nullopt;
    // Zero counts as unset, like text that is not hexadecimal.
    return value && *value != 0 ? *value : 0x0409;
}

uint32_t System_AnsiCodePage() {
    auto text = Registry_QueryText(RegistryRoot::LocalMachine, kCodePageKey, "ACP");
    // Decimal here, unlike the locale: "1251" is code page 1251.
    auto value = text ? ParseNumber(*text, 10) : std::nullopt;
    return value && *value != 0 ? *value : 1252;
}

std::string System_ExpandEnvironment(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        size_t open = text.find('%');
        size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
        // No complete pair of '%' is left, so the rest is copied as it stands, a single '%'
        // included.
        if (close == std::string_view::npos) {
            out += text;
            break;
        }
        out += text.substr(0, open);
        std::string_view name = text.substr(open + 1, close - open - 1);
        std::optional<std::string> value;
        if (!name.empty()) value = FindEnvironment(name);
        // Tried only after the environment, so a LOCALAPPDATA set there wins.
        if (!value && EqualsFolded(name, "localappdata")) value = LocalAppDataFallback();
        if (value) {
            out += *value;
            text.remove_prefix(close + 1);
        } else {
            // Unknown: keep "%NAME" and let the closing '%' open the next name.
            out += text.substr(open, close - open);
            // close is past open, so the text still gets shorter and the loop ends. With HOME=/h,
            // "%NOPE%HOME%" keeps "%NOPE", then reads "%HOME%" and gives "%NOPE/h".
            text.remove_prefix(close);
        }
    }
    // Done after expansion, so backslashes that came from a variable's value are turned too.
    for (char &c : out)
        if (c == '\\') c = '/';
    return out;
}

std::string System_AccountName() {
    std::vector<char> buffer(16384);
    passwd entry{}, *found = nullptr;
    // An unknown user is no error to getpwuid_r: it returns 0 and leaves found null, so both are
    // tested.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    return found->pw_name;
}

bool System_CreateFolders(const std::string &path, int *error) {
    // Set beforehand so that an empty path reports ENOENT.
    if (error) *error = ENOENT;
    if (path.empty()) return false;
    std::error_code failure;
    std::filesystem::create_directories(path, failure);
    // The result of create_directories is not used, as it is false for a folder that already
    // exists. The error code and a look at the path decide instead.
    if (!failure && std::filesystem::is_directory(path, failure)) {
        if (error) *error = 0;
        return true;
    }
    // Without an error code the path exists as something other than a folder, reported as ENOTDIR.
    if (error) *error = failure ? failure.value() : ENOTDIR;
    return false;
}

}  // namespace kavo::platform
