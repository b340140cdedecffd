// Read-only registry, served from one file in the Windows registry export
// format (KAVO_REGISTRY, else ${XDG_CONFIG_HOME:-$HOME/.config}/kavo/registry.reg).
// A missing file is an empty registry. Key and value names are case-blind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry_value.h"

namespace kavo::platform {

// True when the key (backslash-separated path below the root) exists.
bool Registry_KeyExists(RegistryRoot root, std::string_view key);
// The value, or nullopt when the key or the value is missing.
// An empty name is the key's default value ("@").
std::optional<RegistryValue> Registry_Query(RegistryRoot root, std::string_view key, std::string_view name);
// Registry_Query of a String value as text (without its NUL); nullopt otherwise.
std::optional<std::string> Registry_QueryText(RegistryRoot root, std::string_view key, std::string_view name);
// Registry_Query of a Dword value; nullopt otherwise.
std::optional<uint32_t> Registry_QueryDword(RegistryRoot root, std::string_view key, std::string_view name);
// The file the registry is read from: $KAVO_REGISTRY when set, else
// ${XDG_CONFIG_HOME:-$HOME/.config}/kavo/registry.reg; empty when neither
// names one.
std::string Registry_FilePath();
// Drops the cached file so the next query reads it again (tests).
void Registry_Reload();

}  // namespace kavo::platform
