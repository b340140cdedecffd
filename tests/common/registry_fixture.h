// Points the registry stand-in at a file written by the test and forgets
// every character-set decision, so each test starts from its own settings.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "common/charset_test_support.h"
#include "platform/registry.h"

namespace kavo::test {

// body: registry export lines after the header line.
inline void UseRegistry(const std::string &body) {
    const std::string path = std::string(KAVO_BINARY_DIR) + "/tests/common/registry_" + std::to_string(::getpid()) +
                             ".reg";
    std::ofstream(path, std::ios::binary) << "Windows Registry Editor Version 5.00\r\n\r\n" << body;
    setenv("KAVO_REGISTRY", path.c_str(), 1);
    kavo::platform::Registry_Reload();
    CHARSET_ResetForTests();
}

inline std::string GeneralKey(const std::string &values) {
    return "[HKEY_CURRENT_USER\\Software\\QUENTRA\\BTConfig\\General]\r\n" + values + "\r\n";
}

}  // namespace kavo::test
