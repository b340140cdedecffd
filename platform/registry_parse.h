// Parser of the Windows registry export format (.reg), the text behind
// the read-only registry stand-in.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/registry_value.h"

namespace kavo::platform {

// Keys and value names are stored folded to lower case; a key is its root
// ("hkey_current_user" or "hkey_local_machine") and its path joined by '\'.
struct RegistryData {
    std::set<std::string> keys;  // every key named by a section, with its parents
    std::map<std::string, std::map<std::string, RegistryValue>> values;
};

// Parses the file's text (UTF-8, UTF-8 with a byte-order mark, or UTF-16LE
// with its mark as Windows writes it). Lines that cannot be read are skipped;
// sections of other roots are ignored. Never fails.
RegistryData Registry_ParseText(std::string_view text);

// The stored form of a key path below a root: folded, '\' separated, without
// empty parts. Used for both parsing and lookups.
std::string Registry_KeyName(RegistryRoot root, std::string_view key);

}  // namespace kavo::platform
