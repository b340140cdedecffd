// The registry's roots and values, shared by the registry stand-in and
// the parser of its file.
#pragma once

#include <cstdint>
#include <vector>

namespace kavo::platform {

enum class RegistryRoot { CurrentUser, LocalMachine };
enum class RegistryType { String, Dword, Binary };

// data as Windows holds it: String = the text's bytes and a NUL,
// Dword = 4 bytes little-endian, Binary = the bytes.
struct RegistryValue {
    RegistryType type = RegistryType::String;
    std::vector<uint8_t> data;
};

}  // namespace kavo::platform
