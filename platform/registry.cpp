// The read-only registry: the .reg file named by KAVO_REGISTRY (else the
// user's configuration folder), read once and kept until Registry_Reload.
#include "platform/registry.h"

#include <cstdlib>
#include <exception>
#include <mutex>

#include "platform/file_system.h"
#include "platform/registry_parse.h"

namespace kavo::platform {

std::string Registry_FilePath() {
    if (const char *named = std::getenv("KAVO_REGISTRY"); named && *named) return named;
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) return std::string(config) + "/kavo/registry.reg";
    const char *home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/kavo/registry.reg";
    return {};
}

namespace {

// A missing or unreadable file (a folder, one without read permission) is
// an empty registry. Nothing here throws but the allocator, and an
// exhausted one gives an empty registry too: this runs at load.
RegistryData LoadRegistry() {
    try {
        std::string path = Registry_FilePath();
        if (path.empty()) return {};
        std::string text;
        int error = 0;
        if (!Fs_ReadAll(path, &text, &error)) return {};
        return Registry_ParseText(text);
    } catch (const std::exception &) {
        return {};
    }
}

std::mutex g_mutex;
std::optional<RegistryData> g_cache;

const RegistryData &Cached() {
    if (!g_cache) g_cache = LoadRegistry();
    return *g_cache;
}

std::string FoldName(std::string_view name) {
    std::string out(name);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

bool Registry_KeyExists(RegistryRoot root, std::string_view key) {
    std::lock_guard lock(g_mutex);
    std::string name = Registry_KeyName(root, key);
    if (name.find('\\') == std::string::npos) return true;  // the roots always exist
    return Cached().keys.count(name) != 0;
}

std::optional<RegistryValue> Registry_Query(RegistryRoot root, std::string_view key, std::string_view name) {
    std::lock_guard lock(g_mutex);
    const RegistryData &data = Cached();
    auto values = data.values.find(Registry_KeyName(root, key));
    if (values == data.values.end()) return std::nullopt;
    auto value = values->second.find(FoldName(name));
    if (value == values->second.end()) return std::nullopt;
    return value->second;
}

std::optional<std::string> Registry_QueryText(RegistryRoot root, std::string_view key, std::string_view name) {
    auto value = Registry_Query(root, key, name);
    if (!value || value->type != RegistryType::String) return std::nullopt;
    std::string text(value->data.begin(), value->data.end());
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

std::optional<uint32_t> Registry_QueryDword(RegistryRoot root, std::string_view key, std::string_view name) {
    auto value = Registry_Query(root, key, name);
    if (!value || value->type != RegistryType::Dword || value->data.size() != 4) return std::nullopt;
    uint32_t number = 0;
    for (int i = 3; i >= 0; --i) number = (number << 8) | value->data[static_cast<size_t>(i)];
    return number;
}

void Registry_Reload() {
    std::lock_guard lock(g_mutex);
    g_cache.reset();
}

}  // namespace kavo::platform
